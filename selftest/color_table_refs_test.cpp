// Worked values of the hue-space and table colour references (hue,
// saturation, colour twist, colour jitter, histogram equalisation, look-up
// table): pixels run through the references on a one-row packed image.
#include <array>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/color_jitter_ref.hpp"
#include "reference/color_twist_ref.hpp"
#include "reference/histogram_equalize_ref.hpp"
#include "reference/hue_ref.hpp"
#include "reference/lut_ref.hpp"
#include "reference/saturation_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

// Has to match how selftest::xywh fills a VexotROI: corner first, then width and height.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

using Px = std::array<int, 3>;

// Runs ref(src, desc, dst, desc, roi) on the pixels as one PKD3 row and
// returns the results, pixel by pixel.
template <typename T, class Ref>
std::vector<Px> run_row(const std::vector<Px>& pixels, DType dt, Ref ref) {
    // One pixel per column, so the image is as wide as the list is long. Flat indexing with 3 * i
    // + c depends on a packed row that starts at slot 0 with no gap between pixels.
    const Vexo32u w = static_cast<Vexo32u>(pixels.size());
    const VexotDesc d = make_descriptor(TensorShape{1, 3, 1, w}, dt, Layout::PKD3, false);
    std::vector<T> src(element_count(d)), dst(element_count(d));
    // The cast does not saturate, so callers must give values that fit T: 0 to 255 for U8, -128 to
    // 127 for I8.
    for (Vexo32u i = 0; i < w; ++i)
        for (int c = 0; c < 3; ++c) src[3 * i + c] = static_cast<T>(pixels[i][c]);
    const VexotROI roi = selftest::xywh(0, 0, static_cast<int>(w), 1);
    ref(src.data(), d, dst.data(), d, &roi);
    std::vector<Px> out(w);
    for (Vexo32u i = 0; i < w; ++i)
        for (int c = 0; c < 3; ++c) out[i][c] = static_cast<int>(dst[3 * i + c]);
    // Results are widened to int, so I8 values keep their sign and compare directly with the
    // expected pixels.
    return out;
}

TEST(ColorTableReferences, HueQuarterTurn) {
    // The half-intensity channel lands on 127.5 and rounds to even; where
    // exact arithmetic gives a half, the double-precision steps decide.
    const std::vector<Px> in{{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 1}, {255, 0, 8}, {90, 90, 90}};
    // Red at hue 0 turns to hue 90, halfway between yellow and green: red 127.5, green 255, blue
    // 0. For (255, 0, 1) exact arithmetic gives red 128.5 and for (255, 0, 8) it gives 135.5. Ties
    // to even would make these 128 and 136, but the double steps land at 129 and 135. Grey has no
    // chroma to turn and stays.
    const std::vector<Px> want{{128, 255, 0}, {0, 128, 255}, {255, 0, 128}, {0, 255, 128},
                               {129, 255, 0}, {135, 255, 0}, {90, 90, 90}};
    const auto got = run_row<unsigned char>(in, DType::U8, [](const unsigned char* s, const VexotDesc& sd, unsigned char* d,
                                                               const VexotDesc& dd, const VexotROI* roi) {
        hue_reference<unsigned char>(s, sd, d, dd, DType::U8, roi, XYWH, 90.0);
    });
    EXPECT_EQ(got, want);
}

