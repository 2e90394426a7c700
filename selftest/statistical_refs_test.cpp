// Tests of the statistics and threshold references: the worked examples of
// their rules (start values, NaN, the all-channels slot, empty regions) and
// the expected values of representative suite cases, computed from the
// suites' own input pattern.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/reduction.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/tensor_max_ref.hpp"
#include "reference/tensor_mean_ref.hpp"
#include "reference/tensor_min_ref.hpp"
#include "reference/tensor_stddev_ref.hpp"
#include "reference/tensor_sum_ref.hpp"
#include "reference/threshold_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;
using selftest::xywh;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
const double kInf = std::numeric_limits<double>::infinity();

VexotDesc desc_of(Vexo32u n, Layout l, Vexo32u h, Vexo32u w, DType dt = DType::U8) {
    return make_descriptor(TensorShape{n, static_cast<Vexo32u>(channels_of(l)), h, w}, dt, l, true);
}

TEST(StatisticalRefs, MaxAndMinOfSmallImages) {
    // PLN1 1x2x2 and PKD3 1x1x2, the rows padded.
    const VexotDesc one = desc_of(1, Layout::PLN1, 2, 2);
    std::vector<unsigned char> a(element_count(one), 200);  // padding must not count
    a[plane_index(one, 0, 0, 0)] = 3;
    a[plane_index(one, 0, 0, 1)] = 9;
    a[plane_index(one, 0, 1, 0)] = 7;
    a[plane_index(one, 0, 1, 1)] = 5;
    const VexotROI full1 = xywh(0, 0, 2, 2);
    EXPECT_EQ(tensor_max_reference(a.data(), one, &full1, XYWH), std::vector<double>{9});
    EXPECT_EQ(tensor_min_reference(a.data(), one, &full1, XYWH), std::vector<double>{3});

    const VexotDesc three = desc_of(1, Layout::PKD3, 1, 2);
    std::vector<unsigned char> b(element_count(three), 0);
    const unsigned char px[6] = {10, 20, 30, 5, 25, 35};
    for (int i = 0; i < 6; ++i) b[i] = px[i];
    const VexotROI full3 = xywh(0, 0, 2, 1);
    EXPECT_EQ(tensor_max_reference(b.data(), three, &full3, XYWH), (std::vector<double>{10, 25, 35, 35}));
    EXPECT_EQ(tensor_min_reference(b.data(), three, &full3, XYWH), (std::vector<double>{5, 20, 30, 5}));
}

TEST(StatisticalRefs, StartValuesNanAndEmptyRegions) {
    const VexotDesc d = desc_of(2, Layout::PLN1, 1, 2, DType::F32);
    std::vector<float> v(element_count(d), 1000.0f);
    v[plane_index(d, plane_base(d, 0, 0), 0, 0)] = std::numeric_limits<float>::quiet_NaN();
    v[plane_index(d, plane_base(d, 0, 0), 0, 1)] = 0.5f;
    // Image 1 all 1000 with a whole region; image 0 NaN and 0.5.
    const VexotROI rois[2] = {xywh(0, 0, 2, 1), xywh(0, 0, 2, 1)};
    EXPECT_EQ(tensor_max_reference(v.data(), d, rois, XYWH), (std::vector<double>{0.5, 1000}));
    EXPECT_EQ(tensor_min_reference(v.data(), d, rois, XYWH), (std::vector<double>{0.5, 1000}));
    // An empty region: the extremes keep their start values, the others 0.
    const VexotROI empty[2] = {xywh(0, 0, 0, 1), xywh(1, 0, 1, 1)};
    EXPECT_EQ(tensor_max_reference(v.data(), d, empty, XYWH), (std::vector<double>{-kInf, 1000}));
    EXPECT_EQ(tensor_min_reference(v.data(), d, empty, XYWH), (std::vector<double>{kInf, 1000}));
    EXPECT_EQ(tensor_mean_reference(v.data(), d, empty, XYWH), (std::vector<double>{0, 1000}));
    EXPECT_EQ(tensor_stddev_reference(v.data(), d, empty, XYWH, {0, 1000}), (std::vector<double>{0, 0}));
    EXPECT_EQ(tensor_sum_reference(v.data(), d, empty, XYWH), (std::vector<double>{0, 1000}));
}

