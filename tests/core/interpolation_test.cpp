// Self-tests of the sampling and border rules that every geometric, resize
// and remap reference reads its source through. They run on small hand-made
// 4 x 4 planes in host memory and call nothing of the library.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"

namespace {

using namespace vexotest;

// Checks by hand-computed numbers how src_texel, sample and border_index read a plane inside and
// outside a rectangle. make_plane builds a descriptor with matching storage, coord_plane and
// product_plane fill it so that a texel's value follows from its position, and sample_full reads
// it with the whole plane as the rectangle. The tests climb from single texels through nearest and
// bilinear weights to border modes, smaller rectangles, layouts and element types. Tests share no
// plane, so their order does not matter. The expected numbers follow from the 4 x 4 size and the
// fill formulas, so a change to either means working them out again.
constexpr Vexo32u kW = 4;
constexpr Vexo32u kH = 4;
// Above every texel any fixture plane holds, so a border contribution never
// passes for a texel.
constexpr double kBorder = 1000.0;

constexpr VexotInterpolationType NEAREST_NEIGHBOR = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

// One image of kH x kW texels with its descriptor and storage (row padding
// included).
template <typename T>
struct Plane {
    // Must describe buf exactly: offsets into buf are computed from these strides, so the two are
    // only ever set together.
    VexotDesc desc;
    std::vector<T> buf;

    const T* data() const { return buf.data(); }
    // Offset at which channel c of image 0 starts. Callers pass data() unchanged and pick the
    // channel through this offset alone.
    std::size_t base(Vexo32u c = 0) const { return plane_base(desc, 0, c); }
};

// value(channel, row, column) gives each texel; padding stays 0.
template <typename T, typename Fn>
Plane<T> make_plane(DType dt, Layout layout, Fn value, bool pad) {
    const Vexo32u c = static_cast<Vexo32u>(channels_of(layout));
    Plane<T> p;
    p.desc = make_descriptor(TensorShape{1, c, kH, kW}, dt, layout, pad);
    // Sized from the finished descriptor, since the row padding counts towards the elements; kH *
    // kW * c would be too small for a padded plane.
    p.buf.assign(element_count(p.desc), T{});
    for (Vexo32u ch = 0; ch < c; ++ch) {
        const std::size_t base = plane_base(p.desc, 0, ch);
        for (Vexo32u y = 0; y < kH; ++y) {
            for (Vexo32u x = 0; x < kW; ++x) {
                // Writing through plane_index lets one fill serve packed and planar layouts,
                // padded or dense. The value passes through double, so a fill may return unsigned
                // or negative fractional numbers before from_double turns it into the stored type.
                p.buf[plane_index(p.desc, base, y, x)] = from_double<T>(static_cast<double>(value(ch, y, x)));
            }
        }
    }
    return p;
}

// Texel (x, y) holds 16y + x: all distinct, and linear in both coordinates.
Plane<unsigned char> coord_plane() {
    // The largest texel is 16 * 3 + 3 = 51, which fits U8. Swapped coordinates show up, since (1,
    // 2) holds 33 and (2, 1) holds 18.
    return make_plane<unsigned char>(DType::U8, Layout::PLN1,
                                     [](Vexo32u, Vexo32u y, Vexo32u x) { return 16u * y + x; }, true);
}

// Texel (x, y) holds 16xy: row 0 and column 0 are 0.
Plane<unsigned char> product_plane() {
    // The largest texel is 16 * 3 * 3 = 144, which fits U8. The xy term makes the product of the
    // two bilinear fractions visible, which a plane linear in x and y cannot do.
    return make_plane<unsigned char>(DType::U8, Layout::PLN1,
                                     [](Vexo32u, Vexo32u y, Vexo32u x) { return 16u * x * y; }, true);
}

// Channel 0 sampled with the whole plane as the rectangle.
template <typename T>
double sample_full(const Plane<T>& p, double x, double y, VexotInterpolationType interp,
                   Border border = kBorder) {
    // The rectangle is given as begin and end, with the end excluded. The default border is a
    // plain double that converts to a constant Border.
    return sample(p.data(), p.desc, p.base(), x, y, 0, 0, kW, kH, interp, border);
}

}  // namespace

// ---- texel and region --------------------------------------------------

