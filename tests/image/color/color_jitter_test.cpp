// Colour jitter: one colour matrix plus offset per image (hue rotation and
// saturation on the luma weights, contrast gain, brightness offset), checked
// on the host backend against the double-precision reference, exactly for the
// integer types.
#include <algorithm>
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
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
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

template <typename T>
void run_color_jitter(const TestConfig& cfg, const ColorJitterParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = count * dtype_size(cfg.dtype);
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
    fill_input<T>(golden.data(), count, cfg.dtype, 23);
    const std::vector<T> dstSeed = golden;
    color_jitter_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH,
                              op.brightness, op.contrast, op.hue, op.saturation);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstSeed.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_color_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), contrast.data(),
                                 hue.data(), saturation.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kColorJitterTolerance(cfg.dtype)));
}

// Keeps the host-backend configurations, in their order.
std::vector<TestConfig> host_configs(std::vector<TestConfig> configs) {
    configs.erase(std::stable_partition(configs.begin(), configs.end(),
                                        [](const TestConfig& c) { return c.backend == VEXO_HOST_BACKEND; }),
                  configs.end());
    return configs;
}

std::vector<TestConfig> color_jitter_configs() {
    using namespace presets;
    return host_configs(concat_configs({
        make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    }));
}

// The identity, then one parameter moved off its neutral value at a time.
const std::vector<ColorJitterParams> kColorJitterParams{
    {0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 90.0f, 1.0f},
    {0.0f, 0.25f, 0.0f, 1.0f}, {0.25f, 0.0f, 0.0f, 1.0f},
};

// Each set moves one parameter alone, so how a parameter acts together with
// another goes unseen. The sets that the skip list leaves to the float types
// get a second call with one more parameter moved: the hue term scales with
// the saturation, the gain scales the whole matrix (not just its diagonal),
// and the brightness offset is added after the gain, unscaled. The identity
// and grey sets, which the 8-bit types also run, keep their one call.
std::optional<ColorJitterParams> second_call_params(const ColorJitterParams& op) {
    ColorJitterParams more = op;
    if (op.brightness != 0.0f) {
        more.contrast = 0.25f;
    } else if (op.hue != 0.0f || op.contrast != 0.0f) {
        more.saturation = 0.5f;
    } else {
        return std::nullopt;
    }
    return more;
}

class ColorJitterTest : public SkipListTest<WithParams<ColorJitterParams>> {};

TEST_P(ColorJitterTest, Correctness) {
    const WithParams<ColorJitterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_color_jitter<T>(p.cfg, p.op);
        const std::optional<ColorJitterParams> more = second_call_params(p.op);
        if (more && !HasFatalFailure()) run_color_jitter<T>(p.cfg, *more);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ColorJitterTest,
                         testing::ValuesIn(with_params(color_jitter_configs(), kColorJitterParams)),
                         op_config_name<ColorJitterParams>);

}  // namespace
