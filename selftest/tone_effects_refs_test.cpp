// Tests of the tone and distortion effect references (pixelate, posterize,
// solarize, vignette, water): hand-worked values, the arguments they refuse
// rather than reading outside their buffers or dividing by zero, and the
// margins that keep the suites' further calls off ties.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/pixelate_ref.hpp"
#include "reference/posterize_ref.hpp"
#include "reference/solarize_ref.hpp"
#include "reference/vignette_ref.hpp"
#include "reference/water_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

TEST(PixelateReference, IntermediateExtents) {
    const struct { Vexo32u extent, at87p5, at50; } rows[] = {
        {48, 6, 24}, {55, 6, 27}, {36, 4, 18}, {27, 3, 13}, {24, 3, 12}, {18, 2, 9}, {7, 1, 3}};
    for (const auto& r : rows) {
        EXPECT_EQ(pixelate_intermediate_extent(r.extent, 87.5), r.at87p5) << r.extent;
        EXPECT_EQ(pixelate_intermediate_extent(r.extent, 50.0), r.at50) << r.extent;
    }
    EXPECT_EQ(pixelate_intermediate_extent(48, 100.0), 1u);
    EXPECT_EQ(pixelate_intermediate_extent(48, 0.0), 48u);
}

// A percentage outside [0, 100] would size the intermediate beyond the
// planes it shares with the source (or wrap): refused, naming the argument.
TEST(PixelateReference, RefusesPercentageOutsideRange) {
    for (double p : {-1.0, 100.5, std::nan("")}) {
        try {
            pixelate_intermediate_extent(48, p);
            ADD_FAILURE() << "accepted " << p;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("pixelationPercentage"), std::string::npos) << e.what();
        }
    }
}

// The worked case of a U8 PLN1 2x36x48 batch filled flat: the top-left block
// of image 0 at 87.5 is the mean of source columns 3 and 4 of row 4 (218 and
// 255, rounded half to even), at 50 the mean of the first 2 x 2 block.
TEST(PixelateReference, WorkedBlocks) {
    const VexotDesc d = make_descriptor({2, 1, 36, 48}, DType::U8, Layout::PLN1, true);
    std::vector<unsigned char> src(element_count(d)), dst(element_count(d));
    fill_input(src.data(), src.size(), DType::U8, 0);
    const std::vector<VexotROI> roi = make_roi(d, Roi::Full);
    pixelate_reference(src.data(), dst.data(), d, DType::U8, roi.data(), XYWH, 87.5);
    EXPECT_EQ(dst[0], 236);
    EXPECT_EQ(dst[7], 236);                // the block is 8 columns wide
    EXPECT_EQ(dst[8 * 56], 236);           // and 9 rows high
    EXPECT_NE(dst[8], 236);
    pixelate_reference(src.data(), dst.data(), d, DType::U8, roi.data(), XYWH, 50.0);
    EXPECT_EQ(dst[0], 42);
    EXPECT_EQ(dst[57], 42);

    const VexotDesc di = make_descriptor({2, 1, 36, 48}, DType::I8, Layout::PLN1, true);
    std::vector<signed char> srci(element_count(di)), dsti(element_count(di));
    fill_input(srci.data(), srci.size(), DType::I8, 0);
    pixelate_reference(srci.data(), dsti.data(), di, DType::I8, roi.data(), XYWH, 87.5);
    EXPECT_EQ(dsti[0], 108);
}

TEST(PosterizeReference, WorkedValues) {
    const struct { DType dt; double in, b4, b2; } rows[] = {
        {DType::U8, 85, 80, 64},   {DType::U8, 196, 192, 192}, {DType::U8, 11, 0, 0},
        {DType::I8, -43, -48, -64}, {DType::I8, -117, -128, -128}, {DType::I8, 105, 96, 64},
        {DType::I8, -1, -16, -64}, {DType::F32, 85 / 255.0, 80 / 255.0, 64 / 255.0},
        {DType::F32, -0.2, 0, 0},  {DType::F32, 1.5, 240 / 255.0, 192 / 255.0}, {DType::F32, 0.5, 128 / 255.0, 128 / 255.0}};
    for (const auto& r : rows) {
        EXPECT_EQ(posterize_scalar(r.in, r.dt, 4), r.b4) << dtype_name(r.dt) << " " << r.in;
        EXPECT_EQ(posterize_scalar(r.in, r.dt, 2), r.b2) << dtype_name(r.dt) << " " << r.in;
    }
    EXPECT_EQ(posterize_scalar(-128, DType::I8, 0), -128);
    EXPECT_EQ(posterize_scalar(77, DType::U8, 8), 77);
}

