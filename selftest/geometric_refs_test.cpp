// Tests of the morphology, crop-and-flip, resize and rotation/warp/remap
// references on the worked values their rules give: where each output pixel
// reads, the pivot and direction of a rotation, the black outside the region,
// the window clamped into a region, and the per-type arithmetic of the two
// normalising references.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/crop_and_patch_ref.hpp"
#include "reference/crop_mirror_normalize_ref.hpp"
#include "reference/dilate_ref.hpp"
#include "reference/erode_ref.hpp"
#include "reference/lens_correction_ref.hpp"
#include "reference/remap_ref.hpp"
#include "reference/resize_crop_mirror_ref.hpp"
#include "reference/resize_mirror_normalize_ref.hpp"
#include "reference/rotate_ref.hpp"
#include "reference/warp_affine_ref.hpp"
#include "reference/warp_perspective_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;
using selftest::xywh;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;

// One F32 plane whose texel (x, y) holds the code 1 + y * w + x, scaled into
// (0, 1), so that every read position can be told from the value.
struct CodedPlane {
    VexotDesc d;
    std::vector<float> px;
    CodedPlane(Vexo32u w, Vexo32u h) : d(make_descriptor({1, 1, h, w}, DType::F32, Layout::PLN1, true)) {
        px.assign(element_count(d), -1.0f);
        for (Vexo32u y = 0; y < h; ++y)
            for (Vexo32u x = 0; x < w; ++x) px[plane_index(d, 0, y, x)] = code(x, y);
    }
    float code(long x, long y) const { return static_cast<float>(1 + y * d.w + x) / 4096.0f; }
    // The value the output should hold when it reads source (x, y): its code
    // inside the image, black outside.
    float expect(long x, long y) const {
        return x >= 0 && y >= 0 && x < static_cast<long>(d.w) && y < static_cast<long>(d.h) ? code(x, y) : 0.0f;
    }
    float at(const std::vector<float>& out, Vexo32u x, Vexo32u y) const { return out[plane_index(d, 0, y, x)]; }
};

TEST(GeometricReferences, RotateQuarterTurnsOfAWholeImage) {
    const CodedPlane p(48, 36);
    const VexotROI roi = xywh(0, 0, 48, 36);
    for (float angle : {90.0f, 180.0f, 270.0f}) {
        std::vector<float> out(p.px.size(), 0.5f);
        rotate_reference<float>(p.px.data(), out.data(), p.d, DType::F32, &roi, XYWH, &angle, NN);
        for (long oy = 0; oy < 36; ++oy)
            for (long ox = 0; ox < 48; ++ox) {
                // Pivot (24, 18); counter-clockwise on screen.
                long sx = 0, sy = 0;
                if (angle == 90.0f) { sx = 42 - oy; sy = ox - 6; }
                if (angle == 180.0f) { sx = 48 - ox; sy = 36 - oy; }
                if (angle == 270.0f) { sx = oy + 6; sy = 42 - ox; }
                ASSERT_EQ(p.at(out, ox, oy), p.expect(sx, sy)) << angle << " deg at " << ox << "," << oy;
            }
    }
}

TEST(GeometricReferences, RotateKeepsThePivotAndTheRegion) {
    // A partial region: the pivot (x0 + 13, y0 + 9) is read at every angle and
    // nothing outside the region is ever read.
    const CodedPlane p(55, 36);
    const VexotROI roi = xywh(13, 9, 27, 18);
    for (float angle : {0.0f, 45.0f, 90.0f, 180.0f}) {
        std::vector<float> out(p.px.size(), 0.5f);
        rotate_reference<float>(p.px.data(), out.data(), p.d, DType::F32, &roi, XYWH, &angle, NN);
        EXPECT_EQ(p.at(out, 13, 9), p.code(26, 18)) << angle;
        for (Vexo32u y = 0; y < 18; ++y)
            for (Vexo32u x = 0; x < 27; ++x) {
                const float v = p.at(out, x, y);
                if (v == 0.0f) continue;
                const long code = std::lround(v * 4096.0f) - 1;
                const long sx = code % 55, sy = code / 55;
                EXPECT_TRUE(sx >= 13 && sx < 40 && sy >= 9 && sy < 27) << angle << " read " << sx << "," << sy;
            }
        // The block only: the caller's values stay elsewhere.
        EXPECT_EQ(p.at(out, 27, 0), 0.5f);
        EXPECT_EQ(p.at(out, 0, 18), 0.5f);
    }
}

