// Solarize: every value at or above the threshold on the [0, 1] intensity
// scale is inverted, every other value kept, checked against the CPU
// reference on both backends, again at a threshold taken from the input and
// with thresholds and regions of each image's own.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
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

// A second threshold from the case's own input, well below 0.5: the first
// value of image 0's region (channel 0, rows outer) that lies in [0.2, 0.4]
// on the [0, 1] scale. For F16 and F32 the threshold is that value itself,
// which must be inverted: the float inputs never equal 0.5, so only a
// threshold taken from them tells an inverting bound from an open one. For
// U8 and I8 it lies a quarter of a level below the value's level
// (solarize_threshold_below_level), clear of both ties of the 8-bit rule, so
// the level is inverted and the one below it kept whether the library rounds
// 255 times the threshold or compares with it as it is. Either way the
// values between it and 0.5 tell it from a threshold that is not read.
template <typename T>
float threshold_from_input(const ImageCase<T>& c, DType dt) {
    const RoiBounds b = roi_bounds(c.roiVec[0], XYWH);
    const std::size_t base = plane_base(c.inputDesc, 0, 0);
    for (Vexo32u y = 0; y < b.h; ++y)
        for (Vexo32u x = 0; x < b.w; ++x) {
            const double u = to_unit(to_double(c.image[plane_index(c.inputDesc, base, b.y0 + y, b.x0 + x)]), dt);
            if (u < 0.2 || u > 0.4) continue;
            if (dt == DType::U8 || dt == DType::I8)
                return solarize_threshold_below_level(static_cast<int>(std::lround(u * 255.0)));
            return static_cast<float>(u);
        }
    ADD_FAILURE() << "no input value in [0.2, 0.4] in the region of image 0";
    return 0.3f;
}

template <typename T>
void run_solarize(const TestConfig& cfg, const SolarizeParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    PinnedArray<float> threshold(cfg.backend, cfg.size.n);
    fill_per_image(threshold, cfg.size.n, op.threshold);
    solarize_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                          op.threshold);

    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_solarize(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, threshold.data(), roi.data(), XYWH,
                                 handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kSolarizeTolerance(cfg.dtype)));
    }

    // Each image's threshold, the case's own copy: every further call hands
    // the library a fresh copy of it.
    std::vector<float> ownThreshold(cfg.size.n, op.threshold);
    auto call = [&] {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) threshold[i] = ownThreshold[i];
        return vexot_solarize(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, threshold.data(), c.roi.data(), XYWH,
                              c.handle.get(), cfg.backend);
    };

    // Again with the threshold from the case's input. The suite registers
    // cases of threshold 0.5 alone, so the call resembles no other case and
    // asks the skip list nothing.
    const float second = threshold_from_input(c, cfg.dtype);
    std::fill(ownThreshold.begin(), ownThreshold.end(), second);
    reference_further_call(
        c, cfg.dtype, kSolarizeTolerance(cfg.dtype), Resembled::no_case(),
        [&](T* out) {
            solarize_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, second);
        },
        call, "threshold " + std::to_string(second) + " from an input value");
    if (testing::Test::HasFatalFailure()) return;

    // Images with thresholds of their own (odd images the second one), and
    // in a partial-region case regions of their own.
    if (!has_image_pairs(cfg)) return;
    ownThreshold = alternating(cfg.size.n, op.threshold, second);
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    per_image_reference_further_call(
        c, cfg.dtype, kSolarizeTolerance(cfg.dtype), Resembled::no_case(),
        [&](Vexo32u i, const VexotROI* rois, T* out) {
            solarize_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, ownThreshold[i]);
        },
        call, "images with thresholds of their own: even images " + op.name() + ", odd images " +
                  std::to_string(second));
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
