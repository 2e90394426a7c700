// Tests of the reference drivers: the geometric and resize drivers, the
// window-filter driver and the colour-space helpers, including the arguments
// the drivers refuse rather than run outside their buffers.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/geometric.hpp"
#include "framework/intensity.hpp"
#include "framework/interpolation.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/color_hsv.hpp"
#include "reference/color_ycbcr.hpp"
#include "reference/filter_common.hpp"
#include "reference/resize_ref.hpp"
#include "selftest/support.hpp"

namespace {

using selftest::xywh;
using selftest::ltrb;

using namespace vexotest;

// These two modes are the ones the sampler interpolates with. The other modes passed to it in
// these tests come back as the border value instead of a texel.
constexpr VexotInterpolationType kNearest = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType kBilinear = VexotInterpolationType::BILINEAR;

// A descriptor together with the buffer it describes. The two must agree: buf holds
// element_count(desc) elements, row padding included, so desc has to be set before buf is sized,
// and changing desc afterwards would make the indices below point at the wrong elements.
template <typename T>
struct Image {
    VexotDesc desc;
    std::vector<T> buf;

    // plane_base selects image n and channel c, and plane_index adds the row and column, so the
    // same call reads packed and planar layouts. The vector access has no bounds check; the caller
    // keeps all four indices inside the descriptor's shape.
    T at(Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x) const {
        return buf[plane_index(desc, plane_base(desc, n, c), y, x)];
    }
    // Widening to double lets one set of expectations compare U8, I8, F16 and F32 elements without
    // a cast at each call site.
    double value(Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x) const { return to_double<T>(at(n, c, y, x)); }
};

// Every element, padding included, starts as `fill`; then value(n, c, y, x)
// sets each logical element.
template <typename T, typename Fn>
Image<T> make_image(TensorShape s, DType dt, Layout layout, Fn value, double fill = 0.0) {
    Image<T> img;
    // The descriptor comes first because element_count needs it. The fill then covers the whole
    // buffer, and only after that are the logical elements written; filling last would erase them.
    img.desc = make_descriptor(s, dt, layout, true);
    img.buf.assign(element_count(img.desc), from_double<T>(fill));
    for_each_image_element(img.desc, [&](Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t idx) {
        img.buf[idx] = from_double<T>(value(n, c, y, x));
    });
    return img;
}

// U8 texels that differ between neighbouring pixels, channels and images.
double u8_pattern(Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x) {
    // For example, image 1, channel 2, row 3, column 1 gives 100 + 80 + 24 + 1 = 205. Larger sums
    // wrap: row 11, column 15 of the same plane gives 283 % 256 = 27. Pixels further apart can
    // share a value, since row 0 column 8 equals row 1 column 0.
    return static_cast<double>((100u * n + 40u * c + 8u * y + x) % 256u);
}

// Logical elements and padding both hold the sentinel, so a stray write into either can be
// detected. The sentinel must be exactly representable in T, because it is later compared as a
// double; the 7.0 used throughout is exact in all four element types.
template <typename T>
Image<T> sentinel_image(TensorShape s, DType dt, Layout layout, double sentinel) {
    return make_image<T>(s, dt, layout, [sentinel](Vexo32u, Vexo32u, Vexo32u, Vexo32u) { return sentinel; },
                         sentinel);
}

// Counts the elements of img, row padding included, that lie outside image
// n's blocks[n] block at the top-left corner of each of its planes and differ
// from `sentinel`.
template <typename T>
int touched_outside_blocks(const Image<T>& img, const std::vector<OutSize>& blocks, double sentinel) {
    // Marking through plane_index keeps this independent of the layout. Padding is never marked,
    // so it counts as outside. The list needs one entry per image, as blocks[n] is read without a
    // bounds check.
    std::vector<bool> inBlock(img.buf.size(), false);
    for (Vexo32u n = 0; n < img.desc.n; ++n)
        for (Vexo32u c = 0; c < img.desc.c; ++c)
            for (Vexo32u y = 0; y < blocks[n].h; ++y)
                for (Vexo32u x = 0; x < blocks[n].w; ++x)
                    inBlock[plane_index(img.desc, plane_base(img.desc, n, c), y, x)] = true;
    int touched = 0;
    for (std::size_t i = 0; i < img.buf.size(); ++i)
        if (!inBlock[i] && to_double<T>(img.buf[i]) != sentinel) ++touched;
    return touched;
}

// Applies the same w x h block to every image. With w and h both 0 nothing is marked, so the count
// covers the entire buffer; the refusal tests use that form to show that nothing was written.
template <typename T>
int touched_outside_block(const Image<T>& img, Vexo32u w, Vexo32u h, double sentinel) {
    return touched_outside_blocks(img, std::vector<OutSize>(img.desc.n, OutSize{w, h}), sentinel);
}

// Fixes the expected exception type to std::invalid_argument. Callers search the returned text for
// the part that identifies the refusal, so a refusal for another reason does not satisfy the test.
template <typename Fn>
std::string invalid_argument_text(Fn fn) {
    return selftest::exception_text<std::invalid_argument>(fn);
}

// These types and the template list in for_each_driver_type have to be kept in step: the vector
// drives the loop at run time, while the template list decides which element types get compiled.
const std::vector<DType> kDriverTypes{DType::U8, DType::I8, DType::F16, DType::F32};

template <typename Fn>
void for_each_driver_type(Fn fn) {
    for (DType dt : kDriverTypes) {
        // The callback gets the type twice. The tag carries the C++ element type, read as
        // decltype(tag)::type, and dt is the run-time value that descriptors, drivers and failure
        // messages take.
        dispatch_dtype<DType::U8, DType::I8, DType::F16, DType::F32>(dt, [&](auto tag) { fn(tag, dt); });
    }
}

// ============================================================ sampling

TEST(SampleRulesTest, NearestRoundsTheSumBeforeTheFloor) {
    // The largest double below 0.5: x + 0.5 rounds to 1.0, so column 1.
    const auto p = make_image<unsigned char>({1, 1, 4, 4}, DType::U8, Layout::PLN1,
                                             [](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return 16.0 * y + x; });
    EXPECT_EQ(sample(p.buf.data(), p.desc, 0, 0.49999999999999994, 0.0, 0, 0, 4, 4, kNearest, 1000.0), 1.0);
    // Here the sum stays just below 1.0, so the floor gives column 0. The pair of cases pins the
    // exact place where rounding switches columns. The border value 1000 is out of reach of a U8
    // texel, so a mistaken border read cannot pass for a column.
    EXPECT_EQ(sample(p.buf.data(), p.desc, 0, 0.4999999999999999, 0.0, 0, 0, 4, 4, kNearest, 1000.0), 0.0);
}

TEST(SampleRulesTest, UnsupportedInterpolationReturnsTheBorderValue) {
    const auto p = make_image<unsigned char>({1, 1, 4, 4}, DType::U8, Layout::PLN1, u8_pattern);
    // The position (1, 1) lies inside the image, on a texel of value 9. A silent fallback to
    // nearest or bilinear would therefore return 9, which differs from both expected border
    // results.
    for (VexotInterpolationType t : {VexotInterpolationType::BICUBIC, VexotInterpolationType::LANCZOS,
                                     VexotInterpolationType::GAUSSIAN, VexotInterpolationType::TRIANGULAR,
                                     static_cast<VexotInterpolationType>(17)}) {
        EXPECT_EQ(sample(p.buf.data(), p.desc, 0, 1.0, 1.0, 0, 0, 4, 4, t, 42.0), 42.0) << static_cast<int>(t);
        // A replicate border is built here without a constant, and the expected result is 0.0, not
        // the nearest edge texel.
        EXPECT_EQ(sample(p.buf.data(), p.desc, 0, 1.0, 1.0, 0, 0, 4, 4, t, Border{BorderMode::Replicate}), 0.0)
            << static_cast<int>(t);
    }
}

TEST(SampleRulesTest, BilinearKeepsTheFusedGrouping) {
    // On the coordinate plane 16y + x the exact value at (x, y) is 16y + x,
    // but the last bits depend on how the four weighted texels are summed:
    // the fused grouping gives these values, the plain sum of the four
    // products a different one.
    const auto p = make_image<unsigned char>({1, 1, 4, 4}, DType::U8, Layout::PLN1,
                                             [](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return 16.0 * y + x; });
    struct Case {
        double x, y, expected;
    };
    // Each expected value is 16y + x up to its last bits: (0.1, 1.7) is mathematically 27.2 + 0.1
    // = 27.3, and the fused sum lands one step below that.
    const Case cases[] = {{0.1, 0.1, 1.7}, {0.1, 0.3, 4.8999999999999995}, {0.1, 1.7, 27.299999999999997}};
    for (const Case& k : cases) {
        const double fx = std::floor(k.x), fy = std::floor(k.y), dx = k.x - fx, dy = k.y - fy;
        // The first digit of each name is the column step and the second the row step. For (0.1,
        // 1.7) the base texel is column 0, row 1, giving t00 = 16, t10 = 17, t01 = 32 and t11 =
        // 33, with dx = 0.1 and dy = 0.7.
        const double t00 = 16 * fy + fx, t10 = t00 + 1, t01 = t00 + 16, t11 = t00 + 17;
        const double plain = (1 - dy) * ((1 - dx) * t00) + (1 - dy) * (dx * t10) + dy * ((1 - dx) * t01) +
                             dy * (dx * t11);
        // If the plain sum matched the expected value, the check below would pass for either
        // grouping and prove nothing. The same kind of guard appears in the other tests that
        // depend on fused arithmetic.
        ASSERT_NE(plain, k.expected) << "the case does not tell the groupings apart";
        EXPECT_EQ(sample(p.buf.data(), p.desc, 0, k.x, k.y, 0, 0, 4, 4, kBilinear, 1000.0), k.expected)
            << "at (" << k.x << ", " << k.y << ")";
    }
}

// ============================================================ refusals

TEST(FilterDriverArgumentsTest, EvenKernelSizeIsRefusedBeforeAnythingIsWritten) {
    const auto src = make_image<unsigned char>({1, 1, 6, 6}, DType::U8, Layout::PLN1, u8_pattern);
    auto dst = sentinel_image<unsigned char>({1, 1, 6, 6}, DType::U8, Layout::PLN1, 7.0);
    const VexotROI roi = xywh(0, 0, 6, 6);
    // A reduce callback receives the gathered window and its total number of taps, k * k, not the
    // kernel's side length.
    auto sum = [](const double* w, int kk) {
        double s = 0;
        for (int t = 0; t < kk; ++t) s += w[t];
        return s;
    };
    // Zero counts as even, so it falls under the same refusal as 2 and 4 and needs no separate
    // message.
    for (Vexo32u k : {0u, 2u, 4u}) {
        const std::string text = invalid_argument_text([&] {
            filter_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, &roi, VexotRoiType::XYWH, k, sum);
        });
        EXPECT_NE(text.find("kernelSize " + std::to_string(k) + " is even"), std::string::npos) << text;
        // The largest kernel tried needs 4 * 4 = 16 weights, so 25 is enough for each k. That
        // leaves the even size as the only reason to refuse the call.
        const std::vector<double> weights(25, 1.0);
        const std::string convText = invalid_argument_text([&] {
            convolve_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, &roi,
                               VexotRoiType::XYWH, k, weights);
        });
        EXPECT_NE(convText.find("is even"), std::string::npos) << convText;
    }
    // One destination is shared by all the calls above, so a single check at the end covers both
    // drivers and each kernel size.
    EXPECT_EQ(touched_outside_block(dst, 0, 0, 7.0), 0) << "a refused call wrote to the destination";
}

