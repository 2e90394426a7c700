// Vignette: every element of a region multiplied by a radial Gaussian weight,
// 1 at the region's centre pixel, falling off towards its edges with one
// intensity per image, checked against the CPU reference on both backends,
// again with intensities and regions of each image's own.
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
#include "framework/tolerance.hpp"
#include "reference/vignette_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct VignetteParams {
    float intensity;
    std::string name() const { return "i" + num_token(intensity); }
};

constexpr Tolerance kVignetteTolerance{1, 1, 1, 0.001, 1e-6};

template <typename T>
void run_vignette(const TestConfig& cfg, const VignetteParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    // Each image's intensity, the case's own copy: every call hands the
    // library a fresh copy of it.
    std::vector<float> own(cfg.size.n, op.intensity);
    PinnedArray<float> intensity(cfg.backend, cfg.size.n);
    fill_per_image(intensity, cfg.size.n, op.intensity);
    vignette_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                          own.data());

    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_vignette(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, intensity.data(), roi.data(), XYWH,
                                 handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   kVignetteTolerance(cfg.dtype)));
    }

    // Small regions at the case's own intensity, even images one and odd
    // images another, each call asking the skip list nothing:
    // - regions of radius 1, the least that has one: 3 x 3 and 2 x 2 (a
    //   pixel's distance from the centre pixel then reaches the radius and
    //   beyond);
    // - regions one pixel high and one pixel wide, 9 x 1 and 1 x 7: the
    //   radius comes from the longer side (4 and 3); only a region of one
    //   pixel has none.
    // A library that leaves such a region out, or refuses it, fails.
    const auto small_regions_call = [&](VexotROI even, VexotROI odd, const CallName& what) {
        c.set_regions(alternating(cfg.size.n, even, odd));
        reference_further_call(
            c, cfg.dtype, kVignetteTolerance(cfg.dtype), Resembled::no_case(),
            [&](T* out) {
                vignette_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                      own.data());
            },
            [&] {
                for (Vexo32u i = 0; i < cfg.size.n; ++i) intensity[i] = own[i];
                return vexot_vignette(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, intensity.data(),
                                      c.roi.data(), XYWH, c.handle.get(), cfg.backend);
            },
            what);
        c.set_regions(make_roi(c.inputDesc, cfg.roi));
    };
    const auto region = [](int x, int y, int width, int height) {
        VexotROI r{};
        r.xywhROI = {{x, y}, width, height};
        return r;
    };
    const int w = static_cast<int>(c.inputDesc.w), h = static_cast<int>(c.inputDesc.h);
    small_regions_call(region(5, 4, 3, 3), region(w - 2, h - 2, 2, 2),
                       "regions of radius 1: 3 x 3 in even images, 2 x 2 in odd ones");
    if (testing::Test::HasFatalFailure()) return;
    small_regions_call(region(4, 7, 9, 1), region(w - 3, 2, 1, 7),
                       "regions one pixel high in even images, one pixel wide in odd ones");
    if (testing::Test::HasFatalFailure()) return;

    // Images with intensities of their own (odd images the suite's other
    // intensity), and in a partial-region case regions of their own, each
    // weighted about its own centre: the reference takes the per-image
    // intensities and regions as they are. The call exercises the case of
    // this configuration with the other intensity too, and asks the skip
    // list about it.
    const VignetteParams other{op.intensity == 6.0f ? 1.0f : 6.0f};
    if (!has_image_pairs(cfg)) return;
    own = alternating(cfg.size.n, op.intensity, other.intensity);
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    reference_further_call(
        c, cfg.dtype, kVignetteTolerance(cfg.dtype), Resembled::cases({case_name_of(cfg, other)}),
        [&](T* out) {
            vignette_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                  own.data());
        },
        [&] {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) intensity[i] = own[i];
            return vexot_vignette(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, intensity.data(), c.roi.data(),
                                  XYWH, c.handle.get(), cfg.backend);
        },
        "images with intensities of their own: even images " + op.name() + ", odd images " + other.name());
}

class VignetteTest : public SkipListTest<WithParams<VignetteParams>> {};

TEST_P(VignetteTest, Correctness) {
    const WithParams<VignetteParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_vignette<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, VignetteTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<VignetteParams>{{6.0f}, {1.0f}})),
                         op_config_name<VignetteParams>);

}  // namespace
