// Water: each region resampled nearest-neighbour through a sinusoidal
// displacement, black where the displaced position leaves the region,
// compared exactly with the CPU reference on both backends. The flat surface
// (both amplitudes 0) copies the region unchanged. A further call gives each
// image its own six values and region; it may be refused.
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
#include "reference/water_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

enum class WaterKind : int { Flat = 0, Wave = 1 };

struct WaterParams {
    WaterKind kind;
    std::string name() const { return kind == WaterKind::Flat ? "Flat" : "Wave"; }
    float amplitudeX() const { return kind == WaterKind::Wave ? 2.0f : 0.0f; }
    float amplitudeY() const { return kind == WaterKind::Wave ? 5.0f : 0.0f; }
};

constexpr float kFreqX = 5.8f;
constexpr float kFreqY = 1.2f;
constexpr float kPhaseX = 10.0f;
constexpr float kPhaseY = 15.0f;
constexpr double kTol = 0.0;

// The case's own copies of the six per-image arrays, one surface per image,
// read by the reference: every call hands the library fresh copies of them.
struct SurfaceArrays {
    explicit SurfaceArrays(const std::vector<WaterSurface>& surfaces) {
        for (const WaterSurface& w : surfaces) {
            ax.push_back(w.amplX);
            ay.push_back(w.amplY);
            fx.push_back(w.freqX);
            fy.push_back(w.freqY);
            px.push_back(w.phaseX);
            py.push_back(w.phaseY);
        }
    }
    std::vector<float> ax, ay, fx, fy, px, py;
};

template <typename T>
void run_water(const TestConfig& cfg, const WaterParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> amplX(cfg.backend, n), amplY(cfg.backend, n), freqX(cfg.backend, n), freqY(cfg.backend, n),
        phaseX(cfg.backend, n), phaseY(cfg.backend, n);
    fill_per_image(amplX, n, op.amplitudeX());
    fill_per_image(amplY, n, op.amplitudeY());
    fill_per_image(freqX, n, kFreqX);
    fill_per_image(freqY, n, kFreqY);
    fill_per_image(phaseX, n, kPhaseX);
    fill_per_image(phaseY, n, kPhaseY);
    const WaterSurface caseSurface{op.amplitudeX(), op.amplitudeY(), kFreqX, kFreqY, kPhaseX, kPhaseY};
    SurfaceArrays own(std::vector<WaterSurface>(n, caseSurface));
    water_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                       own.ax.data(), own.ay.data(), own.fx.data(), own.fy.data(), own.px.data(), own.py.data());

    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_water(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, amplX.data(), amplY.data(), freqX.data(),
                              freqY.data(), phaseX.data(), phaseY.data(), roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH, kTol));
    }

    // Images with surfaces of their own: even images keep the case's six
    // values, odd images get another wave (kWaterOddSurface: every one of
    // the six values differs), and in a partial-region case regions of their
    // own. The reference takes the per-image arrays and regions as they are.
    // In a flat case the odd images' wave exercises what the wave case of
    // this configuration exercises, so the call asks the skip list about it
    // (the list names both kinds of every partial-region configuration); in
    // a wave case it resembles no other case. The odd wave's horizontal
    // amplitude (3) is larger than any case's, and no range of it is
    // documented: a library may refuse the call, its destination left as it
    // was; one that takes it must resample by each image's own wave.
    if (!has_image_pairs(cfg)) return;
    own = SurfaceArrays(alternating(n, caseSurface, kWaterOddSurface));
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    reference_further_call(
        c, cfg.dtype, kTol,
        op.kind == WaterKind::Flat ? Resembled::cases({case_name_of(cfg, WaterParams{WaterKind::Wave})})
                                   : Resembled::no_case(),
        [&](T* out) {
            water_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                               own.ax.data(), own.ay.data(), own.fx.data(), own.fy.data(), own.px.data(),
                               own.py.data());
        },
        [&] {
            for (Vexo32u i = 0; i < n; ++i) {
                amplX[i] = own.ax[i];
                amplY[i] = own.ay[i];
                freqX[i] = own.fx[i];
                freqY[i] = own.fy[i];
                phaseX[i] = own.px[i];
                phaseY[i] = own.py[i];
            }
            return vexot_water(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, amplX.data(), amplY.data(),
                               freqX.data(), freqY.data(), phaseX.data(), phaseY.data(), c.roi.data(), XYWH,
                               c.handle.get(), cfg.backend);
        },
        values_beyond_cases("images with surfaces of their own: odd images another wave"));
}

class WaterTest : public SkipListTest<WithParams<WaterParams>> {};

TEST_P(WaterTest, Correctness) {
    const WithParams<WaterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_water<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, WaterTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<WaterParams>{{WaterKind::Flat}, {WaterKind::Wave}})),
                         op_config_name<WaterParams>);

}  // namespace
