// Colour cast: every value of each image's region is pulled toward its
// channel's component of the image's colour, alpha * (value - colour) + colour
// (R for channel 0, G for 1, B for 2), on three-channel images; checked against
// the CPU reference on both backends. The case body is the brightness suite's.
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
#include "reference/color_cast_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// I8 results are whole numbers that must match exactly; U8 may differ by one.
constexpr Tolerance kColorCastTolerance{1, 0.5, 1, 0.005, 0.002};

// alpha: blend factor (1 leaves the image, 0 paints it in the colour); r, g,
// b: the cast colour on the 0..255 scale for every element type.
struct ColorCastParams {
    float alpha;
    Vexo8u r;
    Vexo8u g;
    Vexo8u b;
    std::string name() const {
        return "a" + num_token(alpha) + "_r" + num_token(static_cast<float>(r)) + "_g" +
               num_token(static_cast<float>(g)) + "_b" + num_token(static_cast<float>(b));
    }
};

template <typename T>
void run_color_cast(const TestConfig& cfg, const ColorCastParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    PinnedArray<VexotRGB> rgb(cfg.backend, n);
    PinnedArray<float> alpha(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        rgb[i].R = op.r;
        rgb[i].G = op.g;
        rgb[i].B = op.b;
        alpha[i] = op.alpha;
        roi[i] = roiVec[i];
    }
    // The colour as the reference uses it: 0..255 scale, not divided, not shifted.
    const double rgbD[3] = {double(op.r), double(op.g), double(op.b)};

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    color_cast_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roi.data(),
                            XYWH, op.alpha, rgbD);
    // The comparison reads the case's own descriptor and regions, never what
    // the call may have left in the arguments it got by pointer.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_color_cast(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, rgb.data(), alpha.data(),
                               roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kColorCastTolerance(cfg.dtype)));
}

// Three-channel layouts only: 64 cases on 2x36x55 with every layout pair, then
// 64 on 2x36x48 and 1x45x13.
std::vector<TestConfig> color_cast_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayouts3ChConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayouts3Ch, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

class ColorCastTest : public SkipListTest<WithParams<ColorCastParams>> {};

TEST_P(ColorCastTest, Correctness) {
    const WithParams<ColorCastParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_color_cast<T>(p.cfg, p.op);
        // A factor inside [0, 1] never leaves the type's range: a second call
        // with a factor beyond it reaches both ends, so a library that wraps
        // or leaves the result unclamped fails.
        if (!HasFatalFailure()) run_color_cast<T>(p.cfg, ColorCastParams{1.6f, p.op.r, p.op.g, p.op.b});
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ColorCastTest,
                         testing::ValuesIn(with_params(
                             color_cast_configs(), std::vector<ColorCastParams>{{0.6f, 30, 90, 150}})),
                         op_config_name<ColorCastParams>);

}  // namespace
