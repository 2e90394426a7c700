// Tests of the image magnitude and bitwise references on the suites' own
// input patterns: the per-element values, where each region's result lands
// and that nothing outside the region-sized blocks is written.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/bitwise_binary_ref.hpp"
#include "reference/bitwise_not_ref.hpp"
#include "reference/magnitude_ref.hpp"

namespace {

using namespace vexotest;

// Runs the magnitude and bitwise references on small host tensors and compares what they store
// with numbers worked out by hand. The image tests share one course: descriptors and regions come
// from a TestConfig, the inputs are filled, the golden buffer starts as a copy of input1, the
// reference runs, then single elements are checked. That starting copy matters, because
// changed_outside_blocks compares the golden buffer with input1 to find writes that landed outside
// the region's block. The scalar tests call the per-element functions directly and need no tensor.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

TestConfig case_of(DType dt, Layout in, Layout out, Roi roi, Size size) {
    return TestConfig{VEXO_HOST_BACKEND, dt, in, out, roi, size};
}

// Elements of `buf` outside the region-sized block at the top-left corner of
// every destination plane that differ from `before`.
template <typename T>
int changed_outside_blocks(const std::vector<T>& buf, const std::vector<T>& before, const VexotDesc& dd,
                           const std::vector<VexotROI>& roi) {
    // The mask is built from the destination descriptor, since results land at each plane's
    // top-left corner and not at the region's own offset. Only the width and height of the region
    // are therefore used, never its x and y. `roi` needs one entry per image, and `buf` must cover
    // every index that `dd` can give.
    std::vector<bool> inBlock(buf.size(), false);
    for (Vexo32u n = 0; n < dd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], XYWH);
        for (Vexo32u c = 0; c < dd.c; ++c)
            for (Vexo32u y = 0; y < b.h; ++y)
                for (Vexo32u x = 0; x < b.w; ++x) inBlock[plane_index(dd, plane_base(dd, n, c), y, x)] = true;
    }
    int changed = 0;
    // Row padding beyond the image width is outside the blocks too, so a write into it is counted.
    // `before` must be at least as long as `buf`.
    for (std::size_t i = 0; i < buf.size(); ++i)
        if (!inBlock[i] && to_double(buf[i]) != to_double(before[i])) ++changed;
    return changed;
}

TEST(MagnitudeReferenceTest, ScalarPerElementType) {
    struct Case {
        DType dt;
        double a, b, expected;
    };
    // The I8 rows show the shift by 128 at both ends: -128 and -128 count as 0 and 0 and give -128
    // again, while 127 and 127 count as 255 and 255, saturate at 255 and give 127. The last two
    // rows use element types the function does not handle; the result is then 0, not the 5 that 3
    // and 4 would give.
    const Case cases[] = {
        {DType::U8, 11, 112, 113},         // sqrt ~ 112.54
        {DType::U8, 122, 223, 254},        // ~ 254.19
        {DType::U8, 125, 226, 255},        // ~ 258.27: saturated, not wrapped
        {DType::U8, 255, 255, 255},        {DType::U8, 0, 0, 0},
        {DType::I8, -117, -16, -15},       // computed on 11 and 112, moved back
        {DType::I8, -128, -128, -128},     {DType::I8, 127, 127, 127},
        {DType::F32, 125 / 255.0, 226 / 255.0, 1.0},  // capped at 1
        {DType::F16, 125 / 255.0, 226 / 255.0, 1.0},
        {DType::F32, 0.6, 0.8, 1.0},       {DType::F32, 0.3, 0.4, 0.5},
        {DType::I16, 3, 4, 0},             {static_cast<DType>(9), 3, 4, 0},
    };
    for (const Case& k : cases) {
        EXPECT_DOUBLE_EQ(magnitude_scalar(k.a, k.b, k.dt), k.expected)
            << dtype_name(k.dt) << " " << k.a << ", " << k.b;
    }
    // The same pair as the first U8 row, scaled to 0..1: 112.54 / 255 = 0.441329. No rounding to
    // whole steps takes place here, as 113 / 255 would be 0.443137.
    EXPECT_NEAR(magnitude_scalar(11 / 255.0, 112 / 255.0, DType::F32), 0.441329, 1e-6);
}

