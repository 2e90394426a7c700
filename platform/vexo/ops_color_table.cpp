// Hue-space and table colour operations: colour jitter, colour twist, hue,
// saturation, histogram equalisation and table look-up.
//
// The colour operations take each region pixel with its channels to the unit
// scale, transform it in double precision and store it back with the
// library's rounding (8-bit types: nearest, ties to even, saturated; floats:
// clamped to [0, 1]); nothing is rounded between the steps.

#include "elementwise.hpp"
#include "internal.hpp"
#include "unit_scale.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using namespace vexo_impl;

// Used in jitter_matrix to turn the hue angle from degrees to radians.
constexpr double kPi = 3.141592653589793;

// ---- hexcone HSV ----

void to_hsv(const double* rgb, double& h, double& s, double& v) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    const double hi = std::max(r, std::max(g, b)), lo = std::min(r, std::min(g, b));
    const double d = hi - lo;
    h = 0.0;
    // A grey pixel has d equal to 0 and so no hue. It keeps h at 0, and the guard avoids a
    // division by zero.
    if (d > 0.0) {
        // Ties go to the first match: yellow (1, 1, 0) takes the red branch and still comes out at
        // 60, the same angle the green branch would give.
        if (hi == r) h = 60.0 * std::fmod((g - b) / d, 6.0);
        else if (hi == g) h = 60.0 * ((b - r) / d + 2.0);
        else h = 60.0 * ((r - g) / d + 4.0);
        // Only the red branch can go negative, when blue exceeds green.
        if (h < 0.0) h += 360.0;
    }
    // Black has hi equal to 0, so saturation is set to 0 instead of dividing by it.
    s = hi > 0.0 ? d / hi : 0.0;
    v = hi;
}

// Inverse of to_hsv; h must not be negative. The hue picks one of six 60-degree sectors, which
// decides the channel that gets the full chroma, the one that gets the partial amount x and the
// one that gets nothing; m then lifts all three so that the largest equals v. For h = 330, s = 1,
// v = 1: hp is 5.5, x is 1 - |1.5 - 1| = 0.5, and the last sector returns (1, 0, 0.5).
void from_hsv(double h, double s, double v, double* rgb) {
    const double chroma = v * s;
    const double hp = h / 60.0;
    const double x = chroma * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    const double m = v - chroma;
    double r, g, b;
    // The default branch takes sector 5 and also hp equal to 6, which arises when a tiny negative
    // hue plus 360 rounds to 360. There x is 0, so the result is the same red as for hue 0.
    switch (static_cast<int>(hp)) {
    case 0: r = chroma; g = x; b = 0.0; break;
    case 1: r = x; g = chroma; b = 0.0; break;
    case 2: r = 0.0; g = chroma; b = x; break;
    case 3: r = 0.0; g = x; b = chroma; break;
    case 4: r = x; g = 0.0; b = chroma; break;
    default: r = chroma; g = 0.0; b = x; break;
    }
    rgb[0] = r + m;
    rgb[1] = g + m;
    rgb[2] = b + m;
}

// Turns the hue in place and leaves saturation and value as they were, so grey pixels do not
// change.
void rotate_hue(double* rgb, double degrees) {
    double h, s, v;
    to_hsv(rgb, h, s, v);
    // std::fmod keeps the sign of its first argument, so a negative turn can leave a negative hue,
    // which from_hsv cannot place in a sector. With h = 30 and degrees = -90 the sum is -60, and
    // the next line makes it 300.
    h = std::fmod(degrees + h, 360.0);
    if (h < 0.0) h += 360.0;
    from_hsv(h, s, v, rgb);
}

void scale_saturation(double* rgb, double factor) {
    double h, s, v;
    to_hsv(rgb, h, s, v);
    // The clamp caps strong factors at full saturation and turns negative ones into grey. Without
    // it, s above 1 would make m negative and push channels below 0.
    from_hsv(h, clamp_to(s * factor, 0.0, 1.0), v, rgb);
}