TEST(FilterDriverArgumentsTest, ShortWeightVectorIsRefused) {
    const auto src = make_image<unsigned char>({1, 1, 4, 4}, DType::U8, Layout::PLN1, u8_pattern);
    auto dst = sentinel_image<unsigned char>({1, 1, 4, 4}, DType::U8, Layout::PLN1, 7.0);
    const VexotROI roi = xywh(0, 0, 4, 4);
    // A 3 x 3 kernel reads nine weights; eight is one short, the smallest shortfall that would
    // make the accumulation read past the vector.
    const std::vector<double> weights(8, 1.0 / 9.0);
    const std::string text = invalid_argument_text([&] {
        convolve_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, &roi, VexotRoiType::XYWH,
                           3, weights);
    });
    EXPECT_NE(text.find("8 weights for kernelSize 3"), std::string::npos) << text;
}

TEST(FilterDriverArgumentsTest, GatherOnAnEmptyRegionIsRefused) {
    // With no row or column to clamp to, the clamp would land one before the
    // region and read outside it.
    const auto src = make_image<unsigned char>({1, 1, 4, 4}, DType::U8, Layout::PLN1, u8_pattern);
    // Radius 1 needs a window of 3 * 3 = 9 taps. U8 texels are never negative, so any tap that was
    // gathered would replace a -1 with something visibly different.
    std::vector<double> window(9, -1.0);
    // One extent is zero, then the other, then both. A single zero extent is enough to leave the
    // clamp without a valid position.
    for (RoiBounds b : {RoiBounds{0, 0, 0, 4}, RoiBounds{0, 0, 4, 0}, RoiBounds{2, 2, 0, 0}}) {
        const std::string text = invalid_argument_text(
            [&] { gather_roi_window(src.buf.data(), src.desc, b, 0, 0, 0, 1, window.data()); });
        EXPECT_NE(text.find("region is empty"), std::string::npos) << text;
    }
    // The refusal has to come before the first tap is stored, so the caller's window keeps its
    // earlier contents.
    EXPECT_EQ(window, std::vector<double>(9, -1.0));
}

TEST(FilterDriverArgumentsTest, EmptyOrNegativeRegionWritesNothingForThatImage) {
    // Image 0 has an empty region, or a negative one (an LTRB region whose
    // right or bottom edge lies before its left or top edge); image 1 a full
    // one: only image 1 is written, and nothing is refused.
    const auto src = make_image<unsigned char>({2, 1, 4, 4}, DType::U8, Layout::PLN1, u8_pattern);
    struct Case {
        VexotROI first;
        VexotROI second;
        VexotRoiType type;
    };
    // LTRB edges are inclusive, so a width is right - left + 1. The region (3, 1, 1, 2) has width
    // 1 - 3 + 1 = -1, and (1, 3, 2, 0) has height 0 - 3 + 1 = -2. The second region of each pair
    // is the full 4 x 4 image written in the same convention, because one type applies to both
    // entries.
    const Case cases[] = {
        {xywh(1, 1, 0, 3), xywh(0, 0, 4, 4), VexotRoiType::XYWH},
        {xywh(1, 1, 3, 0), xywh(0, 0, 4, 4), VexotRoiType::XYWH},
        {xywh(1, 1, -3, 2), xywh(0, 0, 4, 4), VexotRoiType::XYWH},
        {ltrb(3, 1, 1, 2), ltrb(0, 0, 3, 3), VexotRoiType::LTRB},
        {ltrb(1, 3, 2, 0), ltrb(0, 0, 3, 3), VexotRoiType::LTRB},
    };
    for (const Case& k : cases) {
        auto dst = sentinel_image<unsigned char>({2, 1, 4, 4}, DType::U8, Layout::PLN1, 7.0);
        const VexotROI roi[2] = {k.first, k.second};
        // The kernel has a single weight of 1 at its centre, so the filter copies the region.
        // Image 1 must then equal its source, which makes a skipped image easy to tell from a
        // processed one.
        EXPECT_NO_THROW(convolve_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, roi,
                                           k.type, 3, {0, 0, 0, 0, 1.0, 0, 0, 0, 0}));
        for (Vexo32u y = 0; y < 4; ++y)
            for (Vexo32u x = 0; x < 4; ++x) {
                // Image 0 of the source holds no 7 in its logical pixels, so copying it by mistake
                // would show up in this comparison.
                EXPECT_EQ(dst.value(0, 0, y, x), 7.0) << "image 0 row " << y << " col " << x;
                EXPECT_EQ(dst.value(1, 0, y, x), src.value(1, 0, y, x)) << "image 1 row " << y << " col " << x;
            }
    }
}