TEST(SrcTexelTest, HalfOpenRectangle) {
    // The rectangle runs from 1 up to but not including 3 on both axes, so four texels are inside.
    // Each outside probe leaves it on one side only; (0, 1) exists in the plane with value 16 but
    // must still give the border.
    const auto p = coord_plane();
    auto at = [&p](int x, int y) { return src_texel(p.data(), p.desc, p.base(), x, y, 1, 1, 3, 3, kBorder); };
    EXPECT_DOUBLE_EQ(at(1, 1), 17.0);
    EXPECT_DOUBLE_EQ(at(2, 1), 18.0);
    EXPECT_DOUBLE_EQ(at(1, 2), 33.0);
    EXPECT_DOUBLE_EQ(at(2, 2), 34.0);
    EXPECT_DOUBLE_EQ(at(0, 1), kBorder);
    EXPECT_DOUBLE_EQ(at(3, 1), kBorder);
    EXPECT_DOUBLE_EQ(at(1, 0), kBorder);
    EXPECT_DOUBLE_EQ(at(1, 3), kBorder);
}

// The same texels stored with two row strides must read alike. A reader that took the width for
// the stride would look for (0, 1) at offset 4, which holds 16 in the dense buffer but a padding 0
// in the padded one.
TEST(SrcTexelTest, ReadsThroughTheDescriptorStride) {
    auto fill = [](Vexo32u, Vexo32u y, Vexo32u x) { return 16u * y + x; };
    const auto padded = make_plane<unsigned char>(DType::U8, Layout::PLN1, fill, true);
    const auto dense = make_plane<unsigned char>(DType::U8, Layout::PLN1, fill, false);
    // These hold the premise of the test: with equal strides the loop would compare two identical
    // buffers and prove nothing.
    ASSERT_EQ(padded.desc.strides.hStride, 8u);
    ASSERT_EQ(dense.desc.strides.hStride, 4u);
    ASSERT_NE(padded.buf.size(), dense.buf.size());
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_DOUBLE_EQ(src_texel(padded.data(), padded.desc, padded.base(), x, y, 0, 0, 4, 4, kBorder),
                             src_texel(dense.data(), dense.desc, dense.base(), x, y, 0, 0, 4, 4, kBorder))
                << "at (" << x << ", " << y << ")";
        }
    }
}

// ---- nearest neighbour -------------------------------------------------

TEST(SampleNearestTest, ExactTexelCentres) {
    // Texel centres lie on whole coordinates, not on halves. The corners (3, 0) and (0, 3) give 3
    // and 48, so exchanged axes fail.
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, 0.0, NEAREST_NEIGHBOR), 0.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 3.0, 0.0, NEAREST_NEIGHBOR), 3.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, 3.0, NEAREST_NEIGHBOR), 48.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 3.0, 3.0, NEAREST_NEIGHBOR), 51.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 2.0, 1.0, NEAREST_NEIGHBOR), 18.0);
}

// The rule is floor(v + 0.5). It differs from rounding half to even at 2.5, which goes to 3 and
// not 2, and from rounding half away from zero at -0.5, which goes to column 0 and not -1. At
// -0.51 the floor is -1, outside the plane.
TEST(SampleNearestTest, RoundsHalfUp) {
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 0.49, 0.0, NEAREST_NEIGHBOR), 0.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.50, 0.0, NEAREST_NEIGHBOR), 1.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 1.50, 0.0, NEAREST_NEIGHBOR), 2.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 2.50, 0.0, NEAREST_NEIGHBOR), 3.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, 0.50, NEAREST_NEIGHBOR), 16.0);
    EXPECT_DOUBLE_EQ(sample_full(p, -0.50, 0.0, NEAREST_NEIGHBOR), 0.0);
    EXPECT_DOUBLE_EQ(sample_full(p, -0.51, 0.0, NEAREST_NEIGHBOR), kBorder);
}

// The range test applies to the rounded index, not to the coordinate: 2.99 becomes column 3, the
// last one, while 3.5 becomes column 4 and yields the border.
TEST(SampleNearestTest, OutOfRangeReturnsBorder) {
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 2.99, 0.0, NEAREST_NEIGHBOR), 3.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 3.50, 0.0, NEAREST_NEIGHBOR), kBorder);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, 3.50, NEAREST_NEIGHBOR), kBorder);
    EXPECT_DOUBLE_EQ(sample_full(p, -1.0, 0.0, NEAREST_NEIGHBOR), kBorder);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, -1.0, NEAREST_NEIGHBOR), kBorder);
}