// The input of a statistics case, as the frame builds it.
template <typename T>
struct Filled {
    VexotDesc d;
    std::vector<VexotROI> roi;
    std::vector<T> v;
    Filled(DType dt, Layout l, Roi mode, Vexo32u h, Vexo32u w) : d(desc_of(2, l, h, w, dt)), roi(make_roi(d, mode)) {
        v.resize(element_count(d));
        fill_input<T>(v.data(), v.size(), dt, 0);
    }
};

TEST(StatisticalRefs, SuiteMeansAndDeviations) {
    const Filled<unsigned char> pln1(DType::U8, Layout::PLN1, Roi::Full, 160, 160);
    EXPECT_EQ(tensor_mean_reference(pln1.v.data(), pln1.d, pln1.roi.data(), XYWH), (std::vector<double>{127.5, 127.5}));
    const std::vector<double> sd1 = tensor_stddev_reference(pln1.v.data(), pln1.d, pln1.roi.data(), XYWH, {127.5, 127.5});
    EXPECT_NEAR(sd1[0], 73.900271, 5e-7);
    EXPECT_DOUBLE_EQ(sd1[0] * sd1[0], 5461.25);

    const Filled<unsigned char> pkd3(DType::U8, Layout::PKD3, Roi::Partial, 137, 167);
    const std::vector<double> mean = tensor_mean_reference(pkd3.v.data(), pkd3.d, pkd3.roi.data(), XYWH);
    const double expMean[8] = {127.437987, 127.607371, 127.459249, 127.501536,
                               127.398299, 127.613040, 127.464918, 127.492086};
    std::vector<double> single(8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(mean[i], expMean[i], 5e-7) << "slot " << i;
        single[i] = static_cast<float>(mean[i]);
    }
    // Deviations about the single-precision means the library is handed.
    const std::vector<double> sd = tensor_stddev_reference(pkd3.v.data(), pkd3.d, pkd3.roi.data(), XYWH, single);
    const double expSd[8] = {73.900614, 73.901483, 73.900427, 73.900880, 73.901606, 73.901359, 73.900085, 73.901071};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(sd[i], expSd[i], 5e-7) << "slot " << i;

    const Filled<signed char> i8(DType::I8, Layout::PLN3, Roi::Full, 160, 160);
    for (double m : tensor_mean_reference(i8.v.data(), i8.d, i8.roi.data(), XYWH)) EXPECT_EQ(m, -0.5);
}

TEST(StatisticalRefs, SuiteSums) {
    const Filled<unsigned char> u8(DType::U8, Layout::PKD3, Roi::Full, 160, 160);
    EXPECT_EQ(tensor_sum_reference(u8.v.data(), u8.d, u8.roi.data(), XYWH),
              (std::vector<double>{3264000, 3264000, 3264000, 9792000, 3264000, 3264000, 3264000, 9792000}));
    const Filled<signed char> i8(DType::I8, Layout::PLN3, Roi::Partial, 137, 167);
    EXPECT_EQ(tensor_sum_reference(i8.v.data(), i8.d, i8.roi.data(), XYWH),
              (std::vector<double>{-3188, -3092, -2996, -9276, -3156, -3060, -2964, -9180}));
}

// White pixels of a whole threshold batch (2x36x48, 3456 pixels).
int white_pixels(Layout l, float rawMin, float rawMax, float step) {
    TestConfig cfg{VEXO_HOST_BACKEND, DType::U8, l, l, Roi::Full, Size{2, 36, 48}};
    const VexotDesc d = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> roi = make_roi(d, Roi::Full);
    std::vector<unsigned char> in(element_count(d)), out(element_count(d), 7);
    fill_input<unsigned char>(in.data(), in.size(), DType::U8, 0);
    std::vector<float> lo(2 * d.c), hi(2 * d.c);
    for (std::size_t i = 0; i < lo.size(); ++i) {
        lo[i] = rawMin + static_cast<float>(i % d.c) * step;
        hi[i] = rawMax + static_cast<float>(i % d.c) * step;
    }
    threshold_reference(in.data(), d, out.data(), d, DType::U8, roi.data(), XYWH, lo.data(), hi.data());
    int white = 0;
    for (Vexo32u n = 0; n < 2; ++n)
        for (Vexo32u y = 0; y < 36; ++y)
            for (Vexo32u x = 0; x < 48; ++x) {
                const unsigned char v = out[plane_index(d, plane_base(d, n, 0), y, x)];
                EXPECT_TRUE(v == 0 || v == 255);
                white += v == 255;
            }
    return white;
}

