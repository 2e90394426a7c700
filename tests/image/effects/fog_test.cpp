// Fog has no CPU reference: its suites check properties of the output. FogTest
// and FogGreyTest: the region block changed and holds only storable values, and
// at grey factor 1 every pixel is grey; further calls show that the block
// depends on the regions' content alone and that both factors are read.
// FogC1LayoutTest: a one-channel image gives the same buffer whatever layout
// its descriptors name (same strides). FogNegativeTest: out-of-range factors
// are refused.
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
#include "framework/intensity.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

const float kIntensity = 0.4f;
const float kGrey = 0.6f;
const float kFullGrey = 1.0f;
const float kNoIntensity = 0.0f;
const float kNoGrey = 0.0f;

// One fog call on buffers and a handle of its own: `input` is uploaded to the
// source, `dstInit` to the destination, and the destination is read back into
// `actual`. A failed status is a fatal failure of the case.
template <typename T>
void fog_call(const TestConfig& cfg, VexotDesc srcDesc, VexotDesc dstDesc, const std::vector<VexotROI>& roiVec,
              float intensityFactor, float greyFactor, const std::vector<T>& input, const std::vector<T>& dstInit,
              std::vector<T>& actual) {
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> intensity(cfg.backend, n);
    PinnedArray<float> grey(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    for (Vexo32u i = 0; i < n; ++i) {
        intensity[i] = intensityFactor;
        grey[i] = greyFactor;
        roi[i] = roiVec[i];
    }
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_fog(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, intensity.data(), grey.data(), roi.data(), XYWH,
                        handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
}

// Fog reads each image's region where it lies and writes the whole region
// block: a second call whose input holds other values outside the regions,
// and whose output buffer starts with other values everywhere, must give the
// same block exactly. An operation that reads the region from the image's
// origin, writes it at the region's own place or leaves some of the block
// unwritten gives another block.
template <typename T>
void check_region_alone(const TestConfig& cfg, const VexotDesc& sd, const VexotDesc& dd,
                        const std::vector<VexotROI>& roiVec, float intensityFactor, float greyFactor,
                        const std::vector<T>& input, const std::vector<T>& first) {
    std::vector<T> otherInput(input.size()), otherInit(first.size()), again(first.size());
    fill_input<T>(otherInput.data(), otherInput.size(), cfg.dtype, 2);
    for_each_roi_io(sd, sd, roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t) {
                        otherInput[si] = input[si];
                    });
    fill_input<T>(otherInit.data(), otherInit.size(), cfg.dtype, 2);
    fog_call<T>(cfg, sd, dd, roiVec, intensityFactor, greyFactor, otherInput, otherInit, again);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(compare_roi<T>(again.data(), first.data(), dd, roiVec.data(), XYWH, 0.0))
        << "fog changed its region block when only the values outside the regions and the output buffer's "
           "initial content changed";
}

// The same call with one factor changed to another accepted value must give
// another block: a library that ignores that factor, or fixes it, gives the
// same. The grey factor mixes a pixel's channels, so it is changed only where
// there is more than one.
template <typename T>
void check_factors_read(const TestConfig& cfg, const VexotDesc& sd, const VexotDesc& dd,
                        const std::vector<VexotROI>& roiVec, float intensityFactor, float greyFactor,
                        const std::vector<T>& input, const std::vector<T>& dstInit, const std::vector<T>& first) {
    struct Change {
        const char* factor;
        float intensity;
        float grey;
    };
    std::vector<Change> changes{
        {"intensityFactor", intensityFactor == kNoIntensity ? kIntensity : kNoIntensity, greyFactor}};
    if (sd.c > 1) changes.push_back({"greyFactor", intensityFactor, greyFactor == kNoGrey ? kGrey : kNoGrey});
    std::vector<T> other(first.size());
    for (const Change& change : changes) {
        fog_call<T>(cfg, sd, dd, roiVec, change.intensity, change.grey, input, dstInit, other);
        if (testing::Test::HasFatalFailure()) return;
        bool differs = false;
        for_each_roi_io(dd, roiVec.data(), XYWH,
                        [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                            if (!(to_double(other[di]) == to_double(first[di]))) differs = true;
                        });
        EXPECT_TRUE(differs) << "fog gave the same region block at intensityFactor " << change.intensity
                             << " / greyFactor " << change.grey << " as at " << intensityFactor << " / "
                             << greyFactor << ": " << change.factor << " was not read";
    }
}

template <typename T>
void run_fog(const TestConfig& cfg, float intensityFactor, float greyFactor) {
    const VexotDesc sd = make_src_descriptor(cfg, true);
    const VexotDesc dd = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(sd);
    const std::vector<VexotROI> roiVec = make_roi(sd, cfg.roi);
    std::vector<T> input(count), dstInit(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    // The output buffer starts equal to the input inside the region block.
    for_each_roi_io(sd, dd, roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) { dstInit[di] = input[si]; });
    fog_call<T>(cfg, sd, dd, roiVec, intensityFactor, greyFactor, input, dstInit, actual);
    if (testing::Test::HasFatalFailure()) return;

    bool changed = false, storable = true;
    double firstBad = 0;
    for_each_roi_io(sd, dd, roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) {
                        const double a = to_double(actual[di]);
                        const double s = to_double(input[si]);
                        if (!(a == s)) changed = true;
                        if (storable && (!std::isfinite(a) || std::fabs(a - quantize_stored(a, cfg.dtype)) > 1e-6)) {
                            storable = false;
                            firstBad = a;
                        }
                    });
    EXPECT_TRUE(changed) << "fog left the ROI unchanged at intensityFactor " << intensityFactor << " / greyFactor "
                         << greyFactor;
    EXPECT_TRUE(storable) << "fog produced " << firstBad << ", outside the storable range for dtype "
                          << dtype_name(cfg.dtype);
    if (greyFactor == kFullGrey) {
        bool pixelsGrey = true;
        for_each_roi_pixel(sd, dd, roiVec.data(), XYWH,
                           [&](Vexo32u pn, Vexo32u y, Vexo32u x, std::size_t, std::size_t p) {
                               for (Vexo32u c = 1; c < dd.c && pixelsGrey; ++c) {
                                   const double v = to_double(actual[channel_index(dd, p, c)]);
                                   const double base = to_double(actual[p]);
                                   pixelsGrey = v == base;
                                   if (!pixelsGrey)
                                       ADD_FAILURE() << "n=" << pn << " row=" << y << " col=" << x << ": channel "
                                                     << c << " is " << v << " but channel 0 is " << base
                                                     << " at greyFactor " << greyFactor;
                               }
                           });
    }
    check_region_alone<T>(cfg, sd, dd, roiVec, intensityFactor, greyFactor, input, actual);
    check_factors_read<T>(cfg, sd, dd, roiVec, intensityFactor, greyFactor, input, dstInit, actual);
}