// ---- bilinear ----------------------------------------------------------

TEST(SampleBilinearTest, ExactTexelCentres) {
    // At whole coordinates both fractions are 0, so the full weight falls on a single texel and no
    // neighbour may leak in.
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, 0.0, BILINEAR), 0.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 1.0, 2.0, BILINEAR), 33.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 2.0, 1.0, BILINEAR), 18.0);
}

// On a plane linear in x and y the interpolated value is the fill formula itself: (0.25, 2.75)
// gives 16 * 2.75 + 0.25 = 44.25. The mirrored point (2.75, 0.25) gives 6.75, so swapped fractions
// are caught.
TEST(SampleBilinearTest, InteriorWeights) {
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 0.5, 0.0, BILINEAR), 0.5);
    EXPECT_DOUBLE_EQ(sample_full(p, 1.5, 1.5, BILINEAR), 25.5);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.25, 2.75, BILINEAR), 44.25);
    EXPECT_DOUBLE_EQ(sample_full(p, 2.75, 0.25, BILINEAR), 6.75);
}

// At (0.25, 0.75) three of the four neighbours are 0 and texel (1, 1) holds 16, so the result is
// 0.25 * 0.75 * 16 = 3. At (1.5, 1.5) the neighbours 16, 32, 32 and 64 average to 36.
TEST(SampleBilinearTest, CrossTermWeight) {
    const auto p = product_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 0.5, 0.5, BILINEAR), 4.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.25, 0.75, BILINEAR), 3.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 1.5, 1.5, BILINEAR), 36.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 2.5, 2.5, BILINEAR), 100.0);
}

// On the last column the right neighbour is column 4, which yields the border of 1000 with weight
// 0. The sample must stay the exact texel; at (3, 3) this holds for three neighbours at once.
TEST(SampleBilinearTest, ZeroWeightNeighbourOutOfRangeIsHarmless) {
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 3.0, 0.0, BILINEAR), 3.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, 3.0, BILINEAR), 48.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 3.0, 3.0, BILINEAR), 51.0);
}

// ---- constant border ---------------------------------------------------

TEST(SampleBorderTest, ConstantBlendsWithTheBorderValue) {
    // Neighbours outside count as 1000 with their normal weight. At (3.5, 0) that is (3 + 1000) /
    // 2 = 501.5, and at the corner (3.5, 3.5) three of four are outside: (51 + 3 * 1000) / 4 =
    // 762.75.
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 3.5, 0.0, BILINEAR), 501.5);
    EXPECT_DOUBLE_EQ(sample_full(p, -0.5, 0.0, BILINEAR), 500.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.0, 3.5, BILINEAR), 524.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 3.5, 3.5, BILINEAR), 762.75);
}

// Callers may pass a number where a Border is expected. The conversion must choose the Constant
// mode and keep the number as its value.
TEST(SampleBorderTest, BareDoubleMeansConstant) {
    const auto p = coord_plane();
    EXPECT_DOUBLE_EQ(sample_full(p, 5.0, 5.0, NEAREST_NEIGHBOR, 42.0), 42.0);
    EXPECT_EQ(Border{7.5}.mode, BorderMode::Constant);
    EXPECT_DOUBLE_EQ(Border{7.5}.value, 7.5);
}

// ---- border_index ------------------------------------------------------

TEST(BorderIndexTest, Replicate) {
    // Arguments are the index, the length of the range and the mode. Replicate clamps to 0 or
    // length - 1 however far outside the index is.
    EXPECT_EQ(border_index(-1, 4, BorderMode::Replicate), 0);
    EXPECT_EQ(border_index(-3, 4, BorderMode::Replicate), 0);
    EXPECT_EQ(border_index(4, 4, BorderMode::Replicate), 3);
    EXPECT_EQ(border_index(6, 4, BorderMode::Replicate), 3);
}

