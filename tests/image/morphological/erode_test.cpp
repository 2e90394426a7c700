// Erode: every pixel of each image's region becomes the smallest value of the
// square window around it, the window clamped into the region; checked
// exactly against the CPU reference, the Tavu backend through vexot_erode and
// the host backend through vexot_erode_host, with the source behind a byte
// offset.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/window_filter_driver.hpp"
#include "reference/erode_ref.hpp"

namespace {

using namespace vexotest;

struct ErodeParams {
    Vexo32u kernelSize;
    std::string name() const { return "k" + std::to_string(kernelSize); }
};

template <typename T>
void run_erode(const TestConfig& cfg, const ErodeParams& op) {
    run_morphology<T>(cfg, op.kernelSize, erode_reference<T>, vexot_erode, vexot_erode_host);
}

class ErodeTest : public SkipListTest<WithParams<ErodeParams>> {};

TEST_P(ErodeTest, Correctness) {
    const WithParams<ErodeParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_erode<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Morphological, ErodeTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<ErodeParams>{{3}, {5}, {7}, {9}})),
                         op_config_name<ErodeParams>);

}  // namespace
