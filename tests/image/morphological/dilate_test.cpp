// Dilate: every pixel of each image's region becomes the largest value of the
// square window around it, the window clamped into the region; checked
// exactly against the CPU reference, the Tavu backend through vexot_dilate and
// the host backend through vexot_dilate_host, with the source behind a byte
// offset.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/window_filter_driver.hpp"
#include "reference/dilate_ref.hpp"

namespace {

using namespace vexotest;

struct DilateParams {
    Vexo32u kernelSize;
    std::string name() const { return "k" + std::to_string(kernelSize); }
};

template <typename T>
void run_dilate(const TestConfig& cfg, const DilateParams& op) {
    run_morphology<T>(cfg, op.kernelSize, dilate_reference<T>, vexot_dilate, vexot_dilate_host);
}

class DilateTest : public SkipListTest<WithParams<DilateParams>> {};

TEST_P(DilateTest, Correctness) {
    const WithParams<DilateParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_dilate<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Morphological, DilateTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<DilateParams>{{3}, {5}, {7}, {9}})),
                         op_config_name<DilateParams>);

}  // namespace