// A negative extent read as unsigned wraps to billions of rows or columns;
// the geometric and resize drivers refuse it instead of looping over them.
// (The window-filter driver compares the extents as signed values and writes
// nothing for such a region.)
TEST(DriverRegionTest, NegativeExtentIsRefusedByTheSamplingDrivers) {
    const auto src = make_image<unsigned char>({1, 1, 6, 6}, DType::U8, Layout::PLN1, u8_pattern);
    auto dst = sentinel_image<unsigned char>({1, 1, 6, 6}, DType::U8, Layout::PLN1, 7.0);
    struct Case {
        VexotROI roi;
        VexotRoiType type;
        const char* what;
    };
    // The quoted numbers follow from the inclusive edges: (4, 1, 2, 3) has width 2 - 4 + 1 = -1
    // and (1, 4, 3, 1) has height 1 - 4 + 1 = -2. XYWH regions report the extent as given.
    const Case cases[] = {
        {ltrb(4, 1, 2, 3), VexotRoiType::LTRB, "negative width (-1)"},
        {ltrb(1, 4, 3, 1), VexotRoiType::LTRB, "negative height (-2)"},
        {xywh(1, 1, -3, 2), VexotRoiType::XYWH, "negative width (-3)"},
        {xywh(1, 1, 2, -1), VexotRoiType::XYWH, "negative height (-1)"},
    };
    const VexotImagePatch size{3, 3};
    // The output size is a valid 3 x 3 that fits the destination, so the source region is the only
    // argument that can cause the refusal.
    const std::vector<OutSize> outSize{{3, 3}};
    auto identity = [](Vexo32u, double ox, double oy, double& sx, double& sy) {
        sx = ox;
        sy = oy;
    };
    for (const Case& k : cases) {
        const VexotROI* roi = &k.roi;
        // The same region goes through the size helper and both drivers. geometric_reference
        // receives its output sizes separately, so it has to check the region itself and cannot
        // rely on roi_out_sizes having been called first.
        const std::string texts[] = {
            invalid_argument_text([&] { roi_out_sizes(src.desc, roi, k.type); }),
            invalid_argument_text([&] {
                geometric_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, roi, k.type, outSize,
                                    kNearest, identity, BorderMode::Constant);
            }),
            invalid_argument_text([&] {
                resize_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, roi, k.type, &size,
                                 kBilinear);
            }),
        };
        for (const std::string& text : texts) {
            // The message must name the image and give the signed extent. A value already
            // converted to unsigned would print as a number in the billions and fail this search.
            EXPECT_NE(text.find("region of image 0 has a " + std::string(k.what)), std::string::npos) << text;
        }
    }
    EXPECT_EQ(touched_outside_block(dst, 0, 0, 7.0), 0) << "a refused call wrote to the destination";
}

TEST(DriverRegionTest, ZeroExtentLtrbIsEmptyNotNegative) {
    // rb one before lt is a width of 0: an empty region, not an error.
    const auto src = make_image<unsigned char>({1, 1, 4, 4}, DType::U8, Layout::PLN1, u8_pattern);
    // The width is 1 - 2 + 1 = 0 and the height 2 - 1 + 1 = 2. This is the boundary next to the
    // refused cases: one column less would make the width -1.
    const VexotROI roi = ltrb(2, 1, 1, 2);
    const auto sizes = roi_out_sizes(src.desc, &roi, VexotRoiType::LTRB);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_EQ(sizes[0].w, 0u);
    EXPECT_EQ(sizes[0].h, 2u);
}

// ============================================================ geometric driver

TEST(GeometricDriverTest, IdentityMappingCopiesTheRoiForEveryTypeAndInterpolation) {
    for_each_driver_type([](auto tag, DType dt) {
        using T = typename decltype(tag)::type;
        const TensorShape shape{2, 3, 8, 12};
        Image<T> src;
        src.desc = make_descriptor(shape, dt, Layout::PKD3, true);
        src.buf.assign(element_count(src.desc), T{});
        fill_input(src.buf.data(), src.buf.size(), dt, 0);
        // Image 0 uses an offset, partial region and image 1 the whole image, so one call shows
        // that origin and size are taken per image. Using image 0's origin for both would shift
        // the copy of image 1.
        const std::vector<VexotROI> roi{xywh(3, 2, 6, 4), xywh(0, 0, 12, 8)};
        for (VexotInterpolationType interp : {kNearest, kBilinear}) {
            // The source is packed, so these two outputs cover a copy within one layout and a
            // conversion from packed to planar.
            for (Layout out : {Layout::PKD3, Layout::PLN3}) {
                auto dst = sentinel_image<T>(shape, dt, out, 7.0);
                const auto sizes = roi_out_sizes(src.desc, roi.data(), VexotRoiType::XYWH);
                geometric_reference(
                    src.buf.data(), src.desc, dst.buf.data(), dst.desc, dt, roi.data(), VexotRoiType::XYWH, sizes,
                    interp,
                    [&roi](Vexo32u n, double ox, double oy, double& sx, double& sy) {
                        // The mapping returns positions in whole-image coordinates, so it must add
                        // the region's origin itself. Output (0, 0) of image 0 maps to source
                        // column 3, row 2. Leaving the origin out would sample outside the region
                        // and give the border.
                        sx = roi[n].xywhROI.xy.x + ox;
                        sy = roi[n].xywhROI.xy.y + oy;
                    },
                    BorderMode::Constant);
                for (Vexo32u n = 0; n < 2; ++n) {
                    const RoiBounds b = roi_bounds(roi[n], VexotRoiType::XYWH);
                    for (Vexo32u c = 0; c < 3; ++c)
                        for (Vexo32u y = 0; y < b.h; ++y)
                            for (Vexo32u x = 0; x < b.w; ++x)
                                ASSERT_EQ(dst.value(n, c, y, x), src.value(n, c, b.y0 + y, b.x0 + x))
                                    << dtype_name(dt) << " interp " << static_cast<int>(interp) << " n=" << n
                                    << " c=" << c << " row=" << y << " col=" << x;
                }
                // Image 0's block is 6 x 4: the rest of its planes, and the
                // row padding of both images, keep their previous contents.
                EXPECT_EQ(touched_outside_blocks(dst, sizes, 7.0), 0) << dtype_name(dt);
            }
        }
    });
}

TEST(GeometricDriverTest, SamplesLeftOfTheRoiReadTheBlackLevel) {
    // The image has data left of the region, but the region's outside reads
    // as the black level: a whole texel left gives black with nearest
    // sampling; half a texel gives the mean of black and the first column.
    for (DType dt : {DType::U8, DType::I8}) {
        dispatch_dtype<DType::U8, DType::I8>(dt, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // The offset shifts the pattern into the signed range. U8 texels run from 100 to 174
            // and I8 texels from -28 to 46, so neither type saturates and both see the same
            // gradient.
            const double offset = dt == DType::I8 ? -128.0 : 0.0;
            const auto src = make_image<T>(
                {1, 1, 4, 8}, dt, Layout::PLN1,
                [offset](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return 20.0 * y + 2.0 * x + 100.0 + offset; });
            const VexotROI roi = xywh(2, 1, 4, 2);
            const auto sizes = roi_out_sizes(src.desc, &roi, VexotRoiType::XYWH);
            for (double shift : {1.0, 0.5}) {
                auto dst = sentinel_image<T>({1, 1, 4, 8}, dt, Layout::PLN1, 7.0);
                geometric_reference(
                    src.buf.data(), src.desc, dst.buf.data(), dst.desc, dt, &roi, VexotRoiType::XYWH, sizes,
                    shift == 1.0 ? kNearest : kBilinear,
                    [shift](Vexo32u, double ox, double oy, double& sx, double& sy) {
                        // The constants 2 and 1 repeat the region's origin, so they must change
                        // along with roi above.
                        sx = 2.0 + ox - shift;
                        sy = 1.0 + oy;
                    },
                    BorderMode::Constant);
                for (Vexo32u y = 0; y < 2; ++y) {
                    const double first = src.value(0, 0, 1 + y, 2);
                    const double black = dtype_black(dt);
                    // For U8, row 0, the first region texel is 20 + 4 + 100 = 124. A whole-texel
                    // shift gives black, 0, and half a texel gives (0 + 124) / 2 = 62. Reading the
                    // image's own texel left of the region would give 122 or 123 instead.
                    const double expected = shift == 1.0 ? black : std::nearbyint((black + first) / 2.0);
                    EXPECT_EQ(dst.value(0, 0, y, 0), expected) << dtype_name(dt) << " shift " << shift << " row " << y;
                    // Column 1 is inside: the first ROI column, or the mean
                    // of the first two.
                    const double inside = shift == 1.0 ? first : (first + src.value(0, 0, 1 + y, 3)) / 2.0;
                    EXPECT_EQ(dst.value(0, 0, y, 1), inside) << dtype_name(dt) << " shift " << shift << " row " << y;
                }
            }
        });
    }
}

