// Fog has no CPU reference: its suites check properties of the output. FogTest
// and FogGreyTest: the region block changed and holds only storable values, and
// at grey factor 1 every pixel is grey; further calls show that the block
// depends on the regions' content alone and that both factors are read.
// FogC1LayoutTest: a one-channel image gives the same buffer whatever layout
// its descriptors name (same strides). FogNegativeTest: out-of-range factors
// are refused, given to every image, to the last image alone and to the first
// image alone.
#include <algorithm>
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
#include "framework/value_text.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

const float kIntensity = 0.4f;
const float kGrey = 0.6f;
const float kFullGrey = 1.0f;
const float kNoIntensity = 0.0f;
const float kNoGrey = 0.0f;

// Each image's factors of a fog call, the case's own copies: every call
// hands the library fresh copies of them.
struct FogFactors {
    std::vector<float> intensity;
    std::vector<float> grey;
    void set_all(float i, float g) {
        std::fill(intensity.begin(), intensity.end(), i);
        std::fill(grey.begin(), grey.end(), g);
    }
};

// The other accepted factors a further call gives: intensity 0 and 0.4 swap,
// grey 0 and the case's grey swap.
float other_intensity(float intensityFactor) { return intensityFactor == kNoIntensity ? kIntensity : kNoIntensity; }
float other_grey(float greyFactor) { return greyFactor == kNoGrey ? kGrey : kNoGrey; }

