// Voxel Gaussian noise. The correctness suite gives every sample mean 0 and
// standard deviation 0, with which the operation must copy each region
// unchanged to the origin of its sample and channel (exact comparison, U8
// and F32). Further calls check what any library's noise meets, whatever it
// draws and whatever unit it reads its settings in: a sample with zero
// settings comes back exactly while its neighbour with a positive deviation
// changes, and a positive mean with zero deviation raises values and never
// lowers one. The negative suite gives a negative mean or a negative
// deviation, which the library must refuse.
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
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"
#include "framework/voxel_driver.hpp"
#include "reference/gaussian_noise_voxel_ref.hpp"

namespace {

using namespace vexotest;

constexpr Vexo32u kSeed = 42;

struct GaussianNoiseVoxelNegativeParams {
    float mean;
    float stdDev;
    std::string name() const { return "m" + num_token(mean) + "_s" + num_token(stdDev); }
};

// The settings of the further calls (effects_driver.hpp). Whether the library reads them on the
// unit scale or in 8-bit levels, and however it draws:
// - kSpread (mean 0, deviation 1) changes a voxel unless its draw stays
//   within half a storage step, or a clamp at either end of the range takes
//   it back: below 0.39 away from the ends (|z| < 0.5 for a deviation of one
//   level), below 0.7 at them. The smallest spreading block, one channel of
//   9 x 5 x 1 voxels, spans 85 consecutive elements of the input pattern,
//   which repeats only every 256, so at most 2 of its 45 values sit at an
//   end: all 45 stay with probability below 0.39^43 * 0.7^2 < 1e-17 for
//   draws independent from voxel to voxel.
// - kRaise (mean 0.5, deviation 0) adds half the range or half a level with
//   no draw at all, and no value falls: on the unit scale every value below
//   the top rises; in 8-bit levels an F32 value rises by 0.5/255, and a U8
//   value rises by half a level or not at all (a library that truncates the
//   noisy value keeps it), so on U8 only a lowered value fails
//   (raise_asked).

// A further call of the case in which sample n has settings[n], over the
// case's input and the regions `rois`: samples with zero settings must come
// back exactly as the identity, a sample with kSpread must change, one with
// kRaise must keep every value or raise it (and raise some on F32). Every
// sample starts where a library that writes nothing fails: apart from the
// identity where it must stay, at the identity where it must change or rise,
// below it where it must not be lowered (kRaise on U8).
template <class T>
void further_call_with_settings(VoxelCase<T>& c, PerSampleArray<float>& mean, PerSampleArray<float>& stdDev,
                                const std::vector<VexotROI3D>& rois, const std::vector<NoiseSetting>& settings,
                                const CallName& what) {
    const VoxelConfig& cfg = c.cfg;
    auto zero = [&](std::size_t n) { return settings[n].mean == 0.0f && settings[n].stdDev == 0.0f; };
    std::vector<float> means, stdDevs;
    for (const NoiseSetting& s : settings) {
        means.push_back(s.mean);
        stdDevs.push_back(s.stdDev);
    }
    const CallTarget<T> settingsChecked = c.target(
        [&](const std::vector<T>& identity) {
            std::vector<T> start = sample_start_per_sample(identity, c.goldenDesc, rois, cfg.roiType, cfg.dtype, zero);
            for (Vexo32u n = 0; n < cfg.size.n; ++n)
                if (!zero(n) && settings[n].stdDev == 0.0f && raise_asked(cfg.dtype) == Raise::NoneLowered)
                    lower_sample_block(start, identity, c.goldenDesc, rois, cfg.roiType, n, cfg.dtype);
            return start;
        },
        [&](const std::vector<T>& actual, const std::vector<T>& identity) {
            testing::AssertionResult checked = testing::AssertionSuccess();
            // Marks `checked` failed and starts the line of a failing sample.
            const auto failing = [&]() -> testing::AssertionResult& {
                if (checked) checked = testing::AssertionFailure();
                return checked << "\n";
            };
            for (Vexo32u n = 0; n < cfg.size.n; ++n) {
                if (zero(n)) {
                    const testing::AssertionResult r =
                        sample_block_equal(actual.data(), identity.data(), c.goldenDesc, rois, cfg.roiType, n);
                    if (!r) failing() << "sample " << n << " with zero mean and deviation: " << r.message();
                } else if (settings[n].stdDev == 0.0f) {
                    const testing::AssertionResult r =
                        sample_block_raised(actual.data(), identity.data(), c.goldenDesc, rois, cfg.roiType, n,
                                            raise_asked(cfg.dtype));
                    if (!r)
                        failing() << "sample " << n << " with mean " << settings[n].mean
                                  << " and deviation 0: " << r.message();
                } else if (sample_block_equal(actual.data(), identity.data(), c.goldenDesc, rois, cfg.roiType, n)) {
                    failing() << "sample " << n << " with deviation " << settings[n].stdDev << " came back unchanged";
                }
            }
            return checked;
        });
    c.further_call(
        Resembled::no_case(), rois, settingsChecked,
        [&] {
            std::vector<T> identity(c.count, nd_slack_poison<T>(cfg.dtype));
            gaussian_noise_voxel_identity_reference<T>(c.input.data(), identity.data(), c.goldenDesc, rois.data(),
                                                       cfg.roiType);
            return identity;
        },
        [&] {
            mean.hand(means);
            stdDev.hand(stdDevs);
            return vexot_gaussian_noise_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mean.data(),
                                              stdDev.data(), kSeed, c.roi.data(), to_vexo_roi3d_type(cfg.roiType),
                                              c.handle.get(), cfg.backend);
        },
        what);
}

