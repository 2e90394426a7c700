// Gaussian noise: with zero mean and zero standard deviation every image's
// region comes back exactly (over a destination uploaded with another
// pattern); then noisy calls on an even input must repeat with their seed,
// change with another seed, and add noise whose sample mean and deviation fit
// each image's own settings. The negative suite checks that out-of-contract
// noise parameters are refused.
#include <cstddef>
#include <string>
#include <utility>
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

// One padded descriptor for source and destination, the per-image mean and
// deviation (image i gets setting(i) as {mean, deviation}) and the regions:
// the pinned arrays the library gets, and the case's own copy of the regions.
struct NoiseArgs {
    template <class Setting>
    NoiseArgs(const TestConfig& cfg, Setting setting)
        : desc(make_src_descriptor(cfg, true)),
          count(element_count(desc)),
          bytes(byte_size(desc, cfg.dtype)),
          mean(cfg.backend, cfg.size.n),
          stdDev(cfg.backend, cfg.size.n),
          roi(cfg.backend, cfg.size.n),
          roiVec(make_roi(desc, cfg.roi)) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) {
            const std::pair<float, float> ms = setting(i);
            mean[i] = ms.first;
            stdDev[i] = ms.second;
            roi[i] = roiVec[i];
        }
    }

    // One call over fresh buffers, the source holding `input` and the
    // destination `dstStart`, and a handle of its own, synchronised whatever
    // the status; on success `out` (when given) receives the whole destination.
    template <typename T>
    VexoStatus call(const TestConfig& cfg, const std::vector<T>& input, const std::vector<T>& dstStart, Vexo32u seed,
                    std::vector<T>* out) {
        DeviceTensor src(cfg.backend, bytes);
        DeviceTensor dst(cfg.backend, bytes);
        src.write(input.data(), bytes);
        dst.write(dstStart.data(), bytes);
        VexoHandle handle(cfg.backend, cfg.size.n);
        // Every call gets the case's own descriptor and regions afresh.
        VexotDesc d = desc;
        for (std::size_t i = 0; i < roiVec.size(); ++i) roi[i] = roiVec[i];
        const VexoStatus status = vexot_gaussian_noise(src.ptr(), &d, dst.ptr(), &d, mean.data(), stdDev.data(),
                                                       seed, roi.data(), XYWH, handle.get(), cfg.backend);
        handle.sync();
        if (status == VEXO_SUCCESS && out != nullptr) {
            out->resize(count);
            dst.read(out->data(), bytes);
        }
        return status;
    }

    const VexotDesc desc;
    const std::size_t count;
    const std::size_t bytes;
    PinnedArray<float> mean;
    PinnedArray<float> stdDev;
    PinnedArray<VexotROI> roi;
    const std::vector<VexotROI> roiVec;
};

// Three noisy calls (seeds 42, 42, 1337) over fresh buffers holding the even
// input; the first call's added noise, per image, against its settings.
template <typename T>
void check_noisy_draws(const TestConfig& cfg) {
    NoiseArgs a(cfg, [](Vexo32u i) { return std::make_pair(kNoisyMean[i % 2], kNoisyStdDev[i % 2]); });
    const std::vector<T> input(a.count, from_double<T>(from_unit(kNoisyInput, cfg.dtype)));
    auto run = [&](Vexo32u seed, std::vector<T>& out) { return a.call(cfg, input, input, seed, &out); };
    auto same = [&](const std::vector<T>& x, const std::vector<T>& y) {
        return compare_roi<T>(x.data(), y.data(), a.desc, a.roiVec.data(), XYWH, 0.0);
    };
    std::vector<T> out;
    check_seeded_runs<T>(run, same, out);
    if (testing::Test::HasFatalFailure()) return;
    std::vector<NoiseSample> added(cfg.size.n);
    for_each_roi_io(a.desc, a.roiVec.data(), XYWH,
                    [&](Vexo32u img, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) {
                        added[img].add(to_unit(to_double(out[di]), cfg.dtype) -
                                       to_unit(to_double(input[si]), cfg.dtype) - kNoisyMean[img % 2]);
                    });
    expect_noisy_gaussian(added, cfg.dtype);
}

template <typename T>
void run_gaussian_noise(const TestConfig& cfg) {
    NoiseArgs a(cfg, [](Vexo32u) { return std::make_pair(0.0f, 0.0f); });
    std::vector<T> input(a.count), dstInit(a.count), actual;
    fill_input<T>(input.data(), a.count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), a.count, cfg.dtype, 1);
    std::vector<T> golden = dstInit;
    gaussian_noise_identity_reference(input.data(), golden.data(), a.desc, a.roiVec.data(), XYWH);
    ASSERT_EQ(a.call<T>(cfg, input, dstInit, kSeed, &actual), VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), a.desc, a.roiVec.data(), XYWH, 0.0));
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
    NoiseArgs a(cfg, [&](Vexo32u) { return std::make_pair(op.mean, op.stdDev); });
    std::vector<T> input(a.count);
    fill_input<T>(input.data(), a.count, cfg.dtype, 0);
    const VexoStatus status = a.call<T>(cfg, input, input, kSeed, nullptr);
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
