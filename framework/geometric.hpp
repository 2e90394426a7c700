// Geometric and resize drivers: the shared loops of every reference whose
// output pixel is an interpolated read of the source at a computed position.
// Each writes an output block at the top-left corner of every destination
// plane and leaves every other destination element as it was.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/interpolation.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One image's output block size.
struct OutSize {
    Vexo32u w;  // columns
    Vexo32u h;  // rows
};

// The usual output block of each image: the size of its region of interest.
inline std::vector<OutSize> roi_out_sizes(const VexotDesc& d, const VexotROI* roi,
                                          VexotRoiType type) {
    std::vector<OutSize> sizes(d.n, OutSize{0, 0});
    for (Vexo32u n = 0; n < d.n; ++n) {
        const RoiBounds b = checked_roi_bounds(roi[n], type, n, "roi_out_sizes");
        sizes[n] = OutSize{b.w, b.h};
    }
    return sizes;
}

// For each output pixel (i, j) of image n, invMap(n, i, j, sx, sy) gives the
// source position in absolute plane coordinates; the source is sampled there
// inside the image's region, quantised to the element type and stored at row
// j, column i of the destination plane. The mapping is called once per
// written element, in the order image, channel, row, column.
template <typename T, typename InvMap>
void geometric_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd,
                         DType dt, const VexotROI* roi, VexotRoiType roiType,
                         const std::vector<OutSize>& outSize, VexotInterpolationType interp,
                         InvMap invMap, BorderMode borderMode) {
    for (Vexo32u n = 0; n < sd.n; ++n) checked_roi_bounds(roi[n], roiType, n, "geometric_reference");
    const Border border(borderMode, dtype_black(dt));
    for_each_roi_plane(sd, dd, roi, roiType,
                       [&](Vexo32u n, const RoiBounds& b, Vexo32u, std::size_t srcBase,
                           std::size_t dstBase) {
                           const int x0 = static_cast<int>(b.x0);
                           const int y0 = static_cast<int>(b.y0);
                           const int x1 = x0 + static_cast<int>(b.w);
                           const int y1 = y0 + static_cast<int>(b.h);
                           const OutSize os = outSize[n];
                           for (Vexo32u j = 0; j < os.h; ++j) {
                               for (Vexo32u i = 0; i < os.w; ++i) {
                                   double sx = 0.0;
                                   double sy = 0.0;
                                   invMap(n, static_cast<double>(i), static_cast<double>(j), sx, sy);
                                   const double v = sample(src, sd, srcBase, sx, sy, x0, y0, x1, y1,
                                                           interp, border);
                                   dst[dstBase + static_cast<std::size_t>(j) * dd.strides.hStride +
                                       static_cast<std::size_t>(i) * dd.strides.wStride] =
                                       from_double<T>(quantize_stored(v, dt));
                               }
                           }
                       });
}

// The ordinary store of the resize driver: round and saturate to the
// element type. The image and channel indices are ignored.
template <typename T>
auto quantizing_store(DType dt) {
    return [dt](double v, Vexo32u, Vexo32u) -> T { return from_double<T>(quantize_stored(v, dt)); };
}

// Scales each image's region of interest to dstSizes[n] by pixel-centre
// mapping (mirrored horizontally where mirror[n] is non-zero; mirror may be
// null) and stores store(v, n, c) at row j, column i of the destination
// plane. Sample positions are clamped into the region, so the border
// constant (the black level) shows only for an empty region.
template <typename T, typename Store>
void resize_driver(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                   const VexotROI* roi, VexotRoiType roiType, const VexotImagePatch* dstSizes,
                   const Vexo32u* mirror, VexotInterpolationType interp, Store store) {
    const Border border(BorderMode::Constant, dtype_black(dt));
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = checked_roi_bounds(roi[n], roiType, n, "resize_driver");
        const int x0 = static_cast<int>(b.x0);
        const int y0 = static_cast<int>(b.y0);
        const int x1 = x0 + static_cast<int>(b.w);
        const int y1 = y0 + static_cast<int>(b.h);
        const Vexo32u dstW = dstSizes[n].width;
        const Vexo32u dstH = dstSizes[n].height;
        const double scaleX = static_cast<double>(b.w) / static_cast<double>(dstW);
        const double scaleY = static_cast<double>(b.h) / static_cast<double>(dstH);
        const bool mir = mirror != nullptr && mirror[n] != 0;
        for (Vexo32u c = 0; c < sd.c; ++c) {
            const std::size_t srcBase = plane_base(sd, n, c);
            const std::size_t dstBase = plane_base(dd, n, c);
            for (Vexo32u j = 0; j < dstH; ++j) {
                double sy = std::fma(static_cast<double>(j) + 0.5, scaleY, static_cast<double>(y0)) - 0.5;
                if (sy < y0) {
                    sy = y0;
                } else if (sy > y1 - 1) {
                    sy = y1 - 1;
                }
                for (Vexo32u i = 0; i < dstW; ++i) {
                    const Vexo32u ii = mir ? dstW - 1 - i : i;
                    double sx = std::fma(static_cast<double>(ii) + 0.5, scaleX, static_cast<double>(x0)) - 0.5;
                    if (sx < x0) {
                        sx = x0;
                    } else if (sx > x1 - 1) {
                        sx = x1 - 1;
                    }
                    const double v = sample(src, sd, srcBase, sx, sy, x0, y0, x1, y1, interp, border);
                    dst[dstBase + static_cast<std::size_t>(j) * dd.strides.hStride +
                        static_cast<std::size_t>(i) * dd.strides.wStride] = store(v, n, c);
                }
            }
        }
    }
}

}  // namespace vexotest