// A bit count above 8 (or below 0) would shift the mask out of the 8-bit
// code: refused, naming the argument.
TEST(PosterizeReference, RefusesBitCountOutsideCode) {
    for (int b : {-1, 9}) {
        try {
            posterize_mask(b);
            ADD_FAILURE() << "accepted " << b;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("levelBits"), std::string::npos) << e.what();
        }
    }
}

TEST(SolarizeReference, WorkedValues) {
    const struct { DType dt; double in, out; } rows[] = {
        {DType::U8, 0, 0},    {DType::U8, 127, 127}, {DType::U8, 128, 127},  {DType::U8, 200, 55},
        {DType::U8, 255, 0},  {DType::I8, -128, -128}, {DType::I8, -1, -1},  {DType::I8, 0, -1},
        {DType::I8, 100, -101}, {DType::I8, 127, -128}, {DType::F32, 0.5, 0.5}, {DType::F32, 1.0, 0.0},
        {DType::F32, 0.25, 0.25}};
    for (const auto& r : rows) EXPECT_EQ(solarize_scalar(r.in, r.dt, 0.5), r.out) << dtype_name(r.dt) << " " << r.in;
}

// The solarize suite's second threshold for the 8-bit types lies a quarter
// of a level below the level of an input value: 255 times it lies clear of
// the level and of the half below it, in double and in single precision, so
// the rounded integer threshold and a plain comparison with 255 times the
// threshold invert that level and keep the one below it alike.
TEST(SolarizeReference, SecondThresholdLiesBetweenLevels) {
    for (int level = 1; level <= 255; ++level) {
        SCOPED_TRACE(level);
        const float t = solarize_threshold_below_level(level);
        for (const double scaled : {255.0 * static_cast<double>(t), static_cast<double>(255.0f * t)}) {
            EXPECT_GE(level - scaled, 0.24);
            EXPECT_GE(scaled - (level - 0.5), 0.24);
        }
        const double plain = 255.0 * static_cast<double>(t);
        EXPECT_TRUE(level >= plain && !(level - 1 >= plain));
        EXPECT_EQ(solarize_scalar(level, DType::U8, t), 255 - level);
        EXPECT_EQ(solarize_scalar(level - 1, DType::U8, t), level - 1);
        EXPECT_EQ(solarize_scalar(level - 128, DType::I8, t), 127 - level);
        EXPECT_EQ(solarize_scalar(level - 129, DType::I8, t), level - 129);
    }
}

// The posterize suite's stretched float input: 255 times every stored value
// lies at least a fifth of a code from the ties of the rounding (in double
// and in single precision), and about half the values lie outside [0, 1].
template <typename T>
void expect_stretched_off_ties(DType dt) {
    SCOPED_TRACE(dtype_name(dt));
    std::vector<T> fill(256);
    fill_input<T>(fill.data(), fill.size(), dt, 0);
    double closest = 1.0;
    int outside = 0;
    for (const T& u : fill) {
        const double v = to_double(from_double<T>(posterize_stretched(to_double(u))));
        for (const double code : {v * 255.0, static_cast<double>(static_cast<float>(v) * 255.0f)})
            closest = std::min(closest, 0.5 - std::fabs(code - std::round(code)));
        if (v < 0.0 || v > 1.0) ++outside;
    }
    EXPECT_GE(closest, 0.2);
    EXPECT_GE(outside, 120);
}

TEST(PosterizeReference, StretchedInputKeepsOffRoundingTies) {
    expect_stretched_off_ties<half_float::half>(DType::F16);
    expect_stretched_off_ties<float>(DType::F32);
}

// The pixelate suite's further call with regions of each image's own: the
// enlarging pass of every region of the call, at both percentages, never
// samples the intermediate at a half texel, where nearest-neighbour sampling
// would hang on the last bit of the position. Output k of an extent W reads
// intermediate texel floor((k + 1/2) * w / W) of an intermediate extent w.
TEST(PixelateReference, FurtherCallRegionsKeepNearestNeighbourOffTies) {
    for (const Vexo32u width : {48u, 55u}) {
        const VexotDesc d = make_descriptor({2, 3, 36, width}, DType::U8, Layout::PKD3, true);
        for (const VexotROI& r : varied_roi(d, Roi::Partial))
            for (const Vexo32u extent : {static_cast<Vexo32u>(r.xywhROI.roiWidth), static_cast<Vexo32u>(r.xywhROI.roiHeight)})
                for (const double percentage : {87.5, 50.0}) {
                    const Vexo32u inter = pixelate_intermediate_extent(extent, percentage);
                    for (Vexo32u k = 0; k < extent; ++k) {
                        const double at = (k + 0.5) * inter / extent;
                        EXPECT_GE(std::fabs(at - std::round(at)), 0.01)
                            << extent << " from " << inter << " at " << percentage << ", output " << k;
                    }
                }
    }
}

