// Tests of the Bayer demosaicing, grid mask, rotate and resize-crop-mirror
// references against plain forms that compute every output element on its
// own, straight from the rule of the operation: each neighbour read through
// the mirror of its own index, the mask decided at each element, the angle's
// cosine and sine and the region bounds taken at each element, the sample
// position formed at each element and sampled tap by tap. The references'
// shortcuts (each region with its mirrored border read once, one mask per
// region position for all images and channels, one cosine and sine per image,
// the processor's fused multiply-add unit) must change no result bit.
//
// The cases: packed and planar layouts (converted between source and
// destination where the operation takes two descriptors), whole, partial,
// mixed and thin regions that differ from image to image, batches of two and
// three images, rows 55 wide (seven columns beyond the last multiple of
// eight) and an odd height and width.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/bayer_to_rgb_ref.hpp"
#include "reference/gridmask_ref.hpp"
#include "reference/resize_crop_mirror_ref.hpp"
#include "reference/rotate_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr VexotRoiType LTRB = VexotRoiType::LTRB;
constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

// ---- cases -----------------------------------------------------------------

struct Shape {
    Vexo32u n, h, w;
};

// Two images with a row tail, three images of odd height and width.
const Shape kShapes[] = {{2, 36, 55}, {3, 9, 13}};

std::string shape_name(const Shape& s) {
    return std::to_string(s.n) + "x" + std::to_string(s.h) + "x" + std::to_string(s.w);
}

struct LayoutPair {
    Layout in, out;
};

// Packed to planar, planar to packed, and the one-channel plane to itself.
const LayoutPair kLayoutPairs[] = {
    {Layout::PKD3, Layout::PLN3}, {Layout::PLN3, Layout::PKD3}, {Layout::PLN1, Layout::PLN1}};

std::string layouts_name(const LayoutPair& l) { return layout_name(l.in) + "to" + layout_name(l.out); }

struct Rect {
    int x, y, w, h;
};

struct RegionSet {
    std::string name;
    VexotRoiType type;
    std::vector<VexotROI> roi;
};

VexotROI region(VexotRoiType type, const Rect& r) {
    return type == XYWH ? selftest::xywh(r.x, r.y, r.w, r.h)
                        : selftest::ltrb(r.x, r.y, r.x + r.w - 1, r.y + r.h - 1);
}

// The regions of one shape, image by image:
// - whole: every image whole;
// - partial: about the centre half, each image moved by its index and one
//   column narrower and one row higher than the one before (origins of both
//   parities);
// - mixed (in the LTRB view): even images partial, odd ones whole, so that a
//   later image is wider and higher than the first;
// - thin: one row, one column at the right edge running the full height, a
//   2 x 2 block in the bottom rows, in turn.
std::vector<RegionSet> region_sets(const Shape& s) {
    const int w = static_cast<int>(s.w), h = static_cast<int>(s.h);
    auto whole = [&](int) { return Rect{0, 0, w, h}; };
    auto partial = [&](int n) { return Rect{w / 4 + n, h / 4 + (n & 1), w / 2 - n, h / 2 + n}; };
    auto mixed = [&](int n) { return n % 2 == 0 ? partial(n) : whole(n); };
    auto thin = [&](int n) {
        if (n % 3 == 0) return Rect{w / 3, h / 2, w / 2, 1};
        if (n % 3 == 1) return Rect{w - 1, 0, 1, h};
        return Rect{1, h - 2, 2, 2};
    };
    std::vector<RegionSet> sets;
    auto add = [&](const char* name, VexotRoiType type, auto rect) {
        RegionSet set{name, type, {}};
        for (int n = 0; n < static_cast<int>(s.n); ++n) set.roi.push_back(region(type, rect(n)));
        sets.push_back(set);
    };
    add("whole", XYWH, whole);
    add("partial", XYWH, partial);
    add("mixed", LTRB, mixed);
    add("thin", XYWH, thin);
    return sets;
}

