// Image statistics (maximum, minimum, mean, standard deviation, sum) and
// threshold.
//
// The statistics walk each image's region channel by channel and write one
// result per channel, plus one over all three channels of a three-channel
// image, into the caller's host array in the result's own element type.

#include "elementwise.hpp"
#include "internal.hpp"
#include "units.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using namespace vexo_impl;

// The five statistics share one path: run_stat validates through check_stat, then submit_stat
// queues a closure that reduces each region and writes through put_result. A one-channel image
// owns one result slot, any other count four, with the result over all channels in the last.
// result_bytes sizes the caller's array and put_result fills it, so the two must agree on the type
// of every result. Threshold stands apart, with its own checks and a pixel-wise closure. Regions,
// means and bounds are read when the work runs, so those arrays must remain valid until then.
size_t slots_per_image(const VexotDesc& d) { return d.c == 1 ? 1 : 4; }

// The value selects the result type as well as the formula, so a new entry needs a case in
// result_bytes, in put_result and in both switches of submit_stat.
enum class Stat { Max, Min, Mean, Stddev, Sum };

// Bytes of one result of `stat` for source type t.
size_t result_bytes(Stat stat, VexotDataType t) {
    switch (stat) {
    case Stat::Max:
    case Stat::Min: return dtype_bytes(t);
    case Stat::Mean:
    case Stat::Stddev: return sizeof(float);
    case Stat::Sum:
        // The signed and unsigned 64-bit types have the same size, so one sizeof covers both 8-bit
        // sources.
        return (t == VexotDataType::U8 || t == VexotDataType::I8) ? sizeof(std::int64_t) : sizeof(float);
    }
    return 0;
}

// Stores one result in the result type of `stat` for source type t.
void put_result(void* out, Stat stat, VexotDataType t, size_t slot, double v) {
    switch (stat) {
    case Stat::Max:
    // An extreme is one of the image's own values, so it is stored back in the source type without
    // scaling.
    case Stat::Min: store_raw(out, t, slot, v); return;
    case Stat::Mean:
    case Stat::Stddev: static_cast<float*>(out)[slot] = static_cast<float>(v); return;
    case Stat::Sum:
        // Sums of 8-bit codes are whole numbers, which a double holds exactly up to 2^53, so the
        // cast cuts off no fraction.
        if (t == VexotDataType::U8) static_cast<std::uint64_t*>(out)[slot] = static_cast<std::uint64_t>(v);
        else if (t == VexotDataType::I8) static_cast<std::int64_t*>(out)[slot] = static_cast<std::int64_t>(v);
        else static_cast<float*>(out)[slot] = static_cast<float>(v);
        return;
    }
}

