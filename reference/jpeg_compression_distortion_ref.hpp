// JPEG compression-distortion reference: every image's region goes through
// the lossy steps of a baseline JPEG encode and decode (no entropy coding):
// YCbCr with 2x2 chroma subsampling for three channels, level shift, 8x8
// forward DCT, quantisation with quality-scaled tables, dequantisation,
// inverse DCT, upsampling and the inverse colour transform, on a 0..255
// intensity scale in double precision.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/color_ycbcr.hpp"

namespace vexotest {

namespace jpeg_detail {

// ITU-T T.81 Annex K, Tables K.1 and K.2, in natural row-major order: index
// u * 8 + v, u the vertical and v the horizontal frequency.
inline constexpr int kLumaTable[64] = {
    16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
    14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
    18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
    49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
inline constexpr int kChromaTable[64] = {
    17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
    24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
    99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// The table scale in percent; a quality outside 1..100 acts as the nearest bound.
inline int quality_scaling(int quality) {
    const int q = std::min(100, std::max(1, quality));
    return q < 50 ? 5000 / q : 200 - 2 * q;
}

inline std::array<double, 64> scaled_table(const int* base, int quality) {
    const int scale = quality_scaling(quality);
    std::array<double, 64> t{};
    for (int i = 0; i < 64; ++i) t[i] = static_cast<double>(std::min(255, std::max(1, (base[i] * scale + 50) / 100)));
    return t;
}

// Entry x * 8 + u: cos((2x + 1) u pi / 16), built once.
inline const std::array<double, 64>& cos_table() {
    static const std::array<double, 64> table = [] {
        std::array<double, 64> t{};
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u) t[x * 8 + u] = std::cos(static_cast<double>((2 * x + 1) * u) * kPi / 16.0);
        return t;
    }();
    return table;
}

// C(0) is the correctly rounded 1/sqrt(2); 1.0 / sqrt(2.0) is one unit lower
// and changes the results at quantisation ties.
inline double dct_norm(int u) { return u == 0 ? 0.7071067811865476 : 1.0; }

// The quantisation quotients (f sum) / q of a level-shifted 8x8 block (index
// j * 8 + i), f = C(u) C(v) / 4: what the round trip rounds to whole
// quantisation steps. Every forward term is fma(in[y * 8 + x] * cs(x, v),
// cs(y, u), sum); its first product is the same for every u and formed once
// per block.
// Built twice where the compiler can: with the processor's fused multiply-add
// instruction and without it, chosen when the program starts. std::fma is
// exact either way; the instruction only saves the library call.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("fma", "default")))
#endif
inline std::array<double, 64> block_quotients(const double* in, const std::array<double, 64>& q) {
    const std::array<double, 64>& cs = cos_table();
    std::array<double, 512> first{};
    for (int v = 0; v < 8; ++v)
        for (int k = 0; k < 64; ++k) first[v * 64 + k] = in[k] * cs[(k % 8) * 8 + v];
    std::array<double, 64> quotients{};
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            double sum = 0.0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) sum = std::fma(first[v * 64 + y * 8 + x], cs[y * 8 + u], sum);
            const double f = 0.25 * dct_norm(u) * dct_norm(v);
            quotients[u * 8 + v] = (f * sum) / q[u * 8 + v];
        }
    return quotients;
}

// in: a level-shifted 8x8 block (index j * 8 + i); out: its round trip, the
// quotients rounded (ties to even) and dequantised, then transformed back.
// Built twice as block_quotients is.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
__attribute__((target_clones("fma", "default")))
#endif
inline void block_roundtrip(const double* in, double* out, const std::array<double, 64>& q) {
    const std::array<double, 64>& cs = cos_table();
    const std::array<double, 64> quotients = block_quotients(in, q);
    std::array<double, 64> coeff{};
    for (int k = 0; k < 64; ++k) coeff[k] = q[k] * std::nearbyint(quotients[k]);
    // The inverse terms ((C(u) C(v)) coeff) cs(x, v), in (u, v) order. A term
    // of a zero coefficient is a signed zero, and adding it leaves the sum as
    // it is (the sum starts at +0 and never becomes -0), so it is left out.
    std::array<double, 512> terms{};
    std::array<int, 64> rowOf{};
    int count = 0;
    for (int u = 0; u < 8; ++u)
        for (int v = 0; v < 8; ++v) {
            if (coeff[u * 8 + v] == 0.0) continue;
            const double weighted = (dct_norm(u) * dct_norm(v)) * coeff[u * 8 + v];
            for (int x = 0; x < 8; ++x) terms[count * 8 + x] = weighted * cs[x * 8 + v];
            rowOf[count++] = u;
        }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            double sum = 0.0;
            for (int t = 0; t < count; ++t) sum = std::fma(terms[t * 8 + x], cs[y * 8 + rowOf[t]], sum);
            out[y * 8 + x] = sum * 0.25;
        }
}

