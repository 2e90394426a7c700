// What the geometric and morphology suites share: the interpolation's
// case-name token and tolerance rule of the sampling suites (resize,
// resize-crop-mirror, rotate, affine warp, remap) and the layout sweep of the
// region-copying suites.
#pragma once

#include <string>
#include <vector>

#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// "NN" for nearest neighbour, "BILINEAR" for every other value.
inline std::string interp_token(VexotInterpolationType i) {
    return i == VexotInterpolationType::NEAREST_NEIGHBOR ? "NN" : "BILINEAR";
}

// Nearest-neighbour results are compared exactly, every other interpolation
// within the shared rounding tolerance of the element type.
inline double interp_tolerance(DType dt, VexotInterpolationType interp) {
    return interp == VexotInterpolationType::NEAREST_NEIGHBOR ? 0.0 : kRoundingTolerance(dt);
}

// The configurations of the resampling suites (resize, resize-crop-mirror,
// resize-mirror-normalize, affine warp, remap): every layout pair, both region
// modes, 2x36x48 and 2x36x55.
inline std::vector<TestConfig> resampling_configs() {
    using namespace presets;
    return make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, kLayoutsFullConv, {Roi::Full, Roi::Partial},
                        {kDefaultSize, kTailWidthSize});
}

}  // namespace vexotest
