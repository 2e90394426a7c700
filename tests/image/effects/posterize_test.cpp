// Posterize: the top levelBits bits of every value's 8-bit intensity code
// survive (I8 offset by 128, F16 and F32 scaled by 255 and rounded), checked
// against the CPU reference on both backends, again on floats stretched
// beyond [0, 1] and with counts and regions of each image's own.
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
#include "framework/tolerance.hpp"
#include "reference/posterize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct PosterizeParams {
    int levelBits;
    std::string name() const { return "b" + num_token(static_cast<float>(levelBits)); }
};

constexpr Tolerance kPosterizeTolerance{0, 0, 0, 0.004, 0.001};

template <typename T>
void run_posterize(const TestConfig& cfg, const PosterizeParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    PinnedArray<Vexo8u> levelBits(cfg.backend, cfg.size.n);
    fill_per_image(levelBits, cfg.size.n, static_cast<Vexo8u>(op.levelBits));
    posterize_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                           op.levelBits);

    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_posterize(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, levelBits.data(), roi.data(), XYWH,
                                  handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kPosterizeTolerance(cfg.dtype)));
    }

    // Each image's level-bit count, the case's own copy: every further call
    // hands the library a fresh copy of it.
    std::vector<int> ownBits(cfg.size.n, op.levelBits);
    auto call = [&] {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) levelBits[i] = static_cast<Vexo8u>(ownBits[i]);
        return vexot_posterize(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, levelBits.data(), c.roi.data(),
                               XYWH, c.handle.get(), cfg.backend);
    };
    // Float codes are clamped to 0..255 before the mask: again with the input
    // stretched beyond [0, 1] (posterize_stretched), about half of it outside.
    // The call exercises what the case itself exercises and asks the skip
    // list nothing.
    if (cfg.dtype == DType::F16 || cfg.dtype == DType::F32) {
        std::vector<T> stretched(c.image, c.image + c.count);
        for (T& v : stretched) v = from_double<T>(posterize_stretched(to_double(v)));
        reference_further_call(
            c, cfg.dtype, kPosterizeTolerance(cfg.dtype), Resembled::no_case(),
            [&](T* out) {
                posterize_reference<T>(stretched.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(),
                                       XYWH, op.levelBits);
            },
            call, "input stretched beyond [0, 1]", &stretched);
        if (testing::Test::HasFatalFailure()) return;
    }

    // Every level bit kept, the top of the count's range: every 8-bit code
    // comes back as it is. No case passes 8; the call goes with the cases of
    // count 4 and asks the skip list nothing.
    if (op.levelBits == 4) {
        ownBits.assign(cfg.size.n, 8);
        reference_further_call(
            c, cfg.dtype, kPosterizeTolerance(cfg.dtype), Resembled::no_case(),
            [&](T* out) {
                posterize_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, 8);
            },
            call, "all 8 level bits");
        if (testing::Test::HasFatalFailure()) return;
    }

    // Images with counts of their own (odd images the suite's other count),
    // and in a partial-region case regions of their own: the call exercises
    // the case of this configuration with the other count too, which the
    // skip list names with this one (host F16 configurations).
    const PosterizeParams other{op.levelBits == 4 ? 2 : 4};
    if (!has_image_pairs(cfg)) return;
    ownBits = alternating(cfg.size.n, op.levelBits, other.levelBits);
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    per_image_reference_further_call(
        c, cfg.dtype, kPosterizeTolerance(cfg.dtype), Resembled::cases({case_name_of(cfg, other)}),
        [&](Vexo32u i, const VexotROI* rois, T* out) {
            posterize_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, ownBits[i]);
        },
        call, "images with counts of their own: even images " + op.name() + ", odd images " + other.name());
}

class PosterizeTest : public SkipListTest<WithParams<PosterizeParams>> {};

TEST_P(PosterizeTest, Correctness) {
    const WithParams<PosterizeParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_posterize<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, PosterizeTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<PosterizeParams>{{4}, {2}})),
                         op_config_name<PosterizeParams>);

}  // namespace
