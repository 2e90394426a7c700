// The block checks of the random effects: one image's (or sample's) block is
// compared alone, a raised block fails on a single lowered value and on no
// value raised, and the destination start moves exactly the blocks that must
// come back unchanged; and how many values of the shot-noise further call's
// image 0 lie where a draw at factor 0.5 must move them.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "framework/config_param.hpp"
#include "framework/effects_driver.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"
#include "framework/voxel_driver.hpp"

namespace {

using namespace vexotest;

TestConfig two_images(Roi roi) {
    return TestConfig{VEXO_HOST_BACKEND, DType::U8, Layout::PLN1, Layout::PLN1, roi, Size{2, 8, 12}};
}

// The first element of image i's block.
std::size_t block_origin(const VexotDesc& d, Vexo32u i) { return plane_base(d, i, 0); }

TEST(NoiseChecks, ImageBlockComparedAlone) {
    const TestConfig cfg = two_images(Roi::Partial);
    const VexotDesc d = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> rois = varied_roi(d, cfg.roi);
    std::vector<unsigned char> expected(element_count(d), 100), actual = expected;
    actual[block_origin(d, 1)] = 101;
    EXPECT_TRUE(image_block_equal(actual.data(), expected.data(), d, rois, 0));
    EXPECT_FALSE(image_block_equal(actual.data(), expected.data(), d, rois, 1));
    // Outside image 1's block (its region is 7 wide): not compared.
    actual[block_origin(d, 1)] = 100;
    actual[plane_index(d, block_origin(d, 1), 0, 7)] = 1;
    EXPECT_TRUE(image_block_equal(actual.data(), expected.data(), d, rois, 1));
}

TEST(NoiseChecks, RaisedBlockNeedsARiseAndNoFall) {
    const TestConfig cfg = two_images(Roi::Full);
    const VexotDesc d = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> rois = make_roi(d, cfg.roi);
    std::vector<unsigned char> before(element_count(d), 100), actual = before;
    EXPECT_FALSE(image_block_raised(actual.data(), before.data(), d, rois, 0));
    actual[block_origin(d, 0) + 3] = 101;
    EXPECT_TRUE(image_block_raised(actual.data(), before.data(), d, rois, 0));
    actual[plane_index(d, block_origin(d, 0), 7, 11)] = 99;
    EXPECT_FALSE(image_block_raised(actual.data(), before.data(), d, rois, 0));
    // Image 1 is not image 0's business.
    EXPECT_FALSE(image_block_raised(actual.data(), before.data(), d, rois, 1));
}

TEST(NoiseChecks, StartMovesOnlyTheBlocksThatMustStay) {
    const TestConfig cfg = two_images(Roi::Partial);
    const VexotDesc d = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> rois = varied_roi(d, cfg.roi);
    std::vector<unsigned char> expected(element_count(d), 7);
    const std::vector<unsigned char> start =
        start_per_image(expected, d, rois, DType::U8, [](std::size_t i) { return i == 1; });
    EXPECT_TRUE(image_block_equal(start.data(), expected.data(), d, rois, 0));
    std::size_t moved = 0;
    for_each_roi_io(d, region_of_image_alone(rois, 1).data(), VexotRoiType::XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                        moved += start[di] != expected[di] ? 1u : 0u;
                    });
    const RoiBounds b = roi_bounds(rois[1], VexotRoiType::XYWH);
    EXPECT_EQ(moved, static_cast<std::size_t>(b.w) * b.h);
}

// The shot-noise further call counts on image 0's block holding at least 400
// values of 17 to 254 levels (the input pattern's bytes, stored as they are
// for U8 and as byte / 255 for F32) in each of its configurations: one or
// three channels, whole or partial region (image 0 keeps the case's own),
// 2x36x48.
TEST(NoiseChecks, ShotNoiseImageZeroHoldsValuesThatMustMove) {
    for (Layout layout : {Layout::PKD3, Layout::PLN1})
        for (Roi roi : {Roi::Full, Roi::Partial}) {
            const TestConfig cfg{VEXO_TAVU_BACKEND, DType::U8, layout, layout, roi, Size{2, 36, 48}};
            const VexotDesc d = make_src_descriptor(cfg, true);
            std::vector<unsigned char> input(element_count(d));
            fill_input<unsigned char>(input.data(), input.size(), DType::U8, 0);
            const std::vector<VexotROI> rois = varied_roi(d, cfg.roi);
            std::size_t inside = 0;
            for_each_roi_io(d, region_of_image_alone(rois, 0).data(), VexotRoiType::XYWH,
                            [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t) {
                                inside += input[si] >= 17 && input[si] <= 254 ? 1u : 0u;
                            });
            EXPECT_GE(inside, 400u) << config_name(cfg);
        }
}

TEST(NoiseChecks, SampleBlocksComparedAlone) {
    for (Roi3D type : {Roi3D::XYZWHD, Roi3D::LTFRBB}) {
        const VoxelSize size{2, 3, 10, 19};
        const VexotGenericDesc d = make_generic_descriptor(voxel_dims(size, VoxelLayout::NCDHW1), DType::U8,
                                                           to_vexo_layout_3d(VoxelLayout::NCDHW1), -1);
        const std::vector<VexotROI3D> rois = varied_voxel_roi(size, Roi::Partial, type);
        const VoxelBox b0 = voxel_box(rois[0], type), b1 = voxel_box(rois[1], type);
        EXPECT_NE(b0.x0, b1.x0);
        EXPECT_LE(b1.x0 + b1.w, size.w);
        EXPECT_LE(b1.y0 + b1.h, size.h);
        EXPECT_LE(b1.z0 + b1.d, size.d);
        std::vector<unsigned char> expected(generic_element_count(d), 50);
        const std::vector<unsigned char> start =
            sample_start_per_sample(expected, d, rois, type, DType::U8, [](std::size_t n) { return n == 1; });
        EXPECT_TRUE(sample_block_equal(start.data(), expected.data(), d, rois, type, 0));
        EXPECT_FALSE(sample_block_equal(start.data(), expected.data(), d, rois, type, 1));
        std::vector<unsigned char> raised = expected;
        raised[sample_offset(d, 1) + voxel_plane_index(d, voxel_plane_base(d, 0, 0), 0, 0, 0)] = 51;
        EXPECT_FALSE(sample_block_raised(raised.data(), expected.data(), d, rois, type, 0));
        EXPECT_TRUE(sample_block_raised(raised.data(), expected.data(), d, rois, type, 1));
        raised[sample_offset(d, 1) + voxel_plane_index(d, voxel_plane_base(d, 0, 0), 0, 1, 1)] = 49;
        EXPECT_FALSE(sample_block_raised(raised.data(), expected.data(), d, rois, type, 1));
    }
}

}  // namespace