// The index is taken modulo the length with a result that is never negative. The C++ remainder of
// -5 by 4 is -1 and needs 4 added to give 3, while -4 has remainder 0 and must stay 0 rather than
// become 4.
TEST(BorderIndexTest, Wrap) {
    EXPECT_EQ(border_index(-1, 4, BorderMode::Wrap), 3);
    EXPECT_EQ(border_index(-5, 4, BorderMode::Wrap), 3);
    EXPECT_EQ(border_index(-4, 4, BorderMode::Wrap), 0);
    EXPECT_EQ(border_index(4, 4, BorderMode::Wrap), 0);
    EXPECT_EQ(border_index(5, 4, BorderMode::Wrap), 1);
    EXPECT_EQ(border_index(11, 4, BorderMode::Wrap), 3);
}

// The edge element is repeated, so the pattern has period 2 * 4 = 8: 0 1 2 3 3 2 1 0. Index 5
// gives 7 - 5 = 2, and -5 is the same as 3. Index 8 checks that the pattern starts over after one
// full period.
TEST(BorderIndexTest, Reflect) {
    EXPECT_EQ(border_index(-1, 4, BorderMode::Reflect), 0);
    EXPECT_EQ(border_index(-2, 4, BorderMode::Reflect), 1);
    EXPECT_EQ(border_index(-4, 4, BorderMode::Reflect), 3);
    EXPECT_EQ(border_index(-5, 4, BorderMode::Reflect), 3);
    EXPECT_EQ(border_index(4, 4, BorderMode::Reflect), 3);
    EXPECT_EQ(border_index(5, 4, BorderMode::Reflect), 2);
    EXPECT_EQ(border_index(7, 4, BorderMode::Reflect), 0);
    EXPECT_EQ(border_index(8, 4, BorderMode::Reflect), 0);
}

// The edge element is not repeated, so the period is 2 * 4 - 2 = 6: 0 1 2 3 2 1. Index 4 gives 6 -
// 4 = 2, and -4 is the same as 2. With length 2 the period shrinks to 2, and -1 gives 1.
TEST(BorderIndexTest, Reflect101) {
    EXPECT_EQ(border_index(-1, 4, BorderMode::Reflect101), 1);
    EXPECT_EQ(border_index(-2, 4, BorderMode::Reflect101), 2);
    EXPECT_EQ(border_index(-3, 4, BorderMode::Reflect101), 3);
    EXPECT_EQ(border_index(-4, 4, BorderMode::Reflect101), 2);
    EXPECT_EQ(border_index(4, 4, BorderMode::Reflect101), 2);
    EXPECT_EQ(border_index(5, 4, BorderMode::Reflect101), 1);
    EXPECT_EQ(border_index(6, 4, BorderMode::Reflect101), 0);
    EXPECT_EQ(border_index(7, 4, BorderMode::Reflect101), 1);
    EXPECT_EQ(border_index(-1, 2, BorderMode::Reflect101), 1);
}

// An index already inside must pass unchanged in the four remapping modes, both end elements
// included.
TEST(BorderIndexTest, IdentityInsideTheRange) {
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(border_index(r, 4, BorderMode::Replicate), r);
        EXPECT_EQ(border_index(r, 4, BorderMode::Wrap), r);
        EXPECT_EQ(border_index(r, 4, BorderMode::Reflect), r);
        EXPECT_EQ(border_index(r, 4, BorderMode::Reflect101), r);
    }
}

// With one element the Reflect101 period 2 * 1 - 2 is 0, so a remainder by it would be a division
// by zero. Length 1 therefore needs its own answer, and 0 is the only valid index.
TEST(BorderIndexTest, DegenerateSingleElementRange) {
    for (int r : {-3, -1, 0, 1, 5}) {
        EXPECT_EQ(border_index(r, 1, BorderMode::Replicate), 0) << "r = " << r;
        EXPECT_EQ(border_index(r, 1, BorderMode::Wrap), 0) << "r = " << r;
        EXPECT_EQ(border_index(r, 1, BorderMode::Reflect), 0) << "r = " << r;
        EXPECT_EQ(border_index(r, 1, BorderMode::Reflect101), 0) << "r = " << r;
    }
}

// ---- border modes through sample ---------------------------------------

