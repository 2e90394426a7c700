// Snow: the HLS lightness rule of the CPU reference (dark-mode curve, snow
// point, protected blue band), at brightness 2.5 and threshold 0.5 in both
// dark modes, again at a second brightness and threshold, and with
// parameters and regions of each image's own, compared within the snow
// tolerance. A library may refuse the second brightness; it then gets the
// second threshold with the case's own brightness.
#include <algorithm>
#include <cstddef>
#include <iterator>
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
#include "framework/tolerance.hpp"
#include "reference/snow_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Tolerance kSnowTolerance{1, 1, 1, 0.005, 0.001};

struct SnowParams {
    float brightness;
    float threshold;
    int darkMode;
    std::string name() const {
        return "b" + num_token(brightness) + "_t" + num_token(threshold) + "_d" + std::to_string(darkMode);
    }
};

// Every case also runs at a second brightness and threshold
// (kSnowSecondBrightness, kSnowSecondThreshold), with its own dark mode: a
// library that fixes either value at the first set's gives another image
// there (one that refuses the second set, at the second threshold with the
// first brightness). The second snow point lies clear of the lightness of every input
// value, so that no pixel sits where a library computing the lightness or
// the point in another precision could fall on the other side of it. The
// second input holds the grey kSnowSecondGrey at the first pixel of every
// region, whose lightness lies between the two snow points: it brightens
// with the second set and not with the first. In three-channel images it
// holds the kSnowBlueMagenta pixels next to the grey, whose hue (blue the
// largest channel, red above green) no pixel of the fill pattern has, and
// after them the kSnowGreenCyan pixels, whose hue (green the largest, blue
// above red) it has not either: the weights of the back conversion in those
// sectors are exercised there; and at the start of the region's second row
// the kSnowBandEnds pixels, just inside and just outside each end of the
// protected band.

