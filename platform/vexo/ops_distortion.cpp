// Perspective warp, fisheye, lens correction, JPEG compression distortion and
// phase.
//
// The three resampling operations compute, for every pixel of an image's
// region-sized output block, a source point in the image's plane and sample
// the region there: a texel outside the region is black (0, -128 for I8) even
// where the image has pixels, and a source point that is not finite lies
// outside. Results are rounded to nearest (ties to even) and saturated for
// U8 and I8, clamped to [0, 1] for F16 and F32.

#include "elementwise.hpp"
#include "internal.hpp"
#include "units.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace vexo_impl;

// Call-time checks of a distortion with nsrc sources sharing srcDesc.
VexoStatus check_distortion(vexoHandle_t handle, VexoBackend backend, const void* const* srcs, int nsrc,
                            const VexotDesc* sd, const void* dst, const VexotDesc* dd, const VexotROI* rois,
                            VexotRoiType type, Handle** out, Uses& uses) {
    // The general checks run first, so their error wins when several conditions fail, and sd is
    // read for its type only after they succeed.
    VexoStatus s = check_elementwise(handle, backend, srcs, nsrc, sd, dst, dd, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    if (!image_type(sd->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    return VEXO_SUCCESS;
}

// ---- sampling inside one image's region ----

struct Window {
    // A view of image n of a batch. The rectangle r is in the image's own coordinates, and so are
    // the points passed to texel and sample. Nothing is owned here: base must stay valid while the
    // view is in use.
    const unsigned char* base;
    VexotDesc d;
    size_t n;
    Rect r;

    double texel(size_t c, long long x, long long y) const {
        // The bounds are half open: a region with x = 4 and w = 3 holds columns 4, 5 and 6, and
        // column 7 is black. The test must come before the casts to size_t below, which would turn
        // a negative coordinate into a huge index.
        if (x < r.x || y < r.y || x >= r.x + r.w || y >= r.y + r.h) return black_of(d.dataType);
        return load(base, d.dataType, img_index(d, n, c, static_cast<size_t>(y), static_cast<size_t>(x)));
    }

    // Nearest neighbour (halves round up) or bilinear at the real point (x, y),
    // texel centres at integer coordinates.
    double sample(size_t c, double x, double y, bool bilinear) const {
        const double black = black_of(d.dataType);
        // NaN fails every comparison, so it would slip through the range test below and reach a
        // cast to integer, which is undefined for it. The maps rely on this line: they divide
        // without checking for zero.
        if (!std::isfinite(x) || !std::isfinite(y)) return black;
        // Far outside the region every texel the sampler reaches is black;
        // this also keeps the coordinates within integer range.
        if (x < r.x - 2.0 || y < r.y - 2.0 || x > r.x + r.w + 2.0 || y > r.y + r.h + 2.0) return black;
        // Adding one half and taking the floor sends 2.5 to 3 and -0.5 to 0, so halves move the
        // same way on both sides of zero.
        if (!bilinear) {
            return texel(c, static_cast<long long>(std::floor(x + 0.5)), static_cast<long long>(std::floor(y + 0.5)));
        }
        // Floor rather than truncation keeps the weights ax and ay in [0, 1) for negative
        // coordinates too: x = -0.25 gives xf = -1 and ax = 0.75. In a region starting at column 0
        // that is a quarter black and three quarters first column, so borders fade to black over
        // one texel.
        const double xf = std::floor(x), yf = std::floor(y);
        const long long xi = static_cast<long long>(xf), yi = static_cast<long long>(yf);
        const double ax = x - xf, ay = y - yf;
        // Two horizontal blends, then one vertical. At an integer x the weight is 0, so the
        // neighbour past the last column has no influence on a finite result.
        const double top = texel(c, xi, yi) + (texel(c, xi + 1, yi) - texel(c, xi, yi)) * ax;
        const double bottom = texel(c, xi, yi + 1) + (texel(c, xi + 1, yi + 1) - texel(c, xi, yi + 1)) * ax;
        return top + (bottom - top) * ay;
    }
};

// Queues the resampling: for every valid image region, point(n, r) runs once
// when the work runs (so it reads the parameter arrays then) and returns the
// image's map m(i, j, sx, sy) from block pixel (i, j) to its source point.
template <class Point>
VexoStatus submit_resample(const char* call, const Handle& h, const Uses& uses, VexoPtr_t src,
                           const VexotDesc* srcDesc, VexoPtr_t dst, const VexotDesc* dstDesc,
                           const VexotROI* rois, VexotRoiType type, bool bilinear, Point point) {
    // The descriptors are copied because the queued work captures by value and must not depend on
    // the caller's structs. The pixel pointers and rois are captured as bare pointers, so the
    // memory they refer to has to last until the work has run.
    const VexotDesc sd = *srcDesc, dd = *dstDesc;
    return submit(h, uses, [=] {
        unsigned char* out = image_base(dst, dd);
        with_fast_fma([&] {
            for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& r) {
                const Window win{image_base(src, sd), sd, n, r};
                // The map is built once per region, so per-image parameters are fetched here and
                // not for each pixel.
                auto map = point(n, r);
                // The block is written from the destination's corner, whatever the region's offset
                // in the source: a region at x = 10 fills output columns from 0. Adding the offset
                // on the source side is up to the map.
                for (long long j = 0; j < r.h; ++j)
                    for (long long i = 0; i < r.w; ++i) {
                        double sx = 0.0, sy = 0.0;
                        map(i, j, sx, sy);
                        // All channels of a pixel share one source point, so the map runs once per
                        // pixel. The output index comes from the destination's descriptor, while
                        // reads inside win use the source's.
                        for (size_t c = 0; c < sd.c; ++c)
                            store_clamped(out, sd.dataType,
                                          img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)),
                                          win.sample(c, sx, sy, bilinear));
                    }
            });
        });
    });
}

