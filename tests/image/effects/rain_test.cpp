// Rain at rain percentage 0: every region value is blended toward the base
// (0; -127 for I8) by the image's alpha in single precision, checked against
// the CPU reference within the rain tolerance, at the case's alpha and at a
// second one, and with alphas and regions of each image's own. With rain on,
// the drops must leave the plain blend somewhere, and change when any one
// streak parameter changes. The cases give neither the second alpha, nor
// rain, nor another streak, so a library may refuse those calls, its
// destination left as it was.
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
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/rain_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Tolerance kRainTolerance{1, 1, 1, 0.004, 0.0001};

struct RainParams {
    float alpha;
    std::string name() const { return "a" + num_token(alpha); }
};

// Every case also blends at a second alpha: a library that fixes alpha, or
// reads it from elsewhere, blends the same at both. The cases give one alpha
// and name no range of it, so a library may refuse the second, its
// destination left as it was; one that takes it must blend by it.
const float kOtherAlpha = 0.75f;
// Rain percentage of the drop checks, halfway through 0 to 100.
const Vexo32f kRainOn = 50.0f;

// The drops' streak: width and height in pixels, slant in degrees.
struct Streak {
    Vexo32u width;
    Vexo32u height;
    Vexo32f slant;
};

const Streak kStreak{1, 6, 0.0f};

// With rain on, changing any one streak parameter must change the drops.
struct StreakVariant {
    const char* what;
    Streak streak;
};

const StreakVariant kStreakVariants[] = {
    {"rainWidth", {3, 6, 0.0f}},
    {"rainHeight", {1, 2, 0.0f}},
    {"slantAngle", {1, 6, 30.0f}},
};

template <typename T>
void run_rain(const TestConfig& cfg, const RainParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    const Bound tolerance = kRainTolerance(cfg.dtype);
    Vexo32f rainPercentage = 0.0f;
    Vexo32u rainWidth = kStreak.width;
    Vexo32u rainHeight = kStreak.height;
    Vexo32f slantAngle = kStreak.slant;
    // Each image's alpha, the case's own copy: every call hands the library
    // a fresh copy of it.
    std::vector<float> ownAlpha(n, op.alpha);
    PinnedArray<Vexo32f> alpha(cfg.backend, n);
    for (Vexo32u i = 0; i < n; ++i) alpha[i] = ownAlpha[i];
    auto call = [&] {
        for (Vexo32u i = 0; i < n; ++i) alpha[i] = ownAlpha[i];
        return vexot_rain(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, rainPercentage, rainWidth, rainHeight,
                          slantAngle, alpha.data(), c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };
    auto set_streak = [&](const Streak& s) {
        rainWidth = s.width;
        rainHeight = s.height;
        slantAngle = s.slant;
    };

    rain_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, op.alpha);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_rain(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, rainPercentage, rainWidth, rainHeight,
                             slantAngle, alpha.data(), roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kRainTolerance(cfg.dtype)));
    }
    const std::vector<T> blend = c.golden;

    // The suite registers one alpha and no rain: the further calls exercise
    // what the case itself exercises or resemble no case, and ask the skip
    // list nothing.

    // The same blend at a second alpha.
    std::fill(ownAlpha.begin(), ownAlpha.end(), kOtherAlpha);
    reference_further_call(
        c, cfg.dtype, tolerance, Resembled::no_case(),
        [&](T* out) {
            rain_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, kOtherAlpha);
        },
        call, values_beyond_cases("alpha " + num_token(kOtherAlpha)));
    if (testing::Test::HasFatalFailure()) return;

    // With rain on, drops must show: some value of the block leaves the
    // plain blend by more than the tolerance. The output buffer starts as
    // the plain blend, so a call that writes nothing fails. Every case rains
    // at 0 with the one streak: a library may refuse rain and other streaks,
    // leaving the destination as it was; one that takes them must draw.
    std::fill(ownAlpha.begin(), ownAlpha.end(), op.alpha);
    rainPercentage = kRainOn;
    set_streak(kStreak);
    const bool rainedBack =
        effect_further_call(c, Resembled::no_case(), blocks_changed_from(c, tolerance), [&] { return blend; }, call,
                            values_beyond_cases("rain percentage " + num_text(kRainOn) + " at alpha " +
                                                num_text(op.alpha)));
    if (testing::Test::HasFatalFailure()) return;
    // Changing any one streak parameter must change the drops: some value
    // beyond the bound within which two runs of the library may differ. A
    // library that refused the rain has no drops to change.
    const std::vector<T> rained = c.actual;
    for (const StreakVariant& v : kStreakVariants) {
        if (!rainedBack) break;
        set_streak(v.streak);
        effect_further_call(c, Resembled::no_case(), blocks_changed_from(c, run_to_run_bound(cfg)),
                            [&] { return rained; }, call,
                            values_beyond_cases(std::string("another ") + v.what + " (width " +
                                                std::to_string(v.streak.width) + ", height " +
                                                std::to_string(v.streak.height) + ", slant " +
                                                num_text(v.streak.slant) + ")"));
        if (testing::Test::HasFatalFailure()) return;
    }
    rainPercentage = 0.0f;
    set_streak(kStreak);

    // Images with alphas of their own (odd images the second alpha), and in a
    // partial-region case regions of their own: each image's block is the
    // reference's blend of its own region at its own alpha.
    if (!has_image_pairs(cfg)) return;
    ownAlpha = alternating(n, op.alpha, kOtherAlpha);
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    per_image_reference_further_call(
        c, cfg.dtype, tolerance, Resembled::no_case(),
        [&](Vexo32u i, const VexotROI* rois, T* out) {
            rain_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, ownAlpha[i]);
        },
        call,
        values_beyond_cases("images with alphas of their own: even images " + num_token(op.alpha) + ", odd images " +
                            num_token(kOtherAlpha)));
}

class RainTest : public SkipListTest<WithParams<RainParams>> {};

TEST_P(RainTest, Correctness) {
    const WithParams<RainParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_rain<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, RainTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<RainParams>{{0.4f}})),
                         op_config_name<RainParams>);

}  // namespace
