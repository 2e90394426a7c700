// Data exchange: copy, channel permutation, colour to greyscale, Bayer
// demosaicing and semi-planar YUV 4:2:0 to packed RGB.

#include "elementwise.hpp"
#include "internal.hpp"
#include "unit_scale.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace vexo_impl;

// ---- copy and channel permutation ----

// Whole images: every logical element (n, c, y, x) of the source; get(n, c)
// names the source channel that destination channel c of image n takes.
template <class SrcChannel>
void copy_channels(const unsigned char* src, const VexotDesc& sd, unsigned char* dst,
                   const VexotDesc& dd, SrcChannel get) {
    // The source's element size also scales the destination offsets, so both images need elements
    // of equal size. Bytes are copied unconverted, and as each side is indexed through its own
    // descriptor, the layouts may differ.
    const size_t bytes = dtype_bytes(sd.dataType);
    for (size_t n = 0; n < sd.n; ++n)
        for (size_t c = 0; c < sd.c; ++c) {
            // The source channel is looked up once per plane and must be below sd.c, as it goes
            // straight into the index.
            const size_t sc = get(n, c);
            for (size_t y = 0; y < sd.h; ++y)
                for (size_t x = 0; x < sd.w; ++x)
                    std::memcpy(dst + img_index(dd, n, c, y, x) * bytes,
                                src + img_index(sd, n, sc, y, x) * bytes, bytes);
        }
}

// ---- Bayer demosaicing ----

// Colour ('R', 'G', 'B') of the mosaic cell at row y, column x of the region.
char bayer_site(int pattern, long long y, long long x) {
    static const char* const kSites[4] = {"RGGB", "BGGR", "GRBG", "GBRG"};
    return kSites[pattern][(y & 1) * 2 + (x & 1)];
}

// Mirror about the edge element without repeating it.
long long reflect101(long long r, long long n) {
    // With one element the period below would be 0 and the remainder undefined.
    if (n == 1) return 0;
    const long long p = 2 * n - 2;
    // The second remainder makes negative positions positive. For n = 4 the period is 6: position
    // -1 becomes 5 and mirrors to 1, and position 4 mirrors to 2. Both keep their parity, so a
    // mirrored Bayer cell has the colour expected at the border position.
    const long long m = ((r % p) + p) % p;
    return m < n ? m : p - m;
}

// Rebuilds three channels per cell by averaging the nearest cells of the wanted colour within a
// 3x3 neighbourhood. The region must be at least 2 by 2: with a single row or column the mirrored
// border would repeat the cell itself and supply the wrong colour.
void demosaic_region(const unsigned char* src, const VexotDesc& sd, unsigned char* dst,
                     const VexotDesc& dd, size_t n, const Rect& r, int pattern) {
    const VexotDataType t = sd.dataType;
    // The region with its mirrored one-pixel border, loaded once.
    const long long W = r.w + 2;
    // Holding the whole region in memory lets the inner loop read its neighbours without border
    // tests, and the source is no longer read once destination writes begin.
    std::vector<double> window(static_cast<size_t>(W * (r.h + 2)));
    for (long long y = -1; y <= r.h; ++y)
        for (long long x = -1; x <= r.w; ++x)
            window[static_cast<size_t>((y + 1) * W + x + 1)] =
                load(src, t, img_index(sd, n, 0, static_cast<size_t>(r.y + reflect101(y, r.h)),
                                       static_cast<size_t>(r.x + reflect101(x, r.w))));
    // Accepts rows -1 to r.h and columns -1 to r.w; the added ones step over the border.
    auto s = [&](long long y, long long x) { return window[static_cast<size_t>((y + 1) * W + x + 1)]; };
    static const char kRgb[3] = {'R', 'G', 'B'};
    for (long long j = 0; j < r.h; ++j)
        for (long long i = 0; i < r.w; ++i) {
            const char site = bayer_site(pattern, j, i);
            // On a red or blue cell these four neighbours are all green, and the four corners are
            // all of the opposite colour.
            const double cross = s(j - 1, i) + s(j + 1, i) + s(j, i - 1) + s(j, i + 1);
            const double corners = s(j - 1, i - 1) + s(j - 1, i + 1) + s(j + 1, i - 1) + s(j + 1, i + 1);
            const double across = s(j, i - 1) + s(j, i + 1);
            const double down = s(j - 1, i) + s(j + 1, i);
            for (size_t c = 0; c < 3; ++c) {
                const char want = kRgb[c];
                double v;
                // A measured sample is kept as it is. On a green cell, red and blue lie on
                // different axes, so the right-hand neighbour's colour decides: in "RGGB" the cell
                // at row 0, column 1 has red on its right, so red averages left and right while
                // blue averages above and below.
                if (want == site) v = s(j, i);
                else if (want == 'G') v = cross * 0.25;
                else if (site == 'G') v = bayer_site(pattern, j, i + 1) == want ? across * 0.5 : down * 0.5;
                else v = corners * 0.25;
                // Samples stay on the source type's own scale throughout, so the average is only
                // quantised, with no unit scaling. The output starts at the destination's top left
                // corner.
                store_raw(dst, t, img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)),
                          quantise(v, t));
            }
        }
}