TEST(StatisticalRefs, ThresholdCounts) {
    EXPECT_EQ(white_pixels(Layout::PLN1, 29.5f, 100.5f, 0.0f), 958);
    EXPECT_EQ(white_pixels(Layout::PKD3, 29.5f, 100.5f, 0.0f), 0);
    EXPECT_EQ(white_pixels(Layout::PKD3, 29.5f, 100.5f, 40.0f), 879);
    EXPECT_EQ(white_pixels(Layout::PLN1, 100.5f, 29.5f, 0.0f), 0);
    EXPECT_EQ(threshold_white(DType::I8), 127.0);
    EXPECT_EQ(threshold_black(DType::I8), -128.0);
}

TEST(StatisticalRefs, ThresholdBoundsAreClosedAndOnlyTheBlockIsWritten) {
    const VexotDesc d = desc_of(1, Layout::PLN1, 2, 3);
    std::vector<unsigned char> in(element_count(d), 0), out(element_count(d), 7);
    in[plane_index(d, 0, 1, 1)] = 10;  // on the lower bound
    in[plane_index(d, 0, 1, 2)] = 20;  // on the upper bound
    const VexotROI roi = xywh(1, 1, 2, 1);
    const float lo = 10.0f, hi = 20.0f;
    threshold_reference(in.data(), d, out.data(), d, DType::U8, &roi, XYWH, &lo, &hi);
    EXPECT_EQ(out[plane_index(d, 0, 0, 0)], 255);
    EXPECT_EQ(out[plane_index(d, 0, 0, 1)], 255);
    for (std::size_t i = 0; i < out.size(); ++i)
        if (i != plane_index(d, 0, 0, 0) && i != plane_index(d, 0, 0, 1)) {
            EXPECT_EQ(out[i], 7) << "element " << i;
        }
}

// The further inputs of every statistics case: inside the regions each image
// and channel has its own range, clear of the element type's extremes; the
// rest of the buffer, and the row padding of every channel alone, holds both
// extremes. So a maximum or minimum taken from the type's range, over the
// whole image or padded row, or from another image or channel, differs from
// the region's.
TEST(StatisticalRefs, ContrastInputSetsTheRegionsApart) {
    for (const TestConfig& cfg : statistics_configs()) {
        if (cfg.backend != VEXO_HOST_BACKEND || cfg.dtype != DType::U8) continue;
        const VexotDesc d = make_src_descriptor(cfg, true);
        for (const StatisticsFurtherInput& f : statistics_further_inputs(cfg, d, AllChannelResult::Extreme)) {
            const std::vector<VexotROI>& roi = f.regions;
            const std::vector<unsigned char> in =
                statistics_contrast_input<unsigned char>(d, roi.data(), XYWH, cfg.dtype, f.turn);
            const std::vector<double> hi = tensor_max_reference(in.data(), d, roi.data(), XYWH);
            const std::vector<double> lo = tensor_min_reference(in.data(), d, roi.data(), XYWH);
            // Each image's padding columns, the image's own columns left out.
            const Vexo32u pw = d.strides.hStride / d.strides.wStride;
            const std::vector<VexotROI> pad(d.n, xywh(static_cast<int>(d.w), 0, static_cast<int>(pw - d.w),
                                                      static_cast<int>(d.h)));
            const std::vector<double> padHi = tensor_max_reference(in.data(), d, pad.data(), XYWH);
            const std::vector<double> padLo = tensor_min_reference(in.data(), d, pad.data(), XYWH);
            const std::size_t stride = reduction_stride(d);
            for (Vexo32u n = 0; n < d.n; ++n)
                for (Vexo32u c = 0; c < d.c; ++c) {
                    const std::size_t k = n * stride + c;
                    SCOPED_TRACE(config_name(cfg) + " " + f.what + " slot " + std::to_string(k));
                    EXPECT_GT(lo[k], 0.0);
                    EXPECT_LT(hi[k], 255.0);
                    EXPECT_EQ(padHi[k], 255.0);
                    EXPECT_EQ(padLo[k], 0.0);
                    if (c > 0) {
                        EXPECT_NE(hi[k], hi[k - 1]);
                        EXPECT_NE(lo[k], lo[k - 1]);
                    }
                    if (n > 0) {
                        EXPECT_NE(hi[k], hi[k - stride]);
                        EXPECT_NE(lo[k], lo[k - stride]);
                    }
                }
        }
    }
}