TEST(ColorTableReferences, SaturationScale) {
    // Generic in the element type, so one lambda serves the U8 and I8 rows; the wrappers below add
    // the dtype that run_row does not pass on.
    auto sat = [](const auto* s, const VexotDesc& sd, auto* d, const VexotDesc& dd, const VexotROI* roi, DType dt) {
        saturation_reference(s, sd, d, dd, dt, roi, XYWH, 1.5);
    };
    // (11, 48, 85): saturation clamped to 1, green exactly 42.5, rounds to 42.
    const std::vector<Px> in{{100, 100, 100}, {128, 64, 64}, {100, 150, 200}, {200, 100, 50}, {11, 48, 85}, {255, 128, 0}, {0, 0, 0}};
    // The largest channel stays and the others move away from it. (128, 64, 64) has saturation
    // 0.5, scaled to 0.75, so the low channels become 128 * 0.25 = 32. (200, 100, 50) would reach
    // 1.125 and is clamped to 1, so green falls by 100 / 0.75 to 66.7, stored as 67.
    const std::vector<Px> want{{100, 100, 100}, {128, 32, 32}, {50, 125, 200}, {200, 67, 0}, {0, 42, 85}, {255, 128, 0}, {0, 0, 0}};
    EXPECT_EQ(run_row<unsigned char>(in, DType::U8, [&](auto* s, auto& sd, auto* d, auto& dd, auto* r) { sat(s, sd, d, dd, r, DType::U8); }), want);
    // The U8 pixel (11, 48, 85) moved down by 128; its result (0, 42, 85) moves down the same way.
    EXPECT_EQ(run_row<signed char>({{-117, -80, -43}}, DType::I8, [&](auto* s, auto& sd, auto* d, auto& dd, auto* r) { sat(s, sd, d, dd, r, DType::I8); }),
              (std::vector<Px>{{-128, -86, -43}}));
}

TEST(ColorTableReferences, ColorTwist) {
    // Float literals widened to double: 1.2f is not the double 1.2, while the other three are
    // exact.
    const double b = 1.5f, c = 20.0f, h = 90.0f, s = 1.2f;
    auto twist = [&](DType dt) {
        return [=](const auto* sp, const VexotDesc& sd, auto* dp, const VexotDesc& dd, const VexotROI* roi) {
            color_twist_reference(sp, sd, dp, dd, dt, roi, XYWH, b, c, h, s);
        };
    };
    // Grey keeps its hue and saturation; 69 and 85 sit within a rounding error
    // of a half and round down in this order of operations.
    const std::vector<Px> in{{0, 0, 0}, {128, 128, 128}, {156, 156, 156}, {157, 157, 157}, {69, 69, 69},
                             {85, 85, 85}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {11, 48, 85}};
    // Hue and saturation act before the gain and offset. Red turns to (127.5, 255, 0), then 127.5
    // * 1.5 + 20 = 211.25 gives 211, 402.5 clamps to 255 and 0 becomes 20. Grey 69 gives 123.5 and
    // 85 gives 147.5, which ties to even would store as 124 and 148.
    const std::vector<Px> want{{20, 20, 20},    {212, 212, 212}, {254, 254, 254}, {255, 255, 255}, {123, 123, 123},
                               {147, 147, 147}, {211, 255, 20},  {20, 211, 255},  {255, 20, 211},  {147, 20, 147}};
    EXPECT_EQ(run_row<unsigned char>(in, DType::U8, twist(DType::U8)), want);
    // I8 is worked in the 0 to 255 range: 0 becomes 128, then 212, and is stored as 212 - 128 =
    // 84.
    EXPECT_EQ(run_row<signed char>({{-128, -128, -128}, {0, 0, 0}, {127, 127, 127}}, DType::I8, twist(DType::I8)),
              (std::vector<Px>{{-108, -108, -108}, {84, 84, 84}, {127, 127, 127}}));
}