TEST(SampleBorderModeTest, NearestOutsideTheRectangleOnEachAxis) {
    const auto p = coord_plane();
    // Along row 0 the result is the remapped column itself, and along column 0 it is 16 times the
    // remapped row, so each number can be read back as an index. For example, Reflect takes 5 to
    // 2, which gives 2 for a column and 32 for a row.
    auto col = [&p](double x, BorderMode m) { return sample_full(p, x, 0.0, NEAREST_NEIGHBOR, Border{m}); };
    auto row = [&p](double y, BorderMode m) { return sample_full(p, 0.0, y, NEAREST_NEIGHBOR, Border{m}); };
    EXPECT_DOUBLE_EQ(col(-1.0, BorderMode::Replicate), 0.0);
    EXPECT_DOUBLE_EQ(col(-3.0, BorderMode::Replicate), 0.0);
    EXPECT_DOUBLE_EQ(col(4.0, BorderMode::Replicate), 3.0);
    EXPECT_DOUBLE_EQ(col(6.0, BorderMode::Replicate), 3.0);
    EXPECT_DOUBLE_EQ(col(-1.0, BorderMode::Wrap), 3.0);
    EXPECT_DOUBLE_EQ(col(-5.0, BorderMode::Wrap), 3.0);
    EXPECT_DOUBLE_EQ(col(4.0, BorderMode::Wrap), 0.0);
    EXPECT_DOUBLE_EQ(col(5.0, BorderMode::Wrap), 1.0);
    EXPECT_DOUBLE_EQ(col(-1.0, BorderMode::Reflect), 0.0);
    EXPECT_DOUBLE_EQ(col(-2.0, BorderMode::Reflect), 1.0);
    EXPECT_DOUBLE_EQ(col(4.0, BorderMode::Reflect), 3.0);
    EXPECT_DOUBLE_EQ(col(5.0, BorderMode::Reflect), 2.0);
    EXPECT_DOUBLE_EQ(col(-1.0, BorderMode::Reflect101), 1.0);
    EXPECT_DOUBLE_EQ(col(-2.0, BorderMode::Reflect101), 2.0);
    EXPECT_DOUBLE_EQ(col(4.0, BorderMode::Reflect101), 2.0);
    EXPECT_DOUBLE_EQ(col(5.0, BorderMode::Reflect101), 1.0);
    // The same remapping on the other axis; a sampler that remapped only x would fail here.
    EXPECT_DOUBLE_EQ(row(-1.0, BorderMode::Replicate), 0.0);
    EXPECT_DOUBLE_EQ(row(4.0, BorderMode::Replicate), 48.0);
    EXPECT_DOUBLE_EQ(row(-1.0, BorderMode::Wrap), 48.0);
    EXPECT_DOUBLE_EQ(row(4.0, BorderMode::Wrap), 0.0);
    EXPECT_DOUBLE_EQ(row(-1.0, BorderMode::Reflect), 0.0);
    EXPECT_DOUBLE_EQ(row(5.0, BorderMode::Reflect), 32.0);
    EXPECT_DOUBLE_EQ(row(-1.0, BorderMode::Reflect101), 16.0);
    EXPECT_DOUBLE_EQ(row(4.0, BorderMode::Reflect101), 32.0);
}

TEST(SampleBorderModeTest, BilinearOneStepOutside) {
    const auto p = coord_plane();
    // The neighbours are columns 3 and 4 with weight 0.5 each. Column 4 becomes 3, 0, 3 and 2
    // under Replicate, Wrap, Reflect and Reflect101, giving 3, 1.5, 3 and 2.5.
    auto at = [&p](BorderMode m) { return sample_full(p, 3.5, 0.0, BILINEAR, Border{m}); };
    EXPECT_DOUBLE_EQ(at(BorderMode::Replicate), 3.0);
    EXPECT_DOUBLE_EQ(at(BorderMode::Wrap), 1.5);
    EXPECT_DOUBLE_EQ(at(BorderMode::Reflect), 3.0);
    EXPECT_DOUBLE_EQ(at(BorderMode::Reflect101), 2.5);
    // A Border built from the mode alone contributes 0, hence (3 + 0) / 2.
    EXPECT_DOUBLE_EQ(at(BorderMode::Constant), 1.5);
}