// ---- YUV 4:2:0 to RGB ----

enum class Upsample { Nearest, LinearV, CubicV };

// Shares of red and blue in luma; yuv_convert takes green as the remainder to 1.
struct Weights { double wr, wb; };

// The default branch serves BT709 as well as values not listed.
Weights luma_weights(VexotColorStandard s) {
    switch (s) {
    case VexotColorStandard_FCC: return {0.3, 0.11};
    case VexotColorStandard_BT470BG:
    case VexotColorStandard_BT601: return {0.299, 0.114};
    case VexotColorStandard_SMPTE240M: return {0.212, 0.087};
    case VexotColorStandard_BT2020_NCL:
    case VexotColorStandard_BT2020_CL: return {0.2627, 0.0593};
    default: return {0.2126, 0.0722};
    }
}

// Rounds to the nearest integer and then saturates; used by the floating-point path.
unsigned char to_byte(double v) { return static_cast<unsigned char>(clamp_to(std::nearbyint(v), 0.0, 255.0)); }
// Saturates only, since the fixed-point path has already shifted its result down. The argument's
// type picks the overload, so those expressions must remain integers.
unsigned char to_byte(std::int32_t v) { return static_cast<unsigned char>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// Fixed-point coefficients: luma gain (Q16), rounding constant, chroma gains
// relative to the luma gain (Q16).
struct Fixed { std::int32_t cy, c, crv, cbu, cgu, cgv; };

// Supplies the integer gains for the cubic mode, while luma_weights serves the other two. BT470BG
// and BT601 have no case of their own here and use the default row.
Fixed fixed_coeffs(VexotColorStandard s, bool full) {
    std::int64_t crv, cbu, cgu, cgv;
    switch (s) {
    case VexotColorStandard_BT709: crv = 117489; cbu = 138438; cgu = -13975; cgv = -34925; break;
    case VexotColorStandard_FCC: crv = 104448; cbu = 132798; cgu = -24759; cgv = -53109; break;
    case VexotColorStandard_SMPTE240M: crv = 117579; cbu = 136230; cgu = -16907; cgv = -35559; break;
    case VexotColorStandard_BT2020_NCL:
    case VexotColorStandard_BT2020_CL: crv = 110013; cbu = 140363; cgu = -12277; cgv = -42626; break;
    default: crv = 104597; cbu = 132201; cgu = -25675; cgv = -53279; break;
    }
    std::int64_t cy, c;
    if (full) {
        // Full-range chroma needs less gain, so the table values shrink by 224/255, truncated:
        // 117489 becomes 103206. The green gains are negative and are scaled by magnitude.
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = -((-cgu) * 224 / 255);
        cgv = -((-cgv) * 224 / 255);
        // Full range has a luma gain of exactly 1.0 in Q16 and half a unit for rounding, so with
        // neutral chroma a luma of 100 comes out as 100.
        cy = 65536;
        c = 32768;
    } else {
        cy = 76309;
        c = -1305922;
    }
    // Divides the chroma gains by the luma gain because yuv_convert adds chroma to luma first and
    // multiplies the sum by cy. In limited range 117489 becomes 100902. The product exceeds 32
    // bits, hence the 64-bit inputs.
    auto norm = [&](std::int64_t g) { return static_cast<std::int32_t>((g * 65536 + 32768) / cy); };
    return Fixed{static_cast<std::int32_t>(cy), static_cast<std::int32_t>(c), norm(crv), norm(cbu),
                 norm(cgu), norm(cgv)};
}

// Q19 taps over four chroma rows from `base`, for luma row y.
void cubic_taps(std::uint32_t y, int* base, const std::int32_t** taps) {
    static const std::int32_t kTop[4] = {567296, -43008, 0, 0};
    static const std::int32_t kSecond[4] = {122752, 444544, -43008, 0};
    static const std::int32_t kEven[4] = {-14720, 126080, 457216, -44288};
    static const std::int32_t kOdd[4] = {-44288, 457216, 126080, -14720};
    const int half = static_cast<int>(y / 2);
    if (y == 0) { *base = 0; *taps = kTop; }
    else if (y == 2) { *base = 0; *taps = kSecond; }
    else if (y % 2 == 0) { *base = half - 2; *taps = kEven; }
    else { *base = half - 1; *taps = kOdd; }
}

// Plain values and borrowed pointers, copied into the queued work, so the three buffers must
// outlive it. Pitches count bytes.
struct YuvCall {
    const unsigned char* y;
    const unsigned char* uv;
    unsigned char* dst;
    std::uint32_t yPitch, uvPitch, dstPitch, width, height;
    VexotColorStandard standard;
    bool full;
};

// Converts a frame row by row, with one chroma row for two luma rows. The cubic mode runs in fixed
// point and leaves the loop body early; the nearest and linear modes share the double-precision
// code after it. Width and height must be even and not zero, which run_yuv checks.
void yuv_convert(const YuvCall& k, Upsample mode) {
    const int last = static_cast<int>(k.height / 2) - 1;
    // Repeats the first and last chroma rows for positions outside the plane, which both vertical
    // filters can ask for.
    auto row = [&](int r) { return r < 0 ? 0 : (r > last ? last : r); };
    // U and V alternate in the plane. cc is the even byte offset of the pair, and which selects U
    // with 0 and V with 1.
    auto chroma = [&](int r, std::uint32_t cc, int which) {
        return k.uv[static_cast<size_t>(row(r)) * k.uvPitch + cc + which];
    };
    const Weights w = luma_weights(k.standard);
    // Limited range puts luma in 16 to 235 and chroma in 224 steps around 128; the bias and scales
    // stretch these to the full byte range. Luma 235 gives 219 * 255 / 219 = 255.
    const double yBias = k.full ? 0.0 : 16.0;
    const double yScale = k.full ? 1.0 : 255.0 / 219.0;
    const double cScale = k.full ? 1.0 : 255.0 / 224.0;
    const double wg = (1.0 - w.wr) - w.wb;
    // The chroma gains follow from the luma weights. With 0.2126 and 0.0722, rv is 1.5748, bu is
    // 1.8556, and green gets about -0.468 of V and -0.187 of U. These undo the red and blue
    // shares, so that the weighted sum of the outputs gives luma back.
    const double rv = 2.0 * (1.0 - w.wr), bu = 2.0 * (1.0 - w.wb);
    const double gv = (rv * -w.wr) / wg, gu = (bu * -w.wb) / wg;
    const Fixed f = fixed_coeffs(k.standard, k.full);
    for (std::uint32_t y = 0; y < k.height; ++y) {
        // The widening to size_t keeps the row offset from wrapping at 32 bits on large planes.
        const unsigned char* lumaRow = k.y + static_cast<size_t>(y) * k.yPitch;
        unsigned char* out = k.dst + static_cast<size_t>(y) * k.dstPitch;
        const int cr = static_cast<int>(y / 2);
        for (std::uint32_t x = 0; x < k.width; ++x) {
            // Clears the lowest bit, so pixels 6 and 7 both read U at byte 6 and V at byte 7.
            const std::uint32_t cc = x & ~1u;
            const int Y = lumaRow[x];
            if (mode == Upsample::CubicV) {
                int base = 0;
                const std::int32_t* taps = nullptr;
                cubic_taps(y, &base, &taps);
                // 262144 is half of the Q19 unit, so the shift by 19 rounds to nearest instead of
                // down.
                std::int32_t ua = 262144, va = 262144;
                for (int t = 0; t < 4; ++t) {
                    ua += taps[t] * chroma(base + t, cc, 0);
                    va += taps[t] * chroma(base + t, cc, 1);
                }
                std::int32_t u = ua >> 19, v = va >> 19;
                // The negative taps can overshoot at sharp chroma edges, so the filtered values
                // are brought back to the byte range before they are multiplied.
                u = u < 0 ? 0 : (u > 255 ? 255 : u);
                v = v < 0 ? 0 : (v > 255 ? 255 : v);
                // Subtracting the gain shifted by 9 removes the contribution of neutral chroma
                // exactly: 128 * crv >> 16 equals crv >> 9, so v = 128 gives 0. Blue and green
                // below are centred in the same way.
                const std::int32_t kr = ((v * f.crv) >> 16) - (f.crv >> 9);
                const std::int32_t kb = ((u * f.cbu) >> 16) - (f.cbu >> 9);
                const std::int32_t kg = ((u * f.cgu) >> 16) + ((v * f.cgv) >> 16) - ((f.cgu >> 9) + (f.cgv >> 9));
                // Chroma is added before the luma gain is applied, which is why fixed_coeffs
                // divides its gains by cy. The final shift drops the 16 fraction bits, and to_byte
                // saturates.
                out[3 * x + 0] = to_byte(((Y + kr) * f.cy + f.c) >> 16);
                out[3 * x + 1] = to_byte(((Y + kg) * f.cy + f.c) >> 16);
                out[3 * x + 2] = to_byte(((Y + kb) * f.cy + f.c) >> 16);
                continue;
            }
            double u, v;
            // Even rows average the chroma row above with their own, and odd rows take their own
            // unchanged: y = 4 mixes rows 1 and 2, y = 5 uses row 2. At y = 0 the row above is
            // clamped to row 0, so the average changes nothing. Half values stay as fractions
            // until the final rounding.
            if (mode == Upsample::LinearV && y % 2 == 0) {
                u = 0.5 * chroma(cr - 1, cc, 0) + 0.5 * chroma(cr, cc, 0);
                v = 0.5 * chroma(cr - 1, cc, 1) + 0.5 * chroma(cr, cc, 1);
            } else {
                u = chroma(cr, cc, 0);
                v = chroma(cr, cc, 1);
            }
            // Luma and chroma are moved to the full-range scale before the matrix, so the same
            // gains serve both ranges.
            const double yn = (Y - yBias) * yScale;
            const double un = (u - 128.0) * cScale, vn = (v - 128.0) * cScale;
            out[3 * x + 0] = to_byte(std::fma(rv, vn, yn));
            out[3 * x + 1] = to_byte(std::fma(gu, un, std::fma(gv, vn, yn)));
            out[3 * x + 2] = to_byte(std::fma(bu, un, yn));
        }
    }
}

// Bytes a pitched plane of `rows` rows of `rowBytes` bytes reaches.
size_t plane_bytes(std::uint32_t pitch, std::uint32_t rowBytes, std::uint32_t rows) {
    // The last row needs no padding after it: a pitch of 128, rows of 100 bytes and 3 rows give 2
    // * 128 + 100 = 356. The test for zero rows keeps rows - 1 from wrapping.
    return rows == 0 ? 0 : static_cast<size_t>(pitch) * (rows - 1) + rowBytes;
}

// The null test comes first, so the fields are read only through a valid pointer. Batches larger
// than one pass, though the conversion handles a single frame, and strides are not looked at.
bool names_u8_image(const VexotDesc* d, std::uint32_t c, VexotLayout layout, std::uint32_t width,
                    std::uint32_t height) {
    return d != nullptr && d->numDims == 4 && d->dataType == VexotDataType::U8 && d->n >= 1 &&
           d->c == c && d->layout == layout && d->w == width && d->h == height;
}

// Shared body of the three YUV entry points, which differ only in mode. The checks run at call
// time, and the work is queued only if all of them succeed.
VexoStatus run_yuv(Upsample mode, VexoPtr_t srcY, VexoPtr_t srcUV,
                   VexotDescPtr srcDesc, VexoPtr_t dst, VexotDescPtr dstDesc, Vexo32u yPitch,
                   Vexo32u uvPitch, Vexo32u dstPitch, Vexo32u width, Vexo32u height,
                   VexotColorStandard standard, VexotColorRange range, vexoHandle_t handle,
                   VexoBackend backend) {
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_handle(handle, backend, &h);
    if (s != VEXO_SUCCESS) return s;
    // One chroma pair covers a 2 by 2 block of pixels, so odd sizes are refused.
    if (width == 0 || width % 2 != 0 || height < 2 || height % 2 != 0) return VEXO_ERROR_INVALID_ARGUMENTS;
    // A chroma row holds width / 2 pairs of two bytes, so it needs as many bytes as a luma row.
    // Dividing the destination pitch avoids a product that could wrap, and once this passes, 3 *
    // width fits in 32 bits.
    if (yPitch < width || uvPitch < width || dstPitch / 3 < width) return VEXO_ERROR_INVALID_ARGUMENTS;
    // The source descriptor describes just the luma plane, hence one channel; the destination must
    // be interleaved RGB.
    if (!names_u8_image(srcDesc, 1, VexotLayout::NCHW, width, height)) return VEXO_ERROR_INVALID_ARGUMENTS;
    if (!names_u8_image(dstDesc, 3, VexotLayout::NHWC, width, height)) return VEXO_ERROR_INVALID_ARGUMENTS;
    // The planes are addressed by the pitches, not by the descriptors' strides.
    s = check_operand_memory(*h, srcY, plane_bytes(yPitch, width, height), uses);
    // The chroma plane has half as many rows. Each later check runs only while the status is still
    // success, so the first failure is the one returned.
    if (s == VEXO_SUCCESS) s = check_operand_memory(*h, srcUV, plane_bytes(uvPitch, width, height / 2), uses);
    if (s == VEXO_SUCCESS) s = check_operand_memory(*h, dst, plane_bytes(dstPitch, 3 * width, height), uses);
    if (s != VEXO_SUCCESS) return s;
    // A range other than full is treated as limited.
    const YuvCall k{static_cast<const unsigned char*>(srcY), static_cast<const unsigned char*>(srcUV),
                    static_cast<unsigned char*>(dst), yPitch, uvPitch, dstPitch, width, height,
                    standard, range == VexotColorRange_FULL};
    return submit(*h, uses, [=] { yuv_convert(k, mode); });
}

}  // namespace