// The level-shifted 8x8 blocks of an h x w plane, tiled from its corner:
// f(by, bx, blk) for the block whose top-left sample is row by, column bx;
// samples past the plane's edge repeat its last row or column.
template <typename F>
void for_each_plane_block(const std::vector<double>& in, int h, int w, F f) {
    std::array<double, 64> blk{};
    for (int by = 0; by < h; by += 8)
        for (int bx = 0; bx < w; bx += 8) {
            for (int j = 0; j < 8; ++j)
                for (int i = 0; i < 8; ++i)
                    blk[j * 8 + i] = in[static_cast<std::size_t>(std::min(by + j, h - 1)) * w + std::min(bx + i, w - 1)] - 128.0;
            f(by, bx, blk);
        }
}

// The round trip of every block of an h x w plane; only samples inside the
// plane are written, clamped to [0, 255].
inline void plane_roundtrip(const std::vector<double>& in, std::vector<double>& out, int h, int w,
                            const std::array<double, 64>& q) {
    std::array<double, 64> res{};
    for_each_plane_block(in, h, w, [&](int by, int bx, const std::array<double, 64>& blk) {
        block_roundtrip(blk.data(), res.data(), q);
        for (int j = 0; j < 8 && by + j < h; ++j)
            for (int i = 0; i < 8 && bx + i < w; ++i)
                out[static_cast<std::size_t>(by + j) * w + bx + i] = clampd(res[j * 8 + i] + 128.0, 0.0, 255.0);
    });
}

// 8 * ceil(dim / 16): the subsampled extent after padding to 16-sample units.
inline int chroma_extent(int dim) { return ((dim + 15) / 16) * 8; }

// A chroma plane of h x w values subsampled 2 x 2 onto its chroma extent
// (edge values repeated); all zero for an empty plane.
inline std::vector<double> chroma_subsampled(const std::vector<double>& in, int h, int w) {
    const int hs = chroma_extent(h);
    const int ws = chroma_extent(w);
    std::vector<double> small(static_cast<std::size_t>(hs) * ws, 0.0);
    if (h > 0 && w > 0) {
        for (int y = 0; y < hs; ++y)
            for (int x = 0; x < ws; ++x) {
                double sum = 0.0;
                for (int dy = 0; dy < 2; ++dy)
                    for (int dx = 0; dx < 2; ++dx)
                        sum = sum + in[static_cast<std::size_t>(std::min(2 * y + dy, h - 1)) * w + std::min(2 * x + dx, w - 1)];
                small[static_cast<std::size_t>(y) * ws + x] = sum * 0.25;
            }
    }
    return small;
}

inline double load_intensity(double stored, DType dt) { return to_unit(stored, dt) * 255.0; }

inline double store_intensity(double v, DType dt) { return from_unit(v / 255.0, dt); }

// The h x w intensity planes of image n's region b (0..255 scale, row by
// row), one per channel; Y, Cb and Cr for three channels.
template <typename T>
std::vector<std::vector<double>> region_planes(const T* src, const VexotDesc& d, DType dt, Vexo32u n,
                                               const RoiBounds& b) {
    const int h = static_cast<int>(b.h);
    const int w = static_cast<int>(b.w);
    const std::size_t plane = static_cast<std::size_t>(h) * w;
    std::vector<std::vector<double>> in(d.c, std::vector<double>(plane, 0.0));
    for (Vexo32u c = 0; c < d.c; ++c)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                in[c][static_cast<std::size_t>(y) * w + x] =
                    load_intensity(to_double(src[plane_index(d, plane_base(d, n, c), b.y0 + y, b.x0 + x)]), dt);
    if (d.c == 3)
        for (std::size_t i = 0; i < plane; ++i) rgb_to_ycbcr(in[0][i], in[1][i], in[2][i], in[0][i], in[1][i], in[2][i]);
    return in;
}

// The plane channel c of `channels` is quantised in, from its h x w region
// plane: the plane itself with the luma table, or for Cb and Cr of three
// channels the plane subsampled onto its chroma extent with the chroma table.
struct QuantisedPlane {
    bool chroma;
    std::vector<double> values;
    int h;
    int w;
    std::array<double, 64> q;
};
inline QuantisedPlane quantised_plane(std::vector<double> in, int h, int w, Vexo32u channels, Vexo32u c,
                                      int quality) {
    if (channels == 3 && c > 0)
        return {true, chroma_subsampled(in, h, w), chroma_extent(h), chroma_extent(w), scaled_table(kChromaTable, quality)};
    return {false, std::move(in), h, w, scaled_table(kLumaTable, quality)};
}

// ---- an input that probes the quantisation tables entry by entry -----------

// The probe is 32 rows by 48 columns: six tiles of 16 x 16. The frequencies
// fall into four groups (index u * 8 + v modulo 4); a probe block holds one
// group, every coefficient of it q/2 - 1/4 ("below", direction -1) or
// q/2 + 1/4 ("above", +1) in size at quality 50 (q the table's entry), its
// sign from the frequency. A coefficient below rounds to 0 at q but to one
// step at q - 1; one above rounds to one step at q but to 0 at q + 1; each
// lies 1/4 from the tie of q, q - 1 and q + 1 alike (a quotient margin of
// 1/500 or more). Tile 0 is grey with the luma blocks below (group by block:
// 0 1 / 2 3), tile 1 grey with the luma blocks above; tiles 2 to 5 (the
// second row of tiles from its middle on) are coloured at luma 128, tile
// 2 + g holding group g in Cb below and in Cr above, each chroma sample over
// its 2 x 2 pixels. One channel takes the grey tiles' values and 128 in the
// coloured ones.
inline constexpr int kProbeRows = 32;
inline constexpr int kProbeColumns = 48;