// ---- pixel walk ----

// Queues the walk over every region pixel: make(n) runs once per image when
// the work runs and returns px(in, out) for a pixel's unit-scale channels
// (sd.c of them, at most 3); the results are stored back.
template <class Make>
VexoStatus submit_pixels(const char* call, const Handle& h, const Uses& uses, VexoPtr_t srcPtr,
                         const VexotDesc* srcDesc, VexoPtr_t dstPtr, const VexotDesc* dstDesc,
                         const VexotROI* rois, VexotRoiType type, Make make) {
    // The descriptors are copied here so that the queued work does not read the caller's structs.
    // The region array is captured as a pointer, as are any arrays held by make, so those must
    // stay valid until the work has run.
    const VexotDesc sd = *srcDesc, dd = *dstDesc;
    return submit(h, uses, [=] {
        const unsigned char* src = image_base(srcPtr, sd);
        unsigned char* dst = image_base(dstPtr, dd);
        // The source type also drives the store, so both images must have the same element type.
        const VexotDataType t = sd.dataType;
        for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& r) {
            auto px = make(n);
            // Three slots are enough because check_colour admits only 1 or 3 channels.
            double in[3], out[3];
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    // The region's origin shifts the read position only; results are written from
                    // the top left corner of the destination. With r.x = 10 and r.y = 5, the pixel
                    // j = 2, i = 3 is read at x = 13, y = 7 and written at x = 3, y = 2.
                    const size_t y = static_cast<size_t>(r.y + j), x = static_cast<size_t>(r.x + i);
                    // All channels are loaded before px runs, since the transforms mix channels
                    // and need the source values of the whole pixel.
                    for (size_t c = 0; c < sd.c; ++c) in[c] = unit_of(load(src, t, img_index(sd, n, c, y, x)), t);
                    // px must fill sd.c entries of out, because the loop below stores that many.
                    px(in, out);
                    for (size_t c = 0; c < sd.c; ++c)
                        store_raw(dst, t, img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)),
                                  stored_of(out[c], t));
                }
        });
    });
}