TEST(GeometricReferences, RotateBlackOfI8) {
    const VexotDesc d = make_descriptor({1, 1, 4, 4}, DType::I8, Layout::PLN1, true);
    std::vector<signed char> src(element_count(d), 5), out(element_count(d), 0);
    const VexotROI roi = xywh(0, 0, 4, 4);
    const float angle = 180.0f;
    rotate_reference<signed char>(src.data(), out.data(), d, DType::I8, &roi, XYWH, &angle, NN);
    // Pivot (2, 2): output column 0 reads column 4, one past the edge.
    EXPECT_EQ(out[plane_index(d, 0, 1, 0)], -128);
    EXPECT_EQ(out[plane_index(d, 0, 1, 1)], 5);
}

TEST(GeometricReferences, WarpAffineShiftAndScale) {
    const CodedPlane p(48, 36);
    const VexotROI roi = xywh(0, 0, 48, 36);
    const float shift[6] = {1, 0, 5, 0, 1, -3};
    const float scale2[6] = {2, 0, 0, 0, 2, 0};
    std::vector<float> a(p.px.size()), b(p.px.size());
    warp_affine_reference<float>(p.px.data(), p.d, a.data(), p.d, DType::F32, &roi, XYWH, shift, NN);
    warp_affine_reference<float>(p.px.data(), p.d, b.data(), p.d, DType::F32, &roi, XYWH, scale2, NN);
    for (long j = 0; j < 36; ++j)
        for (long i = 0; i < 48; ++i) {
            ASSERT_EQ(p.at(a, i, j), p.expect(i + 5, j - 3)) << "shift " << i << "," << j;
            ASSERT_EQ(p.at(b, i, j), p.expect(2 * i - 24, 2 * j - 18)) << "scale2 " << i << "," << j;
        }
}

TEST(GeometricReferences, RemapHalfShiftMixesTheLastColumnWithBlack) {
    // One row of three texels; the +0.5 column shift averages neighbours and
    // mixes the last column half and half with the border.
    const VexotDesc du = make_descriptor({1, 1, 1, 3}, DType::U8, Layout::PLN1, true);
    const VexotDesc td{4, 0, VexotDataType::F32, 1, 1, 1, 3, {3, 1, 3, 1}, VexotLayout::NHWC};
    const float rows[3] = {0, 0, 0};
    const float cols[3] = {0.5f, 1.5f, 2.5f};
    const VexotROI roi = xywh(0, 0, 3, 1);
    std::vector<unsigned char> su(element_count(du), 0), ou(element_count(du), 0);
    su[0] = 3; su[1] = 5; su[2] = 5;
    remap_reference<unsigned char>(su.data(), du, ou.data(), du, DType::U8, rows, cols, td, &roi, XYWH,
                                   VexotInterpolationType::BILINEAR);
    EXPECT_EQ(ou[0], 4);  // (3 + 5) / 2
    EXPECT_EQ(ou[1], 5);
    EXPECT_EQ(ou[2], 2);  // 5 / 2 = 2.5, ties to even
    const VexotDesc di = make_descriptor({1, 1, 1, 3}, DType::I8, Layout::PLN1, true);
    std::vector<signed char> si(element_count(di), 0), oi(element_count(di), 0);
    si[2] = -117;
    remap_reference<signed char>(si.data(), di, oi.data(), di, DType::I8, rows, cols, td, &roi, XYWH,
                                 VexotInterpolationType::BILINEAR);
    EXPECT_EQ(oi[2], -122);  // (-117 - 128) / 2 = -122.5, ties to even
}

