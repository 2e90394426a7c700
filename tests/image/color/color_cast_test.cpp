// Colour cast: every value of each image's region is pulled toward its
// channel's component of the image's colour, alpha * (value - colour) + colour
// (R for channel 0, G for 1, B for 2), on three-channel images; checked against
// the CPU reference on both backends. The case flow is the colour suites'
// (framework/point_op_driver.hpp).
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

// The registered value, the further call's and that of odd images in the
// call whose images differ come from the reference header, which the
// tie-margin self-tests read too: I8 is exact, and a factor in fifths puts
// no result on a half level (0.3 does).
const std::vector<ColorCastParams> kColorCastValues = color_cast_values<ColorCastParams>();
const ColorCastParams kOtherImages = color_cast_other_images<ColorCastParams>();

template <typename T>
void run_color_cast(const TestConfig& cfg, const ColorCastParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<VexotRGB> rgb(cfg.backend, cfg.size.n);
    PinnedArray<float> alpha(cfg.backend, cfg.size.n);
    const PointOp<T, ColorCastParams> ops{
        [&](const std::vector<ColorCastParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                rgb[i].R = v[i].r;
                rgb[i].G = v[i].g;
                rgb[i].B = v[i].b;
                alpha[i] = v[i].alpha;
            }
        },
        [&](const ColorCastParams& v, const VexotROI* roi, T* out) {
            // The colour as the reference uses it: 0..255 scale, not divided, not shifted.
            const double rgbD[3] = {double(v.r), double(v.g), double(v.b)};
            color_cast_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH, v.alpha,
                                    rgbD);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_color_cast(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, rgb.data(), alpha.data(), roi.data(),
                                    XYWH, handle.get(), cfg.backend);
        },
        kColorCastTolerance(cfg.dtype),
        resembles_registered(kColorCastValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_color_cast(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, rgb.data(), alpha.data(), roi.data(), XYWH,
                                   handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kColorCastTolerance(cfg.dtype)));
    }
    // A factor inside [0, 1] never leaves the type's range: a further call
    // with a factor beyond it reaches both ends, so a library that wraps or
    // leaves the result unclamped fails.
    point_further_calls(c, ops, op, {color_cast_beyond_range(op)}, kOtherImages);
}

// Three-channel layouts only: 64 cases on 2x36x55 with every layout pair, then
// 64 on 2x36x48 and 1x45x13.
std::vector<TestConfig> color_cast_configs() {
    return point_op_configs_three_channels(presets::kDefaultDTypes);
}

class ColorCastTest : public SkipListTest<WithParams<ColorCastParams>> {};

TEST_P(ColorCastTest, Correctness) {
    const WithParams<ColorCastParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_color_cast<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ColorCastTest,
                         testing::ValuesIn(with_params(color_cast_configs(), kColorCastValues)),
                         op_config_name<ColorCastParams>);

}  // namespace
