// Noise and jitter effects: Gaussian noise, glitch, jitter and shot noise.
//
// The random effects draw from Rng (ops_mixing_noise_weather.hpp), keyed by the call's seed and
// the element's image, channel and absolute position, so a result does not
// depend on the layout or on the backend. Their identity settings (zero noise,
// kernel size 1, factor 0) copy the region's stored values exactly.

#include "ops_mixing_noise_weather.hpp"

#include <cmath>

namespace {

using namespace vexo_impl;

// Each of the four effects checks its arguments at once, copies the two descriptors and submits a
// closure that does the pixel work. The parameter arrays are captured as pointers and read when
// that work runs, so they must stay valid and keep their intended values until then. Gaussian
// noise, glitch and shot noise supply a per-image factory that returns an element function, while
// jitter walks the region itself because the channels of a pixel must move together. The random
// effects build a fresh Rng for every element or pixel they disturb, which makes the results
// independent of visiting order.
constexpr Vexo32u kMaxJitterKernel = 31;
constexpr float kMaxShotFactor = 1000.0f;

// A Poisson draw of mean lam (lam > 0): Knuth's product method for small
// means, the rounded normal approximation above 30.
double poisson(Rng& rng, double lam) {
    // The product method needs about lam + 1 uniform draws, so its cost grows with the mean; a
    // mean of exactly 30 already takes the normal branch.
    if (lam < 30.0) {
        // With lam = 1 the limit is about 0.368. Draws of 0.8, 0.6 and 0.5 give products 0.8, 0.48
        // and 0.24; the first two exceed the limit, so the result is 2.
        const double limit = std::exp(-lam);
        double p = rng.uniform();
        double k = 0.0;
        while (p > limit) {
            p *= rng.uniform();
            k += 1.0;
        }
        return k;
    }
    const double k = std::nearbyint(lam + std::sqrt(lam) * rng.normal());
    // The normal curve has a tail below zero, which a count cannot have, so such a draw becomes 0.
    return k < 0.0 ? 0.0 : k;
}

}  // namespace

VexoStatus vexot_gaussian_noise(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                Vexo32f* meanTensor, Vexo32f* stdDevTensor, Vexo32u seed,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    // *h and srcDescPtr->n are used only after check_effect has succeeded, so this order of checks
    // must stay.
    if (s == VEXO_SUCCESS) s = check_float_params(*h, meanTensor, srcDescPtr->n, 0.0f, 1.0f, uses);
    if (s == VEXO_SUCCESS) s = check_float_params(*h, stdDevTensor, srcDescPtr->n, 0.0f, HUGE_VALF, uses);
    if (s != VEXO_SUCCESS) return s;
    // The closure captures these copies, so the caller's descriptors need not outlive the call.
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        const size_t elemBytes = dtype_bytes(t);
        for_each_effect_element("vexot_gaussian_noise", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const double mean = meanTensor[n], sigma = stdDevTensor[n];
            // n, mean and sigma are captured by value because they are locals of the factory and
            // end when it returns; r still refers to the Rect owned by the caller of the factory.
            return [&, n, mean, sigma](size_t c, long long j, long long i, size_t si, size_t di) {
                // Both must be zero for the copy: a zero deviation with a nonzero mean still
                // shifts the values.
                if (mean == 0.0 && sigma == 0.0) {
                    copy_element(out, di, in, si, elemBytes);
                    return;
                }
                Rng rng(seed, n, c, r.y + j, r.x + i);
                // Mean and deviation are on the unit scale of unit_of, not in stored codes, so the
                // same parameters suit every element type.
                store_unit(out, t, di, unit_of(load(in, t, si), t) + mean + sigma * rng.normal());
            };
        });
    });
}

