// Erase: two boxes per image, placed relative to the image's region and given
// in absolute image coordinates (corners inclusive), painted in fixed per-box,
// per-channel colours (where boxes overlap, the lower index's); every other
// pixel of the region is copied. Exact.
#include <array>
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
#include "reference/erase_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kMaxBoxesPerImage = kColouredBoxesPerImage;  // 2
// Row k: the colour of box k on the 0..255 scale, channel by channel.
const std::array<std::array<double, 3>, 2> kBoxIntensity = {{{200, 60, 120}, {30, 220, 90}}};

template <typename T>
void run_erase(const TestConfig& cfg) {
    const Vexo32u channels = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;

    const std::size_t boxCount = static_cast<std::size_t>(n) * kMaxBoxesPerImage;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, boxCount);
    PinnedArray<Vexo32u> numBoxes(cfg.backend, n);
    PinnedArray<T> colors(cfg.backend, boxCount * channels);
    // The case's own copies of what the library is handed.
    std::vector<VexotRoiLtrb> boxVec(boxCount);
    std::vector<T> colorVec(boxCount * channels);
    build_coloured_boxes<T>(
        cfg, channels, kBoxIntensity, [&](Vexo32u i) { return roi_bounds(c.roiVec[i], XYWH); },
        [](Vexo32u, Vexo32u k) { return k; }, boxVec, colorVec);
    const std::vector<Vexo32u> numVec(n, kMaxBoxesPerImage);
    HandedArrays handed;
    handed.add(boxes, boxVec).add(colors, colorVec).add(numBoxes, numVec).hand_over();

    auto reference = [&](T* out) {
        erase_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, boxVec.data(),
                           numVec.data(), kMaxBoxesPerImage, colorVec.data());
    };
    reference(c.golden.data());
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_erase(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, boxes.data(), static_cast<void*>(colors.data()),
                              numBoxes.data(), roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // The library call of the further calls, with what the case hands it.
    const auto erase = [&] {
        return vexot_erase(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, boxes.data(),
                           static_cast<void*>(colors.data()), numBoxes.data(), c.roi.data(), XYWH, c.handle.get(),
                           cfg.backend);
    };

    // Boxes that overlap: box 1 of every image moved so that its top-left
    // corner lies at the middle of box 0, over box 0's lower-right part (in
    // the narrowest regions, whose boxes are one column wide, over its lower
    // rows). Where boxes overlap the one with the lowest index wins: a
    // library that paints the last box over the first fails. The call
    // exercises the case's own configuration alone: it names no other case.
    {
        const std::vector<VexotROI> ownRegions = c.roiVec;
        for (Vexo32u i = 0; i < n; ++i) {
            const VexotRoiLtrb& box0 = boxVec[i * kMaxBoxesPerImage];
            VexotRoiLtrb& box1 = boxVec[i * kMaxBoxesPerImage + 1];
            const int width = box0.rb.x - box0.lt.x + 1, height = box0.rb.y - box0.lt.y + 1;
            box1.lt.x = box0.lt.x + width / 2;
            box1.lt.y = box0.lt.y + height / 2;
            box1.rb.x = box1.lt.x + width - 1;
            box1.rb.y = box1.lt.y + height - 1;
        }
        call_with_regions(c, cfg, ownRegions, handed, Resembled::no_case(), kExact(cfg.dtype), reference, erase,
                          "overlapping boxes: box 1 from the middle of box 0");
        if (testing::Test::HasFatalFailure()) return;
    }

    // Odd images with their boxes in the lower-right part of their region and
    // the two colours swapped; partial regions differ per image, whole ones
    // stay whole. The call exercises the case's own configuration alone: it
    // names no other case.
    const std::vector<VexotROI> rois = regions_apart(c, cfg);
    build_coloured_boxes<T>(
        cfg, channels, kBoxIntensity, [&](Vexo32u i) { return box_placement(rois, i); },
        [](Vexo32u i, Vexo32u k) { return i % 2 == 0 ? k : 1 - k; }, boxVec, colorVec);
    call_with_images_apart(c, cfg, rois, handed, Resembled::no_case(), kExact(cfg.dtype), reference, erase);
}

class EraseTest : public SkipListTest<TestConfig> {};

TEST_P(EraseTest, Correctness) {
    const TestConfig& cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_erase<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, EraseTest, testing::ValuesIn(layout_sweep_configs(presets::kImageDTypes)),
                         config_param_name);

}  // namespace
