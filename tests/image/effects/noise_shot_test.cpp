// Shot noise: factor 0 copies the region exactly on both backends; at factor
// 0.5 every output value must be storable, and equal seeds must give equal
// output and another seed a different one (both on the Tavu backend only: the
// host sampler's runtime is unbounded there). The valid-range cases then make
// a call in which image 0 has factor 0.5 and its neighbour factor 0: the
// neighbour must come back exactly while image 0 changes.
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
#include "reference/noise_shot_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

const char kHostPoissonSkip[] =
    "shot_noise HOST Poisson sampler's rejection threshold overflows to +inf for ordinary pixel values at this "
    "factor, making the loop's runtime unbounded in practice";

enum class Check : int { Identity = 0, ValidRange = 1, Seed = 2 };

struct NoiseShotParams {
    Check check;
    std::string name() const {
        switch (check) {
        case Check::Identity: return "Identity";
        case Check::ValidRange: return "ValidRange";
        case Check::Seed: return "Seed";
        }
        return "UNK";
    }
};

template <typename T>
void run_noise_shot_identity(const TestConfig& cfg) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    PinnedArray<float> factor(cfg.backend, cfg.size.n);
    fill_per_image(factor, cfg.size.n, 0.0f);
    noise_shot_identity_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, c.roiVec.data(), XYWH);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_shot_noise(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, factor.data(), 42u, roi.data(), XYWH,
                                   handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }

    // A partial case of two or more images then gives them regions of their
    // own, factor 0 throughout (the only factor the host backend is called
    // with). The call exercises what the case itself exercises and asks the
    // skip list nothing.
    moved_regions_further_call(
        c, cfg, 0.0, Resembled::no_case(),
        [&](T* out) {
            noise_shot_identity_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, c.roiVec.data(), XYWH);
        },
        [&] {
            fill_per_image(factor, cfg.size.n, 0.0f);
            return vexot_shot_noise(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, factor.data(), 42u,
                                    c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        });
}