// Call-time checks of a colour operation with `arrays` per-image float arrays.
VexoStatus check_colour(vexoHandle_t handle, VexoBackend backend, const void* src, const VexotDesc* sd,
                        const void* dst, const VexotDesc* dd, const VexotROI* rois, VexotRoiType type,
                        std::initializer_list<const Vexo32f*> arrays, bool threeOnly, Handle** out,
                        Uses& uses) {
    const void* srcs[1] = {src};
    // This comes first because it supplies the handle in *out that the array checks below
    // dereference, and the descriptor is read only once it has succeeded.
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, sd, dst, dd, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    if (!image_type(sd->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    // Three channels pass in either mode; a single channel passes only when threeOnly is false.
    if (sd->c != 3 && (threeOnly || sd->c != 1)) return VEXO_ERROR_INVALID_CHANNELS;
    for (const Vexo32f* a : arrays) {
        // One float per source image is required: a batch of 8 needs 8 entries in each array.
        s = check_host_array(**out, a, static_cast<size_t>(sd->n) * sizeof(Vexo32f), uses);
        if (s != VEXO_SUCCESS) return s;
    }
    return VEXO_SUCCESS;
}

// ---- colour jitter matrix ----

struct Matrix { double m[9]; double offset; };

// Builds one matrix that does saturation, hue and contrast together, with brightness kept apart as
// the offset. Each entry blends the luma weights with the identity by sat * cos(hue), adds the hue
// table times sat * sin(hue), and is multiplied by contrast + 1. Hue 0 with saturation 1 leaves
// the identity times the gain; saturation 0 makes all rows the luma weights, so the output is
// grey.
Matrix jitter_matrix(double brightness, double contrast, double hueDeg, double sat) {
    static const double kLuma[3] = {0.299, 0.587, 0.114};
    static const double kHue[9] = {0.168, 0.33, -0.497, -0.328, 0.035, 0.292, 1.25, -1.05, -0.203};
    const double rad = hueDeg * kPi / 180.0;
    const double sc = sat * std::cos(rad), ss = sat * std::sin(rad);
    Matrix k{};
    // Contrast is relative: 0 leaves the pixel as it is and -1 removes it, leaving just the
    // offset.
    const double gain = contrast + 1.0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const double l = kLuma[c];
            // The inner fma yields sc * (identity - l) + l. The luma weights sum to 1 and the hue
            // rows sum to nearly 0, so each row sums to about 1 before the gain and greys stay
            // close to grey.
            const double e = std::fma(ss, kHue[3 * r + c], std::fma(sc, (r == c ? 1.0 : 0.0) - l, l));
            k.m[3 * r + c] = gain * e;
        }
    // The offset is not multiplied by the gain, so brightness shifts the result by the same amount
    // whatever the contrast.
    k.offset = brightness;
    return k;
}

// ---- histogram equalisation ----

int round_byte(double v) { return static_cast<int>(clamp_to(std::nearbyint(v), 0.0, 255.0)); }

// Takes channels on the 0 to 255 scale and returns an index into the 256 bins. (100, 150, 200)
// gives 29.9 + 88.05 + 22.8 = 140.75, so bin 141.
int luma_bin(double r, double g, double b) {
    return round_byte(std::fma(0.114, b, std::fma(0.299, r, 0.587 * g)));
}

// Maps levels through the cumulative histogram, stretched so that the lowest level present goes to
// 0 and the highest to 255. total must equal the sum of hist. With counts 2, 1 and 1 at levels 10,
// 20 and 30, lowest is 2 and the divisor is 2: level 10 maps to 0, level 20 to 127.5 rounded to
// 128, and level 30 to 255.
std::array<int, 256> equalise_map(const std::array<std::int64_t, 256>& hist, std::int64_t total) {
    std::array<int, 256> map{};
    std::int64_t lowest = 0;
    for (int v = 0; v < 256; ++v)
        if (hist[v] != 0) {
            lowest = hist[v];
            break;
        }
    // An empty region, or one with a single level, has nothing to stretch and would divide by
    // zero, so it gets the identity map.
    if (total - lowest <= 0) {
        for (int v = 0; v < 256; ++v) map[v] = v;
        return map;
    }
    std::int64_t cdf = 0;
    for (int v = 0; v < 256; ++v) {
        cdf += hist[v];
        // Below the first occupied level cdf is still 0 and the quotient is negative; the clamp in
        // round_byte turns that into 0.
        map[v] = round_byte(static_cast<double>(cdf - lowest) / static_cast<double>(total - lowest) * 255.0);
    }
    return map;
}

}  // namespace

VexoStatus vexot_color_jitter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                              VexotDescPtr dstDescPtr, Vexo32f* brightnessTensor,
                              Vexo32f* contrastTensor, Vexo32f* hueTensor, Vexo32f* saturationTensor,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                              VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_colour(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                roiType, {brightnessTensor, contrastTensor, hueTensor, saturationTensor},
                                false, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // Read now, so that the queued work carries a flag and not the caller's descriptor.
    const bool three = srcDescPtr->c == 3;
    return submit_pixels("vexot_color_jitter", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         roiTensorPtrSrc, roiType, [=](size_t n) {
                             const double brightness = brightnessTensor[n], contrast = contrastTensor[n];
                             // The parameters are read and the matrix is built once per image,
                             // when the work runs, and shared by its pixels.
                             const Matrix k = jitter_matrix(brightness, contrast, hueTensor[n], saturationTensor[n]);
                             return [=](const double* in, double* out) {
                                 // Hue and saturation have no effect on a single channel, so only
                                 // contrast and brightness apply: 0.4 with contrast 0.5 and
                                 // brightness -0.1 becomes 0.6 - 0.1 = 0.5.
                                 if (!three) {
                                     out[0] = std::fma(contrast + 1.0, in[0], brightness);
                                     return;
                                 }
                                 for (int r = 0; r < 3; ++r) {
                                     // The middle channel is multiplied first and the other two
                                     // are fused onto it. Another order could change the last bits
                                     // of the sum and, near a tie, the stored value.
                                     double a = in[1] * k.m[3 * r + 1];
                                     a = std::fma(in[0], k.m[3 * r], a);
                                     a = std::fma(in[2], k.m[3 * r + 2], a);
                                     out[r] = a + k.offset;
                                 }
                             };
                         });
}