VexoStatus vexot_copy(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                      VexotDescPtr dstDescPtr, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_whole_images(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // copy_channels loops over the source's channels, so the destination must have the same
    // number.
    if (srcDescPtr->c != dstDescPtr->c) return VEXO_ERROR_INVALID_DST_CHANNELS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        // The identity mapping makes this a plain copy, which still converts between layouts when
        // the descriptors differ in layout.
        copy_channels(image_base(srcPtr, sd), sd, image_base(dstPtr, dd), dd,
                      [](size_t, size_t c) { return c; });
    });
}

VexoStatus vexot_channel_permute(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                 VexotDescPtr dstDescPtr, Vexo32u* permutationTensor,
                                 vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_whole_images(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    if (srcDescPtr->c != 3) return VEXO_ERROR_INVALID_SRC_CHANNELS;
    if (dstDescPtr->c != 3) return VEXO_ERROR_INVALID_DST_CHANNELS;
    // Three entries per image, where entry c names the source channel for destination channel c:
    // {2, 1, 0} swaps the first and third.
    s = check_host_array(*h, permutationTensor, static_cast<size_t>(srcDescPtr->n) * 3 * sizeof(Vexo32u), uses);
    if (s != VEXO_SUCCESS) return s;
    // Rejects bad entries while the caller can still get a status back.
    for (size_t i = 0; i < static_cast<size_t>(srcDescPtr->n) * 3; ++i)
        if (permutationTensor[i] >= 3) return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* src = image_base(srcPtr, sd);
        unsigned char* dst = image_base(dstPtr, dd);
        for (size_t n = 0; n < sd.n; ++n) {
            bool valid = true;
            // The array is read again when the work runs and may have changed since the call. A
            // bad entry would index outside the pixel, so that image is skipped and the others go
            // on.
            for (size_t c = 0; c < 3; ++c) valid = valid && permutationTensor[3 * n + c] < 3;
            if (!valid) {
                diagnose("vexot_channel_permute", "permutation entry not below 3 when the work ran; image skipped");
                continue;
            }
            // Single-image descriptors make copy_channels handle just image n. Its own image index
            // is then 0, which is why the lambda ignores that argument and uses the outer n.
            VexotDesc one = sd;
            one.n = 1;
            VexotDesc oneDst = dd;
            oneDst.n = 1;
            // nStride counts elements, so it is multiplied by the element size to move the byte
            // pointer to image n.
            copy_channels(src + n * sd.strides.nStride * dtype_bytes(sd.dataType), one,
                          dst + n * dd.strides.nStride * dtype_bytes(dd.dataType), oneDst,
                          [&](size_t, size_t c) { return static_cast<size_t>(permutationTensor[3 * n + c]); });
        }
    });
}

