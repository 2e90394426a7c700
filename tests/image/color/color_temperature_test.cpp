// Colour temperature: each image's adjustment, in 8-bit intensity steps, is
// added to the first channel of its region and taken from the third, the
// second passing unchanged, every result saturated; checked against the CPU
// reference on both backends, on three-channel images only.
//
// The case body follows the brightness suite's: flat input pattern over the
// whole padded buffer, expected output started as a copy of the input with the
// reference's block at the top-left corner of each image, the destination
// uploaded with the input, one call and the comparison of that block.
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

template <typename T>
void run_color_temperature(const TestConfig& cfg, const ColorTemperatureParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    PinnedArray<int> adjustment(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        adjustment[i] = op.adjustment;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    color_temperature_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype,
                                   roi.data(), XYWH, op.adjustment);
    // The comparison reads the case's own descriptor and regions, never what
    // the call may have left in the arguments it got by pointer.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_color_temperature(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, adjustment.data(),
                                      roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kColorTemperatureTolerance(cfg.dtype)));
}

// Three-channel layouts only: 64 cases on 2x36x55 with every layout pair, then
// 64 on 2x36x48 and 1x45x13.
std::vector<TestConfig> color_temperature_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayouts3ChConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayouts3Ch, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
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
                         testing::ValuesIn(with_params(color_temperature_configs(),
                                                       std::vector<ColorTemperatureParams>{{40}})),
                         op_config_name<ColorTemperatureParams>);

}  // namespace
