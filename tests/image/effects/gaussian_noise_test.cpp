// Gaussian noise: with zero mean and zero standard deviation every image's
// region comes back exactly (over a destination uploaded with another
// pattern). Further calls check what any library's noise meets, whatever it
// draws and whatever unit it reads its settings in: an image with zero
// settings comes back exactly while its neighbour with a positive deviation
// changes, and a positive mean with zero deviation never lowers a value
// (and raises some on F16 and F32). The negative suite checks that out-of-contract noise parameters
// are refused, given to every image, to the last image alone and to the
// first image alone.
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
#include "reference/gaussian_noise_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kSeed = 42;

// The settings of the further calls (NoiseSetting). Whether the library reads
// them on the unit scale or in 8-bit levels, and however it draws:
// - kSpread (mean 0, deviation 1) changes an element unless its draw stays
//   within half a storage step, or a clamp at either end of the range takes
//   it back: below 0.39 away from the ends (|z| < 0.5 for a deviation of one
//   level), below 0.7 at them. The smallest block (6 x 22, one channel) keeps
//   all its 132 values with probability below 0.7^132 < 1e-20 for draws
//   independent from element to element.
// - kRaise (mean 0.5, deviation 0) adds half the range or half a level with
//   no draw at all, and no value falls: on the unit scale every value below
//   the top rises; in 8-bit levels a float value rises by 0.5/255, above its
//   storage step below 1, and an integer value rises by half a level or not
//   at all (a library that truncates the noisy value keeps it), so on the
//   integer types only a lowered value fails (raise_asked).

// Each image's settings, the case's own copy, and the two arrays the
// library is handed, filled from it before every call.
struct NoiseSettings {
    NoiseSettings(VexoBackend backend, Vexo32u n, NoiseSetting setting)
        : own(n, setting), mean(backend, n), stdDev(backend, n) {
        hand();
    }
    void hand() {
        for (std::size_t i = 0; i < own.size(); ++i) {
            mean[i] = own[i].mean;
            stdDev[i] = own[i].stdDev;
        }
    }
    std::vector<NoiseSetting> own;
    PinnedArray<float> mean;
    PinnedArray<float> stdDev;
};

template <typename T>
void run_gaussian_noise(const TestConfig& cfg) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    NoiseSettings settings(cfg.backend, cfg.size.n, kZero);
    PinnedArray<float>& mean = settings.mean;
    PinnedArray<float>& stdDev = settings.stdDev;
    gaussian_noise_identity_reference(c.image, c.golden.data(), c.inputDesc, c.roiVec.data(), XYWH);
    {
        auto [src, desc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_gaussian_noise(src.ptr(), &desc, dst.ptr(), &desc, mean.data(), stdDev.data(), kSeed,
                                       roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, desc, roiVec] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roiVec.data(), XYWH, 0.0));
    }

    // Image 0 spreads beside zero-noise images, then the last image rises
    // beside them (a single image does both in turn); partial regions differ
    // from image to image. Images with zero settings must come back exactly
    // as the identity, an image with kSpread must change, an image with
    // kRaise must keep every value or raise it (and raise some on F16 and
    // F32). Every image starts where a library that writes nothing fails:
    // apart from the identity where it must stay, at the identity where it
    // must change or rise, below it where it must not be lowered (kRaise on
    // the integer types). A library that gives every image image 0's
    // settings, or its neighbour's, fails the first call; one that ignores
    // the mean fails the second on F16 and F32. The calls resemble no case of
    // the suite, whose cases have zero settings alone: a library may refuse
    // their settings, leaving the destination as it was.
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    auto zero = [&](std::size_t i) { return settings.own[i].mean == 0.0f && settings.own[i].stdDev == 0.0f; };
    const CallTarget<T> target = blocks_checked_per_image<T>(
        c, cfg.dtype, zero, [&](const std::vector<T>& actual, const std::vector<T>& identity, std::size_t i) {
            const NoiseSetting& s = settings.own[i];
            if (zero(i)) {
                const testing::AssertionResult r =
                    image_block_equal(actual.data(), identity.data(), c.goldenDesc, c.roiVec, i);
                if (r) return r;
                return testing::AssertionFailure() << "image " << i << " with zero mean and deviation: " << r.message();
            }
            if (s.stdDev == 0.0f) {
                const testing::AssertionResult r = image_block_raised(actual.data(), identity.data(), c.goldenDesc,
                                                                      c.roiVec, i, raise_asked(cfg.dtype));
                if (r) return r;
                return testing::AssertionFailure()
                       << "image " << i << " with mean " << s.mean << " and deviation 0: " << r.message();
            }
            if (image_block_equal(actual.data(), identity.data(), c.goldenDesc, c.roiVec, i))
                return testing::AssertionFailure()
                       << "image " << i << " with deviation " << s.stdDev << " came back unchanged";
            return testing::AssertionSuccess();
        },
        [&](std::size_t i) {
            return !zero(i) && settings.own[i].stdDev == 0.0f && raise_asked(cfg.dtype) == Raise::NoneLowered;
        });
    auto identity = [&] {
        std::vector<T> out = c.dstInit;
        gaussian_noise_identity_reference(c.image, out.data(), c.inputDesc, c.roiVec.data(), XYWH);
        return out;
    };
    auto call = [&] {
        settings.hand();
        return vexot_gaussian_noise(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, mean.data(), stdDev.data(),
                                    kSeed, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };
    settings.own.assign(cfg.size.n, kZero);
    settings.own.front() = kSpread;
    effect_further_call(c, Resembled::no_case(), target, identity, call,
                        values_beyond_cases("deviation 1 for image 0 only"));
    settings.own.assign(cfg.size.n, kZero);
    settings.own.back() = kRaise;
    effect_further_call(c, Resembled::no_case(), target, identity, call,
                        values_beyond_cases(
                            (testing::Message() << "mean " << kRaise.mean << " for the last image only").GetString()));
}

