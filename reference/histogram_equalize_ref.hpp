// Histogram equalisation reference (U8): per image a 256-bin histogram of the
// region (of the rounded full-range luma for three channels), its cumulative
// distribution turned into a map onto 0..255, and the region remapped; a
// three-channel pixel is rebuilt from its remapped luma and its own rounded
// chroma.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/reduction.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/color_ycbcr.hpp"

namespace vexotest {

// One image's map. cdfMin is the count of the lowest non-empty bin; with every
// counted pixel in one bin (or none counted) the map is the identity.
inline std::array<int, 256> he_build_lut(const std::array<long, 256>& hist, long N) {
    std::array<int, 256> lut{};
    long cdfMin = 0;
    for (int v = 0; v < 256; ++v) {
        cdfMin = hist[v];
        if (cdfMin != 0) break;
    }
    if (N - cdfMin <= 0) {
        for (int v = 0; v < 256; ++v) lut[v] = v;
        return lut;
    }
    long cdf = 0;
    for (int v = 0; v < 256; ++v) {
        cdf += hist[v];
        const double q = static_cast<double>(cdf - cdfMin) / static_cast<double>(N - cdfMin);
        lut[v] = static_cast<int>(clampd(std::nearbyint(q * 255.0), 0.0, 255.0));
    }
    return lut;
}

namespace histogram_equalize_detail {

inline double round_clamp(double v) { return clampd(std::nearbyint(v), 0.0, 255.0); }

// The histogram bin of a pixel: its rounded luma, or the value itself.
template <typename T>
int pixel_bin(const T* src, const VexotDesc& sd, std::size_t s, bool rgb) {
    if (!rgb) return static_cast<int>(to_double(src[s]));
    const double r = to_double(src[s]);
    const double g = to_double(src[s + sd.strides.cStride]);
    const double b = to_double(src[s + 2 * static_cast<std::size_t>(sd.strides.cStride)]);
    return static_cast<int>(round_clamp(ycbcr_y(r, g, b)));
}

}  // namespace histogram_equalize_detail

template <typename T>
void histogram_equalize_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                                  const VexotROI* roi, VexotRoiType type) {
    using histogram_equalize_detail::pixel_bin;
    using histogram_equalize_detail::round_clamp;
    const bool rgb = sd.c == 3;
    const std::vector<std::size_t> N = roi_pixel_counts(sd, roi, type);
    std::vector<std::array<long, 256>> hist(sd.n, std::array<long, 256>{});
    for_each_roi_pixel(sd, roi, type, [&](Vexo32u k, Vexo32u, Vexo32u, std::size_t s, std::size_t) {
        ++hist[k][pixel_bin(src, sd, s, rgb)];
    });
    std::vector<std::array<int, 256>> lut(sd.n);
    for (Vexo32u k = 0; k < sd.n; ++k) lut[k] = he_build_lut(hist[k], static_cast<long>(N[k]));
    const std::size_t sc = sd.strides.cStride, dc = dd.strides.cStride;
    for_each_roi_pixel(sd, dd, roi, type, [&](Vexo32u k, Vexo32u, Vexo32u, std::size_t s, std::size_t o) {
        if (!rgb) {
            dst[o] = static_cast<T>(lut[k][static_cast<int>(to_double(src[s]))]);
            return;
        }
        const double r = to_double(src[s]), g = to_double(src[s + sc]), b = to_double(src[s + 2 * sc]);
        const int y = pixel_bin(src, sd, s, rgb);
        const double cb = round_clamp(std::fma(0.5, b, std::fma(-0.168736, r, -0.331264 * g)) + 128.0);
        const double cr = round_clamp(std::fma(-0.081312, b, std::fma(0.5, r, -0.418688 * g)) + 128.0);
        const double yp = lut[k][y];
        const double rr = std::fma(1.402, cr - 128.0, yp);
        const double gg = std::fma(-0.714136, cr - 128.0, std::fma(-0.344136, cb - 128.0, yp));
        const double bb = std::fma(1.772, cb - 128.0, yp);
        dst[o] = static_cast<T>(round_clamp(rr));
        dst[o + dc] = static_cast<T>(round_clamp(gg));
        dst[o + 2 * dc] = static_cast<T>(round_clamp(bb));
    });
}

// ---- the histogram suite's shaped input ---------------------------------------
// The flat pattern holds every value about equally often, so its map is close
// to the identity. The shaped input is far from that: element value v of
// image 0 at row y and column x of descriptor d becomes the pattern squeezed
// to 0..63, raised by 128 in the rows above the partial region and by 64 in
// the columns left of it, so the region's histogram is neither flat nor the
// image's; image 1 holds one grey value. The tie-margin self-tests read this
// very shaping.
inline int histogram_shaped_value(const VexotDesc& d, Vexo32u n, Vexo32u y, Vexo32u x, int v) {
    return n == 1 ? 100 : (v >> 2) + (y < d.h / 4 ? 128 : 0) + (x < d.w / 4 ? 64 : 0);
}

}  // namespace vexotest
