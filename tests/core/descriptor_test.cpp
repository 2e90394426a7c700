// Self-tests of the image descriptor strides and of the two views of a
// region of interest, on which every image suite's buffer sizes and indexing
// rest.
#include <cstddef>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/tensor_setup.hpp"

namespace {

using namespace vexotest;

}  // namespace

// Writes the corner through the xywh view and reads it back through the ltrb view, so it passes
// only while x and y lie at the same place in both.
TEST(RoiTest, XywhAliasesLtrb) {
    VexotROI roi;
    roi.xywhROI.xy.x = 5;
    roi.xywhROI.xy.y = 7;
    EXPECT_EQ(roi.ltrbROI.lt.x, 5);
    EXPECT_EQ(roi.ltrbROI.lt.y, 7);
}

TEST(DescriptorTest, PaddedStridesPacked) {
    const Vexo32u pw = 16;
    const VexotDesc d = make_descriptor(TensorShape{2, 3, 4, 12}, DType::U8, Layout::PKD3, true);
    EXPECT_EQ(pw, 16u);
    EXPECT_EQ(d.w, 12u);
    EXPECT_EQ(d.layout, VexotLayout::NHWC);
    EXPECT_EQ(d.strides.cStride, 1u);
    EXPECT_EQ(d.strides.wStride, 3u);
    // Strides count elements: a padded packed row is 16 pixels of 3 channels, 48 elements, and an
    // image of 4 rows is 192.
    EXPECT_EQ(d.strides.hStride, 3u * pw);
    EXPECT_EQ(d.strides.nStride, 3u * 4u * pw);
}

TEST(DescriptorTest, PaddedStridesPlanar) {
    const Vexo32u pw = 16;
    const VexotDesc d = make_descriptor(TensorShape{2, 3, 4, 12}, DType::U8, Layout::PLN3, true);
    EXPECT_EQ(d.layout, VexotLayout::NCHW);
    EXPECT_EQ(d.strides.wStride, 1u);
    EXPECT_EQ(d.strides.hStride, pw);
    // A plane is 4 rows of 16, 64 elements; three planes give 192, the same image stride as the
    // packed case.
    EXPECT_EQ(d.strides.cStride, 4u * pw);
    EXPECT_EQ(d.strides.nStride, 3u * 4u * pw);
}

TEST(DescriptorTest, DenseStridesDropThePadding) {
    const VexotDesc d = make_descriptor(TensorShape{2, 3, 4, 12}, DType::U8, Layout::PLN3, false);
    EXPECT_EQ(d.strides.hStride, 12u);
    EXPECT_EQ(d.strides.cStride, 4u * 12u);
    EXPECT_EQ(d.strides.nStride, 3u * 4u * 12u);
    // Two images of 144 elements each, 288 in all.
    EXPECT_EQ(element_count(d), static_cast<std::size_t>(2 * 3 * 4 * 12));
}

TEST(DescriptorTest, PaddedWidthAlwaysLeavesSlack) {
    // A planar one-channel row occupies the padded width: (w / 8 + 1) * 8.
    auto paddedWidth = [](Vexo32u w) {
        return make_descriptor(TensorShape{1, 1, 1, w}, DType::U8, Layout::PLN1, true).strides.hStride;
    };
    EXPECT_EQ(paddedWidth(12), 16u);
    // Integer division makes a width that is already a multiple of 8 gain a whole extra block: 16
    // / 8 + 1 = 3, hence 24.
    EXPECT_EQ(paddedWidth(16), 24u);
    EXPECT_EQ(paddedWidth(8), 16u);
}
