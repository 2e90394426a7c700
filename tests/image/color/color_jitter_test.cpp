// Colour jitter: one colour matrix plus offset per image (hue rotation and
// saturation on the luma weights, contrast gain, brightness offset), checked
// on the host backend against the double-precision reference, exactly for the
// integer types.
#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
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
#include "reference/color_jitter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// brightness: offset on the unit scale; contrast: gain minus one; hue:
// rotation in degrees; saturation: factor (1 keeps the colours).
struct ColorJitterParams {
    float brightness;
    float contrast;
    float hue;
    float saturation;
    std::string name() const {
        return "b" + num_token(brightness) + "_c" + num_token(contrast) + "_h" + num_token(hue) + "_s" +
               num_token(saturation);
    }
};

constexpr Tolerance kColorJitterTolerance{0, 0, 0, 0.0005, 1e-6};

// Whether v moves each parameter off its neutral value (brightness,
// contrast and hue 0, saturation 1).
std::array<bool, 4> moved(const ColorJitterParams& v) {
    return {v.brightness != 0.0f, v.contrast != 0.0f, v.hue != 0.0f, v.saturation != 1.0f};
}

// The behaviours a set exercises, as the registered sets that move no
// parameter v leaves: the identity (every set applies the matrix), and those
// that move one of v's parameters alone (brightness off 0 is the b0p25 set,
// contrast off 0 the c0p25 set, hue off 0 the h90 set, saturation off 1 the
// s0 set). A further call is left out while the skip list lists the case of
// one of them other than the running one.
std::vector<ColorJitterParams> resembled_sets(const ColorJitterParams& v) {
    const std::array<bool, 4> byValue = moved(v);
    std::vector<ColorJitterParams> sets;
    for (const ColorJitterParams& s : color_jitter_sets<ColorJitterParams>()) {
        const std::array<bool, 4> bySet = moved(s);
        bool within = true;
        for (std::size_t k = 0; k < 4; ++k) within = within && (byValue[k] || !bySet[k]);
        if (within) sets.push_back(s);
    }
    return sets;
}

template <typename T>
void run_color_jitter(const TestConfig& cfg, const ColorJitterParams& op) {
    PointOpCase<T> c(cfg, PointOpSetup<T>{fill_point_flat<T>, nullptr, 23});
    PinnedArray<float> brightness(cfg.backend, cfg.size.n);
    PinnedArray<float> contrast(cfg.backend, cfg.size.n);
    PinnedArray<float> hue(cfg.backend, cfg.size.n);
    PinnedArray<float> saturation(cfg.backend, cfg.size.n);
    const PointOp<T, ColorJitterParams> ops{
        [&](const std::vector<ColorJitterParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                brightness[i] = v[i].brightness;
                contrast[i] = v[i].contrast;
                hue[i] = v[i].hue;
                saturation[i] = v[i].saturation;
            }
        },
        [&](const ColorJitterParams& v, const VexotROI* roi, T* out) {
            color_jitter_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH,
                                      v.brightness, v.contrast, v.hue, v.saturation);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_color_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), contrast.data(),
                                      hue.data(), saturation.data(), roi.data(), XYWH, handle.get(), cfg.backend);
        },
        kColorJitterTolerance(cfg.dtype),
        resembled_sets};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_color_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), contrast.data(),
                                     hue.data(), saturation.data(), roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kColorJitterTolerance(cfg.dtype)));
    }
    // The values of the further calls and of odd images are those of the
    // reference header, which the tie-margin self-tests read too.
    const std::optional<ColorJitterParams> more = color_jitter_second_call(op);
    point_further_calls(c, ops, op, more ? std::vector<ColorJitterParams>{*more} : std::vector<ColorJitterParams>{},
                        color_jitter_other_images(op));
}

// Keeps the host-backend configurations, in their order.
std::vector<TestConfig> host_configs(std::vector<TestConfig> configs) {
    configs.erase(std::remove_if(configs.begin(), configs.end(),
                                 [](const TestConfig& c) { return c.backend != VEXO_HOST_BACKEND; }),
                  configs.end());
    return configs;
}

std::vector<TestConfig> color_jitter_configs() {
    return host_configs(point_op_configs(presets::kDefaultDTypes));
}

// The identity, then one parameter moved off its neutral value at a time
// (color_jitter_sets).
const std::vector<ColorJitterParams> kColorJitterParams = color_jitter_sets<ColorJitterParams>();

class ColorJitterTest : public SkipListTest<WithParams<ColorJitterParams>> {};

TEST_P(ColorJitterTest, Correctness) {
    const WithParams<ColorJitterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_color_jitter<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ColorJitterTest,
                         testing::ValuesIn(with_params(color_jitter_configs(), kColorJitterParams)),
                         op_config_name<ColorJitterParams>);

}  // namespace
