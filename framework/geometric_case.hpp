// What the geometric and morphology suites share: the interpolation's
// case-name token and tolerance rule of the sampling suites (resize,
// resize-crop-mirror, rotate, affine warp, remap), the layout sweep of the
// region-copying suites, the names a further call of these suites asks the
// skip list about, and the maps the warps, the rotation and the remap hand
// their images in their further calls (a self-test checks that none of them
// puts a nearest-neighbour sample near a tie).
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// "NN" for nearest neighbour, "BILINEAR" for every other value.
inline std::string interp_token(VexotInterpolationType i) {
    return i == VexotInterpolationType::NEAREST_NEIGHBOR ? "NN" : "BILINEAR";
}

// Nearest-neighbour results are compared exactly, every other interpolation
// within the shared rounding tolerance of the element type.
inline double interp_tolerance(DType dt, VexotInterpolationType interp) {
    return interp == VexotInterpolationType::NEAREST_NEIGHBOR ? 0.0 : kRoundingTolerance(dt);
}

// The configurations of the resampling suites (resize, resize-crop-mirror,
// resize-mirror-normalize, affine warp, remap): every layout pair, both region
// modes, 2x36x48 and 2x36x55.
inline std::vector<TestConfig> resampling_configs() {
    using namespace presets;
    return make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, kLayoutsFullConv, {Roi::Full, Roi::Partial},
                        {kDefaultSize, kTailWidthSize});
}

// The case names of configuration cfg with each parameter token of `tokens`
// ("shift_NN", "Barrel", ...), but the running case's own (cfg with op) and
// repeats: the cases a further call of case op asks the skip list about. The
// running case exercises its own behaviour and is never listed while it
// runs, so its name asks nothing.
template <typename P>
std::vector<std::string> other_cases_of(const TestConfig& cfg, const P& op, const std::vector<std::string>& tokens) {
    const std::string own = config_name(cfg) + "_" + op.name();
    std::vector<std::string> names;
    for (const std::string& t : tokens) {
        const std::string name = config_name(cfg) + "_" + t;
        bool seen = name == own;
        for (const std::string& n : names) seen = seen || n == name;
        if (!seen) names.push_back(name);
    }
    return names;
}

// ---- the maps of the further calls ------------------------------------------

// The distance of a sample coordinate from the nearest half texel (k + 1/2),
// where nearest-neighbour sampling changes texel. The edges of a region,
// x0 - 1/2 and x1 - 1/2, are half texels too: a coordinate this far from
// every half texel also names the same texel, inside or outside, for every
// library that computes it to within less than this distance.
inline double half_texel_distance(double x) { return std::fabs(x - std::floor(x) - 0.5); }

// The affine warp's general matrix: the even images of each case's second
// call take it. Every preset's 2x2 coefficients have equal diagonals, and
// every translation comes with the identity: a library that swaps m0 and m4,
// or that translates before it applies the 2x2 coefficients, passes them
// all; this matrix's six coefficients all differ. They are multiples of
// 1/16, so every source position is exact in single and double precision; the
// 2x2 coefficients are multiples of 1/8 and the translations odd sixteenths,
// so every coordinate lies 1/16 of a texel or more from a half texel. It
// turns, scales and translates by fractions of a pixel: it exercises what the
// rot30, scale2, shift and halfshift cases exercise.
inline constexpr std::array<float, 6> kAffineGeneralMatrix{0.75f, 0.25f, 3.0625f, -0.125f, 1.25f, -2.0625f};

// The matrix of the odd images in the affine warp's second call: one of the
// preset's kind (whole-pixel positions stay whole, half pixels stay half, the
// turn stays a turn), and the tags of the cases whose behaviour it exercises.
// Identity has no second matrix of its kind: its odd images are shifted; the
// scale's odd images are scaled and shifted.
struct AffineSecondMatrix {
    std::array<float, 6> m;
    std::vector<std::string> tags;
};

inline AffineSecondMatrix affine_second_matrix(const std::string& tag) {
    if (tag == "identity" || tag == "shift") return {{1, 0, -4, 0, 1, 2}, {"shift"}};
    if (tag == "halfshift") return {{1, 0, -3.5f, 0, 1, 1.5f}, {"halfshift"}};
    if (tag == "scale2") return {{2, 0, 1, 0, 2, -1}, {"scale2", "shift"}};
    // A turn the other way, scaled by 0.9 and translated by a sixteenth: as
    // the general matrix, exact in single precision and 1/16 of a texel or
    // more from every half texel.
    return {{0.75f, 0.5f, 0.0625f, -0.5f, 0.75f, -0.0625f}, {"rot30"}};
}

// The projective warp's general matrix: the even images of each case's
// second call take it. Every matrix of the case list is a translation with
// the third row (0, 0, 1); this one, its four 2x2 coefficients distinct and a
// third row that varies over the block, fails a library that drops the third
// row, swaps or transposes the 2x2 coefficients, or turns about another
// centre than the region's. Its entries are multiples of 1/256, and the third
// row's make 256 w odd at every pixel of the cases' blocks (from 157 to 405):
// a source coordinate is then a whole number plus a ratio of whole numbers
// over an odd denominator below 512, never a half texel, and more than 2^-10
// of a texel from every one (256 units in the last place of a
// single-precision coordinate below 64). A library that computes the map in
// single precision, or divides through a reciprocal, names the same nearest
// texel as the exact map.
inline constexpr std::array<float, 9> kProjectiveMatrix{
    0.875f,     0.25f,      1.5f,         // 224, 64, 384 256ths
    -0.125f,    1.0625f,    -0.75f,       // -32, 272, -192 256ths
    0.0078125f, -0.015625f, 1.08984375f,  // 2, -4, 279 256ths
};

// The matrix of the odd images in the projective warp's second call: one of
// the preset's kind (whole-pixel translations stay whole, half pixels stay
// half), and the tag of the case whose behaviour it exercises. Identity has
// no second matrix of its kind: its odd images are shifted.
struct ProjectiveSecondMatrix {
    std::array<float, 9> m;
    std::string tag;
};

inline ProjectiveSecondMatrix projective_second_matrix(const std::string& tag) {
    if (tag == "halfshift") return {{1, 0, -3.5f, 0, 1, 1.5f, 0, 0, 1}, "halfshift"};
    return {{1, 0, -4, 0, 1, 2, 0, 0, 1}, "shift"};
}

// The angle of the odd images in the rotation's second call: a right angle
// turns a right angle further, 45 degrees turns to 135 (an angle off the
// right angles, as 45 is: what the a45 case exercises).
inline float rotate_second_angle(float angle) {
    return angle == 45.0f ? 135.0f : angle == 270.0f ? 0.0f : angle + 90.0f;
}

// The remap's tables off whole pixels: columns and rows this far beyond the
// whole-pixel tables, a quarter of a texel from every half texel.
inline constexpr float kRemapColumnOffset = 0.75f;
inline constexpr float kRemapRowOffset = 0.25f;

}  // namespace vexotest