VexoStatus vexot_glitch(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        VexotChannelOffsets* rgbOffsets,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, rgbOffsets, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const size_t elemBytes = dtype_bytes(sd.dataType);
        for_each_effect_element("vexot_glitch", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const VexotChannelOffsets o = rgbOffsets[n];
            return [&, n, o](size_t c, long long j, long long i, size_t si, size_t di) {
                // Channel 0 uses the r offset, channel 1 the g offset and any later one the b
                // offset; a one-channel image is therefore moved by r alone.
                const VexotPoint2D d = c == 0 ? o.r : (c == 1 ? o.g : o.b);
                const long long sx = i + d.x, sy = j + d.y;
                // A displaced pixel outside the region falls back to the pixel itself.
                if (sx >= 0 && sx < r.w && sy >= 0 && sy < r.h) si = img_index(sd, n, c, r.y + sy, r.x + sx);
                copy_element(out, di, in, si, elemBytes);
            };
        });
    });
}

VexoStatus vexot_jitter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        Vexo32u* kernelSizeTensor, Vexo32u seed,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_array(*h, kernelSizeTensor, srcDescPtr->n, uses);
    if (s != VEXO_SUCCESS) return s;
    // A bad size is reported to the caller here; the same range is tested again in the closure,
    // since the array is read a second time then.
    if (!each_image(kernelSizeTensor, srcDescPtr->n, [](Vexo32u k) { return k >= 1 && k <= kMaxJitterKernel; }))
        return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const size_t elemBytes = dtype_bytes(sd.dataType);
        for_each_region("vexot_jitter", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const Vexo32u k = kernelSizeTensor[n];
            if (k < 1 || k > kMaxJitterKernel) {
                diagnose("vexot_jitter", "kernel size out of range when the work ran; image skipped");
                return;
            }
            // Integer division makes an even size behave like the next odd one: 4 and 5 both give
            // a radius of 2, and 1 gives 0, which leaves every pixel in place.
            const long long rad = k / 2;
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    long long sx = i, sy = j;
                    if (rad > 0) {
                        // The channel key is fixed at 0 and the draws happen before the channel
                        // loop, so one displacement serves the whole pixel and colours do not
                        // separate.
                        Rng rng(seed, n, 0, r.y + j, r.x + i);
                        // The row is drawn before the column; swapping the two draws would change
                        // the picture obtained from a given seed.
                        sy = j + rng.between(-rad, rad);
                        sx = i + rng.between(-rad, rad);
                        // A displaced position is pulled back to the region's edge: in a region 10
                        // rows high, row 9 moved by +2 reads row 9.
                        sy = sy < 0 ? 0 : (sy >= r.h ? r.h - 1 : sy);
                        sx = sx < 0 ? 0 : (sx >= r.w ? r.w - 1 : sx);
                    }
                    for (size_t c = 0; c < sd.c; ++c)
                        copy_element(out, img_index(dd, n, c, j, i), in,
                                     img_index(sd, n, c, r.y + sy, r.x + sx), elemBytes);
                }
        });
    });
}

VexoStatus vexot_shot_noise(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32f* shotNoiseFactorTensor, Vexo32u seed,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_effect(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_float_params(*h, shotNoiseFactorTensor, srcDescPtr->n, 0.0f, kMaxShotFactor, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        const size_t elemBytes = dtype_bytes(t);
        for_each_effect_element("vexot_shot_noise", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const double factor = shotNoiseFactorTensor[n];
            return [&, n, factor](size_t c, long long j, long long i, size_t si, size_t di) {
                const double x = clamp_unit(unit_of(load(in, t, si), t));
                // A zero factor would divide by zero below, and poisson expects a mean above zero,
                // so both cases copy the element.
                if (factor == 0.0 || x == 0.0) {
                    copy_element(out, di, in, si, elemBytes);
                    return;
                }
                Rng rng(seed, n, c, r.y + j, r.x + i);
                // The value becomes an expected count, is drawn, and is scaled back, so the
                // average stays x while the spread grows with the factor. For x = 0.5 and factor
                // 10 the mean count is 12.75; a draw of 14 gives 140 / 255, about 0.549.
                store_unit(out, t, di, poisson(rng, x * 255.0 / factor) * factor / 255.0);
            };
        });
    });
}