// ---- fisheye map ----

// 1 / sqrt(x) by the bit trick with one Newton step.
float approx_rsqrt(float x) {
    // Copying the bytes is the defined way to view a float's bits as an integer; a pointer cast
    // would break the aliasing rules.
    std::uint32_t u = 0;
    std::memcpy(&u, &x, 4);
    // Shifting the bits right halves the exponent, and subtracting negates it, which gives a first
    // guess at the inverse root. For x = 1 the guess is about 0.9662, and the Newton step lifts it
    // to about 0.9983. For x = 0 the result is about 2e19 and not infinity. The fisheye map
    // depends on these exact values, so swapping in an exact root would change its output.
    const std::int32_t i = 0x5F3759DF - (static_cast<std::int32_t>(u) >> 1);
    float y = 0.0f;
    std::memcpy(&y, &i, 4);
    const float half = x * 0.5f;
    return y * std::fmaf(-(half * y), y, 1.5f);
}

// ---- JPEG round trip ----

constexpr int kLuma[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                           14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                           18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                           49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
// Both tables are the example quantisation tables of the JPEG standard, in row order and not
// zigzag, so entry u * 8 + v belongs to vertical frequency u and horizontal frequency v, as
// Dct::roundtrip indexes them.
constexpr int kChroma[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                             24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                             99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

using Table = std::array<double, 64>;

// Scales a base table by quality. Quality 50 gives scale 100 and leaves the table as it is;
// quality 25 gives 200, so 16 becomes (3200 + 50) / 100 = 32; quality 75 gives 50, so 16 becomes
// 8.
Table quant_table(const int* base, int quality) {
    // Out-of-range qualities are pulled to 1 or 100 instead of being rejected, which also keeps
    // the division below away from zero.
    quality = std::max(1, std::min(100, quality));
    const int scale = quality < 50 ? 5000 / quality : 200 - 2 * quality;
    Table t{};
    // The limits matter at both ends: quality 100 gives scale 0, and the floor of 1 keeps the
    // later division by the step defined; quality 1 turns 16 into 800, which is cut to 255.
    for (int k = 0; k < 64; ++k) t[k] = std::max(1, std::min(255, (base[k] * scale + 50) / 100));
    return t;
}

// Cosine and normalisation tables for the 8x8 transform, filled once by the constructor. roundtrip
// only reads them, so one const object can serve many blocks.
struct Dct {
    double cosv[8][8];  // cosv[x][u] = cos((2x + 1) u pi / 16)
    double norm[8];     // C(0) = sqrt(1/2), else 1
    Dct() {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u) cosv[x][u] = std::cos((2 * x + 1) * u * 3.141592653589793 / 16.0);
        norm[0] = std::sqrt(0.5);
        for (int u = 1; u < 8; ++u) norm[u] = 1.0;
    }

    // Separable forward transform, quantise, dequantise, separable inverse.
    void roundtrip(double blk[8][8], const Table& q) const {
        // Transforming along x first and then along y takes 1024 products for a block where the
        // direct double sum would take 4096. rows holds the half-done result: still row y, but
        // already horizontal frequency v.
        double rows[8][8], coeff[8][8];
        for (int y = 0; y < 8; ++y)
            for (int v = 0; v < 8; ++v) {
                double s = 0.0;
                for (int x = 0; x < 8; ++x) s += blk[y][x] * cosv[x][v];
                rows[y][v] = s;
            }
        for (int u = 0; u < 8; ++u)
            for (int v = 0; v < 8; ++v) {
                double s = 0.0;
                for (int y = 0; y < 8; ++y) s += rows[y][v] * cosv[y][u];
                // With this factor a flat block of value 8 has a sum of 512 and a first
                // coefficient of 512 * 0.25 * 0.5 = 64.
                const double scaled = 0.25 * norm[u] * norm[v] * s;
                const double step = q[u * 8 + v];
                // This rounding is where the loss happens. A flat block of 8.75 has first
                // coefficient 70; with step 16, 70 / 16 = 4.375 becomes 4, so 64 comes back and
                // the block decodes to 8. The norms the inverse needs are multiplied in here, so
                // the loops below use plain cosines.
                coeff[u][v] = step * std::nearbyint(scaled / step) * (norm[u] * norm[v]);
            }
        double cols[8][8];
        for (int u = 0; u < 8; ++u)
            for (int x = 0; x < 8; ++x) {
                double s = 0.0;
                for (int v = 0; v < 8; ++v) s += coeff[u][v] * cosv[x][v];
                cols[u][x] = s;
            }
        // The result can overshoot the sample range after quantisation; plane_jpeg does the
        // clamping when it writes back.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                double s = 0.0;
                for (int u = 0; u < 8; ++u) s += cols[u][x] * cosv[y][u];
                blk[y][x] = 0.25 * s;
            }
    }
};