class FogTest : public SkipListTest<TestConfig> {};
class FogGreyTest : public SkipListTest<TestConfig> {};

TEST_P(FogTest, Correctness) {
    const TestConfig& cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_fog<T>(cfg, kIntensity, kGrey);
    });
}

TEST_P(FogGreyTest, Correctness) {
    const TestConfig& cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_fog<T>(cfg, kNoIntensity, kFullGrey);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, FogTest, testing::ValuesIn(layout_sweep_configs(presets::kImageDTypes)),
                         config_param_name);
INSTANTIATE_TEST_SUITE_P(Image_Effects, FogGreyTest,
                         testing::ValuesIn(make_configs(presets::kDefaultDTypes, presets::kLayouts3ChConv,
                                                        {Roi::Full}, {presets::kDefaultSize})),
                         config_param_name);

// ---- one-channel layout suite (host backend, host vectors handed straight to the library) ----

struct FogC1Params {
    DType dtype;
    VexotLayout layoutIn;
    VexotLayout layoutOut;
};

template <typename T>
struct FogC1Run {
    std::vector<T> seed;
    std::vector<T> output;
};

const Size kC1Size{1, 5, 55};

std::vector<FogC1Params> make_fog_c1_params() {
    std::vector<FogC1Params> out;
    for (DType dt : presets::kImageDTypes) {
        out.push_back({dt, VexotLayout::NHWC, VexotLayout::NHWC});
        out.push_back({dt, VexotLayout::NHWC, VexotLayout::NCHW});
        out.push_back({dt, VexotLayout::NCHW, VexotLayout::NHWC});
    }
    return out;
}

const char* c1_layout_name(VexotLayout layout) { return layout == VexotLayout::NHWC ? "NHWC1" : "PLN1"; }

std::string c1_case_name(const FogC1Params& p) {
    const std::string in = c1_layout_name(p.layoutIn), out = c1_layout_name(p.layoutOut);
    const std::string layouts = in == out ? in : in + "to" + out;
    return "HOST_" + dtype_name(p.dtype) + "to" + dtype_name(p.dtype) + "_" + layouts + "_FullRoi_" +
           size_name(kC1Size);
}