TEST(GeometricDriverTest, EmptyOutputBlockLeavesTheDestinationUntouched) {
    const auto src = make_image<unsigned char>({2, 1, 4, 4}, DType::U8, Layout::PLN1, u8_pattern);
    auto dst = sentinel_image<unsigned char>({2, 1, 4, 4}, DType::U8, Layout::PLN1, 7.0);
    const VexotROI roi[2] = {xywh(0, 0, 4, 4), xywh(0, 0, 4, 4)};
    int calls = 0;
    geometric_reference(
        src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, roi, VexotRoiType::XYWH,
        std::vector<OutSize>{{0, 4}, {4, 0}}, kNearest,
        [&calls](Vexo32u, double ox, double oy, double& sx, double& sy) {
            ++calls;
            sx = ox;
            sy = oy;
        },
        BorderMode::Constant);
    // Neither block has a pixel, so the mapping must not be called even once. A driver that
    // evaluated it per row ahead of the column loop would be caught by image 0, which has four
    // rows.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(touched_outside_block(dst, 0, 0, 7.0), 0);
}

TEST(GeometricDriverTest, RoiOutSizesReadsLtrbInclusive) {
    const VexotDesc d = make_descriptor({2, 3, 8, 8}, DType::U8, Layout::PKD3, true);
    // Both edges belong to the region: columns 2 to 5 are 5 - 2 + 1 = 4 wide and rows 3 to 4 are 2
    // high. The full image is written as (0, 0, 7, 7), not with 8 as its far edge.
    const VexotROI roi[2] = {ltrb(2, 3, 5, 4), ltrb(0, 0, 7, 7)};
    const auto sizes = roi_out_sizes(d, roi, VexotRoiType::LTRB);
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[0].w, 4u);
    EXPECT_EQ(sizes[0].h, 2u);
    EXPECT_EQ(sizes[1].w, 8u);
    EXPECT_EQ(sizes[1].h, 8u);
}

// ============================================================ resize driver

TEST(ResizeDriverTest, SameSizeCopiesTheRoiToTheCorner) {
    for_each_driver_type([](auto tag, DType dt) {
        using T = typename decltype(tag)::type;
        const TensorShape shape{1, 3, 9, 13};
        Image<T> src;
        src.desc = make_descriptor(shape, dt, Layout::PLN3, true);
        src.buf.assign(element_count(src.desc), T{});
        fill_input(src.buf.data(), src.buf.size(), dt, 1);
        const VexotROI roi = xywh(3, 2, 6, 4);
        // Width comes first, then height, matching the region's 6 x 4. The scale is therefore 1 on
        // both axes and output column i maps to 3 + (i + 0.5) - 0.5 = 3 + i, exactly on a texel in
        // either mode.
        const VexotImagePatch size{6, 4};
        for (VexotInterpolationType interp : {kNearest, kBilinear}) {
            // The source is planar and the destination packed, the reverse of the conversion in
            // the geometric identity test.
            auto dst = sentinel_image<T>(shape, dt, Layout::PKD3, 7.0);
            resize_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, dt, &roi, VexotRoiType::XYWH, &size,
                             interp);
            for (Vexo32u c = 0; c < 3; ++c)
                for (Vexo32u y = 0; y < 4; ++y)
                    for (Vexo32u x = 0; x < 6; ++x)
                        ASSERT_EQ(dst.value(0, c, y, x), src.value(0, c, 2 + y, 3 + x))
                            << dtype_name(dt) << " c=" << c << " row=" << y << " col=" << x;
            EXPECT_EQ(touched_outside_block(dst, 6, 4, 7.0), 0) << dtype_name(dt);
        }
    });
}

TEST(ResizeDriverTest, HalvingPicksOrAveragesTheSourceBlock) {
    const auto src = make_image<unsigned char>({1, 1, 12, 16}, DType::U8, Layout::PLN1,
                                               [](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return 16.0 * y + x; });
    const VexotROI roi = xywh(4, 2, 8, 6);
    const VexotImagePatch half{4, 3};
    auto nearest = sentinel_image<unsigned char>({1, 1, 12, 16}, DType::U8, Layout::PLN1, 7.0);
    auto bilinear = sentinel_image<unsigned char>({1, 1, 12, 16}, DType::U8, Layout::PLN1, 7.0);
    resize_reference(src.buf.data(), src.desc, nearest.buf.data(), nearest.desc, DType::U8, &roi, VexotRoiType::XYWH,
                     &half, kNearest);
    resize_reference(src.buf.data(), src.desc, bilinear.buf.data(), bilinear.desc, DType::U8, &roi,
                     VexotRoiType::XYWH, &half, kBilinear);
    for (Vexo32u j = 0; j < 3; ++j)
        for (Vexo32u i = 0; i < 4; ++i) {
            // x0 + 2i + 0.5 rounds up to the second texel of the pair.
            EXPECT_EQ(nearest.value(0, 0, j, i), src.value(0, 0, 2 + 2 * j + 1, 4 + 2 * i + 1)) << j << "," << i;
            // The sample falls halfway between two texels on both axes, so the four weights are
            // equal. Output (0, 0) averages 36, 37, 52 and 53 to 44.5, which ties to even and is
            // stored as 44. The nearest result for the same output is 53.
            const double mean = (src.value(0, 0, 2 + 2 * j, 4 + 2 * i) + src.value(0, 0, 2 + 2 * j, 5 + 2 * i) +
                                 src.value(0, 0, 3 + 2 * j, 4 + 2 * i) + src.value(0, 0, 3 + 2 * j, 5 + 2 * i)) /
                                4.0;
            EXPECT_EQ(bilinear.value(0, 0, j, i), std::nearbyint(mean)) << j << "," << i;
        }
    EXPECT_EQ(touched_outside_block(nearest, 4, 3, 7.0), 0);
    EXPECT_EQ(touched_outside_block(bilinear, 4, 3, 7.0), 0);
}

TEST(ResizeDriverTest, EnlargingRepeatsEdgeTexelsNeverTheBlackLevel) {
    // A bright region at an offset: any blend with the black level at the
    // edges would pull the corner outputs below the region's minimum.
    const auto src = make_image<unsigned char>({1, 1, 6, 8}, DType::U8, Layout::PLN1,
                                               [](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return 200.0 + 4 * y + x; });
    // The region's texels run from 206 at its top left (200 + 4 + 2) to 212 at its bottom right
    // (200 + 8 + 4). Those are the bounds checked at the end of the test.
    const VexotROI roi = xywh(2, 1, 3, 2);
    const VexotImagePatch big{7, 5};
    auto dst = sentinel_image<unsigned char>({1, 1, 6, 8}, DType::U8, Layout::PLN1, 7.0);
    resize_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, &roi, VexotRoiType::XYWH, &big,
                     kBilinear);
    // Output column 0 maps to 0.5 * 3 / 7 - 0.5, about -0.29 from the first region column, and
    // column 6 to about 2.29, beyond the last one at 2. Both clamp to an edge texel, and the rows
    // behave the same way, so the four corners equal the region's corners exactly.
    EXPECT_EQ(dst.value(0, 0, 0, 0), src.value(0, 0, 1, 2));
    EXPECT_EQ(dst.value(0, 0, 0, 6), src.value(0, 0, 1, 4));
    EXPECT_EQ(dst.value(0, 0, 4, 0), src.value(0, 0, 2, 2));
    EXPECT_EQ(dst.value(0, 0, 4, 6), src.value(0, 0, 2, 4));
    for (Vexo32u y = 0; y < 5; ++y)
        for (Vexo32u x = 0; x < 7; ++x) {
            EXPECT_GE(dst.value(0, 0, y, x), 206.0) << y << "," << x;
            EXPECT_LE(dst.value(0, 0, y, x), 212.0) << y << "," << x;
        }
}

