// YUV-to-RGB reference: one semi-planar YUV 4:2:0 image (full-resolution
// luma, half-height plane of interleaved U, V pairs, each pair shared by two
// adjacent columns) to packed RGB bytes, all three addressed by byte pitches.
// The nearest and linear chroma modes are computed in double precision from
// the standard's luma weights; the cubic mode in 32-bit fixed point with a
// four-tap Q19 vertical filter and Q16 colour coefficients.
#pragma once

#include <cmath>
#include <cstdint>

#include <vexo.h>

#include "framework/intensity.hpp"

namespace vexotest {

enum class YuvChromaUpsample { Nearest = 0, LinearV = 1, CubicV = 2 };

struct YuvLumaWeights {
    double wr;
    double wb;
};

struct YuvRangeScale {
    double yBias;
    double yScale;
    double cScale;
};

// Each chroma gain is the Q16 ratio of that gain to the luma gain cy; every
// channel is ((Y + chroma term) * cy + c) >> 16.
struct YuvFixedCoeffs {
    int cy;
    int c;
    int crv;
    int cbu;
    int cgu;
    int cgv;
};

struct CubicVPhase {
    int base;
    int tap[4];
};

struct ChromaTaps {
    int row[4];
    double weight[4];
    int count;
};

inline YuvLumaWeights yuv_luma_weights(VexotColorStandard standard) {
    switch (standard) {
    case VexotColorStandard_FCC: return {0.3, 0.11};
    case VexotColorStandard_BT470BG:
    case VexotColorStandard_BT601: return {0.299, 0.114};
    case VexotColorStandard_SMPTE240M: return {0.212, 0.087};
    case VexotColorStandard_BT2020_NCL:
    case VexotColorStandard_BT2020_CL: return {0.2627, 0.0593};
    default: return {0.2126, 0.0722};
    }
}

inline YuvRangeScale yuv_range_scale(VexotColorRange range) {
    if (range == VexotColorRange_FULL) return {0.0, 1.0, 1.0};
    return {16.0, 255.0 / 219.0, 255.0 / 224.0};
}

inline void yuv_to_rgb_pixel(double y, double u, double v, VexotColorStandard standard, VexotColorRange range,
                             double* rgb) {
    const YuvLumaWeights w = yuv_luma_weights(standard);
    const YuvRangeScale k = yuv_range_scale(range);
    const double wg = (1.0 - w.wr) - w.wb;
    const double yn = (y - k.yBias) * k.yScale;
    const double un = (u - 128.0) * k.cScale;
    const double vn = (v - 128.0) * k.cScale;
    const double rv = 2.0 * (1.0 - w.wr);
    const double bu = 2.0 * (1.0 - w.wb);
    const double gv = (rv * (-w.wr)) / wg;
    const double gu = (bu * (-w.wb)) / wg;
    rgb[0] = std::fma(rv, vn, yn);
    rgb[1] = std::fma(gu, un, std::fma(gv, vn, yn));
    rgb[2] = std::fma(bu, un, yn);
}

inline YuvFixedCoeffs yuv_fixed_coeffs(VexotColorStandard standard, VexotColorRange range) {
    std::int64_t crv = 104597, cbu = 132201, cgu = -25675, cgv = -53279;  // BT601 and unlisted values
    switch (standard) {
    case VexotColorStandard_BT709: crv = 117489; cbu = 138438; cgu = -13975; cgv = -34925; break;
    case VexotColorStandard_FCC: crv = 104448; cbu = 132798; cgu = -24759; cgv = -53109; break;
    case VexotColorStandard_SMPTE240M: crv = 117579; cbu = 136230; cgu = -16907; cgv = -35559; break;
    case VexotColorStandard_BT2020_NCL:
    case VexotColorStandard_BT2020_CL: crv = 110013; cbu = 140363; cgu = -12277; cgv = -42626; break;
    default: break;
    }
    YuvFixedCoeffs k{};
    if (range == VexotColorRange_FULL) {
        crv = crv * 224 / 255;
        cbu = cbu * 224 / 255;
        cgu = -((-cgu) * 224 / 255);
        cgv = -((-cgv) * 224 / 255);
        k.cy = 65536;
        k.c = 32768;
    } else {
        k.cy = 76309;
        k.c = -1305922;
    }
    auto norm = [&](std::int64_t gain) { return static_cast<int>((gain * 65536 + 32768) / k.cy); };
    k.crv = norm(crv);
    k.cbu = norm(cbu);
    k.cgu = norm(cgu);
    k.cgv = norm(cgv);
    return k;
}

inline int yuv_clamp_byte(int v) { return v < 0 ? 0 : (v > 255 ? 255 : v); }

inline void yuv_to_rgb_pixel_fixed(int y, int u, int v, const YuvFixedCoeffs& k, double* rgb) {
    const int kr = ((v * k.crv) >> 16) - (k.crv >> 9);
    const int kb = ((u * k.cbu) >> 16) - (k.cbu >> 9);
    const int kg = ((u * k.cgu) >> 16) + ((v * k.cgv) >> 16) - ((k.cgu >> 9) + (k.cgv >> 9));
    rgb[0] = ((y + kr) * k.cy + k.c) >> 16;
    rgb[1] = ((y + kg) * k.cy + k.c) >> 16;
    rgb[2] = ((y + kb) * k.cy + k.c) >> 16;
}

inline CubicVPhase cubic_v_phase(Vexo32u lumaRow) {
    const int half = static_cast<int>(lumaRow / 2);
    if (lumaRow == 0) return {0, {567296, -43008, 0, 0}};
    if (lumaRow == 2) return {0, {122752, 444544, -43008, 0}};
    if (lumaRow % 2 == 0) return {half - 2, {-14720, 126080, 457216, -44288}};
    return {half - 1, {-44288, 457216, 126080, -14720}};
}

inline int yuv_chroma_row(int r, int last) { return r < 0 ? 0 : (r > last ? last : r); }

inline ChromaTaps chroma_taps_v(YuvChromaUpsample mode, Vexo32u lumaRow, Vexo32u chromaHeight) {
    const int last = static_cast<int>(chromaHeight) - 1;
    const int cr = static_cast<int>(lumaRow / 2);
    ChromaTaps t{};
    if (mode == YuvChromaUpsample::LinearV && lumaRow % 2 == 0) {
        t.row[0] = yuv_chroma_row(cr - 1, last);
        t.weight[0] = 0.5;
        t.row[1] = yuv_chroma_row(cr, last);
        t.weight[1] = 0.5;
        t.count = 2;
    } else {
        t.row[0] = yuv_chroma_row(cr, last);
        t.weight[0] = 1.0;
        t.count = 1;
    }
    return t;
}

// Writes the 3 * width colour bytes of every destination row; the rest of
// each row keeps what it held. Used with even widths and even heights of at
// least 2; a height below 2 writes nothing.
inline void yuv_to_rgb_reference(const Vexo8u* srcY, const Vexo8u* srcUV, Vexo8u* dst, Vexo32u srcYPitch,
                                 Vexo32u srcUVPitch, Vexo32u dstPitch, Vexo32u width, Vexo32u height,
                                 VexotColorStandard standard, VexotColorRange range, YuvChromaUpsample upsample) {
    const Vexo32u chromaHeight = height / 2;
    if (chromaHeight == 0) return;
    const int last = static_cast<int>(chromaHeight) - 1;
    const YuvFixedCoeffs k = yuv_fixed_coeffs(standard, range);
    auto chroma = [&](int row, Vexo32u byte) {
        return static_cast<int>(srcUV[static_cast<std::size_t>(row) * srcUVPitch + byte]);
    };
    for (Vexo32u y = 0; y < height; ++y) {
        for (Vexo32u x = 0; x < width; ++x) {
            const int Y = srcY[static_cast<std::size_t>(y) * srcYPitch + x];
            const Vexo32u cc = x & ~1u;
            // An odd width's last column has no V byte of its own within the
            // row: it takes its U byte's place rather than read past the row.
            const Vexo32u vc = cc + 1 < width ? cc + 1 : cc;
            double rgb[3];
            if (upsample == YuvChromaUpsample::CubicV) {
                const CubicVPhase ph = cubic_v_phase(y);
                int uAcc = 262144, vAcc = 262144;
                for (int t = 0; t < 4; ++t) {
                    const int row = yuv_chroma_row(ph.base + t, last);
                    uAcc += ph.tap[t] * chroma(row, cc);
                    vAcc += ph.tap[t] * chroma(row, vc);
                }
                yuv_to_rgb_pixel_fixed(Y, yuv_clamp_byte(uAcc >> 19), yuv_clamp_byte(vAcc >> 19), k, rgb);
                for (int c = 0; c < 3; ++c)
                    dst[static_cast<std::size_t>(y) * dstPitch + 3 * x + c] =
                        static_cast<Vexo8u>(yuv_clamp_byte(static_cast<int>(rgb[c])));
                continue;
            }
            const ChromaTaps taps = chroma_taps_v(upsample, y, chromaHeight);
            double u = 0.0, v = 0.0;
            for (int t = 0; t < taps.count; ++t) {
                u += taps.weight[t] * chroma(taps.row[t], cc);
                v += taps.weight[t] * chroma(taps.row[t], vc);
            }
            yuv_to_rgb_pixel(Y, u, v, standard, range, rgb);
            for (int c = 0; c < 3; ++c)
                dst[static_cast<std::size_t>(y) * dstPitch + 3 * x + c] =
                    static_cast<Vexo8u>(clampd(std::nearbyint(rgb[c]), 0.0, 255.0));
        }
    }
}

}  // namespace vexotest
