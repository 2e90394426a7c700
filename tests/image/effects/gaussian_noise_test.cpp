// Gaussian noise: with zero mean and zero standard deviation every image's
// region comes back exactly (over a destination uploaded with another
// pattern); then noisy calls on an even input must repeat with their seed,
// change with another seed, and add noise whose sample mean and deviation fit
// each image's own settings. The negative suite checks that out-of-contract
// noise parameters are refused.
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
#include "reference/gaussian_noise_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kSeed = 42;

// Three noisy calls (seeds 42, 42, 1337) over fresh buffers holding the even
// input; the first call's added noise, per image, against its settings.
template <typename T>
void check_noisy_draws(const TestConfig& cfg) {
    VexotDesc desc = make_src_descriptor(cfg, true);
    const std::size_t count = element_count(desc);
    const std::size_t bytes = byte_size(desc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> mean(cfg.backend, n);
    PinnedArray<float> stdDev(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        mean[i] = kNoisyMean[i % 2];
        stdDev[i] = kNoisyStdDev[i % 2];
        roi[i] = roiVec[i];
    }
    const std::vector<T> input(count, from_double<T>(from_unit(kNoisyInput, cfg.dtype)));
    const VexotDesc goldenDesc = desc;
    auto run = [&](Vexo32u seed, std::vector<T>& out) {
        DeviceTensor src(cfg.backend, bytes);
        DeviceTensor dst(cfg.backend, bytes);
        src.write(input.data(), bytes);
        dst.write(input.data(), bytes);
        VexoHandle handle(cfg.backend, n);
        const VexoStatus status = vexot_gaussian_noise(src.ptr(), &desc, dst.ptr(), &desc, mean.data(),
                                                       stdDev.data(), seed, roi.data(), XYWH, handle.get(), cfg.backend);
        if (status != VEXO_SUCCESS) return status;
        handle.sync();
        out.resize(count);
        dst.read(out.data(), bytes);
        return status;
    };
    auto same = [&](const std::vector<T>& a, const std::vector<T>& b) {
        return compare_roi<T>(a.data(), b.data(), goldenDesc, roiVec.data(), XYWH, 0.0);
    };
    std::vector<T> out;
    check_seeded_runs<T>(run, same, out);
    if (testing::Test::HasFatalFailure()) return;
    std::vector<NoiseSample> added(n);
    for_each_roi_io(goldenDesc, roiVec.data(), XYWH,
                    [&](Vexo32u img, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) {
                        added[img].add(to_unit(to_double(out[di]), cfg.dtype) -
                                       to_unit(to_double(input[si]), cfg.dtype) - kNoisyMean[img % 2]);
                    });
    expect_noisy_gaussian(added, cfg.dtype);
}

template <typename T>
void run_gaussian_noise(const TestConfig& cfg) {
    VexotDesc desc = make_src_descriptor(cfg, true);
    const std::size_t count = element_count(desc);
    const std::size_t bytes = byte_size(desc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> mean(cfg.backend, n);
    PinnedArray<float> stdDev(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        mean[i] = 0.0f;
        stdDev[i] = 0.0f;
        roi[i] = roiVec[i];
    }
    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    golden = dstInit;
    gaussian_noise_identity_reference(input.data(), golden.data(), desc, roiVec.data(), XYWH);
    const VexotDesc goldenDesc = desc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_gaussian_noise(src.ptr(), &desc, dst.ptr(), &desc, mean.data(), stdDev.data(), kSeed, roi.data(),
                                   XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));
    check_noisy_draws<T>(cfg);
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
    VexotDesc desc = make_src_descriptor(cfg, true);
    const std::size_t count = element_count(desc);
    const std::size_t bytes = byte_size(desc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> mean(cfg.backend, n);
    PinnedArray<float> stdDev(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        mean[i] = op.mean;
        stdDev[i] = op.stdDev;
        roi[i] = roiVec[i];
    }
    std::vector<T> input(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    const VexoStatus status = vexot_gaussian_noise(src.ptr(), &desc, dst.ptr(), &desc, mean.data(), stdDev.data(),
                                                   kSeed, roi.data(), XYWH, handle.get(), cfg.backend);
    handle.sync();
    EXPECT_NE(status, VEXO_SUCCESS) << "gaussian_noise accepted out-of-contract parameters (mean " << op.mean
                                    << ", stdDev " << op.stdDev << ")";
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