// Call-time checks shared by the five statistics.
VexoStatus check_stat(vexoHandle_t handle, VexoBackend backend, const void* src, const VexotDesc* sd,
                      const void* out, Vexo32u outLength, Stat stat, const VexotROI* rois,
                      VexotRoiType type, Handle** hOut, Uses& uses) {
    // The handle is kept in a local and handed to the caller only on success, so *hOut is
    // untouched when a check fails.
    Handle* h = nullptr;
    VexoStatus s = check_handle(handle, backend, &h);
    if (s != VEXO_SUCCESS) return s;
    s = check_image(*h, src, sd, uses);
    if (s != VEXO_SUCCESS) return s;
    if (!image_type(sd->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (sd->c != 1 && sd->c != 3) return VEXO_ERROR_INVALID_SRC_CHANNELS;
    // Widening n first makes the product a size_t one. Two three-channel images need 2 * 4 = 8
    // results.
    const size_t needed = static_cast<size_t>(sd->n) * slots_per_image(*sd);
    // outLength counts results, not bytes; the next check turns the count into bytes, so 8 sums of
    // a U8 source take 64 bytes.
    if (outLength < needed) return VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
    s = check_host_array(*h, out, needed * result_bytes(stat, sd->dataType), uses);
    if (s != VEXO_SUCCESS) return s;
    s = check_host_array(*h, rois, static_cast<size_t>(sd->n) * sizeof(VexotROI), uses);
    if (s != VEXO_SUCCESS) return s;
    // check_rois gets the array only after the memory check above has accepted it.
    s = check_rois(rois, type, *sd);
    if (s != VEXO_SUCCESS) return s;
    *hOut = h;
    return VEXO_SUCCESS;
}

// Per image: the region's values channel by channel, reduced to one value per
// channel and one over all channels. `means` (stddev only) is read when the
// work runs.
VexoStatus submit_stat(const char* call, const Handle& h, const Uses& uses, const void* src,
                       const VexotDesc* srcDesc, void* out, Stat stat, const float* means,
                       const VexotROI* rois, VexotRoiType type) {
    const VexotDesc sd = *srcDesc;
    return submit(h, uses, [=] {
        const unsigned char* a = image_base(src, sd);
        const VexotDataType t = sd.dataType;
        const size_t stride = slots_per_image(sd);
        for (size_t n = 0; n < sd.n; ++n) {
            // Results of an image that cannot be read stay as they are.
            Rect r;
            // The region is looked up again here because the array may have changed since
            // check_stat looked at it.
            if (!region_of(rois, type, n, sd, sd, &r)) {
                diagnose(call, "region of interest outside the image when the work ran; image skipped");
                continue;
            }
            // Multiplying as doubles avoids integer overflow and gives the divisor for mean and
            // deviation directly.
            const double count = static_cast<double>(r.w) * static_cast<double>(r.h);
            double all = 0.0;
            // Starting from the infinities lets any finite value replace them. A NaN fails both
            // comparisons and so never becomes an extreme.
            double allMax = -std::numeric_limits<double>::infinity();
            double allMin = std::numeric_limits<double>::infinity();
            for (size_t c = 0; c < sd.c; ++c) {
                // The means hold four floats per image whatever the channel count, unlike the
                // results. Image 2 of a one-channel batch takes its mean from index 8, though its
                // result goes to slot 2.
                const double centre = stat == Stat::Stddev ? means[n * 4 + (sd.c == 1 ? 0 : c)] : 0.0;
                const double allCentre = stat == Stat::Stddev ? means[n * 4 + 3] : 0.0;
                double acc = 0.0;
                double hi = -std::numeric_limits<double>::infinity();
                double lo = std::numeric_limits<double>::infinity();
                for (long long y = 0; y < r.h; ++y) {
                    // One row at a time: a row sum first, then added in.
                    double row = 0.0;
                    // The full index is computed once per row; further columns are reached by
                    // adding wStride, so this holds for any layout whose columns lie a constant
                    // stride apart.
                    const size_t first = img_index(sd, n, c, static_cast<size_t>(r.y + y), static_cast<size_t>(r.x));
                    const size_t step = sd.strides.wStride;
                    if (stat == Stat::Stddev) {
                        for (long long x = 0; x < r.w; ++x) {
                            const double v = load(a, t, first + static_cast<size_t>(x) * step);
                            if (v > hi) hi = v;
                            if (v < lo) lo = v;
                            row += (v - centre) * (v - centre);
                            // The overall deviation is measured from the overall mean, so it needs
                            // its own squares; it cannot be built by adding up the channels'
                            // squares around their own means.
                            all += (v - allCentre) * (v - allCentre);
                        }
                    } else {
                        for (long long x = 0; x < r.w; ++x) {
                            const double v = load(a, t, first + static_cast<size_t>(x) * step);
                            if (v > hi) hi = v;
                            if (v < lo) lo = v;
                            row += v;
                        }
                    }
                    acc += row;
                }
                // The deviation branch has already added to all element by element; adding acc too
                // would count the data twice.
                if (stat != Stat::Stddev) all += acc;
                allMax = hi > allMax ? hi : allMax;
                allMin = lo < allMin ? lo : allMin;
                double v = 0.0;
                // An empty region reports 0 for every statistic, which avoids a division by zero
                // and keeps the starting infinities out of the results.
                if (count > 0) {
                    switch (stat) {
                    case Stat::Max: v = hi; break;
                    case Stat::Min: v = lo; break;
                    case Stat::Mean: v = acc / count; break;
                    // The divisor is the full count, not count - 1. Values 2 and 4 around a mean
                    // of 3 give acc = 2 and a result of sqrt(2 / 2) = 1.
                    case Stat::Stddev: v = std::sqrt(acc / count); break;
                    case Stat::Sum: v = acc; break;
                    }
                }
                // With three channels the stride is 4, so channel 2 of image 1 lands in slot 6.
                put_result(out, stat, t, n * stride + c, v);
            }
            if (sd.c == 3) {
                double v = 0.0;
                if (count > 0) {
                    switch (stat) {
                    case Stat::Max: v = allMax; break;
                    case Stat::Min: v = allMin; break;
                    // all spans three channels of count elements each, hence the factor 3; channel
                    // means of 10, 20 and 60 give 30.
                    case Stat::Mean: v = all / (3.0 * count); break;
                    case Stat::Stddev: v = std::sqrt(all / (3.0 * count)); break;
                    case Stat::Sum: v = all; break;
                    }
                }
                put_result(out, stat, t, n * 4 + 3, v);
            }
        }
    });
}

// Only the deviation reads means, so only then is that array checked; the other four statistics
// pass null for it.
VexoStatus run_stat(const char* call, Stat stat, VexoPtr_t src, VexotDescPtr sd, void* out,
                    Vexo32u outLength, const float* means, VexotROIPtr rois, VexotRoiType type,
                    vexoHandle_t handle, VexoBackend backend) {
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_stat(handle, backend, src, sd, out, outLength, stat, rois, type, &h, uses);
    if (s == VEXO_SUCCESS && stat == Stat::Stddev)
        s = check_host_array(*h, means, static_cast<size_t>(sd->n) * 4 * sizeof(float), uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_stat(call, *h, uses, src, sd, out, stat, means, rois, type);
}

}  // namespace

VexoStatus vexot_tensor_max(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, void* maxArr,
                            Vexo32u maxArrLength, VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_stat("vexot_tensor_max", Stat::Max, srcPtr, srcDescPtr, maxArr, maxArrLength, nullptr,
                    roiTensorPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_tensor_min(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, void* minArr,
                            Vexo32u minArrLength, VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_stat("vexot_tensor_min", Stat::Min, srcPtr, srcDescPtr, minArr, minArrLength, nullptr,
                    roiTensorPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_tensor_mean(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, void* tensorMeanArr,
                             Vexo32u tensorMeanArrLength, VexotROIPtr roiTensorPtrSrc,
                             VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_stat("vexot_tensor_mean", Stat::Mean, srcPtr, srcDescPtr, tensorMeanArr,
                    tensorMeanArrLength, nullptr, roiTensorPtrSrc, roiType, handle, backend);
}

// The means come from the caller and are not computed here. The result is the root mean square
// distance from whatever values they hold, which is the standard deviation only if they are the
// true means of the same regions.
VexoStatus vexot_tensor_stddev(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, void* tensorStddevArr,
                               Vexo32u tensorStddevArrLength, Vexo32f* meanTensor,
                               VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                               vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_stat("vexot_tensor_stddev", Stat::Stddev, srcPtr, srcDescPtr, tensorStddevArr,
                    tensorStddevArrLength, meanTensor, roiTensorPtrSrc, roiType, handle, backend);
}

// The caller's array must match the source type: unsigned 64-bit for U8, signed 64-bit for I8 and
// float otherwise.
VexoStatus vexot_tensor_sum(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, void* tensorSumArr,
                            Vexo32u tensorSumArrLength, VexotROIPtr roiTensorPtrSrc,
                            VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_stat("vexot_tensor_sum", Stat::Sum, srcPtr, srcDescPtr, tensorSumArr,
                    tensorSumArrLength, nullptr, roiTensorPtrSrc, roiType, handle, backend);
}

// A pixel turns white in all its channels when every channel lies within its own bounds, and black
// in all of them otherwise.
VexoStatus vexot_threshold(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                           VexotDescPtr dstDescPtr, Vexo32f* minTensor, Vexo32f* maxTensor,
                           VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                           VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                     roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS && !image_type(srcDescPtr->dataType)) s = VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (s == VEXO_SUCCESS && srcDescPtr->c != 1 && srcDescPtr->c != 3) s = VEXO_ERROR_INVALID_SRC_CHANNELS;
    // The descriptor is read only if the earlier checks passed; after a failure the count is 0 and
    // goes unused.
    const size_t bounds = s == VEXO_SUCCESS ? static_cast<size_t>(srcDescPtr->n) * srcDescPtr->c : 0;
    if (s == VEXO_SUCCESS) s = check_host_array(*h, minTensor, bounds * sizeof(float), uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, maxTensor, bounds * sizeof(float), uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* a = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        // White and black are the ends of the stored range for the 8-bit types, and 1 and 0 for
        // the floating ones.
        const double white = t == VexotDataType::U8 ? 255.0 : (t == VexotDataType::I8 ? 127.0 : 1.0);
        const double black = t == VexotDataType::I8 ? -128.0 : 0.0;
        for_each_region("vexot_threshold", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            for (long long y = 0; y < r.h; ++y)
                for (long long x = 0; x < r.w; ++x) {
                    bool inside = true;
                    for (size_t c = 0; c < sd.c && inside; ++c) {
                        const double v = load(a, t, img_index(sd, n, c, static_cast<size_t>(r.y + y),
                                                              static_cast<size_t>(r.x + x)));
                        // Bounds are inclusive, in stored units, and laid out image by image:
                        // channel 2 of image 1 of a three-channel batch uses index 5. A NaN value
                        // or bound fails the test and makes the pixel black.
                        inside = v >= minTensor[n * sd.c + c] && v <= maxTensor[n * sd.c + c];
                    }
                    // Writing needs a second loop because the verdict is known only after the
                    // channels have been tested.
                    for (size_t c = 0; c < sd.c; ++c)
                        store_raw(out, t, img_index(dd, n, c, static_cast<size_t>(y), static_cast<size_t>(x)),
                                  inside ? white : black);
                }
        });
    });
}
