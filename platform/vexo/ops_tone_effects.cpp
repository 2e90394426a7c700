// Tone and distortion effects: pixelate, posterize, solarize, vignette and
// water.
//
// Each operation reads an image's region where it lies in the source and
// writes the region-sized result at the top-left corner of the destination
// image, in double precision, storing with the library's rules: integer
// results rounded to nearest (ties to even) and saturated, F16 and F32
// results clamped to [0, 1].

#include "image_ops.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using namespace vexo_impl;

// The kernel of one image: k(v, x, y) -> value in stored units, for the
// element v at column x, row y of the region; empty to skip the image.
using Kernel = std::function<double(double, long long, long long)>;

// Queues an element-wise effect: make(n, region) runs when the work runs (so
// it reads the parameter arrays then) and returns the image's kernel, called
// for every channel and element of the region.
template <class Make>
VexoStatus submit_effect(const char* call, const Handle& h, const Uses& uses, VexoPtr_t src,
                         const VexotDesc* srcDesc, VexoPtr_t dst, const VexotDesc* dstDesc,
                         const VexotROI* rois, VexotRoiType type, Make make) {
    // Descriptors are copied because the closure may run after this function has returned. It also
    // holds its own copy of make, which must be callable as const since the closure is not
    // mutable; any pointer inside make has to stay valid until the work runs.
    const VexotDesc sd = *srcDesc, dd = *dstDesc;
    return submit(h, uses, [=] {
        const unsigned char* in = image_base(src, sd);
        unsigned char* out = image_base(dst, dd);
        const VexotDataType t = sd.dataType;
        for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& r) {
            // One kernel serves the whole image, so anything costly, such as a table of weights,
            // is computed once in make and not per element.
            const Kernel k = make(n, r);
            // An empty std::function tests false, which is how make asks for an image to be
            // skipped, leaving its output unwritten here.
            if (!k) return;
            for (size_t c = 0; c < sd.c; ++c)
                for (long long j = 0; j < r.h; ++j)
                    for (long long i = 0; i < r.w; ++i) {
                        // Reading adds the region's origin while writing does not, and the kernel
                        // receives region coordinates with the column before the row.
                        const double v = load(in, t, img_index(sd, n, c, size_t(r.y + j), size_t(r.x + i)));
                        store_clamped(out, t, img_index(dd, n, c, size_t(j), size_t(i)), k(v, i, j));
                    }
        });
    });
}

// Largest of floor(w / 2) and floor(h / 2).
long long vignette_radius(const Rect& r) { return std::max(r.w / 2, r.h / 2); }

}  // namespace