// The pixelate suite's further calls with regions 11 columns wide and 26
// rows high: no output of the enlarge samples the grid within 0.01 of a
// half texel at either percentage, and at 87.5 the narrow regions' grid is
// one column wide while some output row of the tall regions lies under one
// grid row at its top edge and under the next at its centre.
TEST(PixelateReference, NarrowAndTallRegionsKeepOffTiesAndTellTheFaults) {
    for (const Vexo32u width : {48u, 55u}) {
        const VexotDesc d = make_descriptor({2, 3, 36, width}, DType::U8, Layout::PKD3, true);
        const VexotROI narrow = pixelate_narrow_roi(d)[0];
        const VexotROI tall = pixelate_uneven_rows_roi(d)[0];
        ASSERT_LE(narrow.xywhROI.xy.x + narrow.xywhROI.roiWidth, static_cast<int>(width));
        ASSERT_LE(tall.xywhROI.xy.y + tall.xywhROI.roiHeight, 36);
        for (const Vexo32s extent : {narrow.xywhROI.roiWidth, narrow.xywhROI.roiHeight, tall.xywhROI.roiWidth,
                                     tall.xywhROI.roiHeight})
            for (const double percentage : {87.5, 50.0}) {
                const Vexo32u e = static_cast<Vexo32u>(extent);
                const Vexo32u inter = pixelate_intermediate_extent(e, percentage);
                for (Vexo32u k = 0; k < e; ++k) {
                    const double at = (k + 0.5) * inter / e;
                    EXPECT_GE(std::fabs(at - std::round(at)), 0.01)
                        << extent << " from " << inter << " at " << percentage << ", output " << k;
                }
            }
        EXPECT_EQ(pixelate_intermediate_extent(static_cast<Vexo32u>(narrow.xywhROI.roiWidth), 87.5), 1u);
        const Vexo32u h = static_cast<Vexo32u>(tall.xywhROI.roiHeight);
        const Vexo32u inter = pixelate_intermediate_extent(h, 87.5);
        int rowsTold = 0;
        for (Vexo32u k = 0; k < h; ++k)
            if (std::floor(static_cast<double>(k) * inter / h) != std::floor((k + 0.5) * inter / h)) ++rowsTold;
        EXPECT_GE(rowsTold, 1);
    }
}

TEST(VignetteReference, WorkedWeights) {
    EXPECT_NEAR(vignette_weight(0, 0, 48, 36, 6), 0.0959671, 1e-7);
    EXPECT_NEAR(vignette_weight(47, 35, 48, 36, 6), 0.118813, 1e-6);
    EXPECT_EQ(vignette_weight(24, 18, 48, 36, 6), 1.0);
    EXPECT_NEAR(vignette_weight(0, 0, 13, 45, 6), 0.199574, 1e-6);
    EXPECT_EQ(vignette_scalar(200, vignette_weight(0, 0, 48, 36, 6), DType::U8), 19);
}

// A one-pixel region has radius 0: the weight would be 0 / 0. Refused; a
// region one pixel wide but taller has a radius and is fine.
TEST(VignetteReference, RefusesRegionWithoutRadius) {
    EXPECT_THROW(vignette_weight(0, 0, 1, 1, 6), std::invalid_argument);
    EXPECT_NO_THROW(vignette_weight(0, 0, 1, 2, 6));
    const VexotDesc d = make_descriptor({1, 1, 4, 4}, DType::U8, Layout::PLN1, false);
    std::vector<unsigned char> src(element_count(d), 9), dst(element_count(d));
    const VexotROI roi = selftest::xywh(1, 1, 1, 1);
    const float intensity = 6;
    EXPECT_THROW(vignette_reference(src.data(), d, dst.data(), d, DType::U8, &roi, XYWH, &intensity),
                 std::invalid_argument);
}

// Amplitudes 2 and 5, frequencies 5.8 and 1.2, phases 10 and 15 as the suite
// passes them, region at the origin.
TEST(WaterReference, WorkedPositions) {
    const double ax = 2.0f, ay = 5.0f, fx = 5.8f, fy = 1.2f, px = 10.0f, py = 15.0f;
    const struct { double x, y; long sx, sy; } rows[] = {{0, 0, -1, -4}, {5, 3, 7, 0}, {10, 10, 8, 9}, {47, 35, 46, 32}};
    for (const auto& r : rows) {
        double sx = 0, sy = 0;
        water_map(r.x, r.y, 0, 0, ax, ay, fx, fy, px, py, sx, sy);
        EXPECT_EQ(static_cast<long>(std::floor(sx + 0.5)), r.sx) << r.x << "," << r.y;
        EXPECT_EQ(static_cast<long>(std::floor(sy + 0.5)), r.sy) << r.x << "," << r.y;
    }
}

