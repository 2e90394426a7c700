// Colour temperature: each image's adjustment, in 8-bit intensity steps, is
// added to the first channel of its region and taken from the third, the
// second passing unchanged, every result saturated; checked against the CPU
// reference on both backends, on three-channel images only.
//
// The case flow is the colour suites' (framework/point_op_driver.hpp): flat input
// pattern over the whole padded buffer, expected output started as a copy of
// the input with the reference's block at the top-left corner of each image,
// the destination uploaded with the input, one call and the comparison of that
// block; then, in batches of two or more images, a call in which odd images get
// their own values (and, in partial-region cases, their own regions).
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
#include "reference/color_temperature_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Integer results must match exactly.
constexpr Tolerance kColorTemperatureTolerance{0, 0, 0, 0.005, 0.002};

// The shift in 8-bit steps: added on channel 0, subtracted on channel 2,
// channel 1 unchanged. U8 and I8 add it as is (I8 in its signed range, with no
// offset), F16 and F32 add adjustment / 255.
struct ColorTemperatureParams {
    int adjustment;
    std::string name() const { return "adj" + num_token(static_cast<float>(adjustment)); }
};

// The adjustment of odd images in the call whose images differ: cooler where
// the case's 40 is warmer.
const std::vector<ColorTemperatureParams> kColorTemperatureValues{{40}};  // one case per configuration
const ColorTemperatureParams kOtherImages{-25};

template <typename T>
void run_color_temperature(const TestConfig& cfg, const ColorTemperatureParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<int> adjustment(cfg.backend, cfg.size.n);
    const PointOp<T, ColorTemperatureParams> ops{
        [&](const std::vector<ColorTemperatureParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                adjustment[i] = v[i].adjustment;
            }
        },
        [&](const ColorTemperatureParams& v, const VexotROI* roi, T* out) {
            color_temperature_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH,
                                           v.adjustment);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_color_temperature(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, adjustment.data(), roi.data(),
                                           XYWH, handle.get(), cfg.backend);
        },
        kColorTemperatureTolerance(cfg.dtype),
        resembles_registered(kColorTemperatureValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_color_temperature(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, adjustment.data(), roi.data(), XYWH,
                                          handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kColorTemperatureTolerance(cfg.dtype)));
    }
    point_further_calls(c, ops, op, {}, kOtherImages);
}

// Three-channel layouts only: 64 cases on 2x36x55 with every layout pair, then
// 64 on 2x36x48 and 1x45x13.
std::vector<TestConfig> color_temperature_configs() {
    return point_op_configs_three_channels(presets::kDefaultDTypes);
}

class ColorTemperatureTest : public SkipListTest<WithParams<ColorTemperatureParams>> {};

TEST_P(ColorTemperatureTest, Correctness) {
    const WithParams<ColorTemperatureParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_color_temperature<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ColorTemperatureTest,
                         testing::ValuesIn(with_params(color_temperature_configs(), kColorTemperatureValues)),
                         op_config_name<ColorTemperatureParams>);

}  // namespace