VexoStatus vexot_color_twist(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                             VexotDescPtr dstDescPtr, Vexo32f* brightnessTensor,
                             Vexo32f* contrastTensor, Vexo32f* hueTensor, Vexo32f* saturationTensor,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                             VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_colour(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                roiType, {brightnessTensor, contrastTensor, hueTensor, saturationTensor},
                                true, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_pixels("vexot_color_twist", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         roiTensorPtrSrc, roiType, [=](size_t n) {
                             // Unlike in vexot_color_jitter, brightness is the multiplier here and
                             // contrast is the added term, given on the 0 to 255 scale. A
                             // brightness of 1.2 and a contrast of 25.5 take 0.5 to 0.6 + 0.1 =
                             // 0.7.
                             const double gain = brightnessTensor[n], offset = contrastTensor[n] / 255.0;
                             const double hue = hueTensor[n], sat = saturationTensor[n];
                             return [=](const double* in, double* out) {
                                 // The helpers work in place and in is const, so they get a local
                                 // copy. Gain and offset come last; applied earlier, they would
                                 // alter the saturation that scale_saturation computes.
                                 double rgb[3] = {in[0], in[1], in[2]};
                                 rotate_hue(rgb, hue);
                                 scale_saturation(rgb, sat);
                                 for (int c = 0; c < 3; ++c) out[c] = std::fma(gain, rgb[c], offset);
                             };
                         });
}

VexoStatus vexot_hue(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                     VexotDescPtr dstDescPtr, Vexo32f* hueTensor, VexotROIPtr roiTensorPtrSrc,
                     VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_colour(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                roiType, {hueTensor}, true, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_pixels("vexot_hue", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                         roiType, [=](size_t n) {
                             const double hue = hueTensor[n];
                             return [=](const double* in, double* out) {
                                 // rotate_hue changes its argument in place, so the pixel is
                                 // copied to the output first.
                                 for (int c = 0; c < 3; ++c) out[c] = in[c];
                                 rotate_hue(out, hue);
                             };
                         });
}

VexoStatus vexot_saturation(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                            VexotDescPtr dstDescPtr, Vexo32f* saturationFactorTensor,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                            VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_colour(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                roiType, {saturationFactorTensor}, true, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_pixels("vexot_saturation", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         roiTensorPtrSrc, roiType, [=](size_t n) {
                             // A factor of 1 keeps the colour. A factor of 0 gives a grey at the
                             // level of the largest channel, not at the luma.
                             const double factor = saturationFactorTensor[n];
                             return [=](const double* in, double* out) {
                                 for (int c = 0; c < 3; ++c) out[c] = in[c];
                                 scale_saturation(out, factor);
                             };
                         });
}

VexoStatus vexot_histogram_equalize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                    VexotDescPtr dstDescPtr, VexotROIPtr roiTensorPtrSrc,
                                    VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                     roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // Only unsigned bytes are accepted because the source values index the 256-entry histogram and
    // map directly.
    if (srcDescPtr->dataType != VexotDataType::U8) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (srcDescPtr->c != 3 && srcDescPtr->c != 1) return VEXO_ERROR_INVALID_CHANNELS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* src = image_base(srcPtr, sd);
        unsigned char* dst = image_base(dstPtr, dd);
        const bool rgb = sd.c == 3;
        for_each_region("vexot_histogram_equalize", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            auto at = [&](const VexotDesc& d, size_t c, long long y, long long x) {
                return img_index(d, n, c, static_cast<size_t>(y), static_cast<size_t>(x));
            };
            // Both the counting pass and the mapping pass use this, which ensures that a looked-up
            // level was counted.
            auto bin = [&](long long y, long long x) {
                if (!rgb) return static_cast<int>(src[at(sd, 0, y, x)]);
                return luma_bin(src[at(sd, 0, y, x)], src[at(sd, 1, y, x)], src[at(sd, 2, y, x)]);
            };
            // The histogram is local to one image's region, so images in a batch are equalised
            // independently.
            std::array<std::int64_t, 256> hist{};
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) ++hist[bin(r.y + j, r.x + i)];
            // The counting pass has finished here, before the first destination write. The pixel
            // count equals the histogram's sum, as equalise_map needs.
            const std::array<int, 256> map = equalise_map(hist, r.w * r.h);
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    const long long y = r.y + j, x = r.x + i;
                    if (!rgb) {
                        dst[at(dd, 0, j, i)] = static_cast<unsigned char>(map[src[at(sd, 0, y, x)]]);
                        continue;
                    }
                    const double R = src[at(sd, 0, y, x)], G = src[at(sd, 1, y, x)], B = src[at(sd, 2, y, x)];
                    // Only luma is equalised; the two chroma differences are carried over. They
                    // are rounded to a byte around 128 and shifted back, so they are whole numbers
                    // from -128 to 127: pure blue gives 127.5 + 128 = 255.5, capped at 255, hence
                    // 127. The weights cancel for R = G = B, so greys stay grey.
                    const double cb = round_byte(std::fma(0.5, B, std::fma(-0.168736, R, -0.331264 * G)) + 128.0) - 128.0;
                    const double cr = round_byte(std::fma(-0.081312, B, std::fma(0.5, R, -0.418688 * G)) + 128.0) - 128.0;
                    const double yp = map[bin(y, x)];
                    // A mapped luma combined with the old chroma can leave the byte range, which
                    // round_byte saturates.
                    dst[at(dd, 0, j, i)] = static_cast<unsigned char>(round_byte(std::fma(1.402, cr, yp)));
                    dst[at(dd, 1, j, i)] =
                        static_cast<unsigned char>(round_byte(std::fma(-0.714136, cr, std::fma(-0.344136, cb, yp))));
                    dst[at(dd, 2, j, i)] = static_cast<unsigned char>(round_byte(std::fma(1.772, cb, yp)));
                }
        });
    });
}