TEST(GeometricReferences, ResizeCropMirrorHalvesAndMirrors) {
    const CodedPlane p(48, 36);
    const VexotDesc dd = make_descriptor({1, 1, 18, 24}, DType::F32, Layout::PLN1, true);
    std::vector<float> out(element_count(dd), 0.0f);
    const VexotROI roi = xywh(0, 0, 48, 36);
    const VexotImagePatch size{24, 18};
    const Vexo32u mirror = 1;
    resize_crop_mirror_reference<float>(p.px.data(), p.d, out.data(), dd, DType::F32, &roi, XYWH, &size, &mirror, NN);
    for (long i = 0; i < 18; ++i)
        for (long k = 0; k < 24; ++k) ASSERT_EQ(out[plane_index(dd, 0, i, k)], p.code(47 - 2 * k, 2 * i + 1));
}

TEST(GeometricReferences, ResizeSecondSizeKeepsNearestNeighbourOffTies) {
    // Output index k samples (k + 1/2) * extent / size + origin - 1/2; nearest
    // neighbour rounds that half up, so it hangs on rounding exactly when
    // (2k + 1) * extent / (2 * size) is whole. The odd images' size in the
    // further call of every preset of the resize suites must be smaller in
    // both directions but not empty, and never meet that with the width and
    // height of any region of the suites' configurations, the further call's
    // own included.
    std::set<Vexo32u> widths, heights;
    for (const TestConfig& cfg : resampling_configs())
        for (const VexotROI& r : varied_roi(make_src_descriptor(cfg, true), cfg.roi)) {
            widths.insert(static_cast<Vexo32u>(r.xywhROI.roiWidth));
            heights.insert(static_cast<Vexo32u>(r.xywhROI.roiHeight));
        }
    for (const VexotImagePatch& preset : kResizePresetSizes) {
        const std::vector<VexotImagePatch> sizes = resize_further_sizes(preset, 2);
        ASSERT_EQ(sizes.size(), 2u);
        EXPECT_EQ(sizes[0].width, preset.width);
        EXPECT_EQ(sizes[0].height, preset.height);
        const VexotImagePatch second = sizes[1];
        EXPECT_LT(second.width, preset.width);
        EXPECT_LT(second.height, preset.height);
        EXPECT_GT(second.width, 0u);
        EXPECT_GT(second.height, 0u);
        for (Vexo32u extent : widths)
            for (Vexo32u k = 0; k < second.width; ++k)
                EXPECT_NE((2 * k + 1) * extent % (2 * second.width), 0u) << extent << " to " << second.width;
        for (Vexo32u extent : heights)
            for (Vexo32u k = 0; k < second.height; ++k)
                EXPECT_NE((2 * k + 1) * extent % (2 * second.height), 0u) << extent << " to " << second.height;
    }
}

// The regions of the further calls, image by image, over the case sizes of
// the sampling suites (those of resampling_configs, 2x36x48 and 2x36x55):
// whole images, and the partial regions of varied_roi (image 0's place and
// image 1's own); each batch size, image size and region mode once.
std::vector<std::vector<RoiBounds>> further_call_regions() {
    std::vector<std::vector<RoiBounds>> all;
    std::set<std::array<Vexo32u, 4>> seen;
    for (const TestConfig& cfg : resampling_configs()) {
        if (!seen.insert({cfg.size.n, cfg.size.h, cfg.size.w, static_cast<Vexo32u>(cfg.roi)}).second) continue;
        std::vector<RoiBounds> bounds;
        for (const VexotROI& r : varied_roi(make_src_descriptor(cfg, true), cfg.roi))
            bounds.push_back(roi_bounds(r, XYWH));
        all.push_back(bounds);
    }
    return all;
}