// A plane of h x w samples (0..255) tiled in 8x8 blocks from its corner,
// edge samples repeated past the right and bottom edge; in place, clamped to
// [0, 255].
void plane_jpeg(std::vector<double>& p, int h, int w, const Table& q, const Dct& dct) {
    // Working in place is sound because blocks do not overlap, and the repeated edge samples come
    // from the block being read: by < h means row h - 1 is never above the block.
    for (int by = 0; by < h; by += 8)
        for (int bx = 0; bx < w; bx += 8) {
            // With w = 10, the block at bx = 8 reads columns 8 and 9 and then column 9 six more
            // times. Subtracting 128 centres the samples on zero for the transform.
            double blk[8][8];
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    blk[j][i] = p[static_cast<size_t>(std::min(by + j, h - 1)) * w + std::min(bx + i, w - 1)] - 128.0;
            dct.roundtrip(blk, q);
            // Only samples that exist are written back; the padded ones are dropped. Values are
            // clamped but not rounded, so fractions carry on into the colour conversion.
            for (int j = 0; j < 8 && by + j < h; ++j)
                for (int i = 0; i < 8 && bx + i < w; ++i)
                    p[static_cast<size_t>(by + j) * w + bx + i] = std::max(0.0, std::min(255.0, blk[j][i] + 128.0));
        }
}

// A chroma plane subsampled 2x2 onto whole 16-sample units of the plane, sent
// through the round trip and repeated back.
void chroma_jpeg(std::vector<double>& p, int h, int w, const Table& q, const Dct& dct) {
    // Sizes are rounded up to whole 16-sample units and then halved: h = 20 gives two units, hence
    // 16 chroma rows.
    const int hs = (h + 15) / 16 * 8, ws = (w + 15) / 16 * 8;
    std::vector<double> small(static_cast<size_t>(hs) * ws);
    for (int y = 0; y < hs; ++y)
        for (int x = 0; x < ws; ++x) {
            double s = 0.0;
            // Each small sample is the mean of a 2x2 square, with coordinates held at the last row
            // and column. For h = 17, chroma row 8 averages row 16 with itself, and the rows below
            // it repeat that.
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx)
                    s += p[static_cast<size_t>(std::min(2 * y + dy, h - 1)) * w + std::min(2 * x + dx, w - 1)];
            small[static_cast<size_t>(y) * ws + x] = s / 4.0;
        }
    // hs and ws are multiples of 8, so plane_jpeg finds only full blocks and adds no padding of
    // its own.
    plane_jpeg(small, hs, ws, q, dct);
    // Each small sample is repeated over its 2x2 square without smoothing. y / 2 and x / 2 stay in
    // range because the small plane covers at least the full one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = small[static_cast<size_t>(y / 2) * ws + x / 2];
}

}  // namespace

