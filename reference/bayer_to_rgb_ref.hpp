// Bayer-to-RGB reference: each image's region demosaiced as an image of its
// own by bilinear interpolation. The mosaic phase is anchored at the region's
// top-left corner, and neighbours outside the region are mirrored back into it
// without repeating the edge pixel.
#pragma once

#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// Colour of the mosaic cell at row y, column x counted from the region's
// top-left corner.
inline char bayer_colour(VexotBayerPattern pattern, int y, int x) {
    static const char* const kSites[4] = {"RGGB", "BGGR", "GRBG", "GBRG"};
    return kSites[static_cast<int>(pattern)][(y & 1) * 2 + (x & 1)];
}

template <typename T>
void bayer_to_rgb_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                            const VexotROI* roi, VexotRoiType type, VexotBayerPattern pattern) {
    static const char kChannels[] = "RGB";
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], type);
        const int h = static_cast<int>(b.h), w = static_cast<int>(b.w);
        if (h <= 0 || w <= 0) continue;
        const std::size_t base = plane_base(sd, n, 0);
        // The region with its mirrored one-pixel border (rows and columns -1
        // to h and w), read once.
        const int W = w + 2;
        std::vector<double> window(static_cast<std::size_t>(W) * (h + 2));
        for (int y = -1; y <= h; ++y)
            for (int x = -1; x <= w; ++x)
                window[static_cast<std::size_t>(y + 1) * W + (x + 1)] =
                    to_double(src[plane_index(sd, base, b.y0 + border_index(y, h, BorderMode::Reflect101),
                                              b.x0 + border_index(x, w, BorderMode::Reflect101))]);
        auto s = [&](int y, int x) { return window[static_cast<std::size_t>(y + 1) * W + (x + 1)]; };
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const char site = bayer_colour(pattern, j, i);
                const double edges = s(j - 1, i) + s(j + 1, i) + s(j, i - 1) + s(j, i + 1);
                const double diagonals = s(j - 1, i - 1) + s(j - 1, i + 1) + s(j + 1, i - 1) + s(j + 1, i + 1);
                const double rowPair = s(j, i - 1) + s(j, i + 1);
                const double colPair = s(j - 1, i) + s(j + 1, i);
                for (Vexo32u c = 0; c < 3; ++c) {
                    const char want = kChannels[c];
                    double v;
                    if (want == site) {
                        v = s(j, i);
                    } else if (want == 'G') {
                        v = edges * 0.25;
                    } else if (site == 'G') {
                        v = bayer_colour(pattern, j, i + 1) == want ? rowPair * 0.5 : colPair * 0.5;
                    } else {
                        v = diagonals * 0.25;
                    }
                    dst[plane_index(dd, plane_base(dd, n, c), j, i)] = from_double<T>(quantize_stored(v, dt));
                }
            }
    }
}

}  // namespace vexotest
