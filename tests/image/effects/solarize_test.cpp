// Solarize: every value at or above the threshold on the [0, 1] intensity
// scale is inverted, every other value kept, checked against the CPU
// reference on both backends, again at a threshold an input value lies on
// and with thresholds and regions of each image's own.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_case.hpp"
#include "framework/further_call.hpp"
#include "framework/image_case.hpp"
#include "framework/intensity.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/solarize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct SolarizeParams {
    float threshold;
    std::string name() const { return "t" + num_token(threshold); }
};

constexpr Tolerance kSolarizeTolerance{0, 0, 0, 0.002, 0.0001};

// A threshold that a value of the case's own input lies on exactly, well
// below 0.5: the first value of image 0's region (channel 0, rows outer) that
// lies in [0.2, 0.4] on the [0, 1] scale. The F16 and F32 inputs never equal
// 0.5, so only a threshold taken from them tells an inverting bound from an
// open one; and the values between it and 0.5 tell it from a threshold that
// is not read.
template <typename T>
float threshold_on_input(const ImageCase<T>& c, DType dt) {
    const RoiBounds b = roi_bounds(c.roiVec[0], XYWH);
    const std::size_t base = plane_base(c.inputDesc, 0, 0);
    for (Vexo32u y = 0; y < b.h; ++y)
        for (Vexo32u x = 0; x < b.w; ++x) {
            const double u = to_unit(to_double(c.image[plane_index(c.inputDesc, base, b.y0 + y, b.x0 + x)]), dt);
            if (u >= 0.2 && u <= 0.4) return static_cast<float>(u);
        }
    ADD_FAILURE() << "no input value in [0.2, 0.4] in the region of image 0";
    return 0.3f;
}

template <typename T>
void run_solarize(const TestConfig& cfg, const SolarizeParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    PinnedArray<float> threshold(cfg.backend, cfg.size.n);
    fill_per_image(threshold, cfg.size.n, op.threshold);
    solarize_reference<T>(c.image, c.srcDesc, c.golden.data(), c.dstDesc, cfg.dtype, c.roi.data(), XYWH,
                          op.threshold);

    ASSERT_EQ(vexot_solarize(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, threshold.data(), c.roi.data(),
                             XYWH, c.handle.get(), cfg.backend),
              VEXO_SUCCESS);
    c.finish();
    // The case's own regions, not the array the library was handed.
    EXPECT_TRUE(compare_roi<T>(c.actual.data(), c.golden.data(), c.goldenDesc, c.roiVec.data(), XYWH,
                               kSolarizeTolerance(cfg.dtype)));

    // Each image's threshold, the case's own copy: every further call hands
    // the library a fresh copy of it.
    std::vector<float> ownThreshold(cfg.size.n, op.threshold);
    auto call = [&] {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) threshold[i] = ownThreshold[i];
        return vexot_solarize(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, threshold.data(), c.roi.data(),
                              XYWH, c.handle.get(), cfg.backend);
    };

    // Again with a threshold that an input value lies on: that value must be
    // inverted. Solarize has no row of the skip list; the call names the
    // case it would be all the same.
    const float onInput = threshold_on_input(c, cfg.dtype);
    if (!behaviour_listed(case_name_of(cfg, SolarizeParams{onInput}))) {
        std::fill(ownThreshold.begin(), ownThreshold.end(), onInput);
        c.further_call(
            cfg.dtype, kSolarizeTolerance(cfg.dtype),
            [&](T* out) {
                solarize_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                      onInput);
            },
            call, "threshold " + std::to_string(onInput) + ", an input value");
        if (testing::Test::HasFatalFailure()) return;
    }

    // Images with thresholds of their own (odd images the one on an input
    // value), and in a partial-region case regions of their own.
    if (!has_image_pairs(cfg) || any_behaviour_listed(std::vector<std::string>{case_name_of(cfg, op), case_name_of(cfg, SolarizeParams{onInput})}))
        return;
    for (Vexo32u i = 0; i < cfg.size.n; ++i) ownThreshold[i] = i % 2 == 0 ? op.threshold : onInput;
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    c.further_call_per_image(
        cfg.dtype, kSolarizeTolerance(cfg.dtype),
        [&](Vexo32u i, T* out) {
            const std::vector<VexotROI> rois = region_of_image_alone(c.roiVec, i);
            solarize_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois.data(), XYWH,
                                  ownThreshold[i]);
        },
        call, "images with thresholds of their own: even images " + op.name() + ", odd images " +
                  std::to_string(onInput));
}

class SolarizeTest : public SkipListTest<WithParams<SolarizeParams>> {};

TEST_P(SolarizeTest, Correctness) {
    const WithParams<SolarizeParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_solarize<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, SolarizeTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<SolarizeParams>{{0.5f}})),
                         op_config_name<SolarizeParams>);

}  // namespace