// An all-channel maximum or minimum that leaves one channel out: across the
// further calls of every three-channel case of the maximum and the minimum,
// whole-region and partial, every channel holds, in every image, the largest
// value over all three channels in some call and the smallest in some call,
// at least 5 levels clear of the other two channels' (so neither a tie nor a
// rounding of the float types decides it). Leaving out the last channel of
// the maximum or the first of the minimum fails the call on the case's own
// regions alone.
TEST(StatisticalRefs, ContrastInputGivesEveryChannelTheAllChannelExtremes) {
    for (const TestConfig& cfg : statistics_configs()) {
        if (cfg.backend != VEXO_HOST_BACKEND || cfg.dtype != DType::U8 || cfg.layoutIn == Layout::PLN1) continue;
        SCOPED_TRACE(config_name(cfg));
        const VexotDesc d = make_src_descriptor(cfg, true);
        std::vector<bool> topIn(d.n * 3, false), bottomIn(d.n * 3, false);
        const std::vector<StatisticsFurtherInput> inputs = statistics_further_inputs(cfg, d, AllChannelResult::Extreme);
        for (std::size_t k = 0; k < inputs.size(); ++k) {
            const StatisticsFurtherInput& f = inputs[k];
            const std::vector<unsigned char> in =
                statistics_contrast_input<unsigned char>(d, f.regions.data(), XYWH, cfg.dtype, f.turn);
            const std::vector<double> hi = tensor_max_reference(in.data(), d, f.regions.data(), XYWH);
            const std::vector<double> lo = tensor_min_reference(in.data(), d, f.regions.data(), XYWH);
            for (Vexo32u n = 0; n < d.n; ++n)
                for (Vexo32u c = 0; c < 3; ++c) {
                    bool top = true, bottom = true;
                    for (Vexo32u o = 0; o < 3; ++o) {
                        if (o == c) continue;
                        top = top && hi[n * 4 + c] >= hi[n * 4 + o] + 5.0;
                        bottom = bottom && lo[n * 4 + c] + 5.0 <= lo[n * 4 + o];
                    }
                    topIn[n * 3 + c] = topIn[n * 3 + c] || top;
                    bottomIn[n * 3 + c] = bottomIn[n * 3 + c] || bottom;
                }
            if (k == 0) {
                bool top = false, bottom = false;
                for (Vexo32u n = 0; n < d.n; ++n) {
                    top = top || topIn[n * 3 + 2];
                    bottom = bottom || bottomIn[n * 3];
                }
                EXPECT_TRUE(top) << "the call on the case's regions: no image's maximum in the last channel";
                EXPECT_TRUE(bottom) << "the call on the case's regions: no image's minimum in the first channel";
            }
        }
        for (Vexo32u n = 0; n < d.n; ++n)
            for (Vexo32u c = 0; c < 3; ++c) {
                EXPECT_TRUE(topIn[n * 3 + c]) << "image " << n << ": no all-channel maximum in channel " << c;
                EXPECT_TRUE(bottomIn[n * 3 + c]) << "image " << n << ": no all-channel minimum in channel " << c;
            }
    }
}

// An extreme carried from one image into the next (started once per call
// instead of once per image): across the further calls of every case of the
// maximum and the minimum, each later image's maximum lies below the image
// before's in some call, and its minimum above it in some call, in every
// channel and over all three. Carrying either fails such a call.
TEST(StatisticalRefs, ContrastInputPutsLaterImagesBelowAndAbove) {
    for (const TestConfig& cfg : statistics_configs()) {
        if (cfg.backend != VEXO_HOST_BACKEND || cfg.dtype != DType::U8) continue;
        SCOPED_TRACE(config_name(cfg));
        const VexotDesc d = make_src_descriptor(cfg, true);
        const std::size_t stride = reduction_stride(d), slots = d.c == 3 ? 4 : 1;
        std::vector<bool> maxBelow(d.n * slots, false), minAbove(d.n * slots, false);
        for (const StatisticsFurtherInput& f : statistics_further_inputs(cfg, d, AllChannelResult::Extreme)) {
            const std::vector<unsigned char> in =
                statistics_contrast_input<unsigned char>(d, f.regions.data(), XYWH, cfg.dtype, f.turn);
            const std::vector<double> hi = tensor_max_reference(in.data(), d, f.regions.data(), XYWH);
            const std::vector<double> lo = tensor_min_reference(in.data(), d, f.regions.data(), XYWH);
            for (Vexo32u n = 1; n < d.n; ++n)
                for (std::size_t s = 0; s < slots; ++s) {
                    const std::size_t k = n * stride + s;
                    maxBelow[n * slots + s] = maxBelow[n * slots + s] || hi[k] < hi[k - stride];
                    minAbove[n * slots + s] = minAbove[n * slots + s] || lo[k] > lo[k - stride];
                }
        }
        for (Vexo32u n = 1; n < d.n; ++n)
            for (std::size_t s = 0; s < slots; ++s) {
                EXPECT_TRUE(maxBelow[n * slots + s]) << "image " << n << " slot " << s << ": maximum never below";
                EXPECT_TRUE(minAbove[n * slots + s]) << "image " << n << " slot " << s << ": minimum never above";
            }
    }
}