VexoStatus vexot_color_to_greyscale(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                                    VexotDescPtr dstDescPtr, VexotSubpixelLayout srcSubpixelLayout,
                                    vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_whole_images(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    if (!image_type(srcDescPtr->dataType)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    if (srcDescPtr->c != 3) return VEXO_ERROR_INVALID_SRC_CHANNELS;
    if (dstDescPtr->c != 1) return VEXO_ERROR_INVALID_DST_CHANNELS;
    if (srcSubpixelLayout != VexotSubpixelLayout::RGBtype && srcSubpixelLayout != VexotSubpixelLayout::BGRtype)
        return VEXO_ERROR_INVALID_ARGUMENTS;
    const bool bgr = srcSubpixelLayout == VexotSubpixelLayout::BGRtype;
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* src = image_base(srcPtr, sd);
        unsigned char* dst = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        for (size_t n = 0; n < sd.n; ++n)
            for (size_t y = 0; y < sd.h; ++y)
                for (size_t x = 0; x < sd.w; ++x) {
                    const double c0 = load(src, t, img_index(sd, n, 0, y, x));
                    const double c1 = load(src, t, img_index(sd, n, 1, y, x));
                    const double c2 = load(src, t, img_index(sd, n, 2, y, x));
                    // Green is the middle channel in both layouts, so only the outer two swap
                    // roles. Samples (100, 150, 200) give 140.75 when read as RGB and 159.25 when
                    // read as BGR.
                    const double r = bgr ? c2 : c0, b = bgr ? c0 : c2;
                    // The weights sum to 1, so the result stays on the source type's scale and
                    // goes to quantise without unit scaling.
                    const double grey = std::fma(0.114, b, std::fma(0.299, r, 0.587 * c1));
                    store_raw(dst, t, img_index(dd, n, 0, y, x), quantise(grey, t));
                }
    });
}