TEST(ResizeDriverTest, MirrorFlagsArePerImage) {
    const auto src = make_image<unsigned char>({2, 1, 6, 10}, DType::U8, Layout::PLN1, u8_pattern);
    const VexotROI roi[2] = {xywh(1, 1, 7, 4), xywh(1, 1, 7, 4)};
    const VexotImagePatch sizes[2] = {{5, 3}, {5, 3}};
    auto plain = sentinel_image<unsigned char>({2, 1, 6, 10}, DType::U8, Layout::PLN1, 7.0);
    auto mirrored = sentinel_image<unsigned char>({2, 1, 6, 10}, DType::U8, Layout::PLN1, 7.0);
    // Only image 1 is flagged. Image 0 acts as the control that shows a flag does not affect its
    // neighbour in the batch.
    const Vexo32u flags[2] = {0, 1};
    for (VexotInterpolationType interp : {kNearest, kBilinear}) {
        // A null flag pointer means that no image is mirrored. The rest of the arguments match the
        // next call except the destination, so any difference between the outputs comes from the
        // flags.
        resize_driver(src.buf.data(), src.desc, plain.buf.data(), plain.desc, DType::U8, roi, VexotRoiType::XYWH, sizes,
                      nullptr, interp, quantizing_store<unsigned char>(DType::U8));
        resize_driver(src.buf.data(), src.desc, mirrored.buf.data(), mirrored.desc, DType::U8, roi, VexotRoiType::XYWH,
                      sizes, flags, interp, quantizing_store<unsigned char>(DType::U8));
        for (Vexo32u j = 0; j < 3; ++j)
            for (Vexo32u i = 0; i < 5; ++i) {
                EXPECT_EQ(mirrored.value(0, 0, j, i), plain.value(0, 0, j, i)) << "flag 0 mirrors nothing";
                // Mirroring reverses the output columns inside the 5-wide block: column 0 swaps
                // with column 4 and column 2 stays where it is. The rows keep their order.
                EXPECT_EQ(mirrored.value(1, 0, j, i), plain.value(1, 0, j, 4 - i)) << j << "," << i;
            }
        EXPECT_EQ(touched_outside_block(mirrored, 5, 3, 7.0), 0);
    }
}

TEST(ResizeDriverTest, StoreSeesImageAndChannelAndRawSample) {
    const auto src = make_image<unsigned char>({2, 3, 4, 4}, DType::U8, Layout::PKD3, u8_pattern);
    const VexotROI roi[2] = {xywh(0, 0, 4, 4), xywh(0, 0, 4, 4)};
    // The different output sizes make the call counts identify the image: 4 * 4 = 16 stores per
    // channel for image 0 and 2 * 2 = 4 for image 1.
    const VexotImagePatch sizes[2] = {{4, 4}, {2, 2}};
    std::vector<int> calls(6, 0);
    Image<unsigned char> out;
    out.desc = make_descriptor({2, 3, 4, 4}, DType::U8, Layout::PLN3, true);
    out.buf.assign(element_count(out.desc), 0);
    resize_driver(src.buf.data(), src.desc, out.buf.data(), out.desc, DType::U8, roi, VexotRoiType::XYWH, sizes,
                  nullptr, kNearest, [&calls](double v, Vexo32u n, Vexo32u c) -> unsigned char {
                      ++calls[n * 3 + c];
                      // Adding 10n + c writes the indices into the stored value, so a swapped
                      // image or channel changes the result. The largest sum is 207 + 12 = 219,
                      // which still fits in U8.
                      return static_cast<unsigned char>(v + 10 * n + c);
                  });
    EXPECT_EQ(calls, (std::vector<int>{16, 16, 16, 4, 4, 4}));
    EXPECT_EQ(out.value(0, 2, 3, 1), src.value(0, 2, 3, 1) + 2);
    // Halving puts output (0, 0) at position 0.5 on both axes, which nearest rounds up to texel
    // (1, 1). That texel is 100 + 40 + 8 + 1 = 149, and the store adds 10 + 1 to give 160.
    EXPECT_EQ(out.value(1, 1, 0, 0), src.value(1, 1, 1, 1) + 11);
}

TEST(ResizeDriverTest, SamplePositionIsOneFusedMultiplyAdd) {
    // A two-texel region holding 0 and 1 makes the bilinear sample equal to
    // the sample position's distance from the region's first texel, so the
    // store sees the position bit for bit. Scaling 2 texels to 6 at origin 3,
    // outputs 2 and 3 tell fma(i + 0.5, scale, origin) from the product
    // rounded before the origin is added. Both axes, one at a time.
    for (bool alongX : {true, false}) {
        const auto src = make_image<float>({1, 1, 8, 8}, DType::F32, Layout::PLN1,
                                           [alongX](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) {
                                               const Vexo32u k = alongX ? x : y;
                                               // Positions 3 and 4 along the tested axis are the
                                               // region's two texels. The others hold 0.5, so a
                                               // read outside the region would disturb the expected
                                               // 0 and 1 at the ends.
                                               return k == 4 ? 1.0 : (k == 3 ? 0.0 : 0.5);
                                           });
        const VexotROI roi = alongX ? xywh(3, 0, 2, 1) : xywh(0, 3, 1, 2);
        const VexotImagePatch size = alongX ? VexotImagePatch{6, 1} : VexotImagePatch{1, 6};
        std::vector<double> seen;
        Image<float> out;
        out.desc = src.desc;
        out.buf.assign(src.buf.size(), 0.0f);
        resize_driver(src.buf.data(), src.desc, out.buf.data(), out.desc, DType::F32, &roi, VexotRoiType::XYWH, &size,
                      nullptr, kBilinear, [&seen](double v, Vexo32u, Vexo32u) {
                          // The sample is recorded as a double before the conversion to float,
                          // which would round away the last bits this test compares.
                          seen.push_back(v);
                          return static_cast<float>(v);
                      });
        // One channel and a single row or column of six pixels give six stores, so seen[i] belongs
        // to output i along the tested axis.
        ASSERT_EQ(seen.size(), 6u);
        const double scale = 2.0 / 6.0;
        for (int i : {2, 3}) {
            const double fused = std::fma(i + 0.5, scale, 3.0) - 0.5;
            const double plain = ((i + 0.5) * scale + 3.0) - 0.5;
            ASSERT_NE(fused, plain) << "the case does not tell the forms apart";
            // With a scale of 1/3, output 2 lies at about 3.333 and output 3 at about 3.667, so
            // the samples are about 0.333 and 0.667. Subtracting 3.0 from numbers this close to it
            // is exact and adds no rounding of its own.
            EXPECT_EQ(seen[static_cast<std::size_t>(i)], fused - 3.0) << (alongX ? "column " : "row ") << i;
        }
        // Output 0 maps to about 2.67, left of texel 3, and output 5 to about 4.33, right of texel
        // 4. Clamping turns these into exactly 0 and 1.
        EXPECT_EQ(seen.front(), 0.0) << "the first position clamps to the region's first texel";
        EXPECT_EQ(seen.back(), 1.0) << "the last position clamps to the region's last texel";
    }
}

TEST(ResizeDriverTest, EmptyRoiGivesTheBlackLevel) {
    for_each_driver_type([](auto tag, DType dt) {
        using T = typename decltype(tag)::type;
        Image<T> src;
        src.desc = make_descriptor({1, 1, 6, 6}, dt, Layout::PLN1, true);
        src.buf.assign(element_count(src.desc), T{});
        fill_input(src.buf.data(), src.buf.size(), dt, 0);
        // One region has no columns and the other no rows. The output size is given separately, so
        // a 3 x 2 block is still written, filled with black. The window filter differs: its output
        // takes the region's size, so an empty region writes nothing there.
        for (VexotROI roi : {xywh(2, 2, 0, 3), xywh(2, 2, 3, 0)}) {
            const VexotImagePatch size{3, 2};
            auto dst = sentinel_image<T>({1, 1, 6, 6}, dt, Layout::PLN1, 7.0);
            for (VexotInterpolationType interp : {kNearest, kBilinear}) {
                resize_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, dt, &roi, VexotRoiType::XYWH,
                                 &size, interp);
                for (Vexo32u y = 0; y < 2; ++y)
                    for (Vexo32u x = 0; x < 3; ++x)
                        EXPECT_EQ(dst.value(0, 0, y, x), dtype_black(dt)) << dtype_name(dt) << " " << y << "," << x;
                EXPECT_EQ(touched_outside_block(dst, 3, 2, 7.0), 0) << dtype_name(dt);
            }
        }
    });
}