// A region's first or last row or column left out: across the further calls
// of every case of the maximum and the minimum, each of them holds, alone,
// every channel's maximum in some call and its minimum in some call, the
// all-channel ones too, in every image: the extremes over the region without
// that row or column differ from the region's.
TEST(StatisticalRefs, ContrastInputPutsEachExtremeAloneAtTheRegionsEdges) {
    struct Edge {
        const char* name;
        int dx, dy, dw, dh;
    };
    const Edge edges[] = {{"first row", 0, 1, 0, -1},
                          {"last row", 0, 0, 0, -1},
                          {"first column", 1, 0, -1, 0},
                          {"last column", 0, 0, -1, 0}};
    for (const TestConfig& cfg : statistics_configs()) {
        if (cfg.backend != VEXO_HOST_BACKEND || cfg.dtype != DType::U8) continue;
        SCOPED_TRACE(config_name(cfg));
        const VexotDesc d = make_src_descriptor(cfg, true);
        const std::size_t length = reduction_length(d);
        for (const Edge& e : edges) {
            std::vector<bool> maxThere(length, false), minThere(length, false);
            for (const StatisticsFurtherInput& f : statistics_further_inputs(cfg, d, AllChannelResult::Extreme)) {
                const std::vector<unsigned char> in =
                    statistics_contrast_input<unsigned char>(d, f.regions.data(), XYWH, cfg.dtype, f.turn);
                std::vector<VexotROI> without = f.regions;
                for (VexotROI& r : without) {
                    r.xywhROI.xy.x += e.dx;
                    r.xywhROI.xy.y += e.dy;
                    r.xywhROI.roiWidth += e.dw;
                    r.xywhROI.roiHeight += e.dh;
                }
                const std::vector<double> hi = tensor_max_reference(in.data(), d, f.regions.data(), XYWH);
                const std::vector<double> lo = tensor_min_reference(in.data(), d, f.regions.data(), XYWH);
                const std::vector<double> hiWithout = tensor_max_reference(in.data(), d, without.data(), XYWH);
                const std::vector<double> loWithout = tensor_min_reference(in.data(), d, without.data(), XYWH);
                for (std::size_t k = 0; k < length; ++k) {
                    maxThere[k] = maxThere[k] || hiWithout[k] != hi[k];
                    minThere[k] = minThere[k] || loWithout[k] != lo[k];
                }
            }
            for (std::size_t k = 0; k < length; ++k) {
                EXPECT_TRUE(maxThere[k]) << e.name << ": slot " << k << "'s maximum never there alone";
                EXPECT_TRUE(minThere[k]) << e.name << ": slot " << k << "'s minimum never there alone";
            }
        }
    }
}

// An all-channel mean that leaves one channel out (the mean of the other two
// channels' means): on the first call alone, of every three-channel case,
// it lies at least 5 levels from the three channels' mean in some image,
// whichever channel it leaves out. So the suites whose all-channel result
// every channel goes into need no second turn in whole-region cases.
TEST(StatisticalRefs, ContrastInputMovesTheAllChannelMeanOfAnyTwoChannels) {
    for (const TestConfig& cfg : statistics_configs()) {
        if (cfg.backend != VEXO_HOST_BACKEND || cfg.dtype != DType::U8 || cfg.layoutIn == Layout::PLN1) continue;
        SCOPED_TRACE(config_name(cfg));
        const VexotDesc d = make_src_descriptor(cfg, true);
        const StatisticsFurtherInput f = statistics_further_inputs(cfg, d, AllChannelResult::Combined).front();
        const std::vector<unsigned char> in =
            statistics_contrast_input<unsigned char>(d, f.regions.data(), XYWH, cfg.dtype, f.turn);
        const std::vector<double> mean = tensor_mean_reference(in.data(), d, f.regions.data(), XYWH);
        for (Vexo32u left = 0; left < 3; ++left) {
            double farthest = 0.0;
            for (Vexo32u n = 0; n < d.n; ++n) {
                double others = 0.0;
                for (Vexo32u c = 0; c < 3; ++c)
                    if (c != left) others += mean[n * 4 + c];
                farthest = std::max(farthest, std::fabs(others / 2.0 - mean[n * 4 + 3]));
            }
            EXPECT_GE(farthest, 5.0) << "channel " << left << " left out";
        }
    }
}

