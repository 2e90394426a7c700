// Colour twist: hue rotation, saturation scale, then a brightness gain and a
// contrast offset on the unit scale, per image, checked on both backends
// against the double-precision reference.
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
#include "reference/color_twist_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// brightness: gain on the unit scale; contrast: offset in 8-bit units (the
// reference adds contrast / 255); hue: rotation in degrees; saturation: factor.
struct ColorTwistParams {
    float brightness;
    float contrast;
    float hue;
    float saturation;
    std::string name() const {
        return "b" + num_token(brightness) + "_c" + num_token(contrast) + "_h" + num_token(hue) + "_s" +
               num_token(saturation);
    }
};

// F32 allows 0.003, not the 0.002 of kRoundingTolerance.
constexpr Tolerance kColorTwistTolerance{1, 1, 1, 0.005, 0.003};

template <typename T>
void run_color_twist(const TestConfig& cfg, const ColorTwistParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> brightness(cfg.backend, n);
    PinnedArray<float> contrast(cfg.backend, n);
    PinnedArray<float> hue(cfg.backend, n);
    PinnedArray<float> saturation(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        brightness[i] = op.brightness;
        contrast[i] = op.contrast;
        hue[i] = op.hue;
        saturation[i] = op.saturation;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    color_twist_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH,
                             op.brightness, op.contrast, op.hue, op.saturation);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_color_twist(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), contrast.data(),
                                hue.data(), saturation.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kColorTwistTolerance(cfg.dtype)));
}

std::vector<TestConfig> color_twist_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayouts3ChConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayouts3Ch, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

class ColorTwistTest : public SkipListTest<WithParams<ColorTwistParams>> {};

TEST_P(ColorTwistTest, Correctness) {
    const WithParams<ColorTwistParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_color_twist<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ColorTwistTest,
                         testing::ValuesIn(with_params(color_twist_configs(),
                                                       std::vector<ColorTwistParams>{{1.5f, 20.0f, 90.0f, 1.2f}})),
                         op_config_name<ColorTwistParams>);

}  // namespace