// Values spread over the stored range (U8 0..255, I8 -128..127, F16 and F32
// in [0, 1] at steps of 1/65535), from a congruential sequence, so that no
// two neighbouring elements, rows, planes or images repeat each other.
template <typename T>
std::vector<T> spread_values(std::size_t count, DType dt, unsigned seed) {
    std::vector<T> v(count);
    unsigned state = seed * 2654435761u + 97u;
    for (T& e : v) {
        state = state * 1103515245u + 12345u;
        const unsigned bits = state >> 8;
        double x = 0.0;
        if (dt == DType::U8) {
            x = bits & 0xFFu;
        } else if (dt == DType::I8) {
            x = static_cast<double>(bits & 0xFFu) - 128.0;
        } else {
            x = static_cast<double>(bits & 0xFFFFu) / 65535.0;
        }
        e = from_double<T>(x);
    }
    return v;
}

// Every element of the two buffers equal to the bit; on a difference, the
// first differing element, both values and how many differ.
template <typename T>
testing::AssertionResult same_bits(const std::vector<T>& reference, const std::vector<T>& plain) {
    std::size_t differing = 0, first = 0;
    for (std::size_t e = 0; e < reference.size(); ++e)
        if (std::memcmp(&reference[e], &plain[e], sizeof(T)) != 0 && differing++ == 0) first = e;
    if (differing == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << differing << " of " << reference.size()
                                       << " elements differ; the first, element " << first << ", is "
                                       << to_double(reference[first]) << " in the reference and "
                                       << to_double(plain[first]) << " in the plain form";
}

// ---- plain sampling --------------------------------------------------------

// Texel (x, y) of the plane at `base` where it lies in the region, the black
// level elsewhere.
template <typename T>
double texel_or_black(const T* src, const VexotDesc& d, std::size_t base, int x, int y, const RoiBounds& b,
                      double black) {
    const int x0 = static_cast<int>(b.x0), y0 = static_cast<int>(b.y0);
    if (x < x0 || y < y0 || x >= x0 + static_cast<int>(b.w) || y >= y0 + static_cast<int>(b.h)) return black;
    return to_double(src[plane_index(d, base, static_cast<std::size_t>(y), static_cast<std::size_t>(x))]);
}

// Nearest neighbour (halves upwards) or bilinear at (x, y), integer
// coordinates being texel centres; the bilinear weights in the fixed grouping
// of the sampling rule.
template <typename T>
double plain_sample(const T* src, const VexotDesc& d, std::size_t base, double x, double y, const RoiBounds& b,
                    VexotInterpolationType interp, double black) {
    if (interp == NN) {
        return texel_or_black(src, d, base, static_cast<int>(std::floor(x + 0.5)),
                              static_cast<int>(std::floor(y + 0.5)), b, black);
    }
    const double fx = std::floor(x), fy = std::floor(y);
    const int xa = static_cast<int>(fx), ya = static_cast<int>(fy);
    const double dx = x - fx, dy = y - fy;
    const double t00 = texel_or_black(src, d, base, xa, ya, b, black);
    const double t10 = texel_or_black(src, d, base, xa + 1, ya, b, black);
    const double t01 = texel_or_black(src, d, base, xa, ya + 1, b, black);
    const double t11 = texel_or_black(src, d, base, xa + 1, ya + 1, b, black);
    const double top = (1.0 - dy) * (dx * t10);
    const double withT00 = std::fma(1.0 - dy, (1.0 - dx) * t00, top);
    const double withT01 = std::fma(dy, (1.0 - dx) * t01, withT00);
    return std::fma(dy, dx * t11, withT01);
}

// ---- Bayer demosaicing -----------------------------------------------------

// The index r mirrored into [0, n) about the range's ends, the end element
// not repeated: -1 reads 1, n reads n - 2; a range of one reads 0 throughout.
int mirrored(int r, int n) {
    if (n == 1) return 0;
    const int p = 2 * n - 2;
    const int m = ((r % p) + p) % p;
    return m < n ? m : p - m;
}

// The colour of the mosaic cell at region row y, column x.
char mosaic_colour(VexotBayerPattern pattern, int y, int x) {
    static const char* const kTiles[4] = {"RGGB", "BGGR", "GRBG", "GBRG"};
    return kTiles[static_cast<int>(pattern)][(y % 2) * 2 + x % 2];
}

template <typename T>
void plain_bayer_to_rgb(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                        const VexotROI* roi, VexotRoiType type, VexotBayerPattern pattern) {
    static const char kRgb[] = "RGB";
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], type);
        const int h = static_cast<int>(b.h), w = static_cast<int>(b.w);
        if (h <= 0 || w <= 0) continue;
        // Region row y, column x, mirrored back into the region when outside.
        auto s = [&](int y, int x) {
            return to_double(src[plane_index(sd, plane_base(sd, n, 0), b.y0 + mirrored(y, h), b.x0 + mirrored(x, w))]);
        };
        for (Vexo32u c = 0; c < 3; ++c)
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const char want = kRgb[c], site = mosaic_colour(pattern, j, i);
                    double v = 0.0;
                    if (want == site) {
                        v = s(j, i);
                    } else if (want == 'G') {
                        v = (s(j - 1, i) + s(j + 1, i) + s(j, i - 1) + s(j, i + 1)) * 0.25;
                    } else if (site == 'G') {
                        // The wanted colour sits left and right of this cell or
                        // above and below it.
                        v = mosaic_colour(pattern, j, i + 1) == want ? (s(j, i - 1) + s(j, i + 1)) * 0.5
                                                                     : (s(j - 1, i) + s(j + 1, i)) * 0.5;
                    } else {
                        v = (s(j - 1, i - 1) + s(j - 1, i + 1) + s(j + 1, i - 1) + s(j + 1, i + 1)) * 0.25;
                    }
                    dst[plane_index(dd, plane_base(dd, n, c), j, i)] = from_double<T>(quantize_stored(v, dt));
                }
    }
}