// The first case of the suites' lists: full region, packed on both sides.
TEST(MagnitudeReferenceTest, FullRegionValuesOnTheSuitePattern) {
    const TestConfig cfg = case_of(DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, Size{2, 36, 55});
    const VexotDesc sd = make_src_descriptor(cfg, true);
    const VexotDesc dd = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(sd);
    const std::vector<VexotROI> roi = make_roi(sd, cfg.roi);
    std::vector<unsigned char> in1(count), in2(count);
    fill_input(in1.data(), count, DType::U8, 0);
    fill_input(in2.data(), count, DType::U8, 1);
    // The copy also gives the golden buffer its size, so source and destination must hold the same
    // number of elements.
    std::vector<unsigned char> golden = in1;
    magnitude_reference(in1.data(), in2.data(), sd, golden.data(), dd, DType::U8, roi.data(), XYWH);
    // Elements 0, 3 and 10 hold the pairs 11 and 112, 122 and 223, and 125 and 226 of the scalar
    // test, so one pass covers rounding up, rounding down and saturation.
    EXPECT_EQ(golden[0], 113);
    EXPECT_EQ(golden[3], 254);
    EXPECT_EQ(golden[10], 255);
    EXPECT_EQ(changed_outside_blocks(golden, in1, dd, roi), 0);

    // The float fill is the U8 pattern divided by 255, which makes element 10 exceed 1 (258.27 /
    // 255) and meet the cap exactly.
    std::vector<float> f1(count), f2(count);
    fill_input(f1.data(), count, DType::F32, 0);
    fill_input(f2.data(), count, DType::F32, 1);
    std::vector<float> fg = f1;
    magnitude_reference(f1.data(), f2.data(), sd, fg.data(), dd, DType::F32, roi.data(), XYWH);
    EXPECT_NEAR(fg[0], 0.441329, 1e-6);
    EXPECT_EQ(fg[10], 1.0f);
}

// Partial region of 1x45x13: columns 3 to 8 and rows 11 to 32 are read, the
// 6 x 22 block at the corner is written, everything else stays input1.
TEST(MagnitudeReferenceTest, PartialRegionIsReadInPlaceAndWrittenAtTheCorner) {
    const TestConfig cfg = case_of(DType::U8, Layout::PLN1, Layout::PLN1, Roi::Partial, Size{1, 45, 13});
    const VexotDesc sd = make_src_descriptor(cfg, true);
    const VexotDesc dd = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(sd);
    const std::vector<VexotROI> roi = make_roi(sd, cfg.roi);
    std::vector<unsigned char> in1(count), in2(count);
    fill_input(in1.data(), count, DType::U8, 0);
    fill_input(in2.data(), count, DType::U8, 1);
    std::vector<unsigned char> golden = in1;
    magnitude_reference(in1.data(), in2.data(), sd, golden.data(), dd, DType::U8, roi.data(), XYWH);
    for (std::size_t y = 0; y < 22; ++y)
        for (std::size_t x = 0; x < 6; ++x) {
            // Rows are 16 elements apart although the image is 13 wide. For y = 0 and x = 0 the
            // source is 11 * 16 + 3 = 179, which holds 234 and 79; their magnitude, about 246.98,
            // is stored as 247 at index 0.
            const std::size_t s = (y + 11) * 16 + (x + 3);
            EXPECT_EQ(golden[y * 16 + x], magnitude_scalar(in1[s], in2[s], DType::U8)) << "row " << y << " col " << x;
        }
    EXPECT_EQ(changed_outside_blocks(golden, in1, dd, roi), 0);
}

// The bitwise suites' inputs: input1 from the framework fill at salt 0,
// input2 their own pattern (97 + 53 i) mod 256.
struct BitwiseInputs {
    VexotDesc sd, dd;
    std::vector<VexotROI> roi;
    std::vector<unsigned char> in1, in2;
};