// Runs each output pixel through its image's 3x3 matrix to find the source point. The matrix
// therefore maps destination to source and is used as given, without inversion.
VexoStatus vexot_warp_perspective(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                  VexotDescPtr dstDescPtr, Vexo32f* perspectiveTensor,
                                  VexotInterpolationType interpolationType, VexotROIPtr roiTensorPtrSrc,
                                  VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_distortion(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                    roiType, &h, uses);
    // Tested after the common checks, so a bad handle or descriptor is reported ahead of an
    // unsupported interpolation.
    if (s == VEXO_SUCCESS && interpolationType != VexotInterpolationType::NEAREST_NEIGHBOR &&
        interpolationType != VexotInterpolationType::BILINEAR)
        s = VEXO_ERROR_NOT_IMPLEMENTED;
    // Nine floats per image in row order. The values are read when the queued work runs, so the
    // caller has to keep the array alive and unchanged until then.
    if (s == VEXO_SUCCESS)
        s = check_host_array(*h, perspectiveTensor, static_cast<size_t>(srcDescPtr->n) * 9 * sizeof(float), uses);
    if (s != VEXO_SUCCESS) return s;
    const bool bilinear = interpolationType == VexotInterpolationType::BILINEAR;
    return submit_resample("vexot_warp_perspective", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                           roiTensorPtrSrc, roiType, bilinear, [=](size_t n, const Rect& r) {
                               double m[9];
                               for (int k = 0; k < 9; ++k) m[k] = perspectiveTensor[n * 9 + k];
                               // About the region's centre, integer halves.
                               const double cx = static_cast<double>(r.w / 2), cy = static_cast<double>(r.h / 2);
                               // The matrix works relative to the region's centre, while
                               // Window::sample expects image coordinates, so origin and centre
                               // are added back after the division. The centre is an integer half:
                               // widths 4 and 5 both give 2. An identity matrix then sends block
                               // pixel i to exactly r.x + i.
                               const double ox = static_cast<double>(r.x), oy = static_cast<double>(r.y);
                               return [=](long long i, long long j, double& sx, double& sy) {
                                   const double dx = static_cast<double>(i) - cx, dy = static_cast<double>(j) - cy;
                                   // A zero denominator is not tested for: the division gives
                                   // infinity or NaN, and the sampler returns black for both.
                                   const double den = std::fma(m[6], dx, m[7] * dy) + m[8];
                                   sx = (std::fma(m[0], dx, m[1] * dy) + m[2]) / den + ox + cx;
                                   sy = (std::fma(m[3], dx, m[4] * dy) + m[5]) / den + oy + cy;
                               };
                           });
}

