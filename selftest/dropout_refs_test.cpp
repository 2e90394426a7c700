// Worked values of the dropout references: the grid mask's rotated and
// shifted squares, the margin of the grid mask's square edges over every
// position its cases and further calls compare, and the box rule (inclusive
// corners, active boxes only, first box wins) of the coarse and cutout
// dropouts.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/coarse_dropout_ref.hpp"
#include "reference/cutout_dropout_ref.hpp"
#include "reference/gridmask_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct MaskCase {
    Vexo32u tile;
    float ratio;
    float angle;
    Vexo32u tx, ty;
    int x, y;
    bool masked;
};

TEST(DropoutReferences, GridmaskSquares) {
    const std::vector<MaskCase> cases{
        {8, 0.5f, 0, 0, 0, 0, 0, true},     {8, 0.5f, 0, 0, 0, 3, 3, true},      {8, 0.5f, 0, 0, 0, 8, 8, true},
        {8, 0.5f, 0, 0, 0, 4, 0, false},    {8, 0.5f, 0, 0, 0, 0, 4, false},     {8, 0.5f, 0, 3, 2, 0, 0, false},
        {8, 0.5f, 0, 3, 2, 3, 2, true},     {8, 0.5f, 0, 3, 2, 6, 5, true},      {8, 0.5f, 0, 3, 2, 7, 2, false},
        {8, 0.5f, 0, 3, 2, 2, 2, false},    {10, 0.55f, 0, 0, 0, 5, 5, true},    {10, 0.55f, 0, 0, 0, 6, 0, false},
        {10, 0.55f, 0, 0, 0, 0, 6, false},  {10, 0.55f, 0.5f, 0, 0, 0, 0, true}, {10, 0.55f, 0.5f, 0, 0, 0, 1, false},
        {10, 0.55f, 0.5f, 0, 0, 6, 0, true}, {10, 0.55f, 0.5f, 0, 0, 7, 0, false}, {10, 0.55f, 0.5f, 3, 2, 0, 0, false},
        {10, 0.55f, 0.5f, 3, 2, 5, 0, true}, {10, 0.55f, 0.5f, 3, 2, 4, 1, true}, {0, 0.5f, 0, 0, 0, 0, 0, false},
        {8, 0.0f, 0, 0, 0, 0, 0, false},
    };
    for (const MaskCase& k : cases)
        EXPECT_EQ(gridmask_masked(k.x, k.y, k.tile, k.ratio, k.angle, k.tx, k.ty), k.masked)
            << "tile " << k.tile << " ratio " << k.ratio << " angle " << k.angle << " shift " << k.tx << "," << k.ty
            << " at " << k.x << "," << k.y;
}

