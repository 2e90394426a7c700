// Saturation: the HSV saturation of every pixel of each image's region scaled by
// a per-image factor (clamped to [0, 1]), checked on both backends against the
// hexcone reference within the rounding tolerance.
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
#include "reference/saturation_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// saturation: the factor applied to the HSV saturation.
struct SaturationParams {
    float saturation;
    std::string name() const { return "s" + num_token(saturation); }
};

template <typename T>
void run_saturation(const TestConfig& cfg, const SaturationParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> sat(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        sat[i] = op.saturation;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    saturation_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, op.saturation);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_saturation(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, sat.data(), roi.data(), XYWH,
                        handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));
}

std::vector<TestConfig> saturation_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayouts3ChConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayouts3Ch, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

class SaturationTest : public SkipListTest<WithParams<SaturationParams>> {};

TEST_P(SaturationTest, Correctness) {
    const WithParams<SaturationParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_saturation<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, SaturationTest,
                         testing::ValuesIn(with_params(saturation_configs(), std::vector<SaturationParams>{{1.5f}})),
                         op_config_name<SaturationParams>);

}  // namespace
