// Gaussian noise: with zero mean and zero standard deviation every image's
// region comes back exactly (over a destination uploaded with another
// pattern). Further calls check what any library's noise meets, whatever it
// draws and whatever unit it reads its settings in: an image with zero
// settings comes back exactly while its neighbour with a positive deviation
// changes, and a positive mean with zero deviation raises values and never
// lowers one. The negative suite checks that out-of-contract noise parameters
// are refused, given to every image and to the last image alone.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/noise_checks.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/gaussian_noise_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kSeed = 42;

// The settings of the further calls (noise_checks.hpp). Whether the library reads them on the
// unit scale or in 8-bit levels, and however it draws:
// - kSpread (mean 0, deviation 1) changes an element unless its draw stays
//   within half a storage step, or a clamp at either end of the range takes
//   it back: below 0.39 away from the ends (|z| < 0.5 for a deviation of one
//   level), below 0.7 at them. The smallest block (6 x 22, one channel) keeps
//   all its 132 values with probability below 0.7^132 < 1e-20 for draws
//   independent from element to element.
// - kRaise (mean 1, deviation 0) adds one level or the whole range with no
//   draw at all: every value below the top rises, none falls.

// One call handed fresh copies of the case's descriptor and regions, over
// fresh buffers: the source holding `input`, the destination `dstStart`, a
// handle of its own, synchronised whatever the status; on success `out` (when
// given) receives the whole destination.
template <typename T>
VexoStatus gaussian_noise_call(const TestConfig& cfg, const VexotDesc& caseDesc, const std::vector<VexotROI>& rois,
                               const std::vector<NoiseSetting>& settings, const std::vector<T>& input,
                               const std::vector<T>& dstStart, std::vector<T>* out) {
    const std::size_t bytes = byte_size(caseDesc, cfg.dtype);
    PinnedArray<float> mean(cfg.backend, cfg.size.n);
    PinnedArray<float> stdDev(cfg.backend, cfg.size.n);
    CallArguments args(cfg.backend, caseDesc, caseDesc, rois);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        mean[i] = settings[i].mean;
        stdDev[i] = settings[i].stdDev;
    }
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstStart.data(), bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    const VexoStatus status = vexot_gaussian_noise(src.ptr(), &args.srcDesc, dst.ptr(), &args.dstDesc, mean.data(),
                                                   stdDev.data(), kSeed, args.roi.data(), XYWH, handle.get(),
                                                   cfg.backend);
    handle.sync();
    if (status == VEXO_SUCCESS && out != nullptr) {
        out->resize(element_count(caseDesc));
        dst.read(out->data(), bytes);
    }
    return status;
}

// A further call in which image i has settings[i], over the case's input and
// the regions `rois`: images with zero settings must come back exactly as
// the identity, an image with kSpread must change, an image with kRaise must
// rise without a value lowered. Every image starts where a library that
// writes nothing fails: apart from the identity where it must stay, at the
// identity where it must move.
template <typename T>
void check_settings(const TestConfig& cfg, const VexotDesc& caseDesc, const std::vector<VexotROI>& rois,
                    const std::vector<NoiseSetting>& settings, const std::vector<T>& input,
                    const std::vector<T>& dstInit, const std::string& what) {
    SCOPED_TRACE(what);
    auto zero = [&](std::size_t i) { return settings[i].mean == 0.0f && settings[i].stdDev == 0.0f; };
    std::vector<T> identity = dstInit;
    gaussian_noise_identity_reference(input.data(), identity.data(), caseDesc, rois.data(), XYWH);
    const std::vector<T> start = start_per_image(identity, caseDesc, rois, cfg.dtype, zero);
    std::vector<T> actual;
    ASSERT_EQ(gaussian_noise_call<T>(cfg, caseDesc, rois, settings, input, start, &actual), VEXO_SUCCESS);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        if (zero(i)) {
            EXPECT_TRUE(image_block_equal(actual.data(), identity.data(), caseDesc, rois, i))
                << "image " << i << " with zero mean and deviation";
        } else if (settings[i].stdDev == 0.0f) {
            EXPECT_TRUE(image_block_raised(actual.data(), identity.data(), caseDesc, rois, i))
                << "image " << i << " with mean " << settings[i].mean << " and deviation 0";
        } else {
            EXPECT_FALSE(image_block_equal(actual.data(), identity.data(), caseDesc, rois, i))
                << "image " << i << " with deviation " << settings[i].stdDev << " came back unchanged";
        }
    }
}