BitwiseInputs bitwise_inputs(const TestConfig& cfg) {
    // The vectors stay empty here because their length depends on the source descriptor, which has
    // to exist first.
    BitwiseInputs b{make_src_descriptor(cfg, true), make_dst_descriptor(cfg, true), {}, {}, {}};
    b.roi = make_roi(b.sd, cfg.roi);
    const std::size_t count = element_count(b.sd);
    b.in1.assign(count, 0);
    b.in2.assign(count, 0);
    fill_input(b.in1.data(), count, DType::U8, 0);
    // The pattern runs 97, 150, 203, 0 and so on. As 53 is odd, 256 consecutive elements hold each
    // byte value once.
    for (std::size_t i = 0; i < count; ++i) b.in2[i] = static_cast<unsigned char>((97 + 53 * i) % 256);
    return b;
}

TEST(BitwiseReferenceTest, FirstBlockElementsOfTheSuiteCases) {
    struct Case {
        TestConfig cfg;
        std::size_t dstIdx;
        int andV, orV, xorV, notV;
    };
    // notV depends on input1 alone and is 255 minus it: 255 - 11 = 244 in the first case. In the
    // last case the packed source and the planar destination have equal element counts, so a copy
    // of input1 still fits as the golden buffer.
    const Case cases[] = {
        // dst 0 from src 0: 11 and 97
        {case_of(DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, Size{2, 36, 55}), 0, 1, 107, 106, 244},
        // dst 0 from src 11 * 16 + 3 = 179: 234 and 112
        {case_of(DType::U8, Layout::PLN1, Layout::PLN1, Roi::Partial, Size{1, 45, 13}), 0, 96, 250, 154, 21},
        // dst 0 from src 9 * 3 * 56 + 13 * 3 = 1551: 54 and 124
        {case_of(DType::U8, Layout::PKD3, Layout::PKD3, Roi::Partial, Size{2, 36, 55}), 0, 52, 126, 74, 201},
        // plane 1 of image 0 starts at 36 * 56 = 2016, from packed src 1: 48 and 150
        {case_of(DType::U8, Layout::PKD3, Layout::PLN3, Roi::Full, Size{2, 36, 55}), 2016, 16, 182, 166, 207},
    };
    for (const Case& k : cases) {
        const BitwiseInputs in = bitwise_inputs(k.cfg);
        const std::string name = config_name(k.cfg);
        const std::pair<BitwiseOp, int> ops[] = {{BitwiseOp::And, k.andV}, {BitwiseOp::Or, k.orV},
                                                 {BitwiseOp::Xor, k.xorV}};
        for (const auto& op : ops) {
            // A fresh copy for each operation keeps the previous result from being taken for a
            // change outside the blocks.
            std::vector<unsigned char> golden = in.in1;
            bitwise_binary_reference(in.in1.data(), in.in2.data(), in.sd, golden.data(), in.dd, in.roi.data(), XYWH,
                                     op.first);
            EXPECT_EQ(golden[k.dstIdx], op.second) << name << " op " << static_cast<int>(op.first);
            EXPECT_EQ(changed_outside_blocks(golden, in.in1, in.dd, in.roi), 0) << name;
        }
        std::vector<unsigned char> golden = in.in1;
        bitwise_not_reference(in.in1.data(), in.sd, golden.data(), in.dd, in.roi.data(), XYWH);
        EXPECT_EQ(golden[k.dstIdx], k.notV) << name << " not";
        EXPECT_EQ(changed_outside_blocks(golden, in.in1, in.dd, in.roi), 0) << name;
    }
}

TEST(BitwiseReferenceTest, ScalarOperations) {
    // 0xF0 and 0x3C together contain the four possible bit pairs, so each expected byte checks an
    // operation's whole truth table.
    EXPECT_EQ(bitwise_binary_scalar(0xF0, 0x3C, BitwiseOp::And), 0x30);
    EXPECT_EQ(bitwise_binary_scalar(0xF0, 0x3C, BitwiseOp::Or), 0xFC);
    EXPECT_EQ(bitwise_binary_scalar(0xF0, 0x3C, BitwiseOp::Xor), 0xCC);
}

}  // namespace