template <typename T>
void run_fog(const TestConfig& cfg, float intensityFactor, float greyFactor) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    const Vexo32u n = cfg.size.n;
    const VexotDesc& sd = c.inputDesc;
    const VexotDesc& dd = c.goldenDesc;
    const std::vector<T> input(c.image, c.image + c.count);
    // The output buffer starts equal to the input inside the region block.
    for_each_roi_io(sd, dd, c.roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) { c.dstInit[di] = input[si]; });
    c.golden = c.dstInit;
    c.dst.write(c.dstInit.data(), c.imageBytes);

    FogFactors own{std::vector<float>(n), std::vector<float>(n)};
    own.set_all(intensityFactor, greyFactor);
    PinnedArray<float> intensity(cfg.backend, n);
    PinnedArray<float> grey(cfg.backend, n);
    auto call = [&] {
        for (Vexo32u i = 0; i < n; ++i) {
            intensity[i] = own.intensity[i];
            grey[i] = own.grey[i];
        }
        return vexot_fog(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, intensity.data(), grey.data(),
                         c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };
    for (Vexo32u i = 0; i < n; ++i) {
        intensity[i] = own.intensity[i];
        grey[i] = own.grey[i];
    }
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_fog(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, intensity.data(), grey.data(), roi.data(), XYWH,
                            handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    const std::vector<T> first = c.actual;
    const std::vector<T>& actual = first;

    bool changed = false, storable = true;
    double firstBad = 0;
    for_each_roi_io(sd, dd, c.roiVec.data(), XYWH,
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
    EXPECT_TRUE(storable) << "fog produced " << value_text(firstBad, quantize_stored(firstBad, cfg.dtype))
                          << ", outside the storable range for dtype "
                          << dtype_name(cfg.dtype);
    if (greyFactor == kFullGrey) {
        bool pixelsGrey = true;
        for_each_roi_pixel(sd, dd, c.roiVec.data(), XYWH,
                           [&](Vexo32u pn, Vexo32u y, Vexo32u x, std::size_t, std::size_t p) {
                               for (Vexo32u ch = 1; ch < dd.c && pixelsGrey; ++ch) {
                                   const double v = to_double(actual[channel_index(dd, p, ch)]);
                                   const double base = to_double(actual[p]);
                                   pixelsGrey = v == base;
                                   if (!pixelsGrey)
                                       ADD_FAILURE() << "n=" << pn << " row=" << y << " col=" << x << ": channel "
                                                     << ch << " is " << value_text(v, base) << " but channel 0 is "
                                                     << value_text(base, v)
                                                     << " at greyFactor " << greyFactor;
                               }
                           });
    }

    // The further calls exercise what the case itself exercises and ask the
    // skip list nothing. Fog has no CPU reference: they compare the library
    // with itself, within run_to_run_bound (exactly on the host, within the
    // last place of a value on the Tavu backend).
    const Bound runToRun = run_to_run_bound(cfg);

    // Fog reads each image's region where it lies and writes the whole region
    // block: a call whose input holds other values outside the regions, and
    // whose output buffer starts apart from the first block, must give that
    // block. An operation that reads the region from the image's origin,
    // writes it at the region's own place or leaves some of the block
    // unwritten gives another block.
    std::vector<T> otherInput(input.size());
    fill_input<T>(otherInput.data(), otherInput.size(), cfg.dtype, 2);
    for_each_roi_io(sd, sd, c.roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t) { otherInput[si] = input[si]; });
    effect_further_call(c, Resembled::no_case(), blocks_within(c, cfg.dtype, runToRun), [&] { return first; }, call,
                        "other values outside the regions and another output buffer start",
                        &otherInput);
    if (testing::Test::HasFatalFailure()) return;

    // The same call with one factor changed to another accepted value must
    // give another block, beyond the run-to-run bound: a library that
    // ignores that factor, or fixes it, gives the same. The grey factor mixes a pixel's channels, so it is
    // changed only where there is more than one. The output buffer starts as
    // the first block, so a call that writes nothing fails too.
    struct Change {
        const char* factor;
        float intensity;
        float grey;
    };
    std::vector<Change> changes{{"intensityFactor", other_intensity(intensityFactor), greyFactor}};
    if (sd.c > 1) changes.push_back({"greyFactor", intensityFactor, other_grey(greyFactor)});
    for (const Change& change : changes) {
        own.set_all(change.intensity, change.grey);
        effect_further_call(c, Resembled::no_case(), blocks_changed_from(c, runToRun), [&] { return first; }, call,
                            std::string(change.factor) + " " +
                                num_text(change.factor == std::string("greyFactor") ? change.grey : change.intensity) +
                                " in place of " +
                                num_text(change.factor == std::string("greyFactor") ? greyFactor : intensityFactor));
        if (testing::Test::HasFatalFailure()) return;
    }

    // Images with factors of their own, and in a partial-region case regions
    // of their own: odd images get both other factors. Each image's block
    // must be the one the library gives that image when every image has its
    // factors and its region; a library that reads image 0's factors or
    // region (or a neighbour's) for every image gives another block there.
    // Even images keep the case's factors and region, so the first call
    // gives their blocks.
    if (!has_image_pairs(cfg)) return;
    const float otherI = other_intensity(intensityFactor), otherG = other_grey(greyFactor);
    auto image_intensity = [&](Vexo32u i) { return i % 2 == 0 ? intensityFactor : otherI; };
    auto image_grey = [&](Vexo32u i) { return i % 2 == 0 ? greyFactor : otherG; };
    const std::vector<VexotROI> rois = varied_roi(sd, cfg.roi);
    c.set_regions(rois);
    effect_further_call(
        c, Resembled::no_case(), blocks_within(c, cfg.dtype, runToRun),
        [&] {
            const std::vector<T> expected = library_per_image_expected(
                c, rois, [&](Vexo32u i) { own.set_all(image_intensity(i), image_grey(i)); }, call,
                [&](Vexo32u i) { return i % 2 == 0 ? &first : nullptr; });
            own.intensity = alternating(n, intensityFactor, otherI);
            own.grey = alternating(n, greyFactor, otherG);
            return expected;
        },
        call,
        "images with factors of their own: even images intensityFactor " + num_text(intensityFactor) +
            " / greyFactor " + num_text(greyFactor) + ", odd images " + num_text(otherI) + " / " + num_text(otherG));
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

// Printed as its case name, like the framework's records.
void PrintTo(const FogC1Params& p, std::ostream* os) { *os << c1_case_name(p); }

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
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> intensity(cfg.backend, n);
    PinnedArray<float> grey(cfg.backend, n);
    fill_per_image(intensity, n, op.intensity);
    fill_per_image(grey, n, op.grey);
    {
        auto [src, desc, dst, dstDesc, roi, handle] = call_operands(c);
        const VexoStatus status = vexot_fog(src.ptr(), &desc, dst.ptr(), &desc, intensity.data(), grey.data(),
                                            roi.data(), XYWH, handle.get(), cfg.backend);
        handle.sync();
        EXPECT_NE(status, VEXO_SUCCESS) << "fog accepted out-of-range parameters (intensityFactor " << op.intensity
                                        << ", greyFactor " << op.grey << ")";
    }
    if (!has_image_pairs(cfg)) return;

    // Then the same factors in the last image alone, and in the first image
    // alone, every other image with the property suites' factors, which the
    // library accepts: a library that checks image 0's factors only accepts
    // the first call, one that checks the last image's only accepts the
    // second.
    for (const AloneAt& alone : either_end_alone(n)) {
        refused_further_call(
            Resembled::no_case(), c, c.handle,
            [&] {
                for (Vexo32u i = 0; i < n; ++i) {
                    intensity[i] = i == alone.index ? op.intensity : kIntensity;
                    grey[i] = i == alone.index ? op.grey : kGrey;
                }
                return vexot_fog(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, intensity.data(), grey.data(),
                                 c.roi.data(), XYWH, c.handle.get(), cfg.backend);
            },
            "intensityFactor " + num_text(op.intensity) + " / greyFactor " + num_text(op.grey) + " in the " +
                alone.where + " image alone");
    }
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