// The water suite's wave for odd images moves every row and column of the
// suite's images (rows below 36, columns below 55) by at least a twentieth of
// a pixel off a half, where nearest-neighbour sampling would hang on the last
// bit of a sine; the amplitudes reach more than a pixel along both axes.
TEST(WaterReference, OddSurfaceKeepsSamplesOffHalves) {
    const WaterSurface w = kWaterOddSurface;
    double closest = 1.0, reachX = 0.0, reachY = 0.0;
    for (int y = 0; y < 36; ++y)
        for (int x = 0; x < 55; ++x) {
            double sx = 0, sy = 0;
            water_map(x, y, 0, 0, w.amplX, w.amplY, w.freqX, w.freqY, w.phaseX, w.phaseY, sx, sy);
            for (const double shift : {sx - x, sy - y})
                closest = std::min(closest, std::fabs(shift - std::floor(shift) - 0.5));
            reachX = std::max(reachX, std::fabs(sx - x));
            reachY = std::max(reachY, std::fabs(sy - y));
        }
    EXPECT_GE(closest, 0.05);
    EXPECT_GT(reachX, 1.0);
    EXPECT_GT(reachY, 1.0);
}

// A planar batch of two images whose regions, intensities and surfaces
// differ: every element of each region block is the one the per-element
// rules give (vignette_weight of its pixel, water_map of its position), value
// for value, in every channel.
struct TwoImageBatch {
    VexotDesc d = make_descriptor({2, 3, 9, 12}, DType::F32, Layout::PLN3, true);
    std::vector<float> src = std::vector<float>(element_count(d));
    std::vector<VexotROI> roi{selftest::xywh(1, 2, 10, 6), selftest::xywh(3, 0, 7, 9)};
    TwoImageBatch() { fill_input(src.data(), src.size(), DType::F32, 0); }
    std::size_t at(Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x) const {
        return n * d.strides.nStride + c * d.strides.cStride + y * d.strides.hStride + x * d.strides.wStride;
    }
};

TEST(VignetteReference, EachPixelWeighedWithItsImagesIntensityAndRegion) {
    const TwoImageBatch b;
    std::vector<float> dst(b.src.size(), -1.0f);
    const float intensity[2] = {6.0f, 1.0f};
    vignette_reference(b.src.data(), b.d, dst.data(), b.d, DType::F32, b.roi.data(), XYWH, intensity);
    for (Vexo32u n = 0; n < 2; ++n) {
        const RoiBounds r = roi_bounds(b.roi[n], XYWH);
        for (Vexo32u c = 0; c < 3; ++c)
            for (Vexo32u y = 0; y < r.h; ++y)
                for (Vexo32u x = 0; x < r.w; ++x) {
                    const double w = vignette_weight(x, y, r.w, r.h, intensity[n]);
                    const float want = from_double<float>(
                        vignette_scalar(b.src[b.at(n, c, r.y0 + y, r.x0 + x)], w, DType::F32));
                    ASSERT_EQ(dst[b.at(n, c, y, x)], want) << n << " " << c << " " << y << " " << x;
                }
    }
}

TEST(WaterReference, EachPixelMovedWithItsImagesSurfaceAndRegion) {
    const TwoImageBatch b;
    std::vector<float> dst(b.src.size(), -1.0f);
    const Vexo32f ax[2] = {2.0f, 3.0f}, ay[2] = {5.0f, 1.5f}, fx[2] = {5.8f, 0.9f}, fy[2] = {1.2f, 2.3f},
                  px[2] = {10.0f, 1.0f}, py[2] = {15.0f, 4.0f};
    water_reference(b.src.data(), b.d, dst.data(), b.d, DType::F32, b.roi.data(), XYWH, ax, ay, fx, fy, px, py);
    for (Vexo32u n = 0; n < 2; ++n) {
        const RoiBounds r = roi_bounds(b.roi[n], XYWH);
        for (Vexo32u c = 0; c < 3; ++c)
            for (Vexo32u y = 0; y < r.h; ++y)
                for (Vexo32u x = 0; x < r.w; ++x) {
                    double sx = 0, sy = 0;
                    water_map(x, y, r.x0, r.y0, ax[n], ay[n], fx[n], fy[n], px[n], py[n], sx, sy);
                    const long xi = static_cast<long>(std::floor(sx + 0.5)), yi = static_cast<long>(std::floor(sy + 0.5));
                    const bool inside = xi >= static_cast<long>(r.x0) && xi < static_cast<long>(r.x0 + r.w) &&
                                        yi >= static_cast<long>(r.y0) && yi < static_cast<long>(r.y0 + r.h);
                    const float want = inside ? b.src[b.at(n, c, static_cast<Vexo32u>(yi), static_cast<Vexo32u>(xi))] : 0.0f;
                    ASSERT_EQ(dst[b.at(n, c, y, x)], want) << n << " " << c << " " << y << " " << x;
                }
    }
}

}  // namespace