template <class T>
void run_gaussian_noise_voxel(const VoxelConfig& cfg) {
    VoxelCase<T> c(cfg);
    PerSampleArray<float> mean(cfg.backend, std::vector<float>(cfg.size.n, 0.0f));
    PerSampleArray<float> stdDev(cfg.backend, std::vector<float>(cfg.size.n, 0.0f));
    gaussian_noise_voxel_identity_reference<T>(c.input.data(), c.golden.data(), *c.desc, c.roiHost.data(), cfg.roiType);

    c.upload(c.actual);
    {
        auto [src, desc, dst, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_gaussian_noise_voxel(src.ptr(), desc.get(), dst.ptr(), desc.get(), mean.data(),
                                             stdDev.data(), kSeed, roi.data(), to_vexo_roi3d_type(cfg.roiType),
                                             handle.get(), cfg.backend),
                  VEXO_SUCCESS);
        handle.sync();
        dst.read(c.actual.data(), c.bytes);
    }
    {
        // The comparison reads the case's own copies of the descriptor and
        // the regions.
        const auto [actual, golden, desc, roiHost] = own_copies(c);
        EXPECT_TRUE(compare_voxel_roi<T>(actual.data(), golden.data(), *desc, roiHost.data(), cfg.roiType, 0.0));
    }

    // Sample 0 spreads beside a zero-noise sample, then the last sample rises
    // beside it; partial regions differ from sample to sample. A library
    // that gives every sample sample 0's settings, or its neighbour's, fails
    // the first call; one that ignores the mean fails the second on F32.
    const std::vector<VexotROI3D> rois = varied_voxel_roi(cfg.size, cfg.roi, cfg.roiType);
    std::vector<NoiseSetting> spread(cfg.size.n, kZero), raise(cfg.size.n, kZero);
    spread[0] = kSpread;
    raise[cfg.size.n - 1] = kRaise;
    // No case gives a positive mean or deviation, so a library may refuse
    // either call, its destination left as it was; one that takes it must
    // meet what the call checks.
    further_call_with_settings<T>(c, mean, stdDev, rois, spread, values_beyond_cases("deviation 1 for sample 0 only"));
    further_call_with_settings<T>(
        c, mean, stdDev, rois, raise,
        values_beyond_cases((testing::Message() << "mean " << kRaise.mean << " for the last sample only").GetString()));
}

