// Voxel operations: scalar add, subtract, multiply and fused multiply-add,
// Gaussian noise and flip on 5-d tensors, each inside every sample's 3-D
// region, the result written at the origin of the sample's channel planes.

#include "generic.hpp"
#include "internal.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

using namespace vexo_impl;

// Axis positions of [n, c, d, h, w] (NCDHW) or [n, d, h, w, c] (NDHWC).
struct Axes {
    // Positions into dims and strides, not sizes. The sample axis is 0 in both layouts, so it has
    // no field here.
    size_t c, z, y, x;
};

Axes axes_of(const VexotGenericDesc& d) { return d.layout == VexotLayout::NDHWC ? Axes{4, 1, 2, 3} : Axes{1, 2, 3, 4}; }

// Gives an offset in elements, not bytes, so a caller that works on raw memory must multiply by
// the element size. With strides 360, 120, 30, 6, 1 in NCDHW order, n=1, c=2, z=1, y=2, x=3 gives
// 360+240+30+12+3 = 645. Coordinates are cast to unsigned, so a negative one would wrap to a huge
// offset; callers pass only positions inside a box that box_of accepted.
size_t vox_index(const VexotGenericDesc& d, const Axes& a, size_t n, size_t c, long long z, long long y, long long x) {
    return n * static_cast<size_t>(d.strides[0]) + c * static_cast<size_t>(d.strides[a.c]) +
           static_cast<size_t>(z) * d.strides[a.z] + static_cast<size_t>(y) * d.strides[a.y] +
           static_cast<size_t>(x) * d.strides[a.x];
}

bool roi_type_known(VexotRoi3DType t) { return t == VexotRoi3DType::LTFRBB || t == VexotRoi3DType::XYZWHD; }

// Region of sample n inside the volume.
bool box_of(const VexotROI3D* rois, VexotRoi3DType type, size_t n, const VexotGenericDesc& d, Box* out) {
    const Axes a = axes_of(d);
    // Both region encodings become one origin-plus-extent box here, so the code after this point
    // needs no case for the type.
    const Box b = roi3d_box(rois[n], type);
    *out = b;
    // The test is on half-open ranges: x=10 with w=22 fits a width of 32, while w=23 ends at 33
    // and fails. A zero extent passes and simply gives no voxels to visit. The box is written to
    // out even on failure, so it may be used only when the result is true.
    return b.x >= 0 && b.y >= 0 && b.z >= 0 && b.w >= 0 && b.h >= 0 && b.d >= 0 &&
           b.x + b.w <= static_cast<long long>(d.dims[a.x]) && b.y + b.h <= static_cast<long long>(d.dims[a.y]) &&
           b.z + b.d <= static_cast<long long>(d.dims[a.z]);
}