// The level-shifted block of group g and direction dir over the table base.
inline std::array<double, 64> probe_block(const int* base, int g, int dir) {
    const std::array<double, 64>& cs = cos_table();
    std::array<double, 64> blk{};
    for (int k = g; k < 64; k += 4) {
        const int u = k / 8, v = k % 8;
        const double sign = (u * 7 + v * 3 + u * v * 5) % 8 < 4 ? 1.0 : -1.0;
        const double coeff = sign * (base[k] / 2.0 + 0.25 * dir);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                blk[y * 8 + x] += 0.25 * dct_norm(u) * dct_norm(v) * coeff * cs[y * 8 + u] * cs[x * 8 + v];
    }
    return blk;
}

struct ProbeBlocks {
    std::array<std::array<double, 64>, 4> lumaBelow, lumaAbove, chromaBelow, chromaAbove;
};
inline const ProbeBlocks& probe_blocks() {
    static const ProbeBlocks blocks = [] {
        ProbeBlocks b{};
        for (int g = 0; g < 4; ++g) {
            b.lumaBelow[g] = probe_block(kLumaTable, g, -1);
            b.lumaAbove[g] = probe_block(kLumaTable, g, 1);
            b.chromaBelow[g] = probe_block(kChromaTable, g, -1);
            b.chromaAbove[g] = probe_block(kChromaTable, g, 1);
        }
        return b;
    }();
    return blocks;
}

}  // namespace jpeg_detail

// The probe's intensity (0..255) of channel c of `channels` (1 or 3) at row
// y, column x of the probe.
inline double jpeg_table_probe(Vexo32u channels, Vexo32u c, int y, int x) {
    using namespace jpeg_detail;
    const ProbeBlocks& b = probe_blocks();
    const int tile = (y / 16) * 3 + x / 16;
    const int ty = y % 16, tx = x % 16;
    if (tile < 2) {
        const auto& blocks = tile == 0 ? b.lumaBelow : b.lumaAbove;
        return 128.0 + blocks[(ty / 8) * 2 + tx / 8][(ty % 8) * 8 + tx % 8];
    }
    if (channels != 3) return 128.0;
    const int g = tile - 2, k = (ty / 2) * 8 + tx / 2;
    double rgb[3];
    ycbcr_to_rgb(128.0, 128.0 + b.chromaBelow[g][k], 128.0 + b.chromaAbove[g][k], rgb[0], rgb[1], rgb[2]);
    return rgb[c];
}

// One descriptor for source and destination; each image's region-sized result
// lands at the top-left corner of the destination image, nothing else of dst
// is written. A region with no area writes nothing.
template <typename T>
void jpeg_compression_distortion_reference(const T* src, T* dst, const VexotDesc& d, DType dt,
                                           const VexotROI* roi, VexotRoiType roiType, int quality) {
    using namespace jpeg_detail;
    const bool rgb = d.c == 3;
    for (Vexo32u n = 0; n < d.n; ++n) {
        const RoiBounds bounds = roi_bounds(roi[n], roiType);
        const int h = static_cast<int>(bounds.h);
        const int w = static_cast<int>(bounds.w);
        if (h <= 0 || w <= 0) continue;
        const std::size_t plane = static_cast<std::size_t>(h) * w;
        std::vector<std::vector<double>> in = region_planes(src, d, dt, n, bounds);
        std::vector<std::vector<double>> out(d.c, std::vector<double>(plane, 0.0));
        for (Vexo32u c = 0; c < d.c; ++c) {
            const QuantisedPlane p = quantised_plane(std::move(in[c]), h, w, d.c, c, quality);
            if (!p.chroma) {
                plane_roundtrip(p.values, out[c], p.h, p.w, p.q);
                continue;
            }
            // Each chroma sample back onto the 2 x 2 samples it was made of.
            std::vector<double> small(p.values.size(), 0.0);
            plane_roundtrip(p.values, small, p.h, p.w, p.q);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    out[c][static_cast<std::size_t>(y) * w + x] = small[static_cast<std::size_t>(y / 2) * p.w + x / 2];
        }
        if (rgb)
            for (std::size_t i = 0; i < plane; ++i) ycbcr_to_rgb(out[0][i], out[1][i], out[2][i], out[0][i], out[1][i], out[2][i]);
        for (Vexo32u c = 0; c < d.c; ++c)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    dst[plane_index(d, plane_base(d, n, c), y, x)] =
                        from_double<T>(store_intensity(out[c][static_cast<std::size_t>(y) * w + x], dt));
    }
}

}  // namespace vexotest