template <typename T>
void expect_bayer_matches_plain(DType dt) {
    const VexotBayerPattern patterns[] = {VexotBayerPattern_RGGB, VexotBayerPattern_BGGR, VexotBayerPattern_GRBG,
                                          VexotBayerPattern_GBRG};
    for (const Shape& shape : kShapes)
        for (Layout out : {Layout::PKD3, Layout::PLN3}) {
            const VexotDesc sd = make_descriptor({shape.n, 1, shape.h, shape.w}, dt, Layout::PLN1, true);
            const VexotDesc dd = make_descriptor({shape.n, 3, shape.h, shape.w}, dt, out, true);
            const std::vector<T> src = spread_values<T>(element_count(sd), dt, 1);
            const std::vector<T> start = spread_values<T>(element_count(dd), dt, 2);
            for (const RegionSet& regions : region_sets(shape))
                for (VexotBayerPattern pattern : patterns) {
                    std::vector<T> reference = start, plain = start;
                    bayer_to_rgb_reference(src.data(), sd, reference.data(), dd, dt, regions.roi.data(), regions.type,
                                           pattern);
                    plain_bayer_to_rgb(src.data(), sd, plain.data(), dd, dt, regions.roi.data(), regions.type,
                                       pattern);
                    EXPECT_TRUE(same_bits(reference, plain))
                        << dtype_name(dt) << " " << shape_name(shape) << " PLN1to" << layout_name(out) << " "
                        << regions.name << " pattern " << static_cast<int>(pattern);
                }
        }
}

// Reading each region with its mirrored border once changes no result bit.
TEST(PlainFormReferences, BayerToRgbMatchesBitForBit) {
    expect_bayer_matches_plain<unsigned char>(DType::U8);
    expect_bayer_matches_plain<signed char>(DType::I8);
    expect_bayer_matches_plain<half_float::half>(DType::F16);
    expect_bayer_matches_plain<float>(DType::F32);
}

// ---- grid mask -------------------------------------------------------------

// Whether region column x, row y lies in a black square is the reference's
// own per-position rule (gridmask_masked): what is compared here is the
// table of decisions the reference builds from it, once per region position
// for every image and channel, against the rule asked at every element.

struct GridSetting {
    Vexo32u tileWidth;
    float ratio, angle;
    Vexo32u tx, ty;
};