// The result array of the statistics call with moved regions starts apart
// from every expected value in a value its type holds: no conversion out of
// the type's range, and at least 127 away for the 8-bit extremes, 1000 for
// the sums and the floating-point results.
TEST(StatisticalRefs, ResultStartLiesApartInTheType) {
    for (int v = 0; v <= 255; ++v) {
        const unsigned char u = result_apart_from<unsigned char>(v);
        EXPECT_GE(std::abs(static_cast<int>(u) - v), 127) << v;
    }
    for (int v = -128; v <= 127; ++v) {
        const signed char i = result_apart_from<signed char>(v);
        EXPECT_GE(std::abs(static_cast<int>(i) - v), 127) << v;
    }
    EXPECT_EQ(result_apart_from<unsigned long long>(9792000.0), 9793000ull);
    EXPECT_EQ(result_apart_from<long long>(-9276.0), -8276);
    EXPECT_EQ(result_apart_from<float>(0.5), 1000.5f);
    // Half precision holds 1000.25 as 1000.
    EXPECT_EQ(static_cast<float>(result_apart_from<half_float::half>(0.25)), 1000.0f);
    EXPECT_EQ(result_apart_from<unsigned char>(-kInf), 0);
}

// The bounds of the threshold suite's further calls: the parameter sets'
// bounds (the even images of the per-image call) lie at least 0.4 of a level
// from every value of every element type, so a library that compares in
// single precision, in double or (F16) with the bound rounded to half
// precision decides every pixel alike. The whole scale (the odd images of the
// per-image call) and the call whose ranges are spanned by two region pixels
// put their bounds on stored values themselves, each exact in single (and
// half) precision, so the closed range holds them in any of those precisions:
// the whole scale is the type's lowest and highest value.
TEST(StatisticalRefs, ThresholdFurtherBoundsLieOffEveryLevel) {
    const float raws[] = {29.5f, 100.5f, 69.5f, 140.5f, 109.5f, 180.5f};
    for (DType dt : {DType::U8, DType::I8, DType::F16, DType::F32}) {
        const bool unit = dt == DType::F16 || dt == DType::F32;
        const double level = unit ? 1.0 / 255.0 : 1.0;
        // The suite's conversion of a raw bound, in single precision.
        const auto bound_of = [&](float raw) { return unit ? raw / 255.0f : (dt == DType::I8 ? raw - 128.0f : raw); };
        const float wholeMin = bound_of(kThresholdWholeScaleMin), wholeMax = bound_of(kThresholdWholeScaleMax);
        EXPECT_EQ(static_cast<double>(wholeMin), threshold_black(dt)) << dtype_name(dt);
        EXPECT_EQ(static_cast<double>(wholeMax), threshold_white(dt)) << dtype_name(dt);
        for (int k = 0; k < 256; ++k) {
            double v = 0.0;
            switch (dt) {
            case DType::U8: v = k; break;
            case DType::I8: v = k - 128; break;
            case DType::F16: v = to_double(from_double<half_float::half>(k / 255.0)); break;
            default: v = static_cast<float>(k / 255.0); break;
            }
            EXPECT_EQ(static_cast<double>(static_cast<float>(v)), v);
            {
                SCOPED_TRACE(std::string(dtype_name(dt)) + " level " + std::to_string(k) + " whole scale");
                EXPECT_GE(v, static_cast<double>(wholeMin));
                EXPECT_LE(v, static_cast<double>(wholeMax));
                if (dt == DType::F16) {
                    EXPECT_GE(v, to_double(from_double<half_float::half>(wholeMin)));
                    EXPECT_LE(v, to_double(from_double<half_float::half>(wholeMax)));
                }
            }
            for (float raw : raws) {
                const float bound = bound_of(raw);
                SCOPED_TRACE(std::string(dtype_name(dt)) + " level " + std::to_string(k) + " bound " +
                             std::to_string(raw));
                EXPECT_GE(std::abs(v - static_cast<double>(bound)), 0.4 * level);
                if (dt == DType::F16) {
                    const double rounded = to_double(from_double<half_float::half>(bound));
                    EXPECT_EQ(v < rounded, v < static_cast<double>(bound));
                }
            }
        }
    }
}

}  // namespace
