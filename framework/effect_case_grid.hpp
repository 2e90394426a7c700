// The case grid most effect suites run: every layout pair at the tail width
// 2x36x55, then the plain layouts at 2x36x48 and 1x45x13, both region modes,
// over the effect suites' element-type list (U8, F16, F32, I8 in this order,
// not presets::kDefaultDTypes).
#ifndef VEXOTEST_FRAMEWORK_EFFECT_CASE_GRID_HPP
#define VEXOTEST_FRAMEWORK_EFFECT_CASE_GRID_HPP

#include <vector>

#include "framework/config_param.hpp"

namespace vexotest {

inline const std::vector<DType>& effect_case_dtypes() {
    static const std::vector<DType> kTypes = {DType::U8, DType::F16, DType::F32, DType::I8};
    return kTypes;
}

// 2 backends x types x (5 layout pairs x 2 regions x 2x36x55, then 3 layouts x
// 2 regions x {2x36x48, 1x45x13}): 176 configurations for four types.
inline std::vector<TestConfig> effect_case_grid(const std::vector<DType>& dtypes) {
    using namespace presets;
    return concat_configs({
        make_configs(dtypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(dtypes, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_EFFECT_CASE_GRID_HPP