template <typename T>
void expect_gridmask_matches_plain(DType dt) {
    // The suite's five settings, a steep negative angle with a large shift,
    // and a zero tile width (nothing masked).
    const GridSetting settings[] = {{8, 0.5f, 0.0f, 0, 0},    {8, 0.5f, 0.0f, 3, 2},   {10, 0.55f, 0.0f, 0, 0},
                                    {10, 0.55f, 0.5f, 0, 0},  {10, 0.55f, 0.5f, 3, 2}, {7, 0.3f, -2.2f, 5, 11},
                                    {0, 0.5f, 0.3f, 1, 1}};
    const double black = dtype_black(dt);
    for (const Shape& shape : kShapes)
        for (const LayoutPair& lp : kLayoutPairs) {
            const Vexo32u ch = static_cast<Vexo32u>(channels_of(lp.in));
            const VexotDesc sd = make_descriptor({shape.n, ch, shape.h, shape.w}, dt, lp.in, true);
            const VexotDesc dd = make_descriptor({shape.n, ch, shape.h, shape.w}, dt, lp.out, true);
            const std::vector<T> src = spread_values<T>(element_count(sd), dt, 3);
            const std::vector<T> start = spread_values<T>(element_count(dd), dt, 4);
            for (const RegionSet& regions : region_sets(shape))
                for (const GridSetting& g : settings) {
                    std::vector<T> reference = start, plain = start;
                    gridmask_reference(src.data(), sd, reference.data(), dd, dt, regions.roi.data(), regions.type,
                                       g.tileWidth, g.ratio, g.angle, g.tx, g.ty);
                    for (Vexo32u n = 0; n < sd.n; ++n) {
                        const RoiBounds b = roi_bounds(regions.roi[n], regions.type);
                        for (Vexo32u c = 0; c < ch; ++c)
                            for (Vexo32u j = 0; j < b.h; ++j)
                                for (Vexo32u i = 0; i < b.w; ++i) {
                                    const T in = src[plane_index(sd, plane_base(sd, n, c), b.y0 + j, b.x0 + i)];
                                    plain[plane_index(dd, plane_base(dd, n, c), j, i)] =
                                        gridmask_masked(static_cast<int>(i), static_cast<int>(j), g.tileWidth,
                                                          g.ratio, g.angle, g.tx, g.ty)
                                            ? from_double<T>(black)
                                            : in;
                                }
                    }
                    EXPECT_TRUE(same_bits(reference, plain))
                        << dtype_name(dt) << " " << shape_name(shape) << " " << layouts_name(lp) << " "
                        << regions.name << " tile " << g.tileWidth << " ratio " << g.ratio << " angle " << g.angle
                        << " shift " << g.tx << "," << g.ty;
                }
        }
}

// Deciding the mask once per region position for every image and channel
// changes no result bit.
TEST(PlainFormReferences, GridmaskMatchesBitForBit) {
    expect_gridmask_matches_plain<unsigned char>(DType::U8);
    expect_gridmask_matches_plain<signed char>(DType::I8);
    expect_gridmask_matches_plain<half_float::half>(DType::F16);
    expect_gridmask_matches_plain<float>(DType::F32);
}

// ---- rotate ----------------------------------------------------------------

// Every output element on its own: the region's bounds and centre pixel, the
// angle's cosine and sine, the source point and its sample.
template <typename T>
void plain_rotate(const T* src, T* dst, const VexotDesc& d, DType dt, const VexotROI* roi, VexotRoiType type,
                  const Vexo32f* angleDeg, VexotInterpolationType interp) {
    for (Vexo32u n = 0; n < d.n; ++n)
        for (Vexo32u c = 0; c < d.c; ++c) {
            const RoiBounds size = roi_bounds(roi[n], type);
            for (Vexo32u oy = 0; oy < size.h; ++oy)
                for (Vexo32u ox = 0; ox < size.w; ++ox) {
                    const RoiBounds b = roi_bounds(roi[n], type);
                    const double cx = static_cast<double>(b.w / 2), cy = static_cast<double>(b.h / 2);
                    const double theta = static_cast<double>(angleDeg[n]) * kPi / 180.0;
                    const double ct = std::cos(theta), st = std::sin(theta);
                    const double dx = ox - cx, dy = oy - cy;
                    const double sx = std::fma(-dy, st, std::fma(dx, ct, static_cast<double>(b.x0) + cx));
                    const double sy = std::fma(dy, ct, std::fma(dx, st, static_cast<double>(b.y0) + cy));
                    const double v = plain_sample(src, d, plane_base(d, n, c), sx, sy, b, interp, dtype_black(dt));
                    dst[plane_index(d, plane_base(d, n, c), oy, ox)] = from_double<T>(quantize_stored(v, dt));
                }
        }
}

