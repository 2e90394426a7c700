// Hexcone HSV model on unit-range RGB triples, and the hue rotation and
// saturation scaling built on it. Nothing is rounded or clamped here apart
// from the saturation clamp; quantising is the caller's business.
#pragma once

#include <algorithm>
#include <cmath>

#include "framework/intensity.hpp"

namespace vexotest {

// h in degrees [0, 360), s in [0, 1], v the largest of r, g and b. A tie for
// the maximum goes to r before g and to g before b.
inline void rgb_to_hsv(double r, double g, double b, double& h, double& s, double& v) {
    const double cmax = std::max(r, std::max(g, b));
    const double cmin = std::min(r, std::min(g, b));
    const double delta = cmax - cmin;
    if (delta <= 0.0) {
        h = 0.0;
    } else {
        if (cmax == r) {
            h = 60.0 * std::fmod((g - b) / delta, 6.0);
        } else if (cmax == g) {
            h = 60.0 * ((b - r) / delta + 2.0);
        } else {
            h = 60.0 * ((r - g) / delta + 4.0);
        }
        if (h < 0.0) h += 360.0;
    }
    s = cmax > 0.0 ? delta / cmax : 0.0;
    v = cmax;
}

inline void hsv_to_rgb(double h, double s, double v, double& r, double& g, double& b) {
    const double c = v * s;
    const double hp = h / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    const double m = v - c;
    double rp = 0.0;
    double gp = 0.0;
    double bp = 0.0;
    switch (static_cast<int>(hp)) {
    case 0: rp = c; gp = x; bp = 0.0; break;
    case 1: rp = x; gp = c; bp = 0.0; break;
    case 2: rp = 0.0; gp = c; bp = x; break;
    case 3: rp = 0.0; gp = x; bp = c; break;
    case 4: rp = x; gp = 0.0; bp = c; break;
    default: rp = c; gp = 0.0; bp = x; break;  // sector 5, and 6 for h = 360
    }
    r = rp + m;
    g = gp + m;
    b = bp + m;
}

// Rotates the hue by hueDeg degrees (any sign and size).
inline void hue_rotate_rgb(double& r, double& g, double& b, double hueDeg) {
    double h = 0.0;
    double s = 0.0;
    double v = 0.0;
    rgb_to_hsv(r, g, b, h, s, v);
    h = std::fmod(h + hueDeg, 360.0);
    if (h < 0.0) h += 360.0;
    hsv_to_rgb(h, s, v, r, g, b);
}

// Multiplies the saturation by factor, clamped to [0, 1].
inline void saturation_scale_rgb(double& r, double& g, double& b, double factor) {
    double h = 0.0;
    double s = 0.0;
    double v = 0.0;
    rgb_to_hsv(r, g, b, h, s, v);
    s = clampd(s * factor, 0.0, 1.0);
    hsv_to_rgb(h, s, v, r, g, b);
}

}  // namespace vexotest
