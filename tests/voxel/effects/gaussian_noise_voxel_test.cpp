// Voxel Gaussian noise. The correctness suite gives every sample mean 0 and
// standard deviation 0, with which the operation must copy each region
// unchanged to the origin of its sample and channel (exact comparison, U8
// and F32); then noisy calls on an even input must repeat with their seed,
// change with another seed, and add noise whose sample mean and deviation fit
// each sample's own settings. The negative suite gives a negative mean or a
// negative deviation, which the library must refuse.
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
#include "framework/intensity.hpp"
#include "framework/noise_statistics.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_case.hpp"
#include "framework/voxel_config_param.hpp"
#include "reference/gaussian_noise_voxel_ref.hpp"

namespace {

using namespace vexotest;

constexpr Vexo32u kSeed = 42;

struct GaussianNoiseVoxelNegativeParams {
    float mean;
    float stdDev;
    std::string name() const { return "m" + num_token(mean) + "_s" + num_token(stdDev); }
};

// Three noisy calls (seeds 42, 42, 1337), each over a case of its own whose
// input holds the even value; the first call's added noise, per sample.
template <class T>
void check_noisy_voxel_draws(const VoxelConfig& cfg) {
    PinnedArray<float> mean(cfg.backend, cfg.size.n);
    PinnedArray<float> stdDev(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        mean[i] = kNoisyMean[i % 2];
        stdDev[i] = kNoisyStdDev[i % 2];
    }
    const T even = from_double<T>(from_unit(kNoisyInput, cfg.dtype));
    auto run = [&](Vexo32u seed, std::vector<T>& out) {
        VoxelCase<T> c(cfg);
        std::fill(c.input.begin(), c.input.end(), even);
        c.upload(c.actual);
        const VexoStatus status = vexot_gaussian_noise_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(),
                                                             mean.data(), stdDev.data(), seed, c.roi.data(),
                                                             to_vexo_roi3d_type(cfg.roiType), c.handle.get(),
                                                             cfg.backend);
        if (status != VEXO_SUCCESS) return status;
        c.handle.sync();
        out.resize(c.count);
        c.dst.read(out.data(), c.bytes);
        return status;
    };
    const VoxelCase<T> shape(cfg);
    auto same = [&](const std::vector<T>& a, const std::vector<T>& b) {
        return compare_voxel_roi<T>(a.data(), b.data(), shape.goldenDesc, shape.roiHost.data(), cfg.roiType, 0.0);
    };
    std::vector<T> out;
    check_seeded_runs<T>(run, same, out);
    if (testing::Test::HasFatalFailure()) return;
    std::vector<NoiseSample> added(cfg.size.n);
    for_each_voxel_roi_io(shape.goldenDesc, shape.roiHost.data(), cfg.roiType,
                          [&](Vexo32u n, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t dstIdx) {
                              added[n].add(to_unit(to_double(out[dstIdx]), cfg.dtype) -
                                           to_unit(to_double(even), cfg.dtype) - kNoisyMean[n % 2]);
                          });
    expect_noisy_gaussian(added, cfg.dtype);
}

template <class T>
void run_gaussian_noise_voxel(const VoxelConfig& cfg) {
    VoxelCase<T> c(cfg);
    PinnedArray<float> mean(cfg.backend, cfg.size.n);
    PinnedArray<float> stdDev(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        mean[i] = 0.0f;
        stdDev[i] = 0.0f;
    }
    gaussian_noise_voxel_identity_reference<T>(c.input.data(), c.golden.data(), *c.desc, c.roiHost.data(), cfg.roiType);

    c.upload(c.actual);
    ASSERT_EQ(
        vexot_gaussian_noise_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mean.data(), stdDev.data(),
                                   kSeed, c.roi.data(), to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend),
        VEXO_SUCCESS);
    EXPECT_TRUE(c.read_and_compare(0.0));
    check_noisy_voxel_draws<T>(cfg);
}

// The output buffer is uploaded as a copy of the input and never examined.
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