template <typename T>
void expect_rotate_matches_plain(DType dt) {
    // Angles of their own for every image: quarter turns; turns whose sine or
    // cosine lies a last bit off a half, so that nearest-neighbour reads sit
    // within a rounding of a texel's edge and a map that rounded once more
    // would move some of them; others off every whole turn, negative ones and
    // one past half a turn.
    const Vexo32f angleSets[][3] = {
        {0.0f, 90.0f, 180.0f}, {-30.5f, 45.0f, 270.0f}, {200.25f, 60.0f, -90.0f}, {30.0f, -120.0f, 12.0f}};
    for (const Shape& shape : kShapes)
        for (Layout layout : {Layout::PKD3, Layout::PLN3, Layout::PLN1}) {
            const Vexo32u ch = static_cast<Vexo32u>(channels_of(layout));
            const VexotDesc d = make_descriptor({shape.n, ch, shape.h, shape.w}, dt, layout, true);
            const std::vector<T> src = spread_values<T>(element_count(d), dt, 5);
            const std::vector<T> start = spread_values<T>(element_count(d), dt, 6);
            for (const RegionSet& regions : region_sets(shape))
                for (const auto& angles : angleSets)
                    for (VexotInterpolationType interp : {NN, BILINEAR}) {
                        std::vector<T> reference = start, plain = start;
                        rotate_reference(src.data(), reference.data(), d, dt, regions.roi.data(), regions.type,
                                         angles, interp);
                        plain_rotate(src.data(), plain.data(), d, dt, regions.roi.data(), regions.type, angles,
                                     interp);
                        EXPECT_TRUE(same_bits(reference, plain))
                            << dtype_name(dt) << " " << shape_name(shape) << " " << layout_name(layout) << " "
                            << regions.name << " angles " << angles[0] << "," << angles[1] << "," << angles[2]
                            << (interp == NN ? " NN" : " BILINEAR");
                    }
        }
}

// One cosine and sine per image and sampling on the processor's fused
// multiply-add unit change no result bit.
TEST(PlainFormReferences, RotateMatchesBitForBit) {
    expect_rotate_matches_plain<unsigned char>(DType::U8);
    expect_rotate_matches_plain<signed char>(DType::I8);
    expect_rotate_matches_plain<half_float::half>(DType::F16);
    expect_rotate_matches_plain<float>(DType::F32);
}

// ---- resize-crop-mirror ----------------------------------------------------

// Every output element on its own: the region's scale to the image's size,
// the pixel-centre source position (from the mirrored column where the
// image's flag is set) clamped into the region, and its sample.
template <typename T>
void plain_resize_crop_mirror(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                              const VexotROI* roi, VexotRoiType type, const VexotImagePatch* sizes,
                              const Vexo32u* mirror, VexotInterpolationType interp) {
    for (Vexo32u n = 0; n < sd.n; ++n)
        for (Vexo32u c = 0; c < sd.c; ++c)
            for (Vexo32u j = 0; j < sizes[n].height; ++j)
                for (Vexo32u i = 0; i < sizes[n].width; ++i) {
                    const RoiBounds b = roi_bounds(roi[n], type);
                    const int x0 = static_cast<int>(b.x0), y0 = static_cast<int>(b.y0);
                    const int x1 = x0 + static_cast<int>(b.w), y1 = y0 + static_cast<int>(b.h);
                    const double scaleX = static_cast<double>(b.w) / static_cast<double>(sizes[n].width);
                    const double scaleY = static_cast<double>(b.h) / static_cast<double>(sizes[n].height);
                    const Vexo32u col = mirror[n] != 0 ? sizes[n].width - 1 - i : i;
                    double sx = std::fma(static_cast<double>(col) + 0.5, scaleX, static_cast<double>(x0)) - 0.5;
                    double sy = std::fma(static_cast<double>(j) + 0.5, scaleY, static_cast<double>(y0)) - 0.5;
                    if (sx < x0) {
                        sx = x0;
                    } else if (sx > x1 - 1) {
                        sx = x1 - 1;
                    }
                    if (sy < y0) {
                        sy = y0;
                    } else if (sy > y1 - 1) {
                        sy = y1 - 1;
                    }
                    const double v = plain_sample(src, sd, plane_base(sd, n, c), sx, sy, b, interp, dtype_black(dt));
                    dst[plane_index(dd, plane_base(dd, n, c), j, i)] = from_double<T>(quantize_stored(v, dt));
                }
}