TEST(ResizeDriverTest, QuantizingStoreRoundsAndSaturates) {
    struct Case {
        DType dt;
        double v;
        double stored;
    };
    // Integer types round ties to even and then saturate: 2.5 becomes 2, 3.5 becomes 4, and 127.6
    // rounds to 128 before being limited to 127. Float types are limited to 0..1. Between 0.25 and
    // 0.5 halves are 1/4096 apart, so 0.3 is 1228.8 steps and is cut to 1228 / 4096 =
    // 0.2998046875.
    const Case cases[] = {
        {DType::U8, 2.5, 2.0},     {DType::U8, 3.5, 4.0},       {DType::U8, 300.0, 255.0}, {DType::U8, -4.0, 0.0},
        {DType::I8, -130.4, -128}, {DType::I8, 127.6, 127.0},   {DType::I8, -0.5, 0.0},    {DType::F32, 1.2, 1.0},
        {DType::F32, -0.1, 0.0},   {DType::F16, 0.3, 0.2998046875},
    };
    for (const Case& k : cases) {
        dispatch_dtype<DType::U8, DType::I8, DType::F16, DType::F32>(k.dt, [&](auto tag) {
            using T = typename decltype(tag)::type;
            // quantizing_store returns a callable taking the sample, image and channel, the same
            // shape resize_driver expects. The two zeros are the image and channel.
            EXPECT_EQ(to_double<T>(quantizing_store<T>(k.dt)(k.v, 0, 0)), k.stored) << dtype_name(k.dt) << " " << k.v;
        });
    }
}

// ============================================================ window filter

std::vector<double> window_at(const Image<unsigned char>& src, const VexotROI& roi, Vexo32u k, Vexo32u row,
                              Vexo32u col) {
    // Gathers a k x k window from image 0, channel 0, with row and col counted from the region's
    // corner. The region is read as XYWH and k must be odd, so that k / 2 is the radius on both
    // sides of the centre. A tap left unfilled would stay at -1, which no U8 texel can equal.
    const RoiBounds b = roi_bounds(roi, VexotRoiType::XYWH);
    std::vector<double> w(k * k, -1.0);
    gather_roi_window(src.buf.data(), src.desc, b, plane_base(src.desc, 0, 0), static_cast<int>(row),
                      static_cast<int>(col), static_cast<int>(k / 2), w.data());
    return w;
}

TEST(WindowFilterTest, TapsClampIntoTheRoiNotTheImage) {
    // p(x, y) is the source value at ROI column x, row y; the ROI sits
    // inside the image, so a clamp to the image would read other values.
    const auto src = make_image<unsigned char>({1, 1, 8, 8}, DType::U8, Layout::PLN1,
                                               [](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return 16.0 * y + x; });
    const VexotROI roi = xywh(2, 3, 4, 3);
    // The argument order is column then row, the opposite of value(). The region's origin, column
    // 2 and row 3, is added here, so p(0, 0) is 16 * 3 + 2 = 50.
    auto p = [&](int x, int y) { return src.value(0, 0, 3 + y, 2 + x); };
    const int w = 4;
    const int h = 3;
    // Around the top-left pixel the row above and the column to the left clamp back to 0. In
    // numbers the window is 50, 50, 51, 50, 50, 51, 66, 66, 67. Clamping to the image instead
    // would start with 33, the texel at column 1, row 2.
    EXPECT_EQ(window_at(src, roi, 3, 0, 0),
              (std::vector<double>{p(0, 0), p(0, 0), p(1, 0), p(0, 0), p(0, 0), p(1, 0), p(0, 1), p(0, 1), p(1, 1)}));
    EXPECT_EQ(window_at(src, roi, 3, h - 1, w - 1),
              (std::vector<double>{p(w - 2, h - 2), p(w - 1, h - 2), p(w - 1, h - 2), p(w - 2, h - 1), p(w - 1, h - 1),
                                   p(w - 1, h - 1), p(w - 2, h - 1), p(w - 1, h - 1), p(w - 1, h - 1)}));
    // A 1 x 1 window has radius 0 and holds only the centre pixel, so there is nothing to clamp.
    EXPECT_EQ(window_at(src, roi, 1, 1, 2), (std::vector<double>{p(2, 1)}));
    // A ROI one column wide: every tap of a window row reads that column.
    const VexotROI column = xywh(5, 2, 1, 4);
    const auto win = window_at(src, column, 5, 1, 0);
    for (int t = 0; t < 25; ++t) {
        const int dy = t / 5 - 2;
        // Window rows -2 to 2 around region row 1 ask for rows -1 to 3. The clamp to 0..3 yields
        // rows 0, 0, 1, 2, 3. The column needs no arithmetic because the region has only one.
        const int sy = std::min(std::max(1 + dy, 0), 3);
        EXPECT_EQ(win[t], src.value(0, 0, 2 + sy, 5)) << "tap " << t;
    }
}

TEST(WindowFilterTest, PartialRoiIgnoresOutsidePixelsAndLandsAtTheCorner) {
    // A packed source with a planar destination and a 5 x 5 box filter.
    const TensorShape shape{2, 3, 12, 16};
    const auto base = make_image<unsigned char>(shape, DType::U8, Layout::PKD3, u8_pattern);
    auto altered = base;
    const VexotROI roi[2] = {xywh(4, 3, 8, 6), xywh(4, 3, 8, 6)};
    for (Vexo32u n = 0; n < 2; ++n)
        for (Vexo32u c = 0; c < 3; ++c)
            for (Vexo32u y = 0; y < 12; ++y)
                for (Vexo32u x = 0; x < 16; ++x)
                    if (x < 4 || x >= 12 || y < 3 || y >= 9)
                        altered.buf[plane_index(altered.desc, plane_base(altered.desc, n, c), y, x)] = 255;
    const std::vector<double> box(25, 1.0 / 25.0);
    auto a = sentinel_image<unsigned char>(shape, DType::U8, Layout::PLN3, 7.0);
    auto b = sentinel_image<unsigned char>(shape, DType::U8, Layout::PLN3, 7.0);
    convolve_reference(base.buf.data(), base.desc, a.buf.data(), a.desc, DType::U8, roi, VexotRoiType::XYWH, 5, box);
    convolve_reference(altered.buf.data(), altered.desc, b.buf.data(), b.desc, DType::U8, roi, VexotRoiType::XYWH, 5,
                       box);
    // Whole buffers are compared, including padding and the area outside the block, so the two
    // runs must also agree on what they leave untouched.
    EXPECT_EQ(a.buf, b.buf) << "pixels outside the ROI changed the result";
    EXPECT_EQ(touched_outside_block(a, 8, 6, 7.0), 0);
    // Channel c of the packed source fills the plane of channel c; the
    // centre pixel of the ROI (4 away from every edge of it) has no clamped tap.
    for (Vexo32u c = 0; c < 3; ++c) {
        double acc = 0.0;
        // Region column 4, row 3 reaches columns 2 to 6 and rows 1 to 5, which all lie inside the
        // 8 x 6 region. The taps are visited row by row with one fused multiply-add each, like the
        // driver, because another order could change the last bits.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) acc = std::fma(base.value(1, c, 3 + 3 + dy, 4 + 4 + dx), 1.0 / 25.0, acc);
        EXPECT_EQ(a.value(1, c, 3, 4), std::nearbyint(acc)) << "c=" << c;
    }
}