// The least distance from a half texel of either coordinate of the source
// point point(ox, oy, sx, sy) over every output pixel of region b's block.
template <typename Point>
double least_half_texel_distance(const RoiBounds& b, Point point) {
    double least = 1.0;
    for (Vexo32u j = 0; j < b.h; ++j)
        for (Vexo32u i = 0; i < b.w; ++i) {
            double sx = 0.0, sy = 0.0;
            point(static_cast<double>(i), static_cast<double>(j), sx, sy);
            least = std::min({least, half_texel_distance(sx), half_texel_distance(sy)});
        }
    return least;
}

TEST(GeometricReferences, HalfTexelDistance) {
    EXPECT_EQ(half_texel_distance(2.5), 0.0);
    EXPECT_EQ(half_texel_distance(-0.5), 0.0);
    EXPECT_EQ(half_texel_distance(3.0), 0.5);
    EXPECT_EQ(half_texel_distance(-1.25), 0.25);
    EXPECT_EQ(half_texel_distance(4.5625), 0.0625);
}

// A nearest-neighbour further call is compared exactly, so none of its
// sample points may lie near a half texel (where the texel changes, the
// regions' edges among them): a library that computes the map in single
// precision, or divides through a reciprocal one unit in the last place off,
// moves a point by a few units in the last place of a coordinate below 64
// (2^-18 each), and must still name the same texel.
TEST(GeometricReferences, WarpFurtherCallsKeepNearestNeighbourOffTies) {
    // The affine warp: the even images' general matrix, and the odd images'
    // second matrix of every preset with a nearest-neighbour case.
    for (const std::vector<RoiBounds>& bounds : further_call_regions())
        for (const RoiBounds& b : bounds) {
            EXPECT_GE(least_half_texel_distance(b,
                                                [&](double ox, double oy, double& sx, double& sy) {
                                                    warp_affine_point(kAffineGeneralMatrix.data(), b, ox, oy, sx, sy);
                                                }),
                      1.0 / 16)
                << "general matrix, region " << b.x0 << "," << b.y0 << " " << b.w << "x" << b.h;
            for (const std::string tag : {"identity", "shift", "scale2", "rot30"}) {
                const WarpMatrix<6> second = affine_second_matrix(tag);
                EXPECT_GE(least_half_texel_distance(b,
                                                    [&](double ox, double oy, double& sx, double& sy) {
                                                        warp_affine_point(second.m.data(), b, ox, oy, sx, sy);
                                                    }),
                          1.0 / 16)
                    << tag << "'s second matrix, region " << b.x0 << "," << b.y0 << " " << b.w << "x" << b.h;
            }
        }
    // The projective warp: 256 w odd at every pixel, from 157 to 405, so
    // that no coordinate is a half texel; and every one more than 2^-10 of a
    // texel from one. The odd images' second matrix of the nearest-neighbour
    // presets (identity and shift) translates by whole pixels.
    const float* p = kProjectiveMatrix.data();
    for (const std::vector<RoiBounds>& bounds : further_call_regions())
        for (const RoiBounds& b : bounds) {
            for (Vexo32u j = 0; j < b.h; ++j)
                for (Vexo32u i = 0; i < b.w; ++i) {
                    const double dx = static_cast<double>(i) - static_cast<double>(b.w / 2);
                    const double dy = static_cast<double>(j) - static_cast<double>(b.h / 2);
                    const double q = 256.0 * (std::fma(static_cast<double>(p[6]), dx, p[7] * dy) + p[8]);
                    ASSERT_EQ(std::fmod(q, 2.0), 1.0) << i << "," << j;
                    ASSERT_GE(q, 157.0);
                    ASSERT_LE(q, 405.0);
                }
            EXPECT_GT(least_half_texel_distance(b,
                                                [&](double ox, double oy, double& sx, double& sy) {
                                                    projective_point(p, b, ox, oy, sx, sy);
                                                }),
                      1.0 / 1024)
                << "projective matrix, region " << b.x0 << "," << b.y0 << " " << b.w << "x" << b.h;
            for (const std::string tag : {"identity", "shift"}) {
                const WarpMatrix<9> second = projective_second_matrix(tag);
                EXPECT_EQ(least_half_texel_distance(b,
                                                    [&](double ox, double oy, double& sx, double& sy) {
                                                        projective_point(second.m.data(), b, ox, oy, sx, sy);
                                                    }),
                          0.5)
                    << tag << "'s second matrix";
            }
        }
    // The remap's tables off whole pixels.
    EXPECT_EQ(half_texel_distance(7.0 + kRemapColumnOffset), 0.25);
    EXPECT_EQ(half_texel_distance(7.0 + kRemapRowOffset), 0.25);
}