template <typename T>
void run_noise_shot_valid_range(const TestConfig& cfg) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    // Each image's factor, the case's own copy: every further call hands the
    // library a fresh copy of it.
    std::vector<float> factors(cfg.size.n, 0.5f);
    PinnedArray<float> factor(cfg.backend, cfg.size.n);
    fill_per_image(factor, cfg.size.n, 0.5f);
    {
        auto [src, desc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_shot_noise(src.ptr(), &desc, dst.ptr(), &desc, factor.data(), 42u, roi.data(), XYWH,
                                   handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    const std::vector<T>& actual = c.actual;
    bool ok = true;
    for_each_roi_io(c.inputDesc, c.goldenDesc, c.roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                        if (!ok) return;
                        const double v = to_double(actual[di]);
                        const double q = quantize_stored(v, cfg.dtype);
                        if (!std::isfinite(v) || std::fabs(v - q) > 1e-6) ok = false;
                    });
    EXPECT_TRUE(ok) << "noise_shot produced a value outside the storable range for dtype " << dtype_name(cfg.dtype);

    // A call in which image 0 has factor 0.5 and every other image factor 0, with
    // regions of their own in a partial case: the factor-0 images must come back
    // exactly as the identity (from a destination apart from it), image 0 must
    // change (from a destination holding the identity). A library that gives every
    // image image 0's factor, or its neighbour's, fails. The operation's contract
    // names the noise (shot noise, a Poisson sampler on the host) but gives neither
    // its law on Tavu nor the factor's unit, so what image 0's check assumes is
    // only this: a value becomes a count k, drawn about its mean with the spread of
    // a count (Poisson, or a normal of the same spread), times a step s; the factor
    // 0.5, read on the unit scale or in 8-bit levels, divides or multiplies the
    // value, so s is 1/2 or 2, of the unit range or of a level; and the draws are
    // independent from element to element. A value v of 17 to 254 levels then stays
    // only when k * s lands in v's own storage cell (the top value 255 also when a
    // draw above it is clamped back, so it is left out): with steps of the unit
    // range only the cell that takes 127.5 levels holds a multiple of 1/2 (k = 1:
    // probability at most 1/e < 0.37 whatever the mean) and none a multiple of 2;
    // with steps of a level, k's mean is 2v (step 1/2) or v/2 (step 2), at least 34
    // or 8.5, where one count has probability below 0.07 or 0.14, and a cell one
    // level wide holds at most three steps of 1/2 or one of 2: below 0.21 either
    // way. An F32 cell is one value, which holds at most one step. So each such
    // value stays with probability below 0.37; image 0's smallest block (24 x 18,
    // one channel) holds at least 400 of them (the noise-check self-tests pin the
    // count), and all stay with probability below 0.37^400. The call is left
    // out while the identity case of the configuration, which its factor-0
    // images resemble, is listed.
    factors.assign(cfg.size.n, 0.0f);
    factors[0] = 0.5f;
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    effect_further_call(
        c, Resembled::cases({case_name_of(cfg, NoiseShotParams{Check::Identity})}),
        blocks_checked_per_image<T>(
            c, cfg.dtype, [&](std::size_t i) { return factors[i] == 0.0f; },
            [&](const std::vector<T>& output, const std::vector<T>& identity, std::size_t i) {
                if (factors[i] == 0.0f)
                    return image_block_equal(output.data(), identity.data(), c.goldenDesc, c.roiVec, i)
                           << "image " << i << " with factor 0 beside image 0 with factor 0.5";
                if (image_block_equal(output.data(), identity.data(), c.goldenDesc, c.roiVec, i))
                    return testing::AssertionFailure() << "factor 0.5 left image 0 unchanged beside images of factor 0";
                return testing::AssertionSuccess();
            }),
        [&] {
            std::vector<T> identity = c.dstInit;
            noise_shot_identity_reference<T>(c.image, c.inputDesc, identity.data(), c.goldenDesc, c.roiVec.data(),
                                             XYWH);
            return identity;
        },
        [&] {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) factor[i] = factors[i];
            return vexot_shot_noise(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, factor.data(), 42u,
                                    c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        },
        "image 0 with factor 0.5, every other image factor 0");
}

template <typename T>
void run_noise_shot_seed_invariant(const TestConfig& cfg) {
    const VexotDesc desc = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> roi = make_roi(desc, cfg.roi);
    auto run_once = [&](Vexo32u seed, std::vector<T>& out) {
        return call_on_buffers_of_its_own<T>(cfg, out, [&](ImageCase<T>& k) {
            PinnedArray<float> factor(cfg.backend, cfg.size.n);
            fill_per_image(factor, cfg.size.n, 0.5f);
            return vexot_shot_noise(k.srcDev.ptr(), &k.srcDesc, k.dst.ptr(), &k.srcDesc, factor.data(), seed,
                                    k.roi.data(), XYWH, k.handle.get(), cfg.backend);
        });
    };
    std::vector<T> seed42a, seed42b, seed1337;
    ASSERT_EQ(run_once(42u, seed42a), VEXO_SUCCESS);
    ASSERT_EQ(run_once(42u, seed42b), VEXO_SUCCESS);
    ASSERT_EQ(run_once(1337u, seed1337), VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(seed42b.data(), seed42a.data(), desc, roi.data(), XYWH, 0.0))
        << "same seed produced different output";
    EXPECT_FALSE(compare_roi<T>(seed1337.data(), seed42a.data(), desc, roi.data(), XYWH, 0.0))
        << "different seeds produced bit-identical output";
}

std::vector<WithParams<NoiseShotParams>> noise_shot_configs() {
    auto out = with_params(layout_sweep_configs(presets::kImageDTypes), std::vector<NoiseShotParams>{{Check::Identity}});
    const auto range = with_params(make_configs({DType::U8, DType::F32}, {Layout::PKD3, Layout::PLN1},
                                                {Roi::Full, Roi::Partial}, {presets::kDefaultSize}),
                                   std::vector<NoiseShotParams>{{Check::ValidRange}});
    const auto seed = with_params(make_configs({DType::U8}, {Layout::PKD3}, {Roi::Full}, {presets::kDefaultSize}),
                                  std::vector<NoiseShotParams>{{Check::Seed}});
    out.insert(out.end(), range.begin(), range.end());
    out.insert(out.end(), seed.begin(), seed.end());
    return out;
}

class NoiseShotTest : public SkipListTest<WithParams<NoiseShotParams>> {};

TEST_P(NoiseShotTest, Correctness) {
    const WithParams<NoiseShotParams>& p = GetParam();
    const TestConfig& cfg = p.cfg;
    if (p.op.check != Check::Identity && cfg.backend == VEXO_HOST_BACKEND) GTEST_SKIP() << kHostPoissonSkip;
    switch (p.op.check) {
    case Check::Identity:
        dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
            using T = typename decltype(tag)::type;
            run_noise_shot_identity<T>(cfg);
        });
        break;
    case Check::ValidRange:
        if (cfg.dtype == DType::U8)
            run_noise_shot_valid_range<unsigned char>(cfg);
        else
            run_noise_shot_valid_range<float>(cfg);
        break;
    case Check::Seed:
        run_noise_shot_seed_invariant<unsigned char>(cfg);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, NoiseShotTest, testing::ValuesIn(noise_shot_configs()),
                         op_config_name<NoiseShotParams>);

}  // namespace