TEST(WindowFilterTest, LtrbRoiMatchesTheEquivalentXywhRoi) {
    const auto src = make_image<unsigned char>({1, 3, 10, 10}, DType::U8, Layout::PLN3, u8_pattern);
    // Inclusive edges give a width of 5 - 2 + 1 = 4 and a height of 7 - 3 + 1 = 5, the extents of
    // the XYWH region below.
    const VexotROI a = ltrb(2, 3, 5, 7);
    const VexotROI b = xywh(2, 3, 4, 5);
    auto outA = sentinel_image<unsigned char>({1, 3, 10, 10}, DType::U8, Layout::PLN3, 7.0);
    auto outB = sentinel_image<unsigned char>({1, 3, 10, 10}, DType::U8, Layout::PLN3, 7.0);
    // These weights sum to zero, and on this linear pattern interior pixels give 0. Clamped taps
    // break the balance at the region's edges: the left column gives 1, the top row 8 and their
    // shared corner 9. The output thus depends on where the region's edges lie, so a misread edge
    // would show.
    const std::vector<double> weights{0, 1, 0, 1, -4, 1, 0, 1, 0};
    convolve_reference(src.buf.data(), src.desc, outA.buf.data(), outA.desc, DType::U8, &a, VexotRoiType::LTRB, 3,
                       weights);
    convolve_reference(src.buf.data(), src.desc, outB.buf.data(), outB.desc, DType::U8, &b, VexotRoiType::XYWH, 3,
                       weights);
    EXPECT_EQ(outA.buf, outB.buf);
    EXPECT_EQ(touched_outside_block(outA, 4, 5, 7.0), 0);
}

TEST(WindowFilterTest, ReduceMaySortTheWindowInPlace) {
    // A median reduce reorders the shared window; the next pixel must still
    // see its own freshly gathered taps.
    const auto src = make_image<unsigned char>({1, 1, 5, 5}, DType::U8, Layout::PLN1,
                                               [](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return (7.0 * y + 3.0 * x) * 3; });
    const VexotROI roi = xywh(0, 0, 5, 5);
    auto out = sentinel_image<unsigned char>({1, 1, 5, 5}, DType::U8, Layout::PLN1, 7.0);
    filter_reference(src.buf.data(), src.desc, out.buf.data(), out.desc, &roi, VexotRoiType::XYWH, 3,
                     [](double* w, int kk) {
                         // The callback receives a mutable window of kk = 9 taps and sorts it
                         // where it is; element 4 is the median. The filter must gather again for
                         // the next pixel, since neither the order nor the positions of the taps
                         // survive the call.
                         std::sort(w, w + kk);
                         return w[kk / 2];
                     });
    for (Vexo32u y = 0; y < 5; ++y)
        for (Vexo32u x = 0; x < 5; ++x) {
            // The expected median is computed from a separately gathered window, so it does not
            // depend on what the reduce did to the filter's own buffer.
            auto w = window_at(src, roi, 3, y, x);
            std::sort(w.begin(), w.end());
            EXPECT_EQ(out.value(0, 0, y, x), w[4]) << y << "," << x;
        }
}

// One source value times one weight, through a 1 x 1 convolution.
template <typename T>
double convolve_one(DType dt, double value, double weight) {
    // With one pixel and one weight there are no neighbours and no sum to round. What comes back
    // is value * weight after the element type's rounding and limits, which isolates the final
    // store.
    const auto src = make_image<T>({1, 1, 1, 1}, dt, Layout::PLN1, [value](Vexo32u, Vexo32u, Vexo32u, Vexo32u) { return value; });
    auto dst = sentinel_image<T>({1, 1, 1, 1}, dt, Layout::PLN1, 0.0);
    const VexotROI roi = xywh(0, 0, 1, 1);
    convolve_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, dt, &roi, VexotRoiType::XYWH, 1, {weight});
    return dst.value(0, 0, 0, 0);
}

TEST(WindowFilterTest, ConvolutionAccumulatesWithFusedMultiplyAdds) {
    // The weighted sum at the centre of this 3 x 3 image is exactly 182.5
    // with one fused multiply-add per tap (stored 182, ties to even); summing
    // rounded products instead gives 182.50000000000003 and stores 183.
    const double taps[9] = {160, 30, 178, 68, 80, 63, 115, 20, 182};
    const std::vector<double> weights{0.05, 0.7, 0.1, 0.2, 0.6, 0.4, 0.1, 0.05, 0.2};
    double plain = 0.0;
    // The sum runs in the same tap order as the filter, with each product rounded before it is
    // added. Only the rounding differs between the two results, not the order.
    for (int t = 0; t < 9; ++t) plain += taps[t] * weights[static_cast<std::size_t>(t)];
    ASSERT_EQ(std::nearbyint(plain), 183.0) << "the case does not tell the sums apart";
    const auto src = make_image<unsigned char>({1, 1, 3, 3}, DType::U8, Layout::PLN1,
                                               [&taps](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x) { return taps[3 * y + x]; });
    auto dst = sentinel_image<unsigned char>({1, 1, 3, 3}, DType::U8, Layout::PLN1, 7.0);
    const VexotROI roi = xywh(0, 0, 3, 3);
    convolve_reference(src.buf.data(), src.desc, dst.buf.data(), dst.desc, DType::U8, &roi, VexotRoiType::XYWH, 3,
                       weights);
    EXPECT_EQ(dst.value(0, 0, 1, 1), 182.0);
}

TEST(WindowFilterTest, ConvolutionQuantisesPerElementType) {
    EXPECT_EQ(convolve_one<unsigned char>(DType::U8, 5, 0.5), 2.0);     // 2.5 to even
    EXPECT_EQ(convolve_one<unsigned char>(DType::U8, 7, 0.5), 4.0);     // 3.5 to even
    EXPECT_EQ(convolve_one<unsigned char>(DType::U8, 150, 2.0), 255.0);
    EXPECT_EQ(convolve_one<unsigned char>(DType::U8, 10, -1.0), 0.0);
    EXPECT_EQ(convolve_one<unsigned char>(DType::U8, 201, 1.0), 201.0);  // weights {1} reproduce the input
    // The product is -130.4, below the signed minimum, so it saturates to -128 and does not wrap
    // to a positive value.
    EXPECT_EQ(convolve_one<signed char>(DType::I8, -100, 1.304), -128.0);
    EXPECT_EQ(convolve_one<signed char>(DType::I8, -100, 0.5), -50.0);  // raw signed values, no offset
    // Float results are limited to 0..1: 0.75 * 1.6 = 1.2 is stored as 1, and the next case's -0.1
    // is stored as 0.
    EXPECT_EQ(convolve_one<float>(DType::F32, 0.75, 1.6), 1.0);
    EXPECT_EQ(convolve_one<float>(DType::F32, 0.25, -0.4), 0.0);
    EXPECT_EQ(convolve_one<half_float::half>(DType::F16, 0.5, 0.6), 0.2998046875);  // cut, not rounded to 0.300048828125
}

// ============================================================ colour helpers

TEST(ColorHsvTest, RgbToHsv) {
    struct Case {
        double r, g, b, h, s, v;
    };
    // Hue is in degrees, saturation and value in 0..1. For (0.8, 0.4, 0.2) the spread is 0.6, so s
    // = 0.6 / 0.8 = 0.75 and h = 60 * (0.4 - 0.2) / 0.6 = 20. For (1, 0, 0.5) the hue comes out at
    // -30 and wraps to 330. Greys and black have no hue or saturation, and both are reported as 0.
    const Case cases[] = {
        {1, 0, 0, 0, 1, 1},        {0, 0, 1, 240, 1, 1},      {1, 0, 0.5, 330, 1, 1},
        {1, 1, 0, 60, 1, 1},       {0, 1, 1, 180, 1, 1},      {0.5, 0.5, 0.5, 0, 0, 0.5},
        {0, 0, 0, 0, 0, 0},        {0.8, 0.4, 0.2, 20, 0.75, 0.8},
    };
    for (const Case& k : cases) {
        double h = -1, s = -1, v = -1;
        rgb_to_hsv(k.r, k.g, k.b, h, s, v);
        EXPECT_NEAR(h, k.h, 1e-12) << k.r << "," << k.g << "," << k.b;
        EXPECT_NEAR(s, k.s, 1e-12) << k.r << "," << k.g << "," << k.b;
        // The value is the largest channel, copied without arithmetic, so it can be compared
        // exactly, while hue and saturation need a tolerance.
        EXPECT_EQ(v, k.v) << k.r << "," << k.g << "," << k.b;
    }
}