TEST(GeometricReferences, RotateFurtherCallsKeepNearestNeighbourOffTies) {
    // Every angle of the cases and of their odd images: a right angle keeps
    // every point within rounding of a whole pixel; 45 and 135 degrees put
    // it 2^-8 of a texel or more from every half texel.
    for (float angle : kRotateAngles) {
        for (float a : {angle, rotate_second_angle(angle)}) {
            double ct = 0.0, st = 0.0;
            rotate_cos_sin(a, ct, st);
            const bool right = a == 0.0f || a == 90.0f || a == 180.0f || a == 270.0f;
            for (const std::vector<RoiBounds>& bounds : further_call_regions())
                for (const RoiBounds& b : bounds)
                    EXPECT_GE(least_half_texel_distance(b,
                                                        [&](double ox, double oy, double& sx, double& sy) {
                                                            rotate_point(ct, st, b, ox, oy, sx, sy);
                                                        }),
                              right ? 0.5 - 1e-9 : 1.0 / 256)
                        << a << " degrees, region " << b.x0 << "," << b.y0 << " " << b.w << "x" << b.h;
        }
    }
    EXPECT_EQ(rotate_second_angle(45.0f), 135.0f);
}

// The near-half further call of the rotation: in every region some source
// coordinate of a texel inside the region lies in [k + 0.495, k + 0.5), where
// rounding a little early (floor(x + 0.505)) names the next texel; and none
// within 5e-5 of a half texel, a dozen times what single-precision
// arithmetic moves a coordinate below 64.
TEST(GeometricReferences, RotateNearHalfAngleComesJustBelowAHalf) {
    double ct = 0.0, st = 0.0;
    rotate_cos_sin(kRotateNearHalfAngle, ct, st);
    for (const std::vector<RoiBounds>& bounds : further_call_regions())
        for (const RoiBounds& b : bounds) {
            const auto point = [&](double ox, double oy, double& sx, double& sy) {
                rotate_point(ct, st, b, ox, oy, sx, sy);
            };
            EXPECT_GE(least_half_texel_distance(b, point), 5e-5) << "region " << b.x0 << "," << b.y0 << " " << b.w
                                                                 << "x" << b.h;
            int justBelow = 0;
            const auto below = [](double v, double lo, double hi) {
                const double f = v - std::floor(v);
                return f >= 0.495 && f < 0.5 && v >= lo && v < hi - 1.0;
            };
            for (Vexo32u j = 0; j < b.h; ++j)
                for (Vexo32u i = 0; i < b.w; ++i) {
                    double sx = 0.0, sy = 0.0;
                    point(static_cast<double>(i), static_cast<double>(j), sx, sy);
                    const bool xIn = sx >= b.x0 - 0.5 && sx < b.x0 + b.w - 0.5;
                    const bool yIn = sy >= b.y0 - 0.5 && sy < b.y0 + b.h - 0.5;
                    if (xIn && yIn && (below(sx, b.x0, b.x0 + b.w) || below(sy, b.y0, b.y0 + b.h))) ++justBelow;
                }
            EXPECT_GT(justBelow, 0) << "region " << b.x0 << "," << b.y0 << " " << b.w << "x" << b.h;
        }
}

