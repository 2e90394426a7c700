// The 3 x 3 gradient reduce shared by the Prewitt and Sobel references: the
// x gradient, the y gradient or their magnitude of one window, I8 taps
// raised by 128 and the result lowered again before quantisation.
#pragma once

#include <cmath>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"

namespace vexotest {

// gradType 0: x gradient, 1: y gradient, any other value: the magnitude.
struct GradientReduce {
    const double* gx;  // 9 taps in tap order
    const double* gy;
    double shift;
    Vexo32u gradType;
    DType dt;

    double operator()(const double* w, int kk) const {
        double x = 0.0;
        double y = 0.0;
        for (int t = 0; t < kk; ++t) {
            const double v = w[t] + shift;
            x = std::fma(v, gx[t], x);
            y = std::fma(v, gy[t], y);
        }
        double result;
        if (gradType == 0) {
            result = x;
        } else if (gradType == 1) {
            result = y;
        } else {
            result = std::sqrt(std::fma(x, x, y * y));
        }
        return quantize_stored(result - shift, dt);
    }
};

inline double gradient_shift(DType dt) { return dt == DType::I8 ? 128.0 : 0.0; }

}  // namespace vexotest