// Works in two passes per channel: the region is shrunk to a coarse grid in the scratch buffer,
// then enlarged again by repeating grid pixels, which makes the visible blocks. A percentage of 0
// keeps the grid as large as the region, and 100 reduces it to a single pixel.
VexoStatus vexot_pixelate(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          VexoPtr_t scratchPtr, Vexo32f pixelationPercentage,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_image_op(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                   roiType, &h, uses);
    // The scratch buffer needs four bytes for each slot of the source, which is enough for F32 and
    // is required for narrower types too.
    if (s == VEXO_SUCCESS) s = check_operand_memory(*h, scratchPtr, img_slots(*srcDescPtr) * 4, uses);
    if (s != VEXO_SUCCESS) return s;
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // rejected as well.
    if (!(pixelationPercentage >= 0.0f && pixelationPercentage <= 100.0f)) return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    // The grid keeps (100 - p) / 100 of each extent: (100 - p) * extent / 100,
    // truncated, and at least 1.
    const double lose = 100.0 - static_cast<double>(pixelationPercentage);
    // At 75 percent an extent of 10 gives 25 * 10 / 100 = 2.5, cut to 2. At 100 percent the
    // product is 0, and the minimum of 1 keeps the later divisions valid.
    const auto grid_extent = [lose](long long extent) {
        return std::max(1LL, static_cast<long long>(lose * static_cast<double>(extent) / 100.0));
    };
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        // The coarse grid is held in the working buffer, in the element type,
        // laid out like the source.
        void* grid = scratchPtr;
        const VexotDataType t = sd.dataType;
        for_each_region("vexot_pixelate", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            // An empty region would make the back ratios divide by zero.
            if (r.w == 0 || r.h == 0) return;
            const long long gw = grid_extent(r.w);
            const long long gh = grid_extent(r.h);
            // Source texels per grid pixel, and grid pixels per output pixel.
            const double stepX = static_cast<double>(r.w) / static_cast<double>(gw);
            const double stepY = static_cast<double>(r.h) / static_cast<double>(gh);
            // For a width of 10 and a grid of 2, a grid pixel spans 5 source columns, and an
            // output pixel advances 0.2 of a grid pixel.
            const double backX = static_cast<double>(gw) / static_cast<double>(r.w);
            const double backY = static_cast<double>(gh) / static_cast<double>(r.h);
            for (size_t c = 0; c < sd.c; ++c) {
                // Texel of the region, black outside it.
                auto texel = [&](long long x, long long y) {
                    // At the last row or column the bilinear sample asks for a neighbour one past
                    // the region. Its weight is 0 there because the position is clamped, but the
                    // test is still needed to avoid reading beyond the region.
                    if (x < r.x || x >= r.x + r.w || y < r.y || y >= r.y + r.h) return black_of(t);
                    return load(in, t, img_index(sd, n, c, static_cast<size_t>(y), static_cast<size_t>(x)));
                };
                // Shrink: one bilinear sample at the centre of each stretch.
                for (long long gy = 0; gy < gh; ++gy) {
                    // Pixel centres lie at half positions, hence adding 0.5 before scaling and
                    // taking it off afterwards. With 10 rows and a grid of 2, the samples fall on
                    // rows 2 and 7 of the region.
                    const double y = std::min(std::max(std::fma(gy + 0.5, stepY, double(r.y)) - 0.5, double(r.y)),
                                              double(r.y + r.h - 1));
                    const long long ya = static_cast<long long>(std::floor(y));
                    const double fy = y - ya;
                    for (long long gx = 0; gx < gw; ++gx) {
                        const double x = std::min(std::max(std::fma(gx + 0.5, stepX, double(r.x)) - 0.5, double(r.x)),
                                                  double(r.x + r.w - 1));
                        const long long xa = static_cast<long long>(std::floor(x));
                        const double fx = x - xa;
                        // At most four texels contribute, however large the block is, so this is a
                        // sample and not a block average. With a width of 4 and a grid of 2, the
                        // first sample sits at 0.5 and mixes columns 0 and 1 equally.
                        const double v = (1 - fy) * ((1 - fx) * texel(xa, ya) + fx * texel(xa + 1, ya)) +
                                         fy * ((1 - fx) * texel(xa, ya + 1) + fx * texel(xa + 1, ya + 1));
                        // Indexing with the source descriptor and n gives each image and channel
                        // its own part of the buffer. The grid is never larger than the region, so
                        // it fits there.
                        store_clamped(grid, t, img_index(sd, n, c, static_cast<size_t>(gy), static_cast<size_t>(gx)), v);
                    }
                }
                // Enlarge: every output pixel copies the grid pixel nearest its centre.
                for (long long j = 0; j < r.h; ++j) {
                    // With 10 rows, a grid of 2 and a ratio of 0.2, row 4 maps to 0.4 and takes
                    // grid row 0, while row 5 maps to 0.6 and takes grid row 1. The upper clamp
                    // keeps the last rows from rounding past the grid.
                    const double y = std::min(std::max((j + 0.5) * backY - 0.5, 0.0), double(gh - 1));
                    const size_t gy = static_cast<size_t>(std::floor(y + 0.5));
                    for (long long i = 0; i < r.w; ++i) {
                        const double x = std::min(std::max((i + 0.5) * backX - 0.5, 0.0), double(gw - 1));
                        const size_t gx = static_cast<size_t>(std::floor(x + 0.5));
                        // The grid already holds values converted to the element type, so they are
                        // copied on without further conversion.
                        store_raw(out, t, img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)),
                                  load(grid, t, img_index(sd, n, c, gy, gx)));
                    }
                }
            }
        });
    });
}