class GaussianNoiseTest : public SkipListTest<TestConfig> {};

TEST_P(GaussianNoiseTest, Correctness) {
    const TestConfig& cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_gaussian_noise<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, GaussianNoiseTest,
                         testing::ValuesIn(make_configs(presets::kImageDTypes, presets::kLayoutsFull,
                                                        {Roi::Full, Roi::Partial},
                                                        {presets::kDefaultSize, presets::kTailWidthSize,
                                                         Size{1, 45, 13}})),
                         config_param_name);

// ---- negative suite ----

struct GaussianNoiseNegativeParams {
    float mean;
    float stdDev;
    std::string name() const { return "m" + num_token(mean) + "_s" + num_token(stdDev); }
};

template <typename T>
void run_gaussian_noise_negative(const TestConfig& cfg, const GaussianNoiseNegativeParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    NoiseSettings settings(cfg.backend, cfg.size.n, NoiseSetting{op.mean, op.stdDev});
    PinnedArray<float>& mean = settings.mean;
    PinnedArray<float>& stdDev = settings.stdDev;
    VexoStatus status = VEXO_SUCCESS;
    {
        auto [src, desc, dst, dstDesc, roi, handle] = call_operands(c);
        status = vexot_gaussian_noise(src.ptr(), &desc, dst.ptr(), &desc, mean.data(), stdDev.data(), kSeed,
                                      roi.data(), XYWH, handle.get(), cfg.backend);
        handle.sync();
    }
    EXPECT_NE(status, VEXO_SUCCESS) << "gaussian_noise accepted out-of-contract parameters (mean " << op.mean
                                    << ", stdDev " << op.stdDev << ")";

    // Then the same settings in the last image alone, and in the first image
    // alone, every other image with zero mean and deviation: a library that
    // checks image 0's settings only accepts the first call, one that checks
    // the last image's only accepts the second.
    for (const AloneAt& alone : either_end_alone(cfg.size.n)) {
        settings.own.assign(cfg.size.n, kZero);
        settings.own[alone.index] = NoiseSetting{op.mean, op.stdDev};
        refused_further_call(
            Resembled::no_case(), c, c.handle,
            [&] {
                settings.hand();
                return vexot_gaussian_noise(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, mean.data(),
                                            stdDev.data(), kSeed, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
            },
            "mean " + num_text(op.mean) + " / stdDev " + num_text(op.stdDev) + " in the " + alone.where +
                " image alone");
    }
}

class GaussianNoiseNegativeTest : public SkipListTest<WithParams<GaussianNoiseNegativeParams>> {};

TEST_P(GaussianNoiseNegativeTest, Negative) {
    const WithParams<GaussianNoiseNegativeParams>& p = GetParam();
    run_gaussian_noise_negative<unsigned char>(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(
    Image_Effects, GaussianNoiseNegativeTest,
    testing::ValuesIn(with_params(make_configs({DType::U8}, {Layout::PKD3}, {Roi::Full}, {presets::kDefaultSize}),
                                  std::vector<GaussianNoiseNegativeParams>{{-0.5f, 1.0f}, {0.5f, -1.0f}})),
    op_config_name<GaussianNoiseNegativeParams>);

}  // namespace
