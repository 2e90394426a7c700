// Solarize: every value at or above the threshold on the [0, 1] intensity
// scale is inverted, every other value kept, checked against the CPU
// reference on both backends.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/image_case.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "reference/solarize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct SolarizeParams {
    float threshold;
    std::string name() const { return "t" + num_token(threshold); }
};

constexpr Tolerance kSolarizeTolerance{0, 0, 0, 0.002, 0.0001};

template <typename T>
void run_solarize(const TestConfig& cfg, const SolarizeParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    PinnedArray<float> threshold(cfg.backend, cfg.size.n);
    fill_per_image(threshold, cfg.size.n, op.threshold);
    solarize_reference<T>(c.image, c.srcDesc, c.golden.data(), c.dstDesc, cfg.dtype, c.roi.data(), XYWH,
                          op.threshold);

    ASSERT_EQ(vexot_solarize(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, threshold.data(), c.roi.data(),
                             XYWH, c.handle.get(), cfg.backend),
              VEXO_SUCCESS);
    c.finish();
    // The case's own regions, not the array the library was handed.
    EXPECT_TRUE(compare_roi<T>(c.actual.data(), c.golden.data(), c.goldenDesc, c.roiVec.data(), XYWH,
                               kSolarizeTolerance(cfg.dtype)));
}

class SolarizeTest : public SkipListTest<WithParams<SolarizeParams>> {};

TEST_P(SolarizeTest, Correctness) {
    const WithParams<SolarizeParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_solarize<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, SolarizeTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<SolarizeParams>{{0.5f}})),
                         op_config_name<SolarizeParams>);

}  // namespace