// The identity call with the case's own names, handed fresh copies of the
// descriptor and the regions; the destination read back into `actual`.
template <typename T>
void identity_call(const TestConfig& cfg, VexotDesc desc, const std::vector<VexotROI>& roiVec,
                   const std::vector<T>& input, const std::vector<T>& dstInit, std::vector<T>& actual) {
    const std::size_t bytes = byte_size(desc, cfg.dtype);
    PinnedArray<float> mean(cfg.backend, cfg.size.n);
    PinnedArray<float> stdDev(cfg.backend, cfg.size.n);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        mean[i] = 0.0f;
        stdDev[i] = 0.0f;
        roi[i] = roiVec[i];
    }
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_gaussian_noise(src.ptr(), &desc, dst.ptr(), &desc, mean.data(), stdDev.data(), kSeed, roi.data(),
                                   XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
}

template <typename T>
void run_gaussian_noise(const TestConfig& cfg) {
    const VexotDesc desc = make_src_descriptor(cfg, true);
    const std::size_t count = element_count(desc);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    golden = dstInit;
    gaussian_noise_identity_reference(input.data(), golden.data(), desc, roiVec.data(), XYWH);
    identity_call<T>(cfg, desc, roiVec, input, dstInit, actual);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roiVec.data(), XYWH, 0.0));

    // Image 0 spreads beside zero-noise images, then the last image rises
    // beside them (a single image does both in turn); partial regions differ
    // from image to image. A library that gives every image image 0's
    // settings, or its neighbour's, fails the first call; one that ignores
    // the mean fails the second.
    const std::vector<VexotROI> rois = varied_roi(desc, cfg.roi);
    std::vector<NoiseSetting> spread(cfg.size.n, kZero), raise(cfg.size.n, kZero);
    spread[0] = kSpread;
    raise[cfg.size.n - 1] = kRaise;
    check_settings<T>(cfg, desc, rois, spread, input, dstInit, "deviation 1 for image 0 only");
    check_settings<T>(cfg, desc, rois, raise, input, dstInit, "mean 1 for the last image only");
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
    const VexotDesc desc = make_src_descriptor(cfg, true);
    std::vector<T> input(element_count(desc));
    fill_input<T>(input.data(), input.size(), cfg.dtype, 0);
    const VexoStatus status = gaussian_noise_call<T>(cfg, desc, make_roi(desc, cfg.roi),
                                                     std::vector<NoiseSetting>(cfg.size.n, {op.mean, op.stdDev}),
                                                     input, input, nullptr);
    EXPECT_NE(status, VEXO_SUCCESS) << "gaussian_noise accepted out-of-contract parameters (mean " << op.mean
                                    << ", stdDev " << op.stdDev << ")";

    // Then the same settings in the last image alone, every other image with
    // zero mean and deviation: a library that checks image 0's settings only
    // accepts the call.
    std::vector<NoiseSetting> lastOnly(cfg.size.n, kZero);
    lastOnly.back() = NoiseSetting{op.mean, op.stdDev};
    const VexoStatus lastStatus =
        gaussian_noise_call<T>(cfg, desc, make_roi(desc, cfg.roi), lastOnly, input, input, nullptr);
    EXPECT_NE(lastStatus, VEXO_SUCCESS) << "gaussian_noise accepted out-of-contract parameters (mean " << op.mean
                                        << ", stdDev " << op.stdDev << ") in the last image alone";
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