// The per-image further calls take each image's expected block from one run
// of the reference with per-image values and regions: that must equal, image
// by image, the run that gives every image that image's values and region
// (per_image_expected). run(rois, of, out) runs a reference into out with the
// regions rois and, when of >= 0, image `of`'s values given to every image
// (its own values to each image otherwise).
template <typename Run>
void expect_own_values_per_image(const VexotDesc& dd, const std::vector<VexotROI>& rois, Run run) {
    std::vector<unsigned char> start(element_count(dd));
    fill_input<unsigned char>(start.data(), start.size(), DType::U8, 1);
    std::vector<unsigned char> direct = start;
    run(rois, -1, direct.data());
    const std::vector<unsigned char> each = per_image_expected(
        start, dd, [&](Vexo32u i, unsigned char* out) { run(regions_of_image(rois, i), static_cast<int>(i), out); });
    EXPECT_TRUE(direct == each);
    // The two images' values differ enough to tell them apart: image 1 with
    // image 0's values and region gives another block.
    std::vector<unsigned char> zeroth = start;
    run(regions_of_image(rois, 0), 0, zeroth.data());
    EXPECT_FALSE(direct == zeroth);
}

// The values of image `of` (every image's own when of < 0) of a per-image
// array of `per` values per image.
std::vector<float> values_of(const std::vector<float>& v, std::size_t per, int of) {
    if (of < 0) return v;
    std::vector<float> out(v.size());
    for (std::size_t e = 0; e < v.size(); ++e) out[e] = v[static_cast<std::size_t>(of) * per + e % per];
    return out;
}