// One plane with padded rows, packed strides (cStride 1), and the given layout
// named in the descriptor.
VexotDesc make_c1_descriptor(DType dtype, VexotLayout layout) {
    VexotDesc d = make_descriptor({kC1Size.n, 1, kC1Size.h, kC1Size.w}, dtype, Layout::PKD3, true);
    d.layout = layout;
    return d;
}

template <typename T>
FogC1Run<T> run_fog_c1(DType dtype, VexotLayout layoutIn, VexotLayout layoutOut) {
    VexotDesc srcDesc = make_c1_descriptor(dtype, layoutIn);
    VexotDesc dstDesc = make_c1_descriptor(dtype, layoutOut);
    const std::size_t count = element_count(srcDesc);
    std::vector<T> input(count);
    fill_input<T>(input.data(), count, dtype, 0);
    FogC1Run<T> run;
    run.seed.resize(count);
    fill_input<T>(run.seed.data(), count, dtype, 1);
    run.output = run.seed;
    float intensity = kIntensity, grey = kGrey;
    VexotROI roi;
    roi.xywhROI.xy.x = 0;
    roi.xywhROI.xy.y = 0;
    roi.xywhROI.roiWidth = static_cast<int>(srcDesc.w);
    roi.xywhROI.roiHeight = static_cast<int>(srcDesc.h);
    VexoHandle handle(VEXO_HOST_BACKEND, 1);
    EXPECT_EQ(vexot_fog(input.data(), &srcDesc, run.output.data(), &dstDesc, &intensity, &grey, &roi, XYWH,
                        handle.get(), VEXO_HOST_BACKEND),
              VEXO_SUCCESS);
    return run;
}

template <typename T>
void run_fog_c1_matches_nchw(const FogC1Params& p) {
    const FogC1Run<T> reference = run_fog_c1<T>(p.dtype, VexotLayout::NCHW, VexotLayout::NCHW);
    EXPECT_NE(reference.output, reference.seed) << "NCHW -> NCHW left the output unwritten";
    const FogC1Run<T> actual = run_fog_c1<T>(p.dtype, p.layoutIn, p.layoutOut);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < actual.output.size(); ++i)
        if (!(to_double(actual.output[i]) == to_double(reference.output[i]))) ++mismatches;
    EXPECT_EQ(mismatches, 0u) << "of " << actual.output.size() << " elements differ from NCHW";
}

class FogC1LayoutTest : public SkipListTest<FogC1Params> {};

TEST_P(FogC1LayoutTest, Correctness) {
    const FogC1Params& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_fog_c1_matches_nchw<T>(p);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, FogC1LayoutTest, testing::ValuesIn(make_fog_c1_params()),
                         [](const testing::TestParamInfo<FogC1Params>& info) { return c1_case_name(info.param); });

// ---- negative suite ----

struct FogNegativeParams {
    float intensity;
    float grey;
    std::string name() const { return "i" + num_token(intensity) + "_g" + num_token(grey); }
};

template <typename T>
void run_fog_negative(const TestConfig& cfg, const FogNegativeParams& op) {
    VexotDesc desc = make_src_descriptor(cfg, true);
    const std::size_t count = element_count(desc);
    const std::size_t bytes = byte_size(desc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> intensity(cfg.backend, n);
    PinnedArray<float> grey(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        intensity[i] = op.intensity;
        grey[i] = op.grey;
        roi[i] = roiVec[i];
    }
    std::vector<T> input(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    const VexoStatus status = vexot_fog(src.ptr(), &desc, dst.ptr(), &desc, intensity.data(), grey.data(), roi.data(),
                                        XYWH, handle.get(), cfg.backend);
    handle.sync();
    EXPECT_NE(status, VEXO_SUCCESS) << "fog accepted out-of-range parameters (intensityFactor " << op.intensity
                                    << ", greyFactor " << op.grey << ")";
}

class FogNegativeTest : public SkipListTest<WithParams<FogNegativeParams>> {};

TEST_P(FogNegativeTest, Negative) {
    const WithParams<FogNegativeParams>& p = GetParam();
    run_fog_negative<unsigned char>(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(
    Image_Effects, FogNegativeTest,
    testing::ValuesIn(with_params(make_configs({DType::U8}, {Layout::PKD3}, {Roi::Full}, {presets::kDefaultSize}),
                                  std::vector<FogNegativeParams>{
                                      {-0.1f, 0.5f}, {0.6f, 0.5f}, {0.25f, -0.1f}, {0.25f, 1.1f}})),
    op_config_name<FogNegativeParams>);

}  // namespace
