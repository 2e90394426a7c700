// Grid dropout: a 3 x 3 grid of holes over each image's region, each hole the
// top-left quarter of its cell, blacked out in every channel, checked exactly
// on both backends.
#include <algorithm>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dropout_driver.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/grid_dropout_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kGridW = 3;
constexpr Vexo32u kGridH = 3;
constexpr Vexo32u kBoxesInEachImage = 9;

// The 3 x 3 grid of image img laid over the rectangle b into its nine slots
// of boxVec; the unclipped hole size raises maxHoleW and maxHoleH.
void build_holes(const RoiBounds& b, Vexo32u img, std::vector<VexotRoiLtrb>& boxVec, Vexo32u& maxHoleW,
                 Vexo32u& maxHoleH) {
    const Vexo32u cellW = std::max(b.w / kGridW, 1u), cellH = std::max(b.h / kGridH, 1u);
    const Vexo32u holeW = std::max(cellW / 2, 1u), holeH = std::max(cellH / 2, 1u);
    maxHoleW = std::max(maxHoleW, holeW);
    maxHoleH = std::max(maxHoleH, holeH);
    const int x0 = static_cast<int>(b.x0), y0 = static_cast<int>(b.y0);
    const int w = static_cast<int>(b.w), h = static_cast<int>(b.h);
    for (Vexo32u row = 0; row < kGridH; ++row)
        for (Vexo32u col = 0; col < kGridW; ++col) {
            const int x1 = x0 + static_cast<int>(col * cellW), y1 = y0 + static_cast<int>(row * cellH);
            const int x2 = std::min(x1 + static_cast<int>(holeW) - 1, x0 + w - 1);
            const int y2 = std::min(y1 + static_cast<int>(holeH) - 1, y0 + h - 1);
            boxVec[img * kBoxesInEachImage + row * kGridW + col] = VexotRoiLtrb{{x1, y1}, {x2, y2}};
        }
}

template <typename T>
void run_grid_dropout(const TestConfig& cfg) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, n * kBoxesInEachImage);
    std::vector<VexotRoiLtrb> boxVec(n * kBoxesInEachImage);
    Vexo32u maxHoleW = 0, maxHoleH = 0;
    for (Vexo32u img = 0; img < n; ++img) build_holes(roi_bounds(c.roiVec[img], XYWH), img, boxVec, maxHoleW, maxHoleH);
    HandedArrays handed;
    handed.add(boxes, boxVec).hand_over();

    auto reference = [&](T* out) {
        grid_dropout_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                  boxVec.data(), kBoxesInEachImage);
    };
    reference(c.golden.data());
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_grid_dropout(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, boxes.data(), kBoxesInEachImage,
                                     maxHoleW, maxHoleH, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // Odd images with their grid over the lower-right part of their region:
    // smaller holes than the largest of the batch, at other places; partial
    // regions differ per image. A library that cuts every hole at the
    // largest size, or takes image 0's holes, fails. Whole regions stay
    // whole: the call exercises the case's own configuration alone and names
    // no other case.
    const std::vector<VexotROI> rois = regions_apart(c, cfg);
    maxHoleW = maxHoleH = 0;
    for (Vexo32u img = 0; img < n; ++img) build_holes(box_placement(rois, img), img, boxVec, maxHoleW, maxHoleH);
    call_with_images_apart(c, cfg, rois, handed, Resembled::no_case(), kExact(cfg.dtype), reference, [&] {
        return vexot_grid_dropout(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, boxes.data(), kBoxesInEachImage,
                                  maxHoleW, maxHoleH, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    });
}

class GridDropoutTest : public SkipListTest<TestConfig> {};

TEST_P(GridDropoutTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_grid_dropout<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, GridDropoutTest, testing::ValuesIn(layout_sweep_configs(presets::kImageDTypes)), config_param_name);

}  // namespace