TEST(ColorTableReferences, ColorJitterMatrices) {
    auto jitter = [](DType dt, double br, double co, double hu, double sa) {
        return [=](const auto* sp, const VexotDesc& sd, auto* dp, const VexotDesc& dd, const VexotROI* roi) {
            color_jitter_reference(sp, sd, dp, dd, dt, roi, XYWH, br, co, hu, sa);
        };
    };
    // The offset starts at 1 so that the zero expected below proves the call wrote it.
    double m[9], t = 1.0;
    color_jitter_matrix(0, 0, 0, 1, m, t);
    // Zero brightness, contrast and hue with saturation 1 must give the identity exactly, without
    // a tolerance.
    EXPECT_EQ(std::vector<double>(m, m + 9), (std::vector<double>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(t, 0.0);
    // Saturation 0 leaves only the luma in each channel: 0.299 * 255 = 76.2 for red, and 2.99 +
    // 117.4 + 3.42 = 123.8 for the second pixel.
    EXPECT_EQ(run_row<unsigned char>({{255, 0, 0}, {10, 200, 30}}, DType::U8, jitter(DType::U8, 0, 0, 0, 0)),
              (std::vector<Px>{{76, 76, 76}, {124, 124, 124}}));
    // A quarter turn clamps red's channels 1 and 2 and does not keep white.
    EXPECT_EQ(run_row<unsigned char>({{255, 0, 0}, {255, 255, 255}}, DType::U8, jitter(DType::U8, 0, 0, 90, 1)),
              (std::vector<Px>{{119, 0, 255}, {255, 255, 254}}));
    // White again, as stored in I8: the third channel's 254 becomes 126.
    EXPECT_EQ(run_row<signed char>({{127, 127, 127}}, DType::I8, jitter(DType::I8, 0, 0, 90, 1)),
              (std::vector<Px>{{127, 127, 126}}));
    // Contrast 0.25 is a gain of 1.25, not 0.25: 204 reaches 255, 210 clamps and 100 becomes 125.
    EXPECT_EQ(run_row<unsigned char>({{204, 210, 100}}, DType::U8, jitter(DType::U8, 0, 0.25, 0, 1)),
              (std::vector<Px>{{255, 255, 125}}));
    EXPECT_EQ(run_row<unsigned char>({{0, 0, 0}}, DType::U8, jitter(DType::U8, 0.25, 0, 0, 1)),
              (std::vector<Px>{{64, 64, 64}}));
    EXPECT_EQ(run_row<signed char>({{-128, -128, -128}}, DType::I8, jitter(DType::I8, 0.25, 0, 0, 1)),
              (std::vector<Px>{{-64, -64, -64}}));
    // One channel: only the gain and the offset.
    const VexotDesc d1 = make_descriptor(TensorShape{1, 1, 1, 2}, DType::U8, Layout::PLN1, false);
    const unsigned char src1[2] = {100, 0};
    unsigned char dst1[2] = {0, 0};
    const VexotROI roi = selftest::xywh(0, 0, 2, 1);
    // Hue 90 and saturation 0 are passed on purpose, to show that they have no effect on a single
    // channel.
    color_jitter_reference<unsigned char>(src1, d1, dst1, d1, DType::U8, &roi, XYWH, 0, 0.25, 90, 0);
    EXPECT_EQ(dst1[0], 125);
    EXPECT_EQ(dst1[1], 0);
}

TEST(ColorTableReferences, HistogramEqualizationMap) {
    std::array<long, 256> hist{};
    hist[10] = 2;
    hist[20] = 1;
    hist[30] = 1;
    // The map follows (cumulative count - first occupied bin's count) / (total - that count) *
    // 255. The counts run 2, 3, 4, so bin 20 gets 1 / 2 * 255 = 127.5 and bin 30 gets 255. Empty
    // bins repeat the value before them.
    const std::array<int, 256> lut = he_build_lut(hist, 4);
    EXPECT_EQ(lut[0], 0);
    EXPECT_EQ(lut[10], 0);
    EXPECT_EQ(lut[19], 0);
    EXPECT_EQ(lut[20], 128);  // 127.5 to even
    EXPECT_EQ(lut[29], 128);
    EXPECT_EQ(lut[30], 255);
    EXPECT_EQ(lut[255], 255);
    // Every pixel in one bin, or no pixel: the identity.
    std::array<long, 256> one{};
    // The only occupied bin holds the whole count, so the divisor 9 - 9 would be zero.
    one[77] = 9;
    EXPECT_EQ(he_build_lut(one, 9)[200], 200);
    EXPECT_EQ(he_build_lut(std::array<long, 256>{}, 0)[13], 13);
}

TEST(ColorTableReferences, HistogramEqualizationOneChannelRegion) {
    // A 4-pixel region inside a wider row: only the region counts, and the
    // result lands at the row's start.
    const VexotDesc d = make_descriptor(TensorShape{1, 1, 1, 6}, DType::U8, Layout::PLN1, false);
    // Slots 1 to 4 give the same counts as the map test above. The outer 250 and 0 would change
    // the map if they were counted.
    const unsigned char src[6] = {250, 10, 10, 20, 30, 0};
    unsigned char dst[6] = {1, 1, 1, 1, 1, 1};
    const VexotROI roi = selftest::xywh(1, 0, 4, 1);
    histogram_equalize_reference<unsigned char>(src, d, dst, d, &roi, XYWH);
    EXPECT_EQ(std::vector<int>(dst, dst + 6), (std::vector<int>{0, 0, 128, 255, 1, 1}));
}

// An image with an empty region gets nothing written while the other image
// of the batch gets its block: the suites compute one image's block of a batch
// whose images differ with the other images' regions empty.
TEST(ColorTableReferences, EmptyRegionWritesNothing) {
    using T = unsigned char;
    using Ref = std::function<void(const T*, const VexotDesc&, T*, const VexotDesc&, const VexotROI*)>;
    const DType dt = DType::U8;
    std::vector<T> table(65536);
    // An inverting table, so a looked-up value v becomes 255 - v. The mask repeats the pattern
    // every 256 entries and keeps the result within a byte.
    for (std::size_t j = 0; j < table.size(); ++j) table[j] = static_cast<T>(255 - (j & 0xFF));
    // The lambdas hold dt and the table by reference, so they must not outlive this test body.
    const std::pair<const char*, Ref> refs[] = {
        {"hue", [&](const T* s, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             hue_reference(s, sd, d, dd, dt, r, XYWH, 90.0);
         }},
        {"saturation", [&](const T* s, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             saturation_reference(s, sd, d, dd, dt, r, XYWH, 1.5);
         }},
        {"colour twist", [&](const T* s, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             color_twist_reference(s, sd, d, dd, dt, r, XYWH, 1.5, 20.0, 90.0, 1.2);
         }},
        {"colour jitter", [&](const T* s, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             color_jitter_reference(s, sd, d, dd, dt, r, XYWH, 0.1, 0.25, 90.0, 0.5);
         }},
        {"histogram equalisation", [&](const T* s, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             histogram_equalize_reference(s, sd, d, dd, r, XYWH);
         }},
        {"look-up table", [&](const T* s, const VexotDesc& sd, T* d, const VexotDesc& dd, const VexotROI* r) {
             lut_reference(s, sd, d, dd, dt, r, XYWH, table.data());
         }},
    };
    // A result may also happen to be 7, so image 0 is compared with the first run rather than with
    // this value.
    constexpr T kUntouched = 7;
    for (const auto& rc : refs) {
        SCOPED_TRACE(rc.first);
        const VexotDesc d = make_descriptor(TensorShape{2, 3, 7, 11}, dt, Layout::PKD3, true);
        std::vector<T> src(element_count(d));
        fill_input<T>(src.data(), src.size(), dt, 0);
        std::vector<VexotROI> roi(2);
        roi[0] = selftest::xywh(3, 1, 5, 4);
        // Columns 6 to 9 and rows 2 to 6, which ends on the last row of the 7 by 11 image.
        roi[1] = selftest::xywh(6, 2, 4, 5);
        std::vector<T> both(src.size(), kUntouched);
        rc.second(src.data(), d, both.data(), d, roi.data());
        // Only the size changes; the corner stays, so any difference between the two runs comes
        // from the empty region.
        roi[1] = selftest::xywh(6, 2, 0, 0);
        std::vector<T> alone(src.size(), kUntouched);
        rc.second(src.data(), d, alone.data(), d, roi.data());
        bool wroteImage1 = false;
        for (std::size_t i = 0; i < src.size(); ++i) {
            // Image 0 owns the slots below nStride, including those outside its region, which must
            // match the first run too.
            const bool image0 = i < d.strides.nStride;
            if (!image0 && both[i] != kUntouched) wroteImage1 = true;
            ASSERT_EQ(alone[i], image0 ? both[i] : kUntouched) << "slot " << i;
        }
        // Guards the comparison above: a reference that never wrote image 1 at all would otherwise
        // pass.
        EXPECT_TRUE(wroteImage1) << "image 1's own region gets a block";
    }
}

// I8 values are moved up by 128, so the lowest stored value reads entry 0 and no index is
// negative.
TEST(ColorTableReferences, LutIndex) {
    EXPECT_EQ(lut_index(0, DType::U8), 0);
    EXPECT_EQ(lut_index(255, DType::U8), 255);
    EXPECT_EQ(lut_index(-128, DType::I8), 0);
    EXPECT_EQ(lut_index(127, DType::I8), 255);
}

}  // namespace