VexoStatus vexot_lut(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                     VexotDescPtr dstDescPtr, VexoPtr_t lutPtr, VexotROIPtr roiTensorPtrSrc,
                     VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                     roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDataType t = srcDescPtr->dataType;
    // Both accepted types are one byte wide, so the element indices below serve as byte offsets
    // too.
    if (t != VexotDataType::U8 && t != VexotDataType::I8) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    // The table is checked for a length of 65536 bytes, while the look-ups below use indices 0 to
    // 255.
    s = check_host_array(*h, lutPtr, 65536, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* src = image_base(srcPtr, sd);
        unsigned char* dst = image_base(dstPtr, dd);
        const unsigned char* table = static_cast<const unsigned char*>(lutPtr);
        // An 8-bit element's bits select the entry: U8 v, I8 v + 128.
        const unsigned flip = t == VexotDataType::I8 ? 0x80u : 0u;
        for_each_region_element("vexot_lut", roiTensorPtrSrc, roiType, sd, dd, [&](size_t) {
            // For I8, flipping the top bit orders the entries from -128 upwards: -1 is 0xFF, which
            // becomes 0x7F and selects entry 127, and -128 selects entry 0.
            return [&](size_t, size_t si, size_t di) { dst[di] = table[src[si] ^ flip]; };
        });
    });
}