VexoStatus vexot_bayer_to_rgb(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                              VexotDescPtr dstDescPtr, VexotBayerPattern bayerPattern,
                              VexotImageBorderType borderType, VexotROIPtr roiTensorPtrSrc,
                              VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_handle(handle, backend, &h);
    if (s != VEXO_SUCCESS) return s;
    const int pattern = static_cast<int>(bayerPattern);
    // The number is used as an index into the pattern strings in bayer_site, so it is limited to 0
    // to 3 here.
    if (pattern < 0 || pattern > 3) return VEXO_ERROR_INVALID_ARGUMENTS;
    // demosaic_region builds its border with reflect101, which implements this border type alone.
    if (borderType != VexotImageBorderType::REFLECT_NO_EDGE) return VEXO_ERROR_NOT_IMPLEMENTED;
    s = check_image(*h, srcPtr, srcDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_image(*h, dstPtr, dstDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    if (srcDescPtr->c != 1) return VEXO_ERROR_INVALID_SRC_CHANNELS;
    if (dstDescPtr->c != 3) return VEXO_ERROR_INVALID_DST_CHANNELS;
    if (srcDescPtr->dataType != dstDescPtr->dataType || !image_type(srcDescPtr->dataType))
        return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;
    // The destination may hold more images than the source; the check asks only that it does not
    // hold fewer.
    if (dstDescPtr->n < srcDescPtr->n) return VEXO_ERROR_INVALID_DST_DIMS;
    s = check_host_array(*h, roiTensorPtrSrc, static_cast<size_t>(srcDescPtr->n) * sizeof(VexotROI), uses);
    if (s == VEXO_SUCCESS) s = check_rois(roiTensorPtrSrc, roiType, *srcDescPtr);
    if (s != VEXO_SUCCESS) return s;
    for (size_t n = 0; n < srcDescPtr->n; ++n) {
        const Rect r = roi_rect(roiTensorPtrSrc[n], roiType);
        // Mirroring needs a second row and column to find a cell of the right colour.
        if (r.w < 2 || r.h < 2) return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
        // Output is written from the destination's origin, so the region's size has to fit,
        // whatever its position in the source.
        if (r.w > static_cast<long long>(dstDescPtr->w) || r.h > static_cast<long long>(dstDescPtr->h))
            return VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH;
    }
    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    return submit(*h, uses, [=] {
        const unsigned char* src = image_base(srcPtr, sd);
        unsigned char* dst = image_base(dstPtr, dd);
        for_each_region("vexot_bayer_to_rgb", roiTensorPtrSrc, roiType, sd, dd, [&](size_t n, const Rect& r) {
            // The regions are read again when the work runs, so the minimum size that
            // demosaic_region relies on is tested once more.
            if (r.w < 2 || r.h < 2) {
                diagnose("vexot_bayer_to_rgb", "region narrower or lower than 2 when the work ran; image skipped");
                return;
            }
            demosaic_region(src, sd, dst, dd, n, r, pattern);
        });
    });
}

VexoStatus vexot_yuv_to_rgb(VexoPtr_t srcYPtr, VexoPtr_t srcUVPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr, Vexo32u srcYPitch,
                            Vexo32u srcUVPitch, Vexo32u dstPitch, Vexo32u width, Vexo32u height,
                            VexotColorStandard colorStandard, VexotColorRange colorRange,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    // Nearest mode gives both luma rows of a pair the same chroma row, with no vertical filtering.
    return run_yuv(Upsample::Nearest, srcYPtr, srcUVPtr, srcDescPtr, dstPtr,
                   dstDescPtr, srcYPitch, srcUVPitch, dstPitch, width, height, colorStandard,
                   colorRange, handle, backend);
}

VexoStatus vexot_yuv_to_rgb_linear_v(VexoPtr_t srcYPtr, VexoPtr_t srcUVPtr, VexotDescPtr srcDescPtr,
                                     VexoPtr_t dstPtr, VexotDescPtr dstDescPtr, Vexo32u srcYPitch,
                                     Vexo32u srcUVPitch, Vexo32u dstPitch, Vexo32u width,
                                     Vexo32u height, VexotColorStandard colorStandard,
                                     VexotColorRange colorRange, vexoHandle_t handle,
                                     VexoBackend backend) {
    vexo_impl::name_call(__func__);
    // Linear mode blends two chroma rows on even luma rows only; odd rows match the nearest mode.
    return run_yuv(Upsample::LinearV, srcYPtr, srcUVPtr, srcDescPtr,
                   dstPtr, dstDescPtr, srcYPitch, srcUVPitch, dstPitch, width, height,
                   colorStandard, colorRange, handle, backend);
}

VexoStatus vexot_yuv_to_rgb_cubic_v(VexoPtr_t srcYPtr, VexoPtr_t srcUVPtr, VexotDescPtr srcDescPtr,
                                    VexoPtr_t dstPtr, VexotDescPtr dstDescPtr, Vexo32u srcYPitch,
                                    Vexo32u srcUVPitch, Vexo32u dstPitch, Vexo32u width,
                                    Vexo32u height, VexotColorStandard colorStandard,
                                    VexotColorRange colorRange, vexoHandle_t handle,
                                    VexoBackend backend) {
    vexo_impl::name_call(__func__);
    // Cubic mode uses integer gains and shifts instead of doubles, so its output can differ
    // slightly from the other modes even where chroma is constant.
    return run_yuv(Upsample::CubicV, srcYPtr, srcUVPtr, srcDescPtr,
                   dstPtr, dstDescPtr, srcYPitch, srcUVPitch, dstPitch, width, height,
                   colorStandard, colorRange, handle, backend);
}