TEST(ColorHsvTest, HsvToRgbCoversEverySector) {
    struct Case {
        double h, r, g, b;
    };
    // At full saturation and value, a hue halfway through a 60-degree sector has one channel at 1,
    // one at 0 and one at 0.5. Which channel takes which role identifies the sector. The hue 360
    // must wrap to red and not fall past the last sector.
    const Case cases[] = {
        {0, 1, 0, 0},  {30, 1, 0.5, 0}, {90, 0.5, 1, 0}, {150, 0, 1, 0.5},
        {210, 0, 0.5, 1}, {270, 0.5, 0, 1}, {330, 1, 0, 0.5}, {360, 1, 0, 0},
    };
    for (const Case& k : cases) {
        double r = -1, g = -1, b = -1;
        hsv_to_rgb(k.h, 1.0, 1.0, r, g, b);
        EXPECT_NEAR(r, k.r, 1e-12) << "h=" << k.h;
        EXPECT_NEAR(g, k.g, 1e-12) << "h=" << k.h;
        EXPECT_NEAR(b, k.b, 1e-12) << "h=" << k.h;
    }
    double r = 0, g = 0, b = 0;
    // Here c = 0.8 * 0.5 = 0.4 and m = 0.8 - 0.4 = 0.4. Pure green gets c + m = 0.8, and the other
    // two channels get m alone.
    hsv_to_rgb(120, 0.5, 0.8, r, g, b);  // m = v - c lifts every channel
    EXPECT_NEAR(r, 0.4, 1e-12);
    EXPECT_NEAR(g, 0.8, 1e-12);
    EXPECT_NEAR(b, 0.4, 1e-12);
}

TEST(ColorHsvTest, HueRotation) {
    struct Case {
        double r, g, b, deg, er, eg, eb;
    };
    // Red has hue 0, so 90 and 450 degrees both lead to hue 90, and -90 wraps to 270. Blue starts
    // at 240 and reaches 330. Greys and black have no saturation, so a rotation by any of the
    // listed angles leaves them unchanged.
    const Case cases[] = {
        {1, 0, 0, 90, 0.5, 1, 0}, {1, 0, 0, -90, 0.5, 0, 1}, {1, 0, 0, 450, 0.5, 1, 0},
        {1, 0, 0, 360, 1, 0, 0},  {0, 0, 1, 90, 1, 0, 0.5},  {0.5, 0.5, 0.5, 123, 0.5, 0.5, 0.5},
        {0, 0, 0, -45, 0, 0, 0},
    };
    for (const Case& k : cases) {
        // The rotation overwrites its arguments, so it works on copies and the case's own input
        // stays available for the messages.
        double r = k.r, g = k.g, b = k.b;
        hue_rotate_rgb(r, g, b, k.deg);
        EXPECT_NEAR(r, k.er, 1e-12) << k.r << "," << k.g << "," << k.b << " by " << k.deg;
        EXPECT_NEAR(g, k.eg, 1e-12) << k.r << "," << k.g << "," << k.b << " by " << k.deg;
        EXPECT_NEAR(b, k.eb, 1e-12) << k.r << "," << k.g << "," << k.b << " by " << k.deg;
    }
}

TEST(ColorHsvTest, SaturationScaleClampsTheSaturation) {
    struct Case {
        double factor, er, eg, eb;
    };
    // The input (0.8, 0.4, 0.2) has hue 20, saturation 0.75 and value 0.8. At saturation 1 the
    // smallest channel drops to 0 and the middle one is 0.8 * 20 / 60. A factor of -1 would give
    // -0.75, which clamps to 0 and yields the same grey as a factor of 0.
    const Case cases[] = {
        {1.5, 0.8, 0.8 * 1.0 / 3.0, 0.0},  // s 1.125 clamped to 1
        {0.0, 0.8, 0.8, 0.8},
        {-1.0, 0.8, 0.8, 0.8},
        {1.0, 0.8, 0.4, 0.2},
    };
    for (const Case& k : cases) {
        double r = 0.8, g = 0.4, b = 0.2;
        saturation_scale_rgb(r, g, b, k.factor);
        EXPECT_NEAR(r, k.er, 1e-12) << "factor " << k.factor;
        EXPECT_NEAR(g, k.eg, 1e-12) << "factor " << k.factor;
        EXPECT_NEAR(b, k.eb, 1e-12) << "factor " << k.factor;
    }
    double r = 0.5, g = 0.5, b = 0.5;
    // A grey has saturation 0, and three times 0 is still 0. The channels must come back exactly,
    // with no rounding drift from the trip through HSV.
    saturation_scale_rgb(r, g, b, 3.0);
    EXPECT_EQ(r, 0.5);
    EXPECT_EQ(g, 0.5);
    EXPECT_EQ(b, 0.5);
}

TEST(ColorYcbcrTest, LumaAndChroma) {
    EXPECT_EQ(ycbcr_y(255, 255, 255), 255.0);
    // The exact sum is 29.9 + 88.05 + 22.8 = 140.75. The comparison allows a few units in the last
    // place, unlike the bit-for-bit checks further down.
    EXPECT_DOUBLE_EQ(ycbcr_y(100, 150, 200), 140.75);
    for (int k = 0; k <= 255; ++k) {
        double y = 0, cb = 0, cr = 0;
        rgb_to_ycbcr(k, k, k, y, cb, cr);
        // The weights of each chroma sum cancel: 0.5 - 0.168736 - 0.331264 = 0 for cb and 0.5 -
        // 0.418688 - 0.081312 = 0 for cr. Any rounding residue must be small enough to vanish when
        // 128 is added, so each of the 256 greys gives exactly 128.
        EXPECT_EQ(cb, 128.0) << "grey " << k;
        EXPECT_EQ(cr, 128.0) << "grey " << k;
        EXPECT_EQ(ycbcr_cb(k, k, k), 128.0) << "grey " << k;
    }
    // The sums are the nested fused forms, bit for bit; for this pixel each
    // of the three differs from the plainly rounded sum.
    const double r = 49, g = 90, b = 252;
    ASSERT_NE(ycbcr_y(r, g, b), 0.299 * r + 0.587 * g + 0.114 * b);
    // The nesting fixes the order: the green product is rounded first, then red and blue are each
    // added with one rounding. Reordering the terms can change the last bit and would fail these
    // exact comparisons.
    EXPECT_EQ(ycbcr_y(r, g, b), std::fma(0.114, b, std::fma(0.299, r, 0.587 * g)));
    EXPECT_EQ(ycbcr_cb(r, g, b), std::fma(0.5, b, std::fma(-0.168736, r, -0.331264 * g)) + 128.0);
    double y = 0, cb = 0, cr = 0;
    rgb_to_ycbcr(r, g, b, y, cb, cr);
    EXPECT_EQ(cr, std::fma(-0.081312, b, std::fma(0.5, r, -0.418688 * g)) + 128.0);
}

TEST(ColorYcbcrTest, RoundTripIsUnclampedAndMayRunInPlace) {
    double r = 255, g = 0, b = 0;
    // The same three variables are inputs and outputs, so the conversion must not depend on a
    // channel it has already overwritten. If the luma replaced red before the chroma was computed
    // from it, the round trip would fail.
    rgb_to_ycbcr(r, g, b, r, g, b);  // in place, as the JPEG reference converts its planes
    ycbcr_to_rgb(r, g, b, r, g, b);
    EXPECT_LT(r, 255.0);
    // Pure red gives cr = 0.5 * 255 + 128 = 255.5, above the 8-bit range. Clamping it to 255 would
    // lower the returned red by more than this tolerance, so the bound also shows that the
    // intermediate value is kept as it is.
    EXPECT_GT(r, 255.0 - 1e-3);
    EXPECT_NEAR(g, 0.0, 1e-4);
    EXPECT_NEAR(b, 0.0, 1e-4);
    double rr = 0, gg = 0, bb = 0;
    // A chroma of 128 is neutral, so nothing is added to the luma and the three channels equal it
    // exactly.
    ycbcr_to_rgb(120, 128, 128, rr, gg, bb);
    EXPECT_EQ(rr, 120.0);
    EXPECT_EQ(gg, 120.0);
    EXPECT_EQ(bb, 120.0);
}

}  // namespace