template <typename T>
void run_snow(const TestConfig& cfg, const SnowParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    const VexotDesc& sd = c.inputDesc;
    // Each image's parameters, the case's own copies: every call hands the
    // library fresh copies of them.
    std::vector<SnowParams> own(n, op);
    PinnedArray<float> brightness(cfg.backend, n);
    PinnedArray<float> threshold(cfg.backend, n);
    PinnedArray<int> darkMode(cfg.backend, n);
    auto hand_parameters = [&] {
        for (Vexo32u i = 0; i < n; ++i) {
            brightness[i] = own[i].brightness;
            threshold[i] = own[i].threshold;
            darkMode[i] = own[i].darkMode;
        }
    };
    auto call = [&] {
        hand_parameters();
        return vexot_snow(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, brightness.data(), threshold.data(),
                          darkMode.data(), c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };

    snow_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                      op.brightness, op.threshold, op.darkMode);
    hand_parameters();
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_snow(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), threshold.data(),
                             darkMode.data(), roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kSnowTolerance(cfg.dtype)));
    }

    // The second set, on an input whose first region pixel is the grey
    // between the two snow points, followed in three-channel images by the
    // pixels between blue and magenta and those between green and cyan,
    // with the pixels at the ends of the protected band in the region's
    // second row. A batch of two or more images hands it to odd images only,
    // beside even images with the case's own set, with the other dark mode
    // (the case's own where the other one is listed) and in a partial-region
    // case regions of their own: each image's block is the reference's for
    // its own values and region. A batch of one image gets the second set
    // alone with the case's own dark mode, which exercises what the case
    // itself exercises.
    const bool pairs = has_image_pairs(cfg);
    if (pairs) c.set_regions(varied_roi(sd, cfg.roi));
    const T grey = from_double<T>(from_unit(kSnowSecondGrey, cfg.dtype));
    std::vector<T> onPoint(c.image, c.image + c.count);
    const auto put = [&](std::size_t pixel, const SnowRgb& p) {
        const double unit[3] = {p.r, p.g, p.b};
        for (Vexo32u ch = 0; ch < 3; ++ch)
            onPoint[channel_index(sd, pixel, ch)] = from_double<T>(from_unit(unit[ch], cfg.dtype));
    };
    for_each_roi_pixel(sd, c.roiVec.data(), XYWH, [&](Vexo32u, Vexo32u y, Vexo32u x, std::size_t pixel, std::size_t) {
        if (y == 0 && x == 0) {
            for (Vexo32u ch = 0; ch < sd.c; ++ch) onPoint[channel_index(sd, pixel, ch)] = grey;
            return;
        }
        if (sd.c != 3) return;
        if (y == 0 && x - 1 < std::size(kSnowBlueMagenta)) put(pixel, kSnowBlueMagenta[x - 1]);
        const std::size_t greenCyanFrom = 1 + std::size(kSnowBlueMagenta);
        if (y == 0 && x - greenCyanFrom < std::size(kSnowGreenCyan)) put(pixel, kSnowGreenCyan[x - greenCyanFrom]);
        if (y == 1 && x < std::size(kSnowBandEnds)) put(pixel, kSnowBandEnds[x]);
    });
    // No case gives the second brightness, and no range of the brightness is
    // documented: a library may refuse the second set, its destination left
    // as it was. The threshold's span runs from 0 to 1, so a library that
    // refuses it gets the second threshold once more with the case's own
    // brightness, a call it must take.
    const SnowParams other{kSnowSecondBrightness, kSnowSecondThreshold, op.darkMode};
    if (!pairs) {
        const auto second_set = [&](const SnowParams& set, const CallName& what) {
            std::fill(own.begin(), own.end(), set);
            return reference_further_call(
                c, cfg.dtype, kSnowTolerance(cfg.dtype), Resembled::no_case(),
                [&](T* out) {
                    snow_reference<T>(onPoint.data(), sd, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                      set.brightness, set.threshold, set.darkMode);
                },
                call, what, &onPoint);
        };
        if (second_set(other, values_beyond_cases("second parameter set " + other.name()))) return;
        const SnowParams threshold{op.brightness, kSnowSecondThreshold, op.darkMode};
        second_set(threshold, "second threshold alone " + threshold.name());
        return;
    }
    // The skip list names host cases of dark mode 1 (the case of a
    // configuration with the token _b2p5_t0p5_d1): odd images with the other
    // dark mode exercise what this configuration's case of the other dark
    // mode exercises, and keep the case's own dark mode while that case is
    // listed (the call then resembles no other case).
    const std::string otherDarkCase = case_name_of(cfg, SnowParams{op.brightness, op.threshold, 1 - op.darkMode});
    const bool otherDarkListed = behaviour_listed(otherDarkCase);
    const int oddDarkMode = otherDarkListed ? op.darkMode : 1 - op.darkMode;
    const auto odd_images = [&](const SnowParams& odd, const CallName& what) {
        own = alternating(n, op, odd);
        return per_image_reference_further_call(
            c, cfg.dtype, kSnowTolerance(cfg.dtype),
            otherDarkListed ? Resembled::no_case() : Resembled::cases({otherDarkCase}),
            [&](Vexo32u i, const VexotROI* rois, T* out) {
                const SnowParams& p = own[i];
                snow_reference<T>(onPoint.data(), sd, out, c.goldenDesc, cfg.dtype, rois, XYWH, p.brightness,
                                  p.threshold, p.darkMode);
            },
            call, what, &onPoint);
    };
    const auto name = [&](const SnowParams& odd) {
        return "images with parameters of their own: even images " + op.name() + ", odd images " + odd.name();
    };
    const SnowParams odd{other.brightness, other.threshold, oddDarkMode};
    if (odd_images(odd, values_beyond_cases(name(odd)))) return;
    const SnowParams oddThreshold{op.brightness, other.threshold, oddDarkMode};
    odd_images(oddThreshold, name(oddThreshold));
}

class SnowTest : public SkipListTest<WithParams<SnowParams>> {};

TEST_P(SnowTest, Correctness) {
    const WithParams<SnowParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_snow<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, SnowTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<SnowParams>{
                                                           {kSnowFirstBrightness, kSnowFirstThreshold, 0},
                                                           {kSnowFirstBrightness, kSnowFirstThreshold, 1}})),
                         op_config_name<SnowParams>);

}  // namespace
