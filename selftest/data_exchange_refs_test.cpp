// Worked values of the data exchange references: greyscale weights and
// rounding, the fixed-point YUV coefficients and the three chroma modes, and
// the demosaicing of the smallest regions.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/bayer_to_rgb_ref.hpp"
#include "reference/color_to_greyscale_ref.hpp"
#include "reference/yuv_to_rgb_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotSubpixelLayout RGB = VexotSubpixelLayout::RGBtype;
constexpr VexotSubpixelLayout BGR = VexotSubpixelLayout::BGRtype;

TEST(DataExchangeReferences, GreyscaleWeights) {
    EXPECT_EQ(color_to_greyscale_scalar(255, 0, 0, DType::U8, RGB), 76);
    EXPECT_EQ(color_to_greyscale_scalar(255, 0, 0, DType::U8, BGR), 29);
    EXPECT_EQ(color_to_greyscale_scalar(0, 255, 0, DType::U8, BGR), 150);
    EXPECT_EQ(color_to_greyscale_scalar(0, 0, 250, DType::U8, RGB), 28);  // exactly 28.5, to even
    EXPECT_EQ(color_to_greyscale_scalar(0, 0, 250, DType::U8, BGR), 75);
    EXPECT_EQ(color_to_greyscale_scalar(127, -128, -128, DType::I8, RGB), -52);
    EXPECT_EQ(color_to_greyscale_scalar(127, -128, -128, DType::I8, BGR), -99);
    EXPECT_EQ(color_to_greyscale_scalar(-128, -128, 122, DType::I8, RGB), -99);
    EXPECT_EQ(color_to_greyscale_scalar(1, 1, 1, DType::F32, RGB), 1.0 - 1.1102230246251565e-16);
    for (int v = 0; v < 256; ++v) EXPECT_EQ(color_to_greyscale_scalar(v, v, v, DType::U8, RGB), v);
}

TEST(DataExchangeReferences, YuvFixedCoefficients) {
    const YuvFixedCoeffs full709 = yuv_fixed_coeffs(VexotColorStandard_BT709, VexotColorRange_FULL);
    EXPECT_EQ(full709.crv, 103206);
    EXPECT_EQ(full709.cgu, -12275);
    EXPECT_EQ(full709.cy, 65536);
    EXPECT_EQ(full709.c, 32768);
    const YuvFixedCoeffs studio601 = yuv_fixed_coeffs(VexotColorStandard_BT601, VexotColorRange_STUDIO);
    EXPECT_EQ(studio601.crv, 89830);
    EXPECT_EQ(studio601.cgv, -45756);
    EXPECT_EQ(studio601.c, -1305922);
    // A value that names no standard: BT601 gains, BT709 weights.
    EXPECT_EQ(yuv_fixed_coeffs(static_cast<VexotColorStandard>(8), VexotColorRange_STUDIO).crv, 89830);
    EXPECT_EQ(yuv_luma_weights(static_cast<VexotColorStandard>(8)).wr, 0.2126);
}

// Converts one w x h image with unpadded rows (one chroma row per two luma
// rows) into a destination poisoned with 0xA5.
std::vector<Vexo8u> convert(const std::vector<Vexo8u>& y, const std::vector<Vexo8u>& uv, Vexo32u w, Vexo32u h,
                            VexotColorRange range, YuvChromaUpsample mode) {
    std::vector<Vexo8u> dst(3 * w * h, 0xA5);
    yuv_to_rgb_reference(y.data(), uv.data(), dst.data(), w, w, 3 * w, w, h, VexotColorStandard_BT601, range, mode);
    return dst;
}

TEST(DataExchangeReferences, YuvStudioWhiteAndBlack) {
    const std::vector<Vexo8u> uv(4, 128);
    for (YuvChromaUpsample mode : {YuvChromaUpsample::Nearest, YuvChromaUpsample::LinearV, YuvChromaUpsample::CubicV}) {
        const int white = mode == YuvChromaUpsample::CubicV ? 253 : 255;
        const std::vector<Vexo8u> w = convert(std::vector<Vexo8u>(8, 235), uv, 2, 4, VexotColorRange_STUDIO, mode);
        const std::vector<Vexo8u> b = convert(std::vector<Vexo8u>(8, 16), uv, 2, 4, VexotColorRange_STUDIO, mode);
        for (std::size_t i = 0; i < w.size(); ++i) {
            EXPECT_EQ(w[i], white) << static_cast<int>(mode) << " byte " << i;
            EXPECT_EQ(b[i], 0) << static_cast<int>(mode) << " byte " << i;
        }
    }
}