// Bulges each region about its centre. The map takes no parameters from the caller and sampling is
// always nearest neighbour.
VexoStatus vexot_fisheye(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                         VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle,
                         VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    const VexoStatus s = check_distortion(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr,
                                          roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_resample("vexot_fisheye", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                           roiType, false, [](size_t, const Rect& r) {
                               const double w = static_cast<double>(r.w), hgt = static_cast<double>(r.h);
                               const double x0 = static_cast<double>(r.x), y0 = static_cast<double>(r.y);
                               return [=](long long i, long long j, double& sx, double& sy) {
                                   // Normalised to [-1, 1) over the region, in single precision.
                                   const float nx = static_cast<float>(2.0 * static_cast<double>(i) / w - 1.0);
                                   // The scale is 2j / h - 1, so a height of 4 gives -1, -0.5, 0
                                   // and 0.5: the centre falls on pixel h / 2 and +1 is not
                                   // reached.
                                   const float ny = static_cast<float>(2.0 * static_cast<double>(j) / hgt - 1.0);
                                   // The distance from the centre, as the reciprocal of the
                                   // approximate inverse root. It inherits that error: a true
                                   // distance of 1 comes out near 1.0017 and is treated as
                                   // outside, while the exact centre gives a tiny positive number
                                   // and not a division by zero.
                                   const float radius = 1.0f / approx_rsqrt(std::fmaf(nx, nx, ny * ny));
                                   // Written as a negated range test so that NaN also takes this
                                   // branch. It also keeps the argument of the square root below
                                   // from going negative.
                                   if (!(radius >= 0.0f && radius <= 1.0f)) {
                                       sx = sy = -1.0;  // outside the inscribed ellipse: black
                                       return;
                                   }
                                   // Pulls the radius inward while keeping both ends fixed: 0
                                   // stays 0, 1 stays 1, and 0.6 becomes (1.6 - 0.8) / 2 = 0.4.
                                   // Source points nearer the centre than their output pixels are
                                   // what magnify the middle.
                                   const float rs = ((radius + 1.0f) - std::sqrt(std::fmaf(-radius, radius, 1.0f))) * 0.5f;
                                   const float angle = std::atan2(ny, nx);
                                   // Undoes the normalisation: an offset of 0 in a region 8 wide
                                   // gives column 4, to which the region's origin is added. The
                                   // steps stay in single precision, and widening them can move a
                                   // point across a rounding boundary and pick another texel.
                                   sx = x0 + static_cast<double>((std::fmaf(rs, std::cos(angle), 1.0f) * static_cast<float>(w)) * 0.5f);
                                   sy = y0 + static_cast<double>((std::fmaf(rs, std::sin(angle), 1.0f) * static_cast<float>(hgt)) * 0.5f);
                               };
                           });
}

// Finds each source point by applying the camera's distortion model to the output pixel, then
// samples bilinearly. Camera matrix and coefficients are read when the queued work runs, so both
// arrays must last until then.
VexoStatus vexot_lens_correction(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                 VexotDescPtr dstDescPtr, Vexo32f* rowRemapTable, Vexo32f* colRemapTable,
                                 VexotDescPtr tableDescPtr, Vexo32f* cameraMatrixTensor,
                                 Vexo32f* distortionCoeffsTensor, VexotROIPtr roiTensorPtrSrc,
                                 VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_distortion(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                    roiType, &h, uses);
    // Each step runs only while s is still success. This order matters, as the lines below read
    // through tableDescPtr.
    if (s == VEXO_SUCCESS && tableDescPtr == nullptr) s = VEXO_ERROR_INVALID_ARGUMENTS;
    if (s == VEXO_SUCCESS && tableDescPtr->dataType != VexotDataType::F32) s = VEXO_ERROR_INVALID_PARAMETER_DATATYPE;
    if (s == VEXO_SUCCESS && (tableDescPtr->n != srcDescPtr->n || tableDescPtr->h != srcDescPtr->h ||
                              tableDescPtr->w != srcDescPtr->w))
        s = VEXO_ERROR_INVALID_DIM_LENGTHS;
    // The source descriptor is read only after success, since it may be unusable when a check has
    // failed; the 0 is then never used.
    const size_t n = s == VEXO_SUCCESS ? srcDescPtr->n : 0;
    if (s == VEXO_SUCCESS) s = check_host_array(*h, rowRemapTable, img_slots(*tableDescPtr) * sizeof(float), uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, colRemapTable, img_slots(*tableDescPtr) * sizeof(float), uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, cameraMatrixTensor, n * 9 * sizeof(float), uses);
    if (s == VEXO_SUCCESS) s = check_host_array(*h, distortionCoeffsTensor, n * 8 * sizeof(float), uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_resample("vexot_lens_correction", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                           roiTensorPtrSrc, roiType, true, [=](size_t img, const Rect&) {
                               const float* cam = cameraMatrixTensor + img * 9;
                               const float* k = distortionCoeffsTensor + img * 8;
                               // Row-order 3x3 matrix: only the focal lengths and the principal
                               // point are read, and the other five entries have no effect.
                               const double fx = cam[0], cx = cam[2], fy = cam[4], cy = cam[5];
                               // The coefficients are in OpenCV's order, with the two tangential
                               // terms p1 and p2 sitting between k2 and k3.
                               const double k1 = k[0], k2 = k[1], p1 = k[2], p2 = k[3];
                               const double k3 = k[4], k4 = k[5], k5 = k[6], k6 = k[7];
                               // The block pixel is a pixel of the camera model; the
                               // distorted point is absolute in the image.
                               return [=](long long i, long long j, double& sx, double& sy) {
                                   // Moves the pixel to normalised camera coordinates. A zero
                                   // focal length gives a non-finite point here, which ends up
                                   // black in the sampler.
                                   const double x = (static_cast<double>(i) - cx) / fx;
                                   const double y = (static_cast<double>(j) - cy) / fy;
                                   const double r2 = std::fma(x, x, y * y), r4 = r2 * r2, r6 = r4 * r2;
                                   // Ratio of two polynomials in the squared radius. With all
                                   // coefficients zero it is 1 and the pixel maps to itself, up to
                                   // rounding. With fx = 100, cx = 50, k1 = 0.1 and the rest zero,
                                   // a pixel at i = 150 on the row cy has x = 1 and ratio 1.1, so
                                   // sx = 160.
                                   const double radial = std::fma(k3, r6, std::fma(k2, r4, std::fma(k1, r2, 1.0))) /
                                                         std::fma(k6, r6, std::fma(k5, r4, std::fma(k4, r2, 1.0)));
                                   // Radial part x * radial plus the tangential part 2 p1 x y + p2
                                   // (r2 + 2 x x); the next line is the same with the roles of x
                                   // and y, and of p1 and p2, exchanged.
                                   const double xd = std::fma(p2, std::fma(2.0 * x, x, r2), std::fma(x, radial, (2.0 * p1 * x) * y));
                                   const double yd = std::fma(2.0 * p2 * x, y, std::fma(y, radial, p1 * std::fma(2.0 * y, y, r2)));
                                   sx = std::fma(fx, xd, cx);
                                   sy = std::fma(fy, yd, cy);
                               };
                           });
}

// Puts each region through the lossy steps of JPEG, without entropy coding since that loses
// nothing: colour conversion, chroma subsampling, quantisation and back. The region is encoded as
// a picture of its own, so the block grid starts at its corner.
VexoStatus vexot_jpeg_compression_distortion(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                             VexotDescPtr dstDescPtr, Vexo32s* qualityTensor,
                                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                             vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_distortion(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                                    roiType, &h, uses);
    if (s == VEXO_SUCCESS)
        s = check_host_array(*h, qualityTensor, static_cast<size_t>(srcDescPtr->n) * sizeof(Vexo32s), uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        // Built once, on the first run, and only read afterwards; C++ guarantees that concurrent
        // first uses wait for the construction.
        static const Dct dct;
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        // Three channels are taken as R, G, B. With any other count no colour conversion happens,
        // and each channel goes through the luma table at full resolution.
        const bool rgb = sd.c == 3;
        for_each_region("vexot_jpeg_compression_distortion", roiTensorPtrSrc, roiType, sd, dd,
                        [&](size_t n, const Rect& r) {
                            if (r.w == 0 || r.h == 0) return;
                            const int w = static_cast<int>(r.w), hgt = static_cast<int>(r.h);
                            const Table luma = quant_table(kLuma, qualityTensor[n]);
                            const Table chroma = quant_table(kChroma, qualityTensor[n]);
                            // Widened before multiplying, so that a large region does not overflow
                            // int.
                            const size_t plane = static_cast<size_t>(w) * hgt;
                            // Samples on the 0..255 scale, one plane per channel.
                            std::vector<std::vector<double>> p(sd.c, std::vector<double>(plane));
                            for (size_t c = 0; c < sd.c; ++c)
                                for (int y = 0; y < hgt; ++y)
                                    for (int x = 0; x < w; ++x) {
                                        // Everything is brought to 0..255: a float 0.5 becomes
                                        // 127.5 and an I8 value of -128 becomes 0. Nothing is
                                        // rounded or clamped at this point.
                                        const double v = load(in, t, img_index(sd, n, c, static_cast<size_t>(r.y + y),
                                                                               static_cast<size_t>(r.x + x)));
                                        p[c][static_cast<size_t>(y) * w + x] =
                                            is_float_type(t) ? v * 255.0 : (t == VexotDataType::I8 ? v + 128.0 : v);
                                    }
                            if (rgb) {
                                for (size_t k = 0; k < plane; ++k) {
                                    // The three values are copied out first because the planes are
                                    // overwritten in place. A grey pixel with R = G = B = v gives
                                    // luma v and both chroma values 128, as each chroma row's
                                    // weights sum to zero.
                                    const double R = p[0][k], G = p[1][k], B = p[2][k];
                                    p[0][k] = 0.299 * R + 0.587 * G + 0.114 * B;
                                    p[1][k] = -0.168736 * R - 0.331264 * G + 0.5 * B + 128.0;
                                    p[2][k] = 0.5 * R - 0.418688 * G - 0.081312 * B + 128.0;
                                }
                            }
                            for (size_t c = 0; c < sd.c; ++c) {
                                // Colour planes lose half their resolution each way and use the
                                // chroma table; luma keeps its full size.
                                if (rgb && c > 0) chroma_jpeg(p[c], hgt, w, chroma, dct);
                                else plane_jpeg(p[c], hgt, w, luma, dct);
                            }
                            if (rgb) {
                                for (size_t k = 0; k < plane; ++k) {
                                    // Here too the inputs are saved before p[0] and p[1] are
                                    // replaced. The sums may leave 0..255, for example 250 + 1.402
                                    // * 20 = 278.04, and are left for store_clamped to limit.
                                    const double Y = p[0][k], cb = p[1][k] - 128.0, cr = p[2][k] - 128.0;
                                    p[0][k] = Y + 1.402 * cr;
                                    p[1][k] = Y - 0.344136 * cb - 0.714136 * cr;
                                    p[2][k] = Y + 1.772 * cb;
                                }
                            }
                            for (size_t c = 0; c < sd.c; ++c)
                                for (int y = 0; y < hgt; ++y)
                                    for (int x = 0; x < w; ++x) {
                                        const double v = p[c][static_cast<size_t>(y) * w + x];
                                        // The reverse of the scaling on input. I8 is rounded while
                                        // still on the 0..255 scale, so 200.4 becomes 200 and then
                                        // 72; U8 is passed on with its fraction.
                                        const double stored = is_float_type(t) ? v / 255.0 : (t == VexotDataType::I8
                                                                                             ? std::nearbyint(v) - 128.0
                                                                                             : v);
                                        store_clamped(out, t, img_index(dd, n, c, static_cast<size_t>(y),
                                                                       static_cast<size_t>(x)),
                                                     stored);
                                    }
                        });
    });
}

// Writes the angle whose tangent is first source over second, pixel by pixel, so swapping the
// sources gives the complementary angle for non-negative inputs.
VexoStatus vexot_phase(VexoPtr_t srcPtr1, VexoPtr_t srcPtr2, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                       VexotDescPtr dstDescPtr, VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                       vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[2] = {srcPtr1, srcPtr2};
    const VexoStatus s = check_distortion(handle, backend, srcs, 2, srcDescPtr, dstPtr, dstDescPtr,
                                          roiTensorPtrSrc, roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* a = image_base(srcPtr1, sd);
        const unsigned char* b = image_base(srcPtr2, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        // The angle's quarter turn onto the full range of the type.
        const double range = is_float_type(t) ? 1.0 : 255.0;
        // I8 samples are moved to 0..255 before the angle is taken, so that -128 counts as zero
        // and the result matches what U8 would give.
        const double shift = t == VexotDataType::I8 ? 128.0 : 0.0;
        // One source index serves both inputs, as they share a descriptor; the destination has an
        // index of its own.
        for_each_region_element("vexot_phase", roiTensorPtrSrc, roiType, sd, dd, [&](size_t) {
            return [&](size_t, size_t si, size_t di) {
                // Two zeros give angle 0, not an error. Equal positive values give a quarter of
                // pi, which is half the range: 127.5, rounded to 128 for U8 and stored as 0 for
                // I8.
                const double angle = std::atan2(load(a, t, si) + shift, load(b, t, si) + shift);
                double v = angle / (3.141592653589793 / 2.0) * range;
                // Integer types are rounded and limited before the shift back. Float inputs can be
                // negative and give angles outside the quarter turn, such as 1.5 for the pair (1,
                // -1); limiting those is left to store_clamped.
                if (!is_float_type(t)) v = std::max(0.0, std::min(255.0, std::nearbyint(v))) - shift;
                store_clamped(out, t, di, v);
            };
        });
    });
}
