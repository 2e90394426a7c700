// Coarse dropout: three boxes against the corners of each image's region,
// all three active except in the second image, blacked out in every channel,
// checked exactly on both backends.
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
#include "reference/coarse_dropout_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u maxBoxesPerImage = 3;

// Top-left, top-right and bottom-left boxes of a fifth of the rectangle's
// size (at least one pixel), clamped to its last column and row.
void build_boxes(const RoiBounds& rb, VexotRoiLtrb* imgBoxes) {
    const int x0 = static_cast<int>(rb.x0), y0 = static_cast<int>(rb.y0);
    const int w = static_cast<int>(rb.w), h = static_cast<int>(rb.h);
    const int xmax = x0 + w - 1, ymax = y0 + h - 1;
    const int bw = std::max(w / 5, 1), bh = std::max(h / 5, 1);
    const int lx = x0, rx = std::max(x0 + w - bw, x0 + bw);
    const int ty = y0, by = std::max(y0 + h - bh, y0 + bh);
    auto make_box = [&](int bx0, int by0) {
        return VexotRoiLtrb{{std::min(bx0, xmax), std::min(by0, ymax)},
                            {std::min(bx0 + bw - 1, xmax), std::min(by0 + bh - 1, ymax)}};
    };
    imgBoxes[0] = make_box(lx, ty);
    imgBoxes[1] = make_box(rx, ty);
    imgBoxes[2] = make_box(lx, by);
}

// The boxes against the corners of each image's region.
void build_boxes(const VexotROI& roi, VexotRoiLtrb* imgBoxes) { build_boxes(roi_bounds(roi, XYWH), imgBoxes); }

template <typename T>
void run_coarse_dropout(const TestConfig& cfg) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, n * maxBoxesPerImage);
    PinnedArray<Vexo32u> numBoxes(cfg.backend, n);
    std::vector<VexotRoiLtrb> boxVec(n * maxBoxesPerImage);
    std::vector<Vexo32u> countVec(n);
    for (Vexo32u i = 0; i < n; ++i) {
        build_boxes(c.roiVec[i], boxVec.data() + i * maxBoxesPerImage);
        countVec[i] = i == 1 ? 2 : 3;  // the second image leaves its third box out
    }
    HandedArrays handed;
    handed.add(boxes, boxVec).add(numBoxes, countVec).hand_over();

    auto reference = [&](T* out) {
        coarse_dropout_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                    boxVec.data(), countVec.data(), maxBoxesPerImage);
    };
    reference(c.golden.data());
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_coarse_dropout(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, boxes.data(), numBoxes.data(),
                                       maxBoxesPerImage, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // Odd images with their boxes in the lower-right part of their region and
    // the counts the other way round (2 in even images, 3 in odd ones);
    // partial regions differ per image, whole ones stay whole. The call
    // exercises the case's own configuration alone: it names no other case.
    const std::vector<VexotROI> rois = regions_apart(c, cfg);
    for (Vexo32u i = 0; i < n; ++i) {
        build_boxes(box_placement(rois, i), boxVec.data() + i * maxBoxesPerImage);
        countVec[i] = i % 2 == 0 ? 2 : 3;
    }
    call_with_images_apart(c, cfg, rois, handed, Resembled::no_case(), kExact(cfg.dtype), reference, [&] {
        return vexot_coarse_dropout(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, boxes.data(), numBoxes.data(),
                                    maxBoxesPerImage, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    });
}

class CoarseDropoutTest : public SkipListTest<TestConfig> {};

TEST_P(CoarseDropoutTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_coarse_dropout<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, CoarseDropoutTest, testing::ValuesIn(layout_sweep_configs(presets::kImageDTypes)), config_param_name);

}  // namespace
