// Colour point operations: brightness, contrast, exposure, gamma correction,
// blend, colour cast and colour temperature.
//
// Every operation maps each element of an image's region on its own, in double
// precision, and stores with the library's rules: integer results rounded to
// nearest (ties to even) and saturated, F16 and F32 results clamped to [0, 1].
// Intensity parameters are on the 8-bit scale: I8 values are moved up by 128
// for the arithmetic and back afterwards, F16 and F32 (unit range) see them
// divided by 255.

#include "elementwise.hpp"
#include "internal.hpp"
#include "units.hpp"

#include <array>
#include <cmath>

namespace {

using namespace vexo_impl;

// ---- the point-operation driver ----

enum class Kind { U8, I8, Float };

// Every type other than U8 and I8 counts as Float and gets unit-range arithmetic, so the type has
// to pass check_point before its kind is taken.
Kind kind_of(VexotDataType t) {
    if (t == VexotDataType::U8) return Kind::U8;
    if (t == VexotDataType::I8) return Kind::I8;
    return Kind::Float;
}

// An I8 value computed on the 0..255 scale, rounded and moved back.
double from_shifted(double u) { return std::nearbyint(u) - 128.0; }

// One parameter array of n entries, read on the host side.
template <class T>
VexoStatus check_params(const Handle& h, const T* p, const VexotDesc& sd, Uses& uses) {
    // The array needs one entry per image of the source batch: eight images with a four-byte T
    // need 32 bytes. The count is widened to size_t before the multiplication, and sd must already
    // have been checked.
    return check_host_array(h, p, static_cast<size_t>(sd.n) * sizeof(T), uses);
}

// Call-time checks of a colour point operation with nsrc sources.
VexoStatus check_point(vexoHandle_t handle, VexoBackend backend, const void* const* srcs, int nsrc,
                       const VexotDesc* sd, const void* dst, const VexotDesc* dd,
                       const VexotROI* rois, VexotRoiType type, Handle** out, Uses& uses) {
    // The element type is looked at only after check_elementwise has succeeded, so its status
    // takes precedence over the data type error. It also fills *out, which the callers use for
    // their parameter checks.
    VexoStatus s = check_elementwise(handle, backend, srcs, nsrc, sd, dst, dd, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    if (!image_type(sd->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    return VEXO_SUCCESS;
}

// Queues the walk over every image's region. make(n) runs when the work runs
// (so it reads the parameter arrays then) and returns the image's kernel
// k(v1, v2, c) -> value in stored units, ready for the store; v2 is 0 for
// one-source operations.
template <class Make>
VexoStatus submit_point(const char* call, const Handle& h, const Uses& uses, VexoPtr_t src1,
                        VexoPtr_t src2, const VexotDesc* srcDesc, VexoPtr_t dst,
                        const VexotDesc* dstDesc, const VexotROI* rois, VexotRoiType type, Make make) {
    // Descriptors are captured by value because on the Tavu backend the work runs after the call
    // returns. Buffers, regions and parameter arrays are captured as pointers, so they must stay
    // valid, and their contents are those found when the work runs.
    const VexotDesc sd = *srcDesc, dd = *dstDesc;
    return submit(h, uses, [=] {
        const unsigned char* a = image_base(src1, sd);
        // A null src2 marks a one-source operation. A second source shares the first one's
        // descriptor, which is why one index serves both loads.
        const unsigned char* b = src2 ? image_base(src2, sd) : nullptr;
        unsigned char* out = image_base(dst, dd);
        const VexotDataType t = sd.dataType;
        for_each_region_element(call, rois, type, sd, dd, [&](size_t n) {
            auto k = make(n);
            // The kernel k is a local of the enclosing lambda, so it is copied into the one
            // returned; a reference to it would dangle. The other captures belong to the
            // surrounding work and outlive the walk.
            return [&, k](size_t c, size_t si, size_t di) {
                const double v1 = load(a, t, si);
                const double v2 = b ? load(b, t, si) : 0.0;
                // The store rounds and saturates integers but does not limit floats to [0, 1], so
                // every kernel has to clamp its own Float result. Integer kernels may return
                // values out of range.
                store_round_sat(out, t, di, k(v1, v2, c));
            };
        });
    });
}

}  // namespace

VexoStatus vexot_brightness(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32f* alphaTensor, Vexo32f* betaTensor,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_point(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                               roiTensorPtrSrc, roiType, &h, uses);
    // Each check runs only while s is still a success, so *h and *srcDescPtr are used only after
    // check_point has accepted them. The first failure is the status returned.
    if (s == VEXO_SUCCESS) s = check_params(*h, alphaTensor, *srcDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_params(*h, betaTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const Kind kind = kind_of(srcDescPtr->dataType);
    return submit_point("vexot_brightness", *h, uses, srcPtr, nullptr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                        [=](size_t n) {
                            // Read once per image when the work runs, then held by value in the
                            // kernel.
                            const double alpha = alphaTensor[n], beta = betaTensor[n];
                            return [=](double v, double, size_t) {
                                switch (kind) {
                                // With alpha 1.5 and beta 10, 100 becomes 160, while 200 becomes
                                // 310 and is stored as 255. The fused form rounds once instead of
                                // after both the product and the sum.
                                case Kind::U8: return std::fma(alpha, v, beta);
                                // The same settings take a stored -28 to 100, then 160, then back
                                // to 32. Scaling -28 directly would move it away from zero, making
                                // a mid-grey darker instead of brighter.
                                case Kind::I8: return from_shifted(std::fma(alpha, v + 128.0, beta));
                                case Kind::Float: break;
                                }
                                // Only beta is divided by 255, since alpha is a plain ratio. With
                                // alpha 1.5 and beta 51, 0.4 becomes 0.6 + 0.2 = 0.8.
                                return clamp_unit(std::fma(alpha, v, beta / 255.0));
                            };
                        });
}

VexoStatus vexot_contrast(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* contrastFactorTensor, Vexo32f* contrastCenterTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_point(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                               roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_params(*h, contrastFactorTensor, *srcDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_params(*h, contrastCenterTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const Kind kind = kind_of(srcDescPtr->dataType);
    return submit_point("vexot_contrast", *h, uses, srcPtr, nullptr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                        [=](size_t n) {
                            const double factor = contrastFactorTensor[n];
                            const double center = contrastCenterTensor[n];
                            return [=](double v, double, size_t) {
                                switch (kind) {
                                // The centre is the fixed point and distances from it are scaled:
                                // with factor 2 and centre 128, 100 becomes 72. Factor 1 changes
                                // nothing and factor 0 turns every element into the centre.
                                case Kind::U8: return std::fma(v - center, factor, center);
                                case Kind::I8:
                                    // The centre is given on the 0..255 scale, so v has to be
                                    // moved there before the subtraction. With factor 2 and centre
                                    // 128, a stored -28 goes to 100, then 72, and returns as -56.
                                    return from_shifted(std::fma(v + 128.0 - center, factor, center));
                                case Kind::Float: break;
                                }
                                // The centre is an intensity and is rescaled, the factor is a
                                // ratio and is not. A centre of 51 becomes 0.2, so with factor 2
                                // an element of 0.3 gives 0.4.
                                const double cu = center / 255.0;
                                return clamp_unit(std::fma(v - cu, factor, cu));
                            };
                        });
}

VexoStatus vexot_exposure(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* exposureFactorTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_point(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                               roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_params(*h, exposureFactorTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const Kind kind = kind_of(srcDescPtr->dataType);
    return submit_point("vexot_exposure", *h, uses, srcPtr, nullptr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                        [=](size_t n) {
                            // The gain 2^factor scales the intensity; on the 8-bit scale
                            // it scales the stored value (I8 moved up by 128) alike.
                            const double mult = std::exp2(static_cast<double>(exposureFactorTensor[n]));
                            return [=](double v, double, size_t) {
                                switch (kind) {
                                case Kind::U8: return v * mult;
                                // With a gain of 2 a stored -28 becomes 100, then 200, and returns
                                // as 72. Multiplying the stored value itself would give -56, which
                                // is darker.
                                case Kind::I8: return from_shifted((v + 128.0) * mult);
                                case Kind::Float: break;
                                }
                                return clamp_unit(v * mult);
                            };
                        });
}

VexoStatus vexot_gamma_correction(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                  VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                  Vexo32f* gammaTensor,
                                  VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                  vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_point(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                               roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_params(*h, gammaTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const Kind kind = kind_of(srcDescPtr->dataType);
    return submit_point("vexot_gamma_correction", *h, uses, srcPtr, nullptr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                        [=](size_t n) {
                            const double gamma = gammaTensor[n];
                            // 8-bit types go through a table of the 256 levels.
                            std::array<double, 256> table{};
                            // The table costs 256 powers per image instead of one per element.
                            // Float elements are not limited to 256 levels, so for them it stays
                            // zero and unused.
                            if (kind != Kind::Float)
                                for (int u = 0; u < 256; ++u)
                                    table[u] = std::nearbyint(std::pow(u / 255.0, gamma) * 255.0);
                            // The table is copied into the kernel along with gamma, so the kernel
                            // does not depend on this lambda's locals once it has been returned.
                            return [=](double v, double, size_t) {
                                switch (kind) {
                                // A U8 element loads as an exact whole number from 0 to 255, so
                                // the cast loses nothing and the index is in range.
                                case Kind::U8: return table[static_cast<int>(v)];
                                // Adding 128 maps -128..127 onto entries 0..255. With gamma 2 a
                                // stored 0 reads entry 128, which holds 64, and gives -64. Entries
                                // are already rounded, so from_shifted is not needed.
                                case Kind::I8: return table[static_cast<int>(v) + 128] - 128.0;
                                case Kind::Float: break;
                                }
                                return clamp_unit(std::pow(v, gamma));
                            };
                        });
}

VexoStatus vexot_blend(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32f* alphaTensor,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[2] = {srcPtr1, srcPtr2};
    VexoStatus s = check_point(handle, backend, srcs, 2, srcDescPtr, dstPtr, dstDescPtr,
                               roiTensorPtrSrc, roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_params(*h, alphaTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const Kind kind = kind_of(srcDescPtr->dataType);
    return submit_point("vexot_blend", *h, uses, srcPtr1, srcPtr2, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                        [=](size_t n) {
                            // One weight per image, applied to the first source; the second gets 1
                            // - alpha.
                            const double alpha = alphaTensor[n];
                            // A weighted mean of the stored values: the same on every
                            // scale, so I8 needs no shift.
                            return [=](double a, double b, size_t) {
                                // With alpha 0.25, 100 and 200 give -100 * 0.25 + 200 = 175. Alpha
                                // 1 returns the first source and alpha 0 the second. Moving both
                                // I8 values up by 128 would leave a - b unchanged and only raise
                                // the result by the 128 later taken off.
                                const double v = std::fma(a - b, alpha, b);
                                // An alpha outside 0..1 extrapolates beyond both sources. Float
                                // results are clamped here, while integer ones rely on the store
                                // to saturate.
                                return kind == Kind::Float ? clamp_unit(v) : v;
                            };
                        });
}

VexoStatus vexot_color_cast(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            VexotRGB* rgbTensor, Vexo32f* alphaTensor,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_point(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                               roiTensorPtrSrc, roiType, &h, uses);
    // The kernel indexes a three-entry colour array by channel, so any other channel count must be
    // refused before the work is queued. A wrong count is reported ahead of a bad parameter array.
    if (s == VEXO_SUCCESS && srcDescPtr->c != 3) s = VEXO_ERROR_INVALID_CHANNELS;
    if (s == VEXO_SUCCESS) s = check_params(*h, rgbTensor, *srcDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_params(*h, alphaTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const Kind kind = kind_of(srcDescPtr->dataType);
    return submit_point("vexot_color_cast", *h, uses, srcPtr, nullptr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                        [=](size_t n) {
                            const VexotRGB rgb = rgbTensor[n];
                            const double alpha = alphaTensor[n];
                            // Channel 0 is paired with R, channel 1 with G and channel 2 with B,
                            // so the image is taken to hold its channels in that order.
                            const std::array<double, 3> colour = {double(rgb.R), double(rgb.G),
                                                                  double(rgb.B)};
                            return [=](double v, double, size_t c) {
                                const double k = colour[c];
                                switch (kind) {
                                // Alpha is the weight of the image, not of the cast: 1 leaves the
                                // element alone and 0 replaces it with the colour. With alpha
                                // 0.25, an element of 100 and a colour of 200 give 175.
                                case Kind::U8: return std::fma(v - k, alpha, k);
                                // The colour is on the 0..255 scale, so v is moved there first:
                                // with colour 200 and alpha 0.25, a stored -28 becomes 100, then
                                // 175, and returns as 47.
                                case Kind::I8: return from_shifted(std::fma(v + 128.0 - k, alpha, k));
                                case Kind::Float: break;
                                }
                                // The colour is brought to the unit range to match v; alpha is a
                                // weight and needs no scaling.
                                const double kn = k / 255.0;
                                return clamp_unit(std::fma(v - kn, alpha, kn));
                            };
                        });
}

VexoStatus vexot_color_temperature(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                   VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                   Vexo32s* adjustmentValueTensor,
                                   VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                   vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_point(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                               roiTensorPtrSrc, roiType, &h, uses);
    // The adjustment picks channels by position, 0 for red and 2 for blue, which needs exactly
    // three channels.
    if (s == VEXO_SUCCESS && srcDescPtr->c != 3) s = VEXO_ERROR_INVALID_CHANNELS;
    if (s == VEXO_SUCCESS) s = check_params(*h, adjustmentValueTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const Kind kind = kind_of(srcDescPtr->dataType);
    return submit_point("vexot_color_temperature", *h, uses, srcPtr, nullptr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                        [=](size_t n) {
                            // The adjustment is signed; a negative value swaps the effect,
                            // lowering red and raising blue.
                            const double adj = adjustmentValueTensor[n];
                            // Warmer: red up, blue down by the same number of steps.
                            return [=](double v, double, size_t c) {
                                // An adjustment of 20 takes red from 100 to 120 and blue from 100
                                // to 80; channel 1 is left as it is.
                                const double delta = c == 0 ? adj : (c == 2 ? -adj : 0.0);
                                // The adjustment counts steps of the 8-bit scale, so 51 moves a
                                // unit-range element by 0.2.
                                if (kind == Kind::Float) return clamp_unit(v + delta / 255.0);
                                // One expression serves U8 and I8, because an added offset is the
                                // same with or without the shift by 128. Overshoot is left to the
                                // store: an I8 blue of -120 lowered by 20 gives -140 and is stored
                                // as -128.
                                return v + delta;
                            };
                        });
}