VexoStatus vexot_posterize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                           VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                           Vexo8u* levelBitsTensor,
                           VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                           vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_image_op(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                   roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_per_image(*h, levelBitsTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    // Rejects a bad bit count while the caller can still be told; the kernel factory repeats the
    // test because it reads the array anew.
    for (size_t n = 0; n < srcDescPtr->n; ++n)
        if (levelBitsTensor[n] > 8) return VEXO_ERROR_INVALID_ARGUMENTS;
    // The type is copied out so that the closures do not refer to the caller's descriptor.
    const VexotDataType t = srcDescPtr->dataType;
    return submit_effect("vexot_posterize", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                         roiType, [=](size_t n, const Rect&) -> Kernel {
                             const unsigned bits = levelBitsTensor[n];
                             if (bits > 8) {
                                 diagnose("vexot_posterize", "level bit count above 8; image skipped");
                                 return Kernel();
                             }
                             // Keeps the top bits of an 8-bit code: 3 bits give 0xE0, so 200
                             // becomes 192. With 0 bits the mask is 0 and every code falls to the
                             // lowest, with 8 it is 0xFF and nothing is dropped.
                             const long mask = (0xFFL << (8 - bits)) & 0xFF;
                             return [=](double v, long long, long long) {
                                 if (t == VexotDataType::U8) return static_cast<double>(std::lround(v) & mask);
                                 // I8 is moved to 0..255 for masking and back afterwards, so both
                                 // 8-bit types get the same levels: with 3 bits, -56 becomes 72,
                                 // is masked to 64 and ends as -64.
                                 if (t == VexotDataType::I8)
                                     return static_cast<double>(((std::lround(v) + 128) & mask) - 128);
                                 // Floating values go through an 8-bit code, so even 8 bits round
                                 // them to steps of 1/255. With 3 bits, 0.5 becomes code 128,
                                 // which the mask keeps, and yields about 0.502.
                                 const long code = std::min(255L, std::max(0L, std::lround(v * 255.0)));
                                 return static_cast<double>(code & mask) / 255.0;
                             };
                         });
}

VexoStatus vexot_solarize(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* thresholdTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_image_op(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                   roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_per_image(*h, thresholdTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDataType t = srcDescPtr->dataType;
    return submit_effect("vexot_solarize", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                         roiType, [=](size_t n, const Rect&) -> Kernel {
                             const double threshold = thresholdTensor[n];
                             // The 8-bit types compare codes with the rounded threshold code.
                             const double code = std::round(255.0 * threshold);
                             return [=](double v, long long, long long) {
                                 if (t == VexotDataType::U8) return v >= code ? 255.0 - v : v;
                                 // This is the U8 rule on codes offset by 128: 255 - (v + 128) -
                                 // 128 equals -1 - v. A stored 2 is code 130 and becomes -3, which
                                 // is code 125.
                                 if (t == VexotDataType::I8) return v + 128.0 >= code ? -1.0 - v : v;
                                 return v >= threshold ? 1.0 - v : v;
                             };
                         });
}

VexoStatus vexot_vignette(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                          VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                          Vexo32f* intensityTensor,
                          VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                          vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_image_op(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                   roiType, &h, uses);
    if (s == VEXO_SUCCESS) s = check_per_image(*h, intensityTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    for (size_t n = 0; n < srcDescPtr->n; ++n) {
        const Rect r = roi_rect(roiTensorPtrSrc[n], roiType);
        // The radius is 0 for a nonempty region only when it is a single pixel, and it is squared
        // into a divisor later. Empty regions pass, as they have no pixels to weigh.
        if (r.w > 0 && r.h > 0 && vignette_radius(r) == 0) return VEXO_ERROR_ZERO_DIVISION;
    }
    const VexotDataType t = srcDescPtr->dataType;
    return submit_effect("vexot_vignette", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                         roiType, [=](size_t n, const Rect& r) -> Kernel {
                             const long long radius = vignette_radius(r);
                             // The region is read again when the work runs, so the radius is
                             // tested again before it is used as a divisor.
                             if (radius == 0) {
                                 diagnose("vexot_vignette", "region of one pixel has no radius; image skipped");
                                 return Kernel();
                             }
                             // The weight is 1 at the centre and exp(-0.25 * intensity) at a
                             // distance of one radius; an intensity of 2 leaves about 0.607 there.
                             const double falloff = -0.25 * static_cast<double>(intensityTensor[n]);
                             const double r2 = static_cast<double>(radius * radius);
                             // Integer halves put the centre on a pixel; with an even extent of 4
                             // it is column 2, so the falloff reaches one pixel further on the
                             // left than on the right.
                             const long long cx = r.w / 2, cy = r.h / 2;
                             // One weight per pixel of the region, shared by its channels.
                             std::vector<double> weights(static_cast<size_t>(r.w * r.h));
                             for (long long j = 0; j < r.h; ++j)
                                 for (long long i = 0; i < r.w; ++i) {
                                     const double dx = static_cast<double>(i - cx), dy = static_cast<double>(j - cy);
                                     weights[static_cast<size_t>(j * r.w + i)] =
                                         std::exp(falloff * (dx * dx + dy * dy) / r2);
                                 }
                             const long long w = r.w;
                             // The kernel captures the table and the width by value, since both
                             // locals end when this factory returns.
                             return [=](double v, long long i, long long j) {
                                 const double weight = weights[static_cast<size_t>(j * w + i)];
                                 if (t == VexotDataType::U8) return std::nearbyint(weight * (v / 255.0) * 255.0);
                                 // Weighting is done on the code offset by 128, so I8 darkens
                                 // towards -128. With a weight of 0.5 a stored 0 is code 128,
                                 // becomes 64 and ends as -64; scaling the stored value itself
                                 // would pull it towards 0, the middle of the range.
                                 if (t == VexotDataType::I8)
                                     return std::nearbyint(weight * ((v + 128.0) / 255.0) * 255.0) - 128.0;
                                 return weight * v;
                             };
                         });
}

VexoStatus vexot_water(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                       VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                       Vexo32f* amplitudeXTensor, Vexo32f* amplitudeYTensor,
                       Vexo32f* frequencyXTensor, Vexo32f* frequencyYTensor,
                       Vexo32f* phaseXTensor, Vexo32f* phaseYTensor,
                       VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_image_op(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                   roiType, &h, uses);
    // The status test inside the loop keeps the first error and stops h and the descriptor from
    // being used after a failed check.
    for (const Vexo32f* p : {amplitudeXTensor, amplitudeYTensor, frequencyXTensor, frequencyYTensor,
                             phaseXTensor, phaseYTensor})
        if (s == VEXO_SUCCESS) s = check_per_image(*h, p, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for_each_region("vexot_water", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            const double ax = amplitudeXTensor[n], ay = amplitudeYTensor[n];
            const double fx = frequencyXTensor[n], fy = frequencyYTensor[n];
            const double px = phaseXTensor[n], py = phaseYTensor[n];
            // The horizontal shift follows the row, the vertical one the column.
            std::vector<double> rowSin(static_cast<size_t>(r.h)), colCos(static_cast<size_t>(r.w));
            // Each wave depends on one coordinate only, so it is tabulated once per row or column
            // rather than evaluated for every pixel. The x parameters vary with the row j, and the
            // y parameters with the column i.
            for (long long j = 0; j < r.h; ++j) rowSin[size_t(j)] = std::sin(std::fma(fx, double(j), px));
            for (long long i = 0; i < r.w; ++i) colCos[size_t(i)] = std::cos(std::fma(fy, double(i), py));
            for (long long j = 0; j < r.h; ++j)
                for (long long i = 0; i < r.w; ++i) {
                    // This gives the source position an output pixel reads from, in image
                    // coordinates. With amplitude 5, frequency 0.1 and phase 0, row 0 is unshifted
                    // and row 16 reads about 5 columns further right.
                    const double x = std::fma(ax, rowSin[size_t(j)], double(r.x + i));
                    const double y = std::fma(ay, colCos[size_t(i)], double(r.y + j));
                    // Rounds to the nearest pixel, with halves going up. floor matters below zero:
                    // -0.8 becomes -1 and counts as outside, whereas a bare cast of -0.3 would
                    // give 0.
                    const long long xi = static_cast<long long>(std::floor(x + 0.5));
                    const long long yi = static_cast<long long>(std::floor(y + 0.5));
                    // The test is against the region, not the image, so neighbouring pixels
                    // outside it never bleed in; such positions turn black.
                    const bool inside = xi >= r.x && xi < r.x + r.w && yi >= r.y && yi < r.y + r.h;
                    for (size_t c = 0; c < sd.c; ++c) {
                        // The index is computed only for positions inside, so a large amplitude
                        // cannot cause a read outside the region.
                        const double v =
                            inside ? load(in, t, img_index(sd, n, c, size_t(yi), size_t(xi))) : black_of(t);
                        store_clamped(out, t, img_index(dd, n, c, size_t(j), size_t(i)), v);
                    }
                }
        });
    });
}