// One step outside, Replicate and Reflect agree; here the four remapping modes differ. Columns 4
// and 5 become 3 and 3, 0 and 1, 3 and 2, or 2 and 1, so the averages are 3, 0.5, 2.5 and 1.5.
TEST(SampleBorderModeTest, BilinearTwoStepsOutsideSeparatesEveryMode) {
    const auto p = coord_plane();
    auto at = [&p](BorderMode m) { return sample_full(p, 4.5, 0.0, BILINEAR, Border{m}); };
    EXPECT_DOUBLE_EQ(at(BorderMode::Replicate), 3.0);
    EXPECT_DOUBLE_EQ(at(BorderMode::Wrap), 0.5);
    EXPECT_DOUBLE_EQ(at(BorderMode::Reflect), 2.5);
    EXPECT_DOUBLE_EQ(at(BorderMode::Reflect101), 1.5);
}

TEST(SampleBorderModeTest, InRangeSamplesAreUnaffectedByMode) {
    const auto p = coord_plane();
    for (BorderMode m : {BorderMode::Constant, BorderMode::Replicate, BorderMode::Wrap, BorderMode::Reflect,
                         BorderMode::Reflect101}) {
        EXPECT_DOUBLE_EQ(sample_full(p, 1.5, 1.5, BILINEAR, Border{m}), 25.5);
        EXPECT_DOUBLE_EQ(sample_full(p, 0.25, 2.75, BILINEAR, Border{m}), 44.25);
        EXPECT_DOUBLE_EQ(sample_full(p, 2.0, 1.0, NEAREST_NEIGHBOR, Border{m}), 18.0);
        // Column 4 is remapped differently by the modes, but its weight is 0, so the result must
        // not depend on the mode.
        EXPECT_DOUBLE_EQ(sample_full(p, 3.0, 0.0, BILINEAR, Border{m}), 3.0);
    }
}

// The columns are 1 and 2, so x = 0 is index -1 of a range of length 2. Replicate and Reflect give
// index 0, column 1 and value 17; Wrap and Reflect101 give index 1, column 2 and value 18.
// Remapping against the image would find x = 0 in range and return 16.
TEST(SampleBorderModeTest, RemappingIsRelativeToTheRoiNotTheImage) {
    const auto p = coord_plane();
    auto at = [&p](double x, BorderMode m) {
        return sample(p.data(), p.desc, p.base(), x, 1.0, 1, 1, 3, 3, NEAREST_NEIGHBOR, Border{m});
    };
    EXPECT_DOUBLE_EQ(at(0.0, BorderMode::Replicate), 17.0);
    EXPECT_DOUBLE_EQ(at(0.0, BorderMode::Wrap), 18.0);
    EXPECT_DOUBLE_EQ(at(0.0, BorderMode::Reflect), 17.0);
    EXPECT_DOUBLE_EQ(at(0.0, BorderMode::Reflect101), 18.0);
    EXPECT_DOUBLE_EQ(at(3.0, BorderMode::Replicate), 18.0);
    EXPECT_DOUBLE_EQ(at(3.0, BorderMode::Wrap), 17.0);
    EXPECT_DOUBLE_EQ(at(3.0, BorderMode::Reflect), 18.0);
    EXPECT_DOUBLE_EQ(at(3.0, BorderMode::Reflect101), 17.0);
}

// The rectangle holds only texel (1, 1) with value 17, so any x on either side must come back to
// it. This takes the length 1 case of border_index through sample with an origin other than 0.
TEST(SampleBorderModeTest, SingleTexelRoi) {
    const auto p = coord_plane();
    for (BorderMode m : {BorderMode::Replicate, BorderMode::Wrap, BorderMode::Reflect, BorderMode::Reflect101}) {
        for (double x : {-2.0, 0.0, 1.0, 3.0}) {
            EXPECT_DOUBLE_EQ(sample(p.data(), p.desc, p.base(), x, 1.0, 1, 1, 2, 2, NEAREST_NEIGHBOR, Border{m}), 17.0)
                << "x = " << x;
        }
    }
}

// ---- region, layout and storage ----------------------------------------