TEST(DataExchangeReferences, YuvChromaRows) {
    // Chroma rows of distinct U and V; luma 128 everywhere, full range.
    const std::vector<Vexo8u> y(2 * 6, 128);
    const std::vector<Vexo8u> uv{100, 150, 140, 90, 60, 200};
    const std::vector<Vexo8u> nearest = convert(y, uv, 2, 6, VexotColorRange_FULL, YuvChromaUpsample::Nearest);
    const std::vector<Vexo8u> linear = convert(y, uv, 2, 6, VexotColorRange_FULL, YuvChromaUpsample::LinearV);
    const std::vector<Vexo8u> cubic = convert(y, uv, 2, 6, VexotColorRange_FULL, YuvChromaUpsample::CubicV);
    for (Vexo32u row = 0; row < 6; ++row) {
        // Both columns of a row share one chroma pair.
        for (int c = 0; c < 3; ++c) EXPECT_EQ(nearest[6 * row + c], nearest[6 * row + 3 + c]);
        // Odd rows and row 0 of the linear mode equal the nearest mode.
        if (row % 2 == 1 || row == 0) {
            for (int c = 0; c < 6; ++c) EXPECT_EQ(linear[6 * row + c], nearest[6 * row + c]) << "row " << row;
        }
    }
    // Row 2 of the linear mode averages chroma rows 0 and 1: U 120, V 120.
    double rgb[3];
    yuv_to_rgb_pixel(128, 120, 120, VexotColorStandard_BT601, VexotColorRange_FULL, rgb);
    EXPECT_EQ(linear[12], static_cast<Vexo8u>(std::nearbyint(rgb[0])));
    // Neutral chroma through the cubic filter stays neutral on every row.
    const std::vector<Vexo8u> grey = convert(y, std::vector<Vexo8u>(6, 128), 2, 6, VexotColorRange_FULL,
                                             YuvChromaUpsample::CubicV);
    for (Vexo8u v : grey) EXPECT_EQ(v, 128);
    EXPECT_NE(cubic, nearest);
}

TEST(DataExchangeReferences, YuvCubicRoundsTiesUp) {
    // Luma row 3 reads chroma rows 0 to 3 with the odd taps, none clamped.
    // U 120, 120, 136, 168 filter to 122.5 exactly: the filter's constant
    // 2^18 rounds it up to 123. U 128, 128, 129, 190 filter to 126.4998
    // (2^19 times it is 128 short of the tie): 126. The cubic suite's further
    // call puts its chroma sums on both, so the expected byte at a tie is the
    // one the fixed-point filter defines.
    struct Tie {
        Vexo8u u[4];
        int filtered;
    };
    const YuvFixedCoeffs k = yuv_fixed_coeffs(VexotColorStandard_BT601, VexotColorRange_FULL);
    for (const Tie& t : {Tie{{120, 120, 136, 168}, 123}, Tie{{128, 128, 129, 190}, 126}}) {
        std::vector<Vexo8u> uv(8, 128);
        for (int r = 0; r < 4; ++r) uv[2 * r] = t.u[r];
        const std::vector<Vexo8u> out =
            convert(std::vector<Vexo8u>(2 * 8, 128), uv, 2, 8, VexotColorRange_FULL, YuvChromaUpsample::CubicV);
        double rgb[3], below[3];
        yuv_to_rgb_pixel_fixed(128, t.filtered, 128, k, rgb);
        yuv_to_rgb_pixel_fixed(128, t.filtered - 1, 128, k, below);
        ASSERT_NE(rgb[2], below[2]) << "a step of U shows in blue";
        EXPECT_EQ(out[6 * 3 + 2], static_cast<int>(rgb[2])) << "U " << t.filtered;
        EXPECT_EQ(out[6 * 3 + 3 + 2], static_cast<int>(rgb[2])) << "U " << t.filtered;
    }
}

TEST(DataExchangeReferences, BayerTwoByTwo) {
    // RGGB block R=10, G=20, G=40, B=80: each missing colour is the mean of
    // the block's cells of that colour.
    const VexotDesc sd = make_descriptor(TensorShape{1, 1, 2, 2}, DType::U8, Layout::PLN1, false);
    const VexotDesc dd = make_descriptor(TensorShape{1, 3, 2, 2}, DType::U8, Layout::PKD3, false);
    const unsigned char src[4] = {10, 20, 40, 80};
    std::vector<unsigned char> dst(12, 0);
    const VexotROI roi = selftest::ltrb(0, 0, 1, 1);
    bayer_to_rgb_reference<unsigned char>(src, sd, dst.data(), dd, DType::U8, &roi, VexotRoiType::LTRB,
                                          VexotBayerPattern_RGGB);
    EXPECT_EQ(dst, (std::vector<unsigned char>{10, 30, 80, 10, 20, 80, 10, 40, 80, 10, 30, 80}));
}

TEST(DataExchangeReferences, BayerPhaseAtRegionCorner) {
    // The cell at the region's corner takes the pattern's first letter
    // whatever the parity of the region's origin.
    EXPECT_EQ(bayer_colour(VexotBayerPattern_GBRG, 0, 0), 'G');
    EXPECT_EQ(bayer_colour(VexotBayerPattern_GBRG, 0, 1), 'B');
    EXPECT_EQ(bayer_colour(VexotBayerPattern_GBRG, 1, 0), 'R');
    const VexotDesc sd = make_descriptor(TensorShape{1, 1, 2, 3}, DType::U8, Layout::PLN1, false);
    const VexotDesc dd = make_descriptor(TensorShape{1, 3, 2, 2}, DType::U8, Layout::PLN3, false);
    const unsigned char src[6] = {99, 10, 20, 99, 40, 80};
    std::vector<unsigned char> dst(12, 0);
    const VexotROI roi = selftest::xywh(1, 0, 2, 2);
    bayer_to_rgb_reference<unsigned char>(src, sd, dst.data(), dd, DType::U8, &roi, VexotRoiType::XYWH,
                                          VexotBayerPattern_RGGB);
    EXPECT_EQ(dst[0], 10);  // red at the region's corner, not the 99 left of it
    EXPECT_EQ(dst[4 + 0], 30);
    EXPECT_EQ(dst[8 + 0], 80);
}

}  // namespace
