// Full-range YCbCr with the JPEG (JFIF) coefficients, on the 0 to 255 scale;
// the chroma values are centred on 128. Each sum is formed with the fused
// multiply-adds written here, and nothing is rounded or clamped.
#pragma once

#include <cmath>

namespace vexotest {

inline double ycbcr_y(double r, double g, double b) {
    return std::fma(0.114, b, std::fma(0.299, r, 0.587 * g));
}

inline double ycbcr_cb(double r, double g, double b) {
    return std::fma(0.5, b, std::fma(-0.168736, r, -0.331264 * g)) + 128.0;
}

// The inputs are taken by value, so the outputs may name the same variables.
inline void rgb_to_ycbcr(double r, double g, double b, double& y, double& cb, double& cr) {
    y = ycbcr_y(r, g, b);
    cb = ycbcr_cb(r, g, b);
    cr = std::fma(-0.081312, b, std::fma(0.5, r, -0.418688 * g)) + 128.0;
}

inline void ycbcr_to_rgb(double y, double cb, double cr, double& r, double& g, double& b) {
    const double dcb = cb - 128.0;
    const double dcr = cr - 128.0;
    r = std::fma(1.402, dcr, y);
    g = std::fma(-0.714136, dcr, std::fma(-0.344136, dcb, y));
    b = std::fma(1.772, dcb, y);
}

}  // namespace vexotest
