// Image descriptors, regions of interest, region walks and the input pattern.
#include <algorithm>
#include <cstdint>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/tensor_setup.hpp"
#include "selftest/support.hpp"

namespace {

using selftest::bits_of;
using selftest::xywh;
using selftest::ltrb;

using namespace vexotest;

// ---- descriptors -------------------------------------------------------------

TEST(FrameworkImageDescriptor, StridesByLayoutAndPadding) {
    // One case: the arguments for make_descriptor, then the library layout and the strides it must
    // produce. Strides count elements, not bytes, so the F32 row expects 56 per image row rather
    // than 224.
    struct Row {
        TensorShape s;
        DType dt;
        Layout layout;
        bool pad;
        VexotLayout lib;
        Vexo32u nStride, cStride, hStride, wStride;
    };
    // Strides build up from the padded width. In the first row, width 12 pads to 16; interleaving
    // three channels gives an hStride of 48, and four rows give an nStride of 192 with channels 1
    // apart. The planar second row keeps hStride at 16, so one plane is 16 * 4 = 64 and three
    // planes again make 192.
    const Row rows[] = {
        {{2, 3, 4, 12}, DType::U8, Layout::PKD3, true, VexotLayout::NHWC, 192, 1, 48, 3},
        {{2, 3, 4, 12}, DType::U8, Layout::PLN3, true, VexotLayout::NCHW, 192, 64, 16, 1},
        {{2, 3, 4, 12}, DType::U8, Layout::PLN3, false, VexotLayout::NCHW, 144, 48, 12, 1},
        {{1, 1, 5, 55}, DType::F32, Layout::PKD3, true, VexotLayout::NHWC, 280, 1, 56, 1},
        // The channel count comes from the shape, never from the layout.
        {{1, 3, 2, 4}, DType::F16, Layout::PLN1, false, VexotLayout::NCHW, 24, 8, 4, 1},
    };
    for (const Row& r : rows) {
        const VexotDesc d = make_descriptor(r.s, r.dt, r.layout, r.pad);
        SCOPED_TRACE(layout_name(r.layout) + (r.pad ? " padded" : " dense"));
        EXPECT_EQ(d.numDims, 4u);
        EXPECT_EQ(d.offsetInBytes, 0u);
        EXPECT_EQ(d.dataType, to_vexo_dtype(r.dt));
        EXPECT_EQ(d.n, r.s.n);
        EXPECT_EQ(d.c, r.s.c);
        EXPECT_EQ(d.h, r.s.h);
        EXPECT_EQ(d.w, r.s.w);  // the image width, never the padded one
        EXPECT_EQ(d.layout, r.lib);
        EXPECT_EQ(d.strides.nStride, r.nStride);
        EXPECT_EQ(d.strides.cStride, r.cStride);
        EXPECT_EQ(d.strides.hStride, r.hStride);
        EXPECT_EQ(d.strides.wStride, r.wStride);
    }
    // Dense, so n times nStride with no slack: 2 * 144 = 288.
    EXPECT_EQ(element_count(make_descriptor({2, 3, 4, 12}, DType::U8, Layout::PLN3, false)), 288u);
}

// The padded width is the next multiple of 8 strictly above the width. A width that is already a
// multiple gains a full 8 (16 gives 24, and 0 gives 8), while 55 gains a single column. With one
// planar channel, hStride is the padded width itself, so it can be compared directly.
TEST(FrameworkImageDescriptor, PaddedWidthAlwaysGainsOneToEightColumns) {
    const Vexo32u cases[][2] = {{12, 16}, {13, 16}, {16, 24}, {20, 24}, {48, 56}, {55, 56}, {0, 8}, {1, 8}, {7, 8}};
    for (const auto& c : cases) {
        const VexotDesc d = make_descriptor({1, 1, 1, c[0]}, DType::U8, Layout::PLN1, true);
        EXPECT_EQ(d.strides.hStride, c[1]) << c[0];
    }
}

// The layout changes the order of elements but not their number. Width 20 pads to 24, so each
// layout holds 2 * 3 * 9 * 24 = 1296 elements padded and 2 * 3 * 9 * 20 = 1080 dense. PLN1 gives
// the same totals because the shape still says three channels.
TEST(FrameworkImageDescriptor, SizesAndCaseDescriptors) {
    for (Layout l : {Layout::PKD3, Layout::PLN3, Layout::PLN1}) {
        EXPECT_EQ(element_count(make_descriptor({2, 3, 9, 20}, DType::U8, l, true)), 1296u) << layout_name(l);
        EXPECT_EQ(element_count(make_descriptor({2, 3, 9, 20}, DType::U8, l, false)), 1080u) << layout_name(l);
    }
    // The config holds only count, height and width; the channel count follows from the layout.
    // Here PKD3 gives 3 and width 55 pads to 56, so 2 * 3 * 36 * 56 = 12096 elements of 4 bytes
    // make 48384.
    const TestConfig f32{VEXO_HOST_BACKEND, DType::F32, Layout::PKD3, Layout::PKD3, Roi::Full, {2, 36, 55}};
    EXPECT_EQ(byte_size(make_src_descriptor(f32, true), DType::F32), 48384u);

    const TestConfig pln1{VEXO_HOST_BACKEND, DType::U8, Layout::PLN1, Layout::PLN1, Roi::Full, {1, 45, 13}};
    EXPECT_EQ(make_src_descriptor(pln1, true).c, 1u);
    EXPECT_EQ(make_dst_descriptor(pln1, true).c, 1u);

    // Source and destination take their own layouts from the config but share the image size. Both
    // pad 48 to 56, so the element counts match even though a planar row spans 56 elements and a
    // packed one 56 * 3 = 168.
    const TestConfig conv{VEXO_TAVU_BACKEND, DType::I8, Layout::PLN3, Layout::PKD3, Roi::Partial, {2, 36, 48}};
    const VexotDesc src = make_src_descriptor(conv, true);
    const VexotDesc dst = make_dst_descriptor(conv, true);
    EXPECT_EQ(src.layout, VexotLayout::NCHW);
    EXPECT_EQ(dst.layout, VexotLayout::NHWC);
    EXPECT_EQ(src.c, 3u);
    EXPECT_EQ(dst.c, 3u);
    EXPECT_EQ(src.dataType, VexotDataType::I8);
    EXPECT_EQ(element_count(src), element_count(dst));
    EXPECT_EQ(src.strides.hStride, 56u);
    EXPECT_EQ(dst.strides.hStride, 168u);
}

TEST(FrameworkImageDescriptor, PlanePositions) {
    const VexotDesc d = make_descriptor({2, 3, 4, 12}, DType::U8, Layout::PKD3, true);
    // Packed channels sit next to each other, so image 1, channel 2 starts at 192 + 2. Row 3,
    // column 4 then adds 3 * 48 + 4 * 3 = 156, giving 350. Starting from channel 0 and stepping
    // two channels afterwards must reach the same element, as the line after next checks.
    EXPECT_EQ(plane_base(d, 1, 2), 194u);
    EXPECT_EQ(plane_index(d, plane_base(d, 1, 2), 3, 4), 350u);
    EXPECT_EQ(channel_index(d, plane_index(d, plane_base(d, 1, 0), 3, 4), 2), 350u);
    const VexotDesc p = make_descriptor({2, 3, 4, 12}, DType::U8, Layout::PLN3, true);
    EXPECT_EQ(channel_index(p, plane_index(p, plane_base(p, 1, 0), 3, 4), 2), 192u + 128u + 48u + 4u);
}

// ---- regions of interest -----------------------------------------------------

TEST(FrameworkImageRoi, MakeRoiFullAndPartial) {
    struct Row {
        TensorShape s;
        Roi mode;
        RoiBounds b;
    };
    // A partial region starts a quarter of the way in and spans half of each dimension, both
    // rounded down. Height 45 gives a start of 11 and a size of 22. The unpadded width is used: 55
    // gives 13 and 27, where the padded 56 would give 14 and 28.
    const Row rows[] = {{{2, 3, 36, 48}, Roi::Full, {0, 0, 48, 36}},
                        {{2, 3, 36, 48}, Roi::Partial, {12, 9, 24, 18}},
                        {{2, 3, 36, 55}, Roi::Partial, {13, 9, 27, 18}},  // 15 columns left on the right
                        {{1, 1, 45, 13}, Roi::Partial, {3, 11, 6, 22}}};
    for (const Row& r : rows) {
        const VexotDesc d = make_descriptor(r.s, DType::U8, Layout::PLN3, true);
        const std::vector<VexotROI> rois = make_roi(d, r.mode);
        // One region per image in the batch, all with the same bounds.
        ASSERT_EQ(rois.size(), r.s.n);
        for (const VexotROI& roi : rois) {
            const RoiBounds b = roi_bounds(roi, VexotRoiType::XYWH);
            EXPECT_EQ(b.x0, r.b.x0);
            EXPECT_EQ(b.y0, r.b.y0);
            EXPECT_EQ(b.w, r.b.w);
            EXPECT_EQ(b.h, r.b.h);
        }
    }
}

TEST(FrameworkImageRoi, BoundsOfBothViews) {
    struct Row {
        VexotROI r;
        VexotRoiType type;
        RoiBounds b;
    };
    // LTRB corners are inclusive, so columns 2 to 9 make a width of 8 and rows 1 to 5 a height of
    // 5. The last row passes the same four numbers as XYWH and gets 9 by 5: the type argument
    // alone decides how a region is read.
    const Row rows[] = {{ltrb(3, 4, 3, 4), VexotRoiType::LTRB, {3, 4, 1, 1}},  // coinciding corners: one pixel
                        {ltrb(2, 1, 9, 5), VexotRoiType::LTRB, {2, 1, 8, 5}},
                        {ltrb(2, 1, 9, 5), VexotRoiType::XYWH, {2, 1, 9, 5}}};
    for (const Row& r : rows) {
        const RoiBounds b = roi_bounds(r.r, r.type);
        EXPECT_EQ(b.x0, r.b.x0);
        EXPECT_EQ(b.y0, r.b.y0);
        EXPECT_EQ(b.w, r.b.w);
        EXPECT_EQ(b.h, r.b.h);
    }
    // The two views overlay the same storage, so a y stored through xywhROI comes back as the top
    // of ltrbROI. The zero initialisation means a 7 there can only come from that store.
    VexotROI shared{};
    shared.xywhROI.xy = {5, 7};
    EXPECT_EQ(shared.ltrbROI.lt.y, 7);
}

// ---- the input pattern -----------------------------------------------------

TEST(FrameworkImagePattern, BytesAndIntegerValues) {
    // The values follow one byte sequence: start at 11, add 37 per element and wrap at 256, so
    // element 7 is 11 + 259 - 256 = 14. I8 subtracts 128 from that byte (11 becomes -117), and I16
    // multiplies the I8 value by 256 (-117 becomes -29952), which spreads it over the 16-bit
    // range.
    std::vector<unsigned char> u8(8);
    fill_input(u8.data(), u8.size(), DType::U8, 0);
    EXPECT_EQ(u8, (std::vector<unsigned char>{11, 48, 85, 122, 159, 196, 233, 14}));
    std::vector<signed char> i8(8);
    fill_input(i8.data(), i8.size(), DType::I8, 0);
    EXPECT_EQ(i8, (std::vector<signed char>{-117, -80, -43, -6, 31, 68, 105, -114}));
    std::vector<short> i16(8);
    fill_input(i16.data(), i16.size(), DType::I16, 0);
    EXPECT_EQ(i16, (std::vector<short>{-29952, -20480, -11008, -1536, 7936, 17408, 26880, -29184}));

    // Each salt step moves the start by 101, so salt 1 begins at 112. Only five elements are
    // refilled; the last three still hold salt 0 values, hence the comparison of a prefix.
    fill_input(u8.data(), 5, DType::U8, 1);
    EXPECT_EQ(std::vector<unsigned char>(u8.begin(), u8.begin() + 5),
              (std::vector<unsigned char>{112, 149, 186, 223, 4}));
    // Large salts wrap too: 11 + 23 * 101 = 2334, which is 30 modulo 256.
    fill_input(u8.data(), 1, DType::U8, 23);
    EXPECT_EQ(u8[0], 30);
}

TEST(FrameworkImagePattern, FloatValuesAndTruncatedHalfBits) {
    std::vector<float> f32(4);
    fill_input(f32.data(), f32.size(), DType::F32, 0);
    // Floats are the same byte divided by 255, so element 2, byte 85, is exactly one third before
    // rounding to float.
    EXPECT_EQ(f32[0], static_cast<float>(11.0 / 255.0));
    EXPECT_EQ(f32[2], static_cast<float>(1.0 / 3.0));

    std::vector<half_float::half> f16(4);
    fill_input(f16.data(), f16.size(), DType::F16, 0);
    // Half values are cut off towards zero, not rounded. 11/255 lies about 389.5 steps of 1/1024
    // into its binade, so truncation keeps mantissa 389 (0x185). Comparing bits pins this down,
    // since a tolerance on the float value could hide a difference of one step.
    EXPECT_EQ(bits_of(f16[0]), 0x2985);  // nearest would be 0x2986
    EXPECT_EQ(static_cast<float>(f16[0]), 0.043121337890625f);
    EXPECT_EQ(bits_of(f16[3]), 0x37A7);  // 0.478271484375, not 0.478515625
}

TEST(FrameworkImagePattern, EverySaltIsAPermutationWithPeriod256) {
    // The step of 37 is odd and so shares no factor with 256: any 256 consecutive elements hit
    // each byte value once, and then the sequence repeats. The salt only shifts the starting
    // point, including values above 255.
    for (unsigned salt : {0u, 1u, 2u, 23u, 255u, 1000u}) {
        std::vector<unsigned char> v(512);
        fill_input(v.data(), v.size(), DType::U8, salt);
        const std::set<unsigned char> distinct(v.begin(), v.begin() + 256);
        EXPECT_EQ(distinct.size(), 256u) << salt;
        for (std::size_t i = 0; i < 256; ++i) ASSERT_EQ(v[i], v[i + 256]) << salt;
    }
}

TEST(FrameworkImagePattern, UnknownElementTypeWritesNothing) {
    // The buffer starts at 7, which is neither zero nor the first pattern value, so an untouched
    // element can be told from a written one.
    std::vector<unsigned char> v(10, 7);
    fill_input(v.data(), v.size(), static_cast<DType>(9), 0);
    EXPECT_EQ(v, std::vector<unsigned char>(10, 7));

    // fill_input_image writes 0 to the logical elements and leaves the slack.
    const VexotDesc d = make_descriptor({1, 1, 2, 5}, DType::U8, Layout::PLN1, true);  // rows of 8
    std::vector<unsigned char> buf(element_count(d), 7);
    fill_input_image(buf.data(), d, static_cast<DType>(9), 0);
    for (std::size_t i = 0; i < buf.size(); ++i) EXPECT_EQ(buf[i], (i % 8) < 5 ? 0 : 7) << i;
}

TEST(FrameworkImagePattern, ImageFillCountsLogicalElementsOnly) {
    // Dense planar: the same as the flat fill.
    for (Layout l : {Layout::PLN3, Layout::PLN1}) {
        // In a dense planar tensor, the walk order of image, channel, row and column is also
        // memory order, so both fills must match element for element. Packed layouts are left out
        // because their channels interleave.
        const VexotDesc d = make_descriptor({2, static_cast<Vexo32u>(channels_of(l)), 5, 7}, DType::F32, l, false);
        std::vector<float> image(element_count(d)), flat(element_count(d));
        fill_input_image(image.data(), d, DType::F32, 1);
        fill_input(flat.data(), flat.size(), DType::F32, 1);
        EXPECT_EQ(image, flat) << layout_name(l);
    }

    // Padded and dense agree at every logical element; slack keeps its zero.
    for (Layout l : {Layout::PKD3, Layout::PLN3, Layout::PLN1}) {
        // Width 13 pads to 16, leaving three slack columns per row to check.
        const TensorShape s{2, static_cast<Vexo32u>(channels_of(l)), 4, 13};
        const VexotDesc dense = make_descriptor(s, DType::I8, l, false);
        const VexotDesc padded = make_descriptor(s, DType::I8, l, true);
        std::vector<signed char> a(element_count(dense), 0), b(element_count(padded), 0);
        fill_input_image(a.data(), dense, DType::I8, 0);
        fill_input_image(b.data(), padded, DType::I8, 0);
        std::vector<bool> logical(b.size(), false);
        // The walk runs over the dense tensor, and the same coordinates are mapped through the
        // padded strides to find the partner element. Marking those positions leaves exactly the
        // slack unmarked for the loop below.
        for_each_image_element(dense, [&](Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t idx) {
            const std::size_t pidx = plane_index(padded, plane_base(padded, n, c), y, x);
            logical[pidx] = true;
            EXPECT_EQ(a[idx], b[pidx]);
        });
        for (std::size_t i = 0; i < b.size(); ++i)
            if (!logical[i]) {
                ASSERT_EQ(b[i], 0) << layout_name(l) << " slot " << i;
            }
    }

    // Packed memory order of {1, 3, 1, 2}: channel 0 of both pixels takes 0, 1.
    const VexotDesc pk = make_descriptor({1, 3, 1, 2}, DType::U8, Layout::PKD3, false);
    std::vector<unsigned char> mem(element_count(pk)), pattern(6);
    fill_input_image(mem.data(), pk, DType::U8, 0);
    fill_input(pattern.data(), 6, DType::U8, 0);
    // Channel 1 takes pattern values 2 and 3, and channel 2 takes 4 and 5. Reading memory pixel by
    // pixel therefore gives 0, 2, 4 and then 1, 3, 5.
    const std::vector<unsigned char> expected{pattern[0], pattern[2], pattern[4], pattern[1], pattern[3], pattern[5]};
    EXPECT_EQ(mem, expected);
}

// ---- region walks ----------------------------------------------------------

TEST(FrameworkImageWalks, RoiIoReadsAtTheRegionAndWritesAtTheOrigin) {
    const VexotDesc d = make_descriptor({2, 3, 36, 48}, DType::U8, Layout::PKD3, true);
    const std::vector<VexotROI> roi = make_roi(d, Roi::Partial);  // {12, 9, 24, 18}
    // Records each callback in order, so the checks below cover the sequence of the walk as well
    // as its positions.
    struct Call {
        Vexo32u n, c, y, x;
        std::size_t src, dst;
    };
    std::vector<Call> calls;
    for_each_roi_io(d, roi.data(), VexotRoiType::XYWH,
                    [&](Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t s, std::size_t t) {
                        calls.push_back({n, c, y, x, s, t});
                    });
    ASSERT_EQ(calls.size(), 2u * 3u * 18u * 24u);
    // A packed row spans 56 * 3 = 168 elements. The source starts at the region's corner, row 9
    // and column 12, while the destination starts at 0. The y and x handed to the callback are
    // relative to the region.
    EXPECT_EQ(calls[0].src, 9u * 168u + 12u * 3u);  // 1548
    EXPECT_EQ(calls[0].dst, 0u);
    // Channel is outside the row loop: the call for n 0, c 1, y 0, x 1.
    const Call& c1 = calls[18 * 24 + 1];
    EXPECT_EQ(c1.c, 1u);
    EXPECT_EQ(c1.y, 0u);
    EXPECT_EQ(c1.x, 1u);
    // One channel on adds 1 and one pixel on adds 3, so the source is 1548 + 4 and the destination
    // 0 + 4.
    EXPECT_EQ(c1.src, 1552u);
    EXPECT_EQ(c1.dst, 4u);
    // Last call: image 1, channel 2, last region pixel.
    const Call& last = calls.back();
    EXPECT_EQ(last.n, 1u);
    EXPECT_EQ(last.c, 2u);
    EXPECT_EQ(last.y, 17u);
    EXPECT_EQ(last.x, 23u);
    EXPECT_EQ(last.src, plane_index(d, plane_base(d, 1, 2), 9 + 17, 12 + 23));
    EXPECT_EQ(last.dst, plane_index(d, plane_base(d, 1, 2), 17, 23));

    // Two descriptors: destination positions follow the destination's strides.
    const VexotDesc dst = make_descriptor({2, 3, 18, 24}, DType::U8, Layout::PLN3, false);
    // The dense destination has exactly the region's size, so its strides are 24, 432 and 1296.
    // With 2592 calls and a highest position of 2591, the output fills the tensor to its last
    // element without running past it.
    std::size_t maxDst = 0, count = 0;
    for_each_roi_io(d, dst, roi.data(), VexotRoiType::XYWH,
                    [&](Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t, std::size_t t) {
                        EXPECT_EQ(t, n * 1296u + c * 432u + y * 24u + x);
                        maxDst = std::max(maxDst, t);
                        ++count;
                    });
    EXPECT_EQ(count, 2592u);
    EXPECT_EQ(maxDst + 1, element_count(dst));
}

TEST(FrameworkImageWalks, PixelAndPlaneWalks) {
    const VexotDesc d = make_descriptor({2, 3, 36, 48}, DType::U8, Layout::PKD3, true);
    const std::vector<VexotROI> roi = make_roi(d, Roi::Partial);
    std::size_t pixels = 0;
    for_each_roi_pixel(d, roi.data(), VexotRoiType::XYWH,
                       [&](Vexo32u n, Vexo32u y, Vexo32u x, std::size_t s, std::size_t t) {
                           // This walk calls once per pixel, not once per channel, and both
                           // positions point at channel 0. That makes 2 * 18 * 24 = 864 calls.
                           EXPECT_EQ(s, plane_index(d, plane_base(d, n, 0), 9 + y, 12 + x));
                           EXPECT_EQ(t, plane_index(d, plane_base(d, n, 0), y, x));
                           ++pixels;
                       });
    EXPECT_EQ(pixels, 864u);

    std::vector<std::size_t> bases;
    for_each_roi_plane(d, d, roi.data(), VexotRoiType::XYWH,
                       [&](Vexo32u n, const RoiBounds& b, Vexo32u c, std::size_t s, std::size_t t) {
                           // The plane walk passes the bounds but does not apply them: the
                           // positions are plain plane bases, and the callback has to add the
                           // region's offset itself.
                           EXPECT_EQ(b.x0, 12u);
                           EXPECT_EQ(b.h, 18u);
                           EXPECT_EQ(s, t);
                           EXPECT_EQ(s, plane_base(d, n, c));
                           bases.push_back(s);
                       });
    // Packed planes start one element apart, and image 1 starts at 36 * 168 = 6048. The order
    // shows that channels run inside images.
    EXPECT_EQ(bases, (std::vector<std::size_t>{0, 1, 2, 6048, 6049, 6050}));
    std::size_t planes = 0;
    for_each_roi_plane(d, roi.data(), VexotRoiType::XYWH, [&](Vexo32u, const RoiBounds&, Vexo32u, std::size_t) {
        ++planes;
    });
    EXPECT_EQ(planes, 6u);
}

TEST(FrameworkImageWalks, LtrbCornersInclusiveAndEmptyRegions) {
    const VexotDesc d = make_descriptor({2, 3, 4, 4}, DType::U8, Layout::PLN3, true);
    // With inclusive corners, a right edge one less than the left gives a width of 0 - 1 + 1 = 0,
    // so image 1 gets no calls.
    const VexotROI one[2] = {ltrb(0, 0, 0, 0), ltrb(1, 1, 0, 0)};  // one pixel; an empty region
    std::vector<Vexo32u> images;
    for_each_roi_io(d, one, VexotRoiType::LTRB,
                    [&](Vexo32u n, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t) { images.push_back(n); });
    EXPECT_EQ(images, (std::vector<Vexo32u>{0, 0, 0}));  // one call per channel of image 0

    // A zero in either dimension is enough to make a region empty; each image tests one of them.
    const VexotROI empty[2] = {xywh(1, 1, 0, 3), xywh(1, 1, 3, 0)};
    int calls = 0;
    for_each_roi_io(d, empty, VexotRoiType::XYWH, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t) {
        ++calls;
    });
    EXPECT_EQ(calls, 0);
}

TEST(FrameworkImageWalks, ImageElementsNeverVisitSlack) {
    const VexotDesc d = make_descriptor({2, 3, 3, 13}, DType::U8, Layout::PKD3, true);
    std::size_t count = 0;
    Vexo32u maxX = 0;
    std::set<std::size_t> seen;
    for_each_image_element(d, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u x, std::size_t idx) {
        maxX = std::max(maxX, x);
        seen.insert(idx);
        ++count;
    });
    EXPECT_EQ(count, 2u * 3u * 3u * 13u);
    // The set drops duplicates, so equal sizes mean no position was visited twice.
    EXPECT_EQ(seen.size(), count);
    EXPECT_EQ(maxX, 12u);
    // Image and channel offsets do not disturb this check: an image is a whole number of rows, and
    // dividing by 3 drops the channel. What remains is the pixel column, which must stay below 13;
    // columns 13 to 15 are slack.
    for (std::size_t idx : seen) EXPECT_LT((idx % d.strides.hStride) / 3, 13u) << idx;
}

}  // namespace