// The output buffer is uploaded as a copy of the input and never examined.
// The settings go to every sample, then to the last sample alone, then to the
// first sample alone.
template <class T>
void run_gaussian_noise_voxel_negative(const VoxelConfig& cfg, const GaussianNoiseVoxelNegativeParams& op) {
    VoxelCase<T> c(cfg);
    PinnedArray<float> mean(cfg.backend, cfg.size.n);
    PinnedArray<float> stdDev(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        mean[i] = op.mean;
        stdDev[i] = op.stdDev;
    }

    c.upload(c.input);
    const VexoStatus status =
        vexot_gaussian_noise_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mean.data(), stdDev.data(),
                                   kSeed, c.roi.data(), to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend);
    c.handle.sync();
    EXPECT_NE(status, VEXO_SUCCESS) << "gaussian_noise_voxel accepted out-of-contract parameters (mean " << op.mean
                                    << ", stdDev " << op.stdDev << ")";

    // Once more with the out-of-contract pair in the last sample alone, and
    // in the first sample alone, every other sample with zero mean and
    // deviation: a library that checks only sample 0's settings accepts the
    // first call, one that checks only the last sample's the second.
    if (!has_image_pairs(cfg)) return;
    typename VoxelCase<T>::HandedRegions handed(c, c.roiHost);
    for (const AloneAt& alone : either_end_alone(cfg.size.n)) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) {
            mean[i] = i == alone.index ? op.mean : 0.0f;
            stdDev[i] = i == alone.index ? op.stdDev : 0.0f;
        }
        refused_further_call(
            Resembled::no_case(), handed, c.handle,
            [&] {
                return vexot_gaussian_noise_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mean.data(),
                                                  stdDev.data(), kSeed, c.roi.data(), to_vexo_roi3d_type(cfg.roiType),
                                                  c.handle.get(), cfg.backend);
            },
            "mean " + num_text(op.mean) + " / stdDev " + num_text(op.stdDev) + " in the " + alone.where +
                " sample alone");
    }
}

class GaussianNoiseVoxelTest : public SkipListTest<VoxelConfig> {};

TEST_P(GaussianNoiseVoxelTest, Correctness) {
    const VoxelConfig& cfg = GetParam();
    if (cfg.dtype == DType::U8) {
        run_gaussian_noise_voxel<unsigned char>(cfg);
    } else {
        run_gaussian_noise_voxel<float>(cfg);
    }
}

INSTANTIATE_TEST_SUITE_P(Voxel_Effects, GaussianNoiseVoxelTest,
                         testing::ValuesIn(voxel_suite_configs({DType::U8, DType::F32})), voxel_config_param_name);

class GaussianNoiseVoxelNegativeTest : public SkipListTest<VoxelWithParams<GaussianNoiseVoxelNegativeParams>> {};

TEST_P(GaussianNoiseVoxelNegativeTest, Negative) {
    const VoxelWithParams<GaussianNoiseVoxelNegativeParams>& p = GetParam();
    run_gaussian_noise_voxel_negative<float>(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(
    Voxel_Effects, GaussianNoiseVoxelNegativeTest,
    testing::ValuesIn(voxel_with_params(make_voxel_configs({DType::F32}, {VoxelLayout::NCDHW1}, {Roi::Full},
                                                           {Roi3D::XYZWHD}, {VoxelSize{2, 4, 12, 16}}),
                                        std::vector<GaussianNoiseVoxelNegativeParams>{{-0.5f, 1.0f}, {0.5f, -1.0f}})),
    voxel_op_config_name<GaussianNoiseVoxelNegativeParams>);

}  // namespace
