// Worked values of the dropout references: the grid mask's rotated and
// shifted squares, and the box rule (inclusive corners, active boxes only,
// first box wins) of the coarse and cutout dropouts.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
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