// The grid mask's square edges lie where no exact comparison hangs on how a
// library computes the rotated coordinates. The suite's five grid settings
// (tile, ratio, angle, shift), over the region-relative positions of its
// widest and highest regions (55 x 36) and of the further call's odd images'
// own partial regions (varied_roi): with angle 0 every coordinate is a whole
// number, exact in any precision, and the square's side is either whole
// (tile 8, ratio 0.5: side 4, also exact) or half a pixel from every whole
// number; with angle 0.5 every position but the origin (whose coordinates are
// exact) keeps both wrapped coordinates at least 8e-5 from the square's side
// and from the tile's edges, and a single-precision computation (cosf, sinf,
// fmodf, the side as a float product) masks exactly the reference's pixels.
TEST(DropoutReferences, GridmaskEdgesOffTies) {
    struct Grid {
        Vexo32u tile;
        float ratio, angle;
        Vexo32u tx, ty;
    };
    const Grid grids[] = {{8, 0.5f, 0.0f, 0, 0}, {8, 0.5f, 0.0f, 3, 2}, {10, 0.55f, 0.0f, 0, 0},
                          {10, 0.55f, 0.5f, 0, 0}, {10, 0.55f, 0.5f, 3, 2}};
    const Vexo32u maxW = 55, maxH = 36;
    for (Vexo32u w : {48u, 55u}) {
        const std::vector<VexotROI> varied =
            varied_roi(make_descriptor({2, 3, 36, w}, DType::U8, Layout::PKD3, true), Roi::Partial);
        for (const VexotROI& r : varied) {
            EXPECT_LE(static_cast<Vexo32u>(r.xywhROI.roiWidth), maxW);
            EXPECT_LE(static_cast<Vexo32u>(r.xywhROI.roiHeight), maxH);
        }
    }
    for (const Grid& g : grids) {
        const double d = g.tile, l = d * static_cast<double>(g.ratio);
        const double c = std::cos(static_cast<double>(g.angle)), s = std::sin(static_cast<double>(g.angle));
        const float cf = std::cos(g.angle), sf = std::sin(g.angle), df = static_cast<float>(g.tile), lf = df * g.ratio;
        double margin = 1e9;
        for (Vexo32u y = 0; y < maxH; ++y)
            for (Vexo32u x = 0; x < maxW; ++x) {
                const double px = x, py = y;
                const double raw[2] = {std::fma(px, c, -(py * s)) - g.tx, std::fma(px, s, py * c) - g.ty};
                const float rawf[2] = {static_cast<float>(x) * cf - static_cast<float>(y) * sf - static_cast<float>(g.tx),
                                       static_cast<float>(x) * sf + static_cast<float>(y) * cf - static_cast<float>(g.ty)};
                bool maskedF = true;
                for (int k = 0; k < 2; ++k) {
                    double v = std::fmod(raw[k], d);
                    if (v < 0.0) v += d;
                    float vf = std::fmod(rawf[k], df);
                    if (vf < 0.0f) vf += df;
                    maskedF = maskedF && vf < lf;
                    if (g.angle == 0.0f) {
                        EXPECT_EQ(v, std::floor(v)) << x << "," << y;
                    } else if (x != 0 || y != 0) {
                        margin = std::min({margin, std::fabs(v - l), v, d - v});
                    }
                }
                EXPECT_EQ(gridmask_masked(static_cast<int>(x), static_cast<int>(y), g.tile, g.ratio, g.angle, g.tx,
                                          g.ty),
                          maskedF)
                    << "tile " << g.tile << " angle " << g.angle << " shift " << g.tx << "," << g.ty << " at " << x
                    << "," << y;
            }
        if (g.angle == 0.0f) {
            EXPECT_TRUE(l == std::floor(l) || std::fabs(l - std::floor(l) - 0.5) < 1e-6) << l;
        } else {
            EXPECT_GE(margin, 8e-5) << "tile " << g.tile << " angle " << g.angle << " shift " << g.tx << "," << g.ty;
        }
    }
}

TEST(DropoutReferences, CoarseActiveBoxesOnly) {
    // Two one-row images of 4 pixels; box slot 1 covers columns 2..3 but only
    // image 0 counts it.
    const VexotDesc d = make_descriptor(TensorShape{2, 1, 1, 4}, DType::I8, Layout::PLN1, false);
    const std::vector<signed char> src{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<signed char> dst(8, 0);
    const std::vector<VexotROI> roi{selftest::xywh(0, 0, 4, 1), selftest::xywh(0, 0, 4, 1)};
    const std::vector<VexotRoiLtrb> boxes{{{0, 0}, {0, 0}}, {{2, 0}, {3, 0}}, {{0, 0}, {0, 0}}, {{2, 0}, {3, 0}}};
    const std::vector<Vexo32u> counts{2, 1};
    coarse_dropout_reference<signed char>(src.data(), d, dst.data(), d, DType::I8, roi.data(), XYWH, boxes.data(),
                                          counts.data(), 2);
    EXPECT_EQ(dst, (std::vector<signed char>{-128, 2, -128, -128, -128, 6, 7, 8}));
}

TEST(DropoutReferences, CutoutFirstBoxWinsAndCornersInclusive) {
    // A region from column 1: boxes in absolute columns, result from column 0.
    const VexotDesc d = make_descriptor(TensorShape{1, 1, 1, 6}, DType::U8, Layout::PLN1, false);
    const std::vector<unsigned char> src{10, 11, 12, 13, 14, 15};
    std::vector<unsigned char> dst(6, 0);
    const VexotROI roi = selftest::xywh(1, 0, 5, 1);
    const std::vector<VexotRoiLtrb> boxes{{{2, 0}, {3, 0}}, {{3, 0}, {4, 0}}};
    const Vexo32u count = 2;
    const std::vector<unsigned char> colours{200, 30};
    cutout_dropout_reference<unsigned char>(src.data(), dst.data(), d, DType::U8, &roi, XYWH, boxes.data(), &count, 2,
                                            colours.data());
    EXPECT_EQ(dst, (std::vector<unsigned char>{11, 200, 200, 30, 15, 0}));
}

}  // namespace
