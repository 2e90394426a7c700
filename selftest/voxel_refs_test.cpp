// Worked examples of the voxel references: the mirrored source voxel of every
// flip, the region-relative place of every result, and the untouched rest of
// the destination.
#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"
#include "reference/arithmetic_scalar_ref.hpp"
#include "reference/flip_voxel_ref.hpp"
#include "reference/gaussian_noise_voxel_ref.hpp"

namespace {

using namespace vexotest;

// Volume fills its source with whole numbers from 0 to 4115, so a negative value marks a
// destination voxel that no reference wrote.
constexpr float kPoison = -1.0f;
const VoxelSize kSize{1, 4, 12, 16};

// One planar single-channel sample whose voxel (z, y, x) holds z*1000 + y*100 + x.
struct Volume {
    // Declared before the buffers because their initializers size themselves from it; members
    // initialize in declaration order.
    VexotGenericDesc desc =
        make_generic_descriptor(voxel_dims(kSize, VoxelLayout::NCDHW1), DType::F32, VexotLayout::NCDHW, -1);
    std::vector<float> src = std::vector<float>(generic_element_count(desc));
    std::vector<float> dst = std::vector<float>(generic_element_count(desc), kPoison);
    Volume() {
        for (Vexo32u z = 0; z < kSize.d; ++z)
            for (Vexo32u y = 0; y < kSize.h; ++y)
                for (Vexo32u x = 0; x < kSize.w; ++x)
                    src[voxel_plane_index(desc, 0, z, y, x)] = static_cast<float>(z * 1000 + y * 100 + x);
    }
    float at(Vexo32u z, Vexo32u y, Vexo32u x) const { return dst[voxel_plane_index(desc, 0, z, y, x)]; }
    static float value(Vexo32u z, Vexo32u y, Vexo32u x) { return static_cast<float>(z * 1000 + y * 100 + x); }
};

// The region is built and read with the same `type`, since the two encodings store a box
// differently. Each flag goes in as the address of one value, which suffices for a batch of one
// sample.
void flip(Volume& v, Roi mode, Roi3D type, Vexo32u h, Vexo32u vert, Vexo32u d) {
    const std::vector<VexotROI3D> roi = make_voxel_roi(kSize, mode, type);
    flip_voxel_reference<float>(v.src.data(), v.dst.data(), v.desc, roi.data(), type, &h, &vert, &d);
}

TEST(VoxelReferences, FlipMirrorsThePartialRegionIntoTheBlock) {
    for (Roi3D type : {Roi3D::XYZWHD, Roi3D::LTFRBB}) {
        Volume v;
        flip(v, Roi::Partial, type, 1, 0, 0);  // box x 4..11, y 3..8, z 1..2
        // The 2 x 6 x 8 result block starts at the destination's origin, not at the box's corner.
        // Only x is mirrored, within the box: output x reads 4 + 7 - x, so voxel (0, 0, 0) takes
        // source (1, 3, 11), which is 1311.
        for (Vexo32u z = 0; z < 2; ++z)
            for (Vexo32u y = 0; y < 6; ++y)
                for (Vexo32u x = 0; x < 8; ++x) ASSERT_EQ(v.at(z, y, x), Volume::value(1 + z, 3 + y, 11 - x));
        // One step past the block along x, z and y in turn.
        EXPECT_EQ(v.at(0, 0, 8), kPoison);
        EXPECT_EQ(v.at(2, 0, 0), kPoison);
        EXPECT_EQ(v.at(0, 6, 0), kPoison);
    }
}

TEST(VoxelReferences, FlipAllAxesOfTheWholeVolume) {
    Volume v;
    flip(v, Roi::Full, Roi3D::XYZWHD, 1, 1, 1);
    EXPECT_EQ(v.at(0, 0, 0), Volume::value(3, 11, 15));
    // Each axis mirrors on its own: (3 - 1, 11 - 2, 15 - 3) is (2, 9, 12), or 2912.
    EXPECT_EQ(v.at(1, 2, 3), Volume::value(2, 9, 12));
}

TEST(VoxelReferences, UnflippedRegionEqualsTheNoiseIdentity) {
    Volume flipped, copied;
    flip(flipped, Roi::Partial, Roi3D::LTFRBB, 0, 0, 0);
    const std::vector<VexotROI3D> roi = make_voxel_roi(kSize, Roi::Partial, Roi3D::LTFRBB);
    gaussian_noise_voxel_identity_reference<float>(copied.src.data(), copied.dst.data(), copied.desc, roi.data(),
                                                   Roi3D::LTFRBB);
    // Compares whole buffers, so the voxels outside the block must agree too.
    EXPECT_EQ(flipped.dst, copied.dst);
    // Equality alone would also hold if neither reference wrote anything; this pins the box's
    // first voxel, 1304, to the origin.
    EXPECT_EQ(copied.at(0, 0, 0), Volume::value(1, 3, 4));
}

TEST(VoxelReferences, ScalarArithmeticPerSampleAtTheRegionRelativePlace) {
    // The exact comparison expects a fused result, rounded once, with the operands taken as first
    // times second plus third.
    EXPECT_EQ(apply_scalar_arithmetic(0.1, 3.0, 0.7, ScalarArithmeticOp::FusedMultiplyAdd), std::fma(0.1, 3.0, 0.7));
    // An operation value of 9 yields 0, whatever the operands.
    EXPECT_EQ(apply_scalar_arithmetic(5.0, 2.0, 0.0, static_cast<ScalarArithmeticOp>(9)), 0.0);
    Volume v;
    const std::vector<VexotROI3D> roi = make_voxel_roi(kSize, Roi::Partial, Roi3D::XYZWHD);
    const float mul = 2.0f, add = 0.5f;
    arithmetic_scalar_reference<float>(v.src.data(), v.dst.data(), v.desc, roi.data(), Roi3D::XYZWHD,
                                       ScalarArithmeticOp::FusedMultiplyAdd, &mul, &add);
    // 1304 * 2 + 0.5 = 2608.5, which float holds exactly, so equality needs no tolerance.
    EXPECT_EQ(v.at(0, 0, 0), Volume::value(1, 3, 4) * 2.0f + 0.5f);
    // The block's last voxel, from the box's far corner: 2811 becomes 5622.5.
    EXPECT_EQ(v.at(1, 5, 7), Volume::value(2, 8, 11) * 2.0f + 0.5f);
    EXPECT_EQ(v.at(0, 0, 8), kPoison);
}

}  // namespace