TEST(GeometricReferences, EachImageTakesItsOwnValuesAndRegion) {
    const VexotDesc sd = make_descriptor({2, 3, 36, 55}, DType::U8, Layout::PKD3, true);
    const VexotDesc pd = make_descriptor({2, 3, 36, 55}, DType::U8, Layout::PLN3, true);
    const std::vector<VexotROI> rois = varied_roi(sd, Roi::Partial);
    std::vector<unsigned char> src(element_count(sd));
    fill_input<unsigned char>(src.data(), src.size(), DType::U8, 0);
    const VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

    const std::vector<float> affine{0.75f, 0.25f, 3.0625f, -0.125f, 1.25f, -2.0625f, 1, 0, -4, 0, 1, 2};
    expect_own_values_per_image(pd, rois, [&](const std::vector<VexotROI>& r, int of, unsigned char* out) {
        warp_affine_reference<unsigned char>(src.data(), sd, out, pd, DType::U8, r.data(), XYWH,
                                             values_of(affine, 6, of).data(), BILINEAR);
    });
    const std::vector<float> persp{1, 0, 5, 0, 1, -3, 0, 0, 1, 0.875f, 0.25f, 1.5f, -0.125f, 1.0625f, -0.75f,
                                   0.00390625f, -0.0078125f, 1.125f};
    expect_own_values_per_image(pd, rois, [&](const std::vector<VexotROI>& r, int of, unsigned char* out) {
        warp_perspective_reference<unsigned char>(src.data(), sd, out, pd, DType::U8, r.data(), XYWH,
                                                  values_of(persp, 9, of).data(), NN);
    });
    const std::vector<float> angles{45.0f, 90.0f};
    expect_own_values_per_image(sd, rois, [&](const std::vector<VexotROI>& r, int of, unsigned char* out) {
        rotate_reference<unsigned char>(src.data(), out, sd, DType::U8, r.data(), XYWH, values_of(angles, 1, of).data(),
                                        NN);
    });
    const std::vector<float> camera{38.5f, 0, 24.75f, 0, 43.2f, 19.8f, 0, 0, 1, 40.0f, 0, 27.5f, 0, 40.0f, 17.5f, 0, 0, 1};
    const std::vector<float> coeffs{0.22f, -0.06f, 0.02f, -0.03f, 0.03f, 0.12f, -0.04f, 0.015f,
                                    -0.29f, 0.1f, 0.001f, 0, 0.04f, 0, 0, 0};
    expect_own_values_per_image(sd, rois, [&](const std::vector<VexotROI>& r, int of, unsigned char* out) {
        lens_correction_reference<unsigned char>(src.data(), out, sd, DType::U8, r.data(), XYWH,
                                                 values_of(camera, 9, of).data(), values_of(coeffs, 8, of).data(),
                                                 BILINEAR);
    });
    // Tables: image 0 reads its region's columns mirrored, image 1 its own
    // rows mirrored; entries outside each block stay 0.
    VexotDesc td{};
    td.numDims = 4;
    td.dataType = VexotDataType::F32;
    td.n = 2;
    td.c = 1;
    td.h = 36;
    td.w = 55;
    td.strides.nStride = 36 * 55;
    td.strides.cStride = 1;
    td.strides.hStride = 55;
    td.strides.wStride = 1;
    td.layout = VexotLayout::NHWC;
    expect_own_values_per_image(pd, rois, [&](const std::vector<VexotROI>& r, int of, unsigned char* out) {
        std::vector<float> rowT(2 * 36 * 55, 0.0f), colT(rowT.size(), 0.0f);
        for (Vexo32u n = 0; n < 2; ++n) {
            const Vexo32u k = of < 0 ? n : static_cast<Vexo32u>(of);
            const RoiBounds b = roi_bounds(r[n], XYWH);
            for (Vexo32u j = 0; j < b.h; ++j)
                for (Vexo32u i = 0; i < b.w; ++i) {
                    const std::size_t e = n * 36 * 55 + j * 55 + i;
                    colT[e] = static_cast<float>(k == 0 ? b.x0 + b.w - 1 - i : b.x0 + i);
                    rowT[e] = static_cast<float>(k == 0 ? b.y0 + j : b.y0 + b.h - 1 - j);
                }
        }
        remap_reference<unsigned char>(src.data(), sd, out, pd, DType::U8, rowT.data(), colT.data(), td, r.data(),
                                       XYWH, NN);
    });
    // The resize family: sizes, mirror flags, means and deviations per image.
    const VexotDesc rd = make_descriptor({2, 3, 18, 27}, DType::U8, Layout::PLN3, true);
    const std::vector<VexotImagePatch> sizes{{27, 18}, {16, 16}};
    const std::vector<float> mirror{0.0f, 1.0f};
    const std::vector<float> mean{60, 80, 100, 100, 60, 80}, stdDev{1, 2, 4, 4, 1, 2};
    const auto sizes_of = [&](int of) {
        return of < 0 ? sizes : std::vector<VexotImagePatch>(2, sizes[static_cast<std::size_t>(of)]);
    };
    const auto mirror_of = [&](int of) {
        const std::vector<float> m = values_of(mirror, 1, of);
        return std::vector<Vexo32u>{static_cast<Vexo32u>(m[0]), static_cast<Vexo32u>(m[1])};
    };
    expect_own_values_per_image(rd, rois, [&](const std::vector<VexotROI>& r, int of, unsigned char* out) {
        resize_crop_mirror_reference<unsigned char>(src.data(), sd, out, rd, DType::U8, r.data(), XYWH,
                                                    sizes_of(of).data(), mirror_of(of).data(), BILINEAR);
    });
    expect_own_values_per_image(rd, rois, [&](const std::vector<VexotROI>& r, int of, unsigned char* out) {
        resize_mirror_normalize_reference<unsigned char>(src.data(), sd, out, rd, DType::U8, r.data(), XYWH,
                                                         sizes_of(of).data(), values_of(mean, 3, of).data(),
                                                         values_of(stdDev, 3, of).data(), mirror_of(of).data(), NN);
    });
}

