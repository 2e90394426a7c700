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
#include "framework/further_call.hpp"
#include "framework/point_op_driver.hpp"
#include "framework/skip_list.hpp"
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

// The values of odd images in the call whose images differ: all four moved.
const std::vector<ColorTwistParams> kColorTwistValues{{1.5f, 20.0f, 90.0f, 1.2f}};  // one case per configuration
const ColorTwistParams kOtherImages{0.8f, 10.0f, 30.0f, 0.6f};

template <typename T>
void run_color_twist(const TestConfig& cfg, const ColorTwistParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<float> brightness(cfg.backend, cfg.size.n);
    PinnedArray<float> contrast(cfg.backend, cfg.size.n);
    PinnedArray<float> hue(cfg.backend, cfg.size.n);
    PinnedArray<float> saturation(cfg.backend, cfg.size.n);
    const PointOp<T, ColorTwistParams> ops{
        [&](const std::vector<ColorTwistParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                brightness[i] = v[i].brightness;
                contrast[i] = v[i].contrast;
                hue[i] = v[i].hue;
                saturation[i] = v[i].saturation;
            }
        },
        [&](const ColorTwistParams& v, const VexotROI* roi, T* out) {
            color_twist_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH, v.brightness,
                                     v.contrast, v.hue, v.saturation);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_color_twist(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), contrast.data(),
                                     hue.data(), saturation.data(), roi.data(), XYWH, handle.get(), cfg.backend);
        },
        kColorTwistTolerance(cfg.dtype),
        resembles_registered(kColorTwistValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_color_twist(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), contrast.data(),
                                    hue.data(), saturation.data(), roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kColorTwistTolerance(cfg.dtype)));
    }
    point_further_calls(c, ops, op, {}, kOtherImages);
}

std::vector<TestConfig> color_twist_configs() {
    return point_op_configs_three_channels(presets::kDefaultDTypes);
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
                         testing::ValuesIn(with_params(color_twist_configs(), kColorTwistValues)),
                         op_config_name<ColorTwistParams>);

}  // namespace
