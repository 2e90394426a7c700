// Rain at rain percentage 0: every region value is blended toward the base
// (0; -127 for I8) by the image's alpha in single precision, checked against
// the CPU reference within the rain tolerance.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/rain_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Tolerance kRainTolerance{1, 1, 1, 0.004, 0.0001};

struct RainParams {
    float alpha;
    std::string name() const { return "a" + num_token(alpha); }
};

template <typename T>
void run_rain(const TestConfig& cfg, const RainParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32f rainPercentage = 0.0f;
    const Vexo32u rainWidth = 1;
    const Vexo32u rainHeight = 6;
    const Vexo32f slantAngle = 0.0f;
    const Vexo32u n = cfg.size.n;
    PinnedArray<Vexo32f> alpha(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        alpha[i] = op.alpha;
        roi[i] = roiVec[i];
    }
    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    rain_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, op.alpha);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_rain(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, rainPercentage, rainWidth, rainHeight, slantAngle,
                         alpha.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRainTolerance(cfg.dtype)));
}

class RainTest : public SkipListTest<WithParams<RainParams>> {};

TEST_P(RainTest, Correctness) {
    const WithParams<RainParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_rain<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, RainTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<RainParams>{{0.4f}})),
                         op_config_name<RainParams>);

}  // namespace