template <typename T>
void expect_resize_crop_mirror_matches_plain(DType dt) {
    struct SizeSet {
        const char* name;
        VexotImagePatch size[3];
    };
    for (const Shape& shape : kShapes) {
        const Vexo32u w = shape.w, h = shape.h;
        // Sizes of their own for every image: enlarged, reduced, and mixed
        // (narrow and tall, wide and low, and none).
        const SizeSet sizeSets[] = {
            {"up", {{w + w / 2, h + h / 3}, {w + w / 2 + 1, h + h / 3 + 2}, {w + w / 2 + 2, h + h / 3 + 4}}},
            {"down", {{w / 2, h / 3}, {w / 2 + 1, h / 3 + 1}, {w / 2 + 2, h / 3 + 2}}},
            {"mixed", {{w / 3 + 1, 2 * h}, {2 * w - 1, h / 2}, {0, 5}}}};
        for (const LayoutPair& lp : kLayoutPairs) {
            const Vexo32u ch = static_cast<Vexo32u>(channels_of(lp.in));
            const VexotDesc sd = make_descriptor({shape.n, ch, h, w}, dt, lp.in, true);
            const VexotDesc dd = make_descriptor({shape.n, ch, 2 * h, 2 * w}, dt, lp.out, true);
            const std::vector<T> src = spread_values<T>(element_count(sd), dt, 7);
            const std::vector<T> start = spread_values<T>(element_count(dd), dt, 8);
            for (const RegionSet& regions : region_sets(shape))
                for (const SizeSet& sizes : sizeSets)
                    for (VexotInterpolationType interp : {NN, BILINEAR}) {
                        // Mirrored and unmirrored images side by side, a flag
                        // other than 1 among them.
                        const Vexo32u mirror[3] = {interp == NN ? 0u : 3u, interp == NN ? 1u : 0u,
                                                   interp == NN ? 7u : 1u};
                        std::vector<T> reference = start, plain = start;
                        resize_crop_mirror_reference(src.data(), sd, reference.data(), dd, dt, regions.roi.data(),
                                                     regions.type, sizes.size, mirror, interp);
                        plain_resize_crop_mirror(src.data(), sd, plain.data(), dd, dt, regions.roi.data(),
                                                 regions.type, sizes.size, mirror, interp);
                        EXPECT_TRUE(same_bits(reference, plain))
                            << dtype_name(dt) << " " << shape_name(shape) << " " << layouts_name(lp) << " "
                            << regions.name << " " << sizes.name << (interp == NN ? " NN" : " BILINEAR");
                    }
        }
    }
}

// Sampling on the processor's fused multiply-add unit changes no result bit.
TEST(PlainFormReferences, ResizeCropMirrorMatchesBitForBit) {
    expect_resize_crop_mirror_matches_plain<unsigned char>(DType::U8);
    expect_resize_crop_mirror_matches_plain<signed char>(DType::I8);
    expect_resize_crop_mirror_matches_plain<half_float::half>(DType::F16);
    expect_resize_crop_mirror_matches_plain<float>(DType::F32);
}

}  // namespace