TEST(SampleRoiTest, TexelsOutsideTheRoiAreBorderEvenThoughTheyExist) {
    const auto p = coord_plane();
    auto at = [&p](double x, double y, VexotInterpolationType interp) {
        return sample(p.data(), p.desc, p.base(), x, y, 1, 1, 3, 3, interp, kBorder);
    };
    EXPECT_DOUBLE_EQ(at(1.0, 1.0, NEAREST_NEIGHBOR), 17.0);
    EXPECT_DOUBLE_EQ(at(2.0, 2.0, NEAREST_NEIGHBOR), 34.0);
    EXPECT_DOUBLE_EQ(at(0.0, 1.0, NEAREST_NEIGHBOR), kBorder);
    EXPECT_DOUBLE_EQ(at(3.0, 1.0, NEAREST_NEIGHBOR), kBorder);
    EXPECT_DOUBLE_EQ(at(1.5, 1.5, BILINEAR), 25.5);
    // Column 3 holds 19 in the plane but lies outside the rectangle, so the result is (18 + 1000)
    // / 2 = 509. Reading the stored texel would give 18.5.
    EXPECT_DOUBLE_EQ(at(2.5, 1.0, BILINEAR), 509.0);
}

TEST(SampleTest, LayoutAgnostic) {
    // The largest value is 200 + 48 + 3 = 251, so three channels 100 apart still fit U8, and a
    // read from the wrong channel is off by at least about 50.
    auto fill = [](Vexo32u c, Vexo32u y, Vexo32u x) { return 100u * c + 16u * y + x; };
    const auto pkd = make_plane<unsigned char>(DType::U8, Layout::PKD3, fill, true);
    const auto pln = make_plane<unsigned char>(DType::U8, Layout::PLN3, fill, true);
    // Neighbouring texels of a channel are 3 elements apart when packed and 1 when planar. Without
    // this difference the two reads below would not test the stride.
    ASSERT_EQ(pkd.desc.strides.wStride, 3u);
    ASSERT_EQ(pln.desc.strides.wStride, 1u);
    const double expected[3] = {44.25, 144.25, 244.25};
    for (Vexo32u c = 0; c < 3; ++c) {
        EXPECT_DOUBLE_EQ(sample(pkd.data(), pkd.desc, pkd.base(c), 0.25, 2.75, 0, 0, 4, 4, BILINEAR, kBorder),
                         expected[c])
            << "PKD3 channel " << c;
        EXPECT_DOUBLE_EQ(sample(pln.data(), pln.desc, pln.base(c), 0.25, 2.75, 0, 0, 4, 4, BILINEAR, kBorder),
                         expected[c])
            << "PLN3 channel " << c;
    }
}

TEST(SampleTest, I8OffsetCommutesWithInterpolation) {
    const auto p = make_plane<signed char>(
        DType::I8, Layout::PLN1, [](Vexo32u, Vexo32u y, Vexo32u x) { return 16.0 * y + x - 128.0; }, true);
    EXPECT_DOUBLE_EQ(sample_full(p, 1.5, 1.5, BILINEAR), 25.5 - 128.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.25, 2.75, BILINEAR), 44.25 - 128.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 2.0, 1.0, NEAREST_NEIGHBOR), 18.0 - 128.0);
}

// Dividing by 64, a power of two, keeps each stored float exact, so the expected values need no
// tolerance beyond the macro's. The result stays in stored units and is not scaled to 0..255.
TEST(SampleTest, F32StoredUnits) {
    const auto p = make_plane<float>(
        DType::F32, Layout::PLN1, [](Vexo32u, Vexo32u y, Vexo32u x) { return (16.0 * y + x) / 64.0; }, true);
    EXPECT_DOUBLE_EQ(sample_full(p, 1.5, 1.5, BILINEAR), 25.5 / 64.0);
    EXPECT_DOUBLE_EQ(sample_full(p, 0.25, 2.75, BILINEAR), 44.25 / 64.0);
}

// The point (5, 5) is outside, so the sample is the border value itself. Black is the lowest
// stored value of the integer types, 0 for U8 but -128 for I8; a plain 0 in I8 would match U8
// level 128.
TEST(SampleTest, DtypeBlackIsTheGeometricBorderFill) {
    const auto u8 = coord_plane();
    const auto i8 = make_plane<signed char>(
        DType::I8, Layout::PLN1, [](Vexo32u, Vexo32u y, Vexo32u x) { return 16.0 * y + x - 128.0; }, true);
    EXPECT_DOUBLE_EQ(sample_full(u8, 5.0, 5.0, NEAREST_NEIGHBOR, dtype_black(DType::U8)), 0.0);
    EXPECT_DOUBLE_EQ(sample_full(i8, 5.0, 5.0, NEAREST_NEIGHBOR, dtype_black(DType::I8)), -128.0);
}