// Call-time checks shared by the voxel operations; `typeOk` says which
// element types the operation handles.
VexoStatus check_voxel(vexoHandle_t handle, VexoBackend backend, const void* src, const VexotGenericDesc* sd,
                       const void* dst, const VexotGenericDesc* dd, const VexotROI3D* rois, VexotRoi3DType type,
                       bool (*typeOk)(VexotDataType), Handle** h, Uses& uses) {
    // Must come first: the lines below read through sd, dd and *h without testing them again.
    VexoStatus s = check_generic_src_dst(handle, backend, src, sd, dst, dd, h, uses);
    if (s != VEXO_SUCCESS) return s;
    if (sd->numDims != 5 || dd->numDims != 5) return VEXO_ERROR_INVALID_SRC_DIMS;
    // Equal shapes let a region tested against the source volume also fit the destination, and let
    // one set of axis positions serve both.
    for (size_t i = 0; i < 5; ++i)
        if (sd->dims[i] != dd->dims[i]) return VEXO_ERROR_INVALID_SRC_DIMS;
    if (sd->layout != dd->layout || (sd->layout != VexotLayout::NCDHW && sd->layout != VexotLayout::NDHWC))
        return VEXO_ERROR_INVALID_SRC_LAYOUT;
    if (!typeOk(sd->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (!roi_type_known(type)) return VEXO_ERROR_INVALID_ARGUMENTS;
    // The region array is checked for its whole length, one entry per sample, before the loop
    // below reads from it. The cast widens the count before the multiplication.
    s = check_host_array(**h, rois, static_cast<size_t>(sd->dims[0]) * sizeof(VexotROI3D), uses);
    if (s != VEXO_SUCCESS) return s;
    // One bad region refuses the whole call. The same test is repeated in for_each_voxel, because
    // the array is read again there.
    for (size_t n = 0; n < sd->dims[0]; ++n) {
        Box b;
        if (!box_of(rois, type, n, *sd, &b)) return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
    }
    return VEXO_SUCCESS;
}

// For parameter arrays that hold one value per sample; elemBytes is the size of one such value,
// not of a voxel.
VexoStatus check_per_sample(const Handle& h, const void* p, const VexotGenericDesc& d, size_t elemBytes, Uses& uses) {
    return check_host_array(h, p, static_cast<size_t>(d.dims[0]) * elemBytes, uses);
}

// Runs when the work runs: for every sample whose region still fits, make(n)
// (reading the sample's parameters now) returns k(srcIndex, dstIndex), called
// for every channel and region voxel, source at its place, destination at the
// region-relative place.
template <class Make>
void for_each_voxel(const char* call, const VexotROI3D* rois, VexotRoi3DType type, const VexotGenericDesc& d,
                    Make make) {
    const Axes a = axes_of(d);
    for (size_t n = 0; n < d.dims[0]; ++n) {
        Box b;
        // The regions are read from the caller's array a second time, and their contents may have
        // changed since check_voxel saw them. Without this test a changed region could lead to
        // reads and writes outside the volume.
        if (!box_of(rois, type, n, d, &b)) {
            diagnose(call, "region of interest outside the volume when the work ran; sample skipped");
            continue;
        }
        // Called once per sample and only after the region passed, so a skipped sample's
        // parameters are not read. The one callable then serves all channels and voxels of the
        // sample, which lets it carry state from voxel to voxel.
        auto k = make(n, b);
        // The order, channel outermost and x innermost, is part of the noise result, since that
        // operation draws its random numbers in visiting order. For a region at z=2, y=4, x=8, the
        // step z=0, y=1, x=3 reads (2, 5, 11) and writes (0, 1, 3).
        for (size_t c = 0; c < d.dims[a.c]; ++c)
            for (long long z = 0; z < b.d; ++z)
                for (long long y = 0; y < b.h; ++y)
                    for (long long x = 0; x < b.w; ++x)
                        k(c, vox_index(d, a, n, c, b.z + z, b.y + y, b.x + x), vox_index(d, a, n, c, z, y, x), z, y, x);
    }
}

bool f32_only(VexotDataType t) { return t == VexotDataType::F32; }
bool u8_or_f32(VexotDataType t) { return t == VexotDataType::U8 || t == VexotDataType::F32; }
// Wrapped in a function of this signature so it can be passed as typeOk.
bool any_type(VexotDataType t) { return dtype_supported(t); }

enum class ScalarOp { Add, Subtract, Multiply, Fma };

// Common body of the four scalar entry points. p0 is the addend, subtrahend or factor; p1 is the
// addend of Fma and null for the other operations.
VexoStatus scalar_op(const char* call, ScalarOp op, VexoPtr_t srcPtr, VexotGenericDescPtr srcDesc, VexoPtr_t dstPtr,
                     VexotGenericDescPtr dstDesc, const Vexo32f* p0, const Vexo32f* p1, VexotROI3DPtr rois,
                     VexotRoi3DType type, vexoHandle_t handle, VexoBackend backend) {
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_voxel(handle, backend, srcPtr, srcDesc, dstPtr, dstDesc, rois, type, f32_only, &h, uses);
    if (s == VEXO_SUCCESS) s = check_per_sample(*h, p0, *srcDesc, sizeof(Vexo32f), uses);
    // p1 may be looked at only for Fma, as the other operations pass null.
    if (s == VEXO_SUCCESS && op == ScalarOp::Fma) s = check_per_sample(*h, p1, *srcDesc, sizeof(Vexo32f), uses);
    if (s != VEXO_SUCCESS) return s;
    // Descriptors are copied so that the submitted work does not read the caller's structures
    // later. Parameter and region arrays are captured as pointers, so their contents must stay
    // valid until the work has run.
    const VexotGenericDesc sd = *srcDesc, dd = *dstDesc;
    return submit(*h, uses, [=] {
        const unsigned char* in = generic_base(srcPtr, sd);
        unsigned char* out = generic_base(dstPtr, dd);
        for_each_voxel(call, rois, type, sd, [&](size_t n, const Box&) {
            const double a = p0[n], b = op == ScalarOp::Fma ? p1[n] : 0.0;
            // a and b are captured by value because they are locals of the outer lambda, which has
            // returned by the time this one is called. What is captured by reference lives until
            // for_each_voxel ends.
            return [&, a, b](size_t, size_t si, size_t di, long long, long long, long long) {
                const double v = load(in, VexotDataType::F32, si);
                double r = 0.0;
                switch (op) {
                case ScalarOp::Add:
                    r = v + a;
                    break;
                case ScalarOp::Subtract:
                    r = v - a;
                    break;
                case ScalarOp::Multiply:
                    r = v * a;
                    break;
                case ScalarOp::Fma:
                    // Product and sum are rounded once, in double: v=2, a=3, b=1 gives 7.
                    r = std::fma(v, a, b);
                    break;
                }
                store_round_sat(out, VexotDataType::F32, di, r);
            };
        });
    });
}

// xorshift64* stream of one sample.
struct Rng {
    // Must never be zero: the shifts and xors would keep it at zero and each draw would return 0.
    std::uint64_t s;
    std::uint64_t next() {
        s ^= s >> 12;
        s ^= s << 25;
        s ^= s >> 27;
        return s * 0x2545F4914F6CDD1DULL;
    }
    // Takes the top 53 bits, as many as a double holds exactly. Adding 1 makes the smallest result
    // 2^-53 instead of 0, which keeps the logarithm in normal() finite.
    double unit() { return (static_cast<double>(next() >> 11) + 1.0) * (1.0 / 9007199254740992.0); }  // (0, 1]
    // Box-Muller transform, cosine half only, so each call uses two draws. u1 = u2 = 0.5 gives
    // 1.177 * -1 = -1.177. The smallest u1 limits the magnitude to about 8.57.
    double normal() {
        const double u1 = unit(), u2 = unit();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }
};

// Written as positive comparisons so that NaN fails as well.
bool noise_params_ok(float mean, float dev) { return mean >= 0.0f && dev >= 0.0f; }

}  // namespace

VexoStatus vexot_add_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                            VexotGenericDescPtr dstGenericDescPtr, Vexo32f* addTensor, VexotROI3DPtr roiGenericPtrSrc,
                            VexotRoi3DType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return scalar_op("vexot_add_scalar", ScalarOp::Add, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, addTensor,
                     nullptr, roiGenericPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_subtract_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                 VexotGenericDescPtr dstGenericDescPtr, Vexo32f* subtractTensor,
                                 VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType, vexoHandle_t handle,
                                 VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return scalar_op("vexot_subtract_scalar", ScalarOp::Subtract, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr,
                     subtractTensor, nullptr, roiGenericPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_multiply_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                 VexotGenericDescPtr dstGenericDescPtr, Vexo32f* mulTensor,
                                 VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType, vexoHandle_t handle,
                                 VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return scalar_op("vexot_multiply_scalar", ScalarOp::Multiply, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr,
                     mulTensor, nullptr, roiGenericPtrSrc, roiType, handle, backend);
}

// mulTensor goes in as p0 and addTensor as p1; swapping them would compile and silently change the
// result.
VexoStatus vexot_fused_multiply_add_scalar(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                           VexotGenericDescPtr dstGenericDescPtr, Vexo32f* mulTensor,
                                           Vexo32f* addTensor, VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType,
                                           vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return scalar_op("vexot_fused_multiply_add_scalar", ScalarOp::Fma, srcPtr, srcGenericDescPtr, dstPtr,
                     dstGenericDescPtr, mulTensor, addTensor, roiGenericPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_gaussian_noise_voxel(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                                      VexotGenericDescPtr dstGenericDescPtr, Vexo32f* meanTensor, Vexo32f* stdDevTensor,
                                      Vexo32u seed, VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType,
                                      vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_voxel(handle, backend, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, roiGenericPtrSrc,
                               roiType, u8_or_f32, &h, uses);
    if (s == VEXO_SUCCESS) s = check_per_sample(*h, meanTensor, *srcGenericDescPtr, sizeof(Vexo32f), uses);
    if (s == VEXO_SUCCESS) s = check_per_sample(*h, stdDevTensor, *srcGenericDescPtr, sizeof(Vexo32f), uses);
    if (s != VEXO_SUCCESS) return s;
    // The values can be read only now that both arrays have passed their checks.
    for (size_t n = 0; n < srcGenericDescPtr->dims[0]; ++n)
        if (!noise_params_ok(meanTensor[n], stdDevTensor[n])) return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotGenericDesc sd = *srcGenericDescPtr, dd = *dstGenericDescPtr;
    const Vexo32f* means = meanTensor;
    const Vexo32f* devs = stdDevTensor;
    return submit(*h, uses, [=] {
        const unsigned char* in = generic_base(srcPtr, sd);
        unsigned char* out = generic_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        // Mean and deviation are given on a 0 to 1 scale and stretched to the stored range. For
        // U8, a mean of 0.1 and a deviation of 0.05 become 25.5 and 12.75, so a voxel of 100 with
        // a draw of 1 gives 138.25 before the store.
        const double unit = t == VexotDataType::U8 ? 255.0 : 1.0;
        for_each_voxel("vexot_gaussian_noise_voxel", roiGenericPtrSrc, roiType, sd, [&](size_t n, const Box&) {
            const float m = means[n], d = devs[n];
            // Tested again because the arrays are re-read here. On failure mean and deviation both
            // become 0, which turns the formula below into a plain copy.
            const bool ok = noise_params_ok(m, d);
            if (!ok)
                diagnose("vexot_gaussian_noise_voxel", "negative mean or deviation when the work ran; sample copied");
            // The low bit is forced on so the state cannot be zero. Using n + 1 mixes the constant
            // into sample 0 too. The state depends only on seed and sample number, so a repeated
            // call gives the same noise, and a skipped sample does not shift the noise of the
            // others.
            Rng rng{(static_cast<std::uint64_t>(seed) << 20 ^ (n + 1) * 0x9E3779B97F4A7C15ULL) | 1u};
            const double mean = ok ? m * unit : 0.0, dev = ok ? d * unit : 0.0;
            // The generator is held by value and the lambda is mutable, so its state advances
            // across the voxels and channels of one sample; each channel thus gets its own noise.
            return [&, mean, dev, rng](size_t, size_t si, size_t di, long long, long long, long long) mutable {
                const double z = rng.normal();
                store_round_sat(out, t, di, load(in, t, si) + mean + dev * z);
            };
        });
    });
}

VexoStatus vexot_flip_voxel(VexoPtr_t srcPtr, VexotGenericDescPtr srcGenericDescPtr, VexoPtr_t dstPtr,
                            VexotGenericDescPtr dstGenericDescPtr, Vexo32u* horizontalTensor, Vexo32u* verticalTensor,
                            Vexo32u* depthTensor, VexotROI3DPtr roiGenericPtrSrc, VexotRoi3DType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_voxel(handle, backend, srcPtr, srcGenericDescPtr, dstPtr, dstGenericDescPtr, roiGenericPtrSrc,
                               roiType, any_type, &h, uses);
    if (s == VEXO_SUCCESS) s = check_per_sample(*h, horizontalTensor, *srcGenericDescPtr, sizeof(Vexo32u), uses);
    if (s == VEXO_SUCCESS) s = check_per_sample(*h, verticalTensor, *srcGenericDescPtr, sizeof(Vexo32u), uses);
    if (s == VEXO_SUCCESS) s = check_per_sample(*h, depthTensor, *srcGenericDescPtr, sizeof(Vexo32u), uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotGenericDesc sd = *srcGenericDescPtr, dd = *dstGenericDescPtr;
    const Vexo32u* hf = horizontalTensor;
    const Vexo32u* vf = verticalTensor;
    const Vexo32u* df = depthTensor;
    return submit(*h, uses, [=] {
        const unsigned char* in = generic_base(srcPtr, sd);
        unsigned char* out = generic_base(dstPtr, dd);
        // Voxels are moved as raw bytes without conversion, which is why this operation can take
        // any supported type.
        const size_t bytes = dtype_bytes(sd.dataType);
        const Axes a = axes_of(sd);
        for_each_voxel("vexot_flip_voxel", roiGenericPtrSrc, roiType, sd, [&](size_t n, const Box& b) {
            const bool fh = hf[n] != 0, fv = vf[n] != 0, fd = df[n] != 0;
            // The ready-made source index is ignored, since it points at the unflipped voxel; the
            // mirrored one is computed from n, c and the box.
            return [&, n, b, fh, fv, fd](size_t c, size_t, size_t di, long long z, long long y, long long x) {
                // Mirrors within the region, not the whole volume. With b.z=2 and b.d=4, a flipped
                // z of 0 reads slice 5 and a z of 3 reads slice 2.
                const long long zs = b.z + (fd ? b.d - 1 - z : z);
                const long long ys = b.y + (fv ? b.h - 1 - y : y);
                const long long xs = b.x + (fh ? b.w - 1 - x : x);
                std::memcpy(out + di * bytes, in + vox_index(sd, a, n, c, zs, ys, xs) * bytes, bytes);
            };
        });
    });
}