TEST(GeometricReferences, NormalisingScalars) {
    // Crop-mirror-normalize with the "Scale" record's multiplier 0.5.
    const double u8In[] = {1, 3, 5, 255}, u8Out[] = {0, 2, 2, 128};
    const double i8In[] = {-128, -127, 0, 127}, i8Out[] = {-128, -128, -64, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(crop_mirror_normalize_scalar(u8In[k], DType::U8, -0.0, 0.5), u8Out[k]);
        EXPECT_EQ(crop_mirror_normalize_scalar(i8In[k], DType::I8, -0.0, 0.5), i8Out[k]);
    }
    // Offsets stay unclamped for the float types.
    EXPECT_NEAR(crop_mirror_normalize_scalar(0.0, DType::F32, -60.0 / 0.9, 1.0 / 0.9), -60.0 / 0.9 / 255.0, 1e-12);
    // Resize-mirror-normalize, stored values.
    auto rmn = [](double v, DType dt, double mean, double sd) {
        return resize_mirror_normalize_store(resize_mirror_normalize_scalar(v, dt, mean, sd), dt);
    };
    EXPECT_EQ(rmn(125, DType::U8, 100, 2), 12);
    EXPECT_EQ(rmn(127, DType::U8, 100, 2), 14);
    EXPECT_EQ(rmn(-28, DType::I8, 50, 2), -103);
    EXPECT_NEAR(rmn(0.5, DType::F32, 51, 2), 0.15, 1e-15);
    EXPECT_LT(rmn(0.0, DType::F32, 128, 1), -0.5);
}

TEST(GeometricReferences, CropAndPatchPlacesThePatchInTheOutputBlock) {
    const VexotDesc d = make_descriptor({1, 1, 36, 48}, DType::U8, Layout::PLN1, true);
    std::vector<unsigned char> a(element_count(d)), b(element_count(d));
    fill_input<unsigned char>(a.data(), a.size(), DType::U8, 0);
    fill_input<unsigned char>(b.data(), b.size(), DType::U8, 1);
    const VexotROI crop = xywh(8, 6, 16, 12);
    // "dstroi": block 32 x 24 from (8, 6) of src2; patch at (8, 6) of the block,
    // given a 4 x 4 extent that is not used.
    const VexotROI dst = xywh(8, 6, 32, 24), patch = xywh(8, 6, 4, 4);
    std::vector<unsigned char> out(element_count(d), 0);
    crop_and_patch_reference<unsigned char>(a.data(), b.data(), out.data(), d, &dst, &crop, &patch, XYWH);
    for (Vexo32u r = 0; r < 36; ++r)
        for (Vexo32u c = 0; c < 48; ++c) {
            const bool block = r < 24 && c < 32;
            const bool inPatch = r >= 6 && r < 18 && c >= 8 && c < 24;
            const unsigned char want = !block ? 0 : inPatch ? a[plane_index(d, 0, r, c)]
                                                            : b[plane_index(d, 0, r + 6, c + 8)];
            ASSERT_EQ(out[plane_index(d, 0, r, c)], want) << r << "," << c;
        }
}

TEST(GeometricReferences, MorphologyWindowClampsIntoTheRegion) {
    // Values rise with the column: dilate takes column min(i + r, w - 1) of
    // the region, erode max(i - r, 0); the columns beside the region (which
    // hold larger and smaller values) never enter.
    const VexotDesc d = make_descriptor({1, 1, 45, 13}, DType::U8, Layout::PLN1, true);
    std::vector<unsigned char> src(element_count(d));
    for (Vexo32u y = 0; y < 45; ++y)
        for (Vexo32u x = 0; x < 13; ++x) src[plane_index(d, 0, y, x)] = static_cast<unsigned char>(10 * x);
    const VexotROI roi = xywh(3, 11, 6, 22);
    std::vector<unsigned char> dil(src.size(), 0), ero(src.size(), 0);
    dilate_reference<unsigned char>(src.data(), d, dil.data(), d, DType::U8, &roi, XYWH, 9);
    erode_reference<unsigned char>(src.data(), d, ero.data(), d, DType::U8, &roi, XYWH, 9);
    for (Vexo32u j = 0; j < 22; ++j)
        for (Vexo32u i = 0; i < 6; ++i) {
            EXPECT_EQ(dil[plane_index(d, 0, j, i)], 10 * (3 + std::min(i + 4, 5u)));
            EXPECT_EQ(ero[plane_index(d, 0, j, i)], 10 * (3 + (i >= 4 ? i - 4 : 0)));
        }
}

}  // namespace
