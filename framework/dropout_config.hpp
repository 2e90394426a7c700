// The image configurations shared by the channel, coarse and grid dropout
// suites: U8, F16, F32 and I8 (in that order), every layout pair on the tail
// width 2x36x55, the plain layouts on 2x36x48 and 1x45x13, both region modes.
#ifndef VEXOTEST_FRAMEWORK_DROPOUT_CONFIG_HPP
#define VEXOTEST_FRAMEWORK_DROPOUT_CONFIG_HPP

#include <vector>

#include "framework/config_param.hpp"

namespace vexotest {

inline const std::vector<DType> kDropoutDTypes{DType::U8, DType::F16, DType::F32, DType::I8};

// 80 configurations on 2x36x55, then 96 on 2x36x48 and 1x45x13.
inline std::vector<TestConfig> dropout_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDropoutDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDropoutDTypes, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_DROPOUT_CONFIG_HPP
