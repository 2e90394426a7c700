// Erase: two boxes per image, placed relative to the image's region and given
// in absolute image coordinates (corners inclusive), painted in fixed per-box,
// per-channel colours; every other pixel of the region is copied. Exact.
#include <array>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dropout_case.hpp"
#include "framework/dtype.hpp"
#include "framework/image_case.hpp"
#include "framework/intensity.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/erase_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kMaxBoxesPerImage = 2;
// Row k: the colour of box k on the 0..255 scale, channel by channel.
const std::array<std::array<double, 3>, 2> kBoxIntensity = {{{200, 60, 120}, {30, 220, 90}}};

// Box 0 w/8, h/8 into the region, box 1 at 5/8; each w/4 x h/4.
VexotRoiLtrb erase_box(const RoiBounds& b, Vexo32u k) {
    VexotRoiLtrb box;
    box.lt.x = static_cast<int>(b.x0 + (k == 0 ? b.w / 8 : (5 * b.w) / 8));
    box.lt.y = static_cast<int>(b.y0 + (k == 0 ? b.h / 8 : (5 * b.h) / 8));
    box.rb.x = box.lt.x + static_cast<int>(b.w / 4) - 1;
    box.rb.y = box.lt.y + static_cast<int>(b.h / 4) - 1;
    return box;
}

// The boxes of every image placed in place(i), box k of image i painted in
// row colourRow(i, k) of kBoxIntensity.
template <typename T, typename Place, typename ColourRow>
void build_boxes_and_colours(const TestConfig& cfg, Vexo32u channels, Place place, ColourRow colourRow,
                             std::vector<VexotRoiLtrb>& boxVec, std::vector<T>& colorVec) {
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        const RoiBounds b = place(i);
        for (Vexo32u k = 0; k < kMaxBoxesPerImage; ++k) {
            boxVec[i * kMaxBoxesPerImage + k] = erase_box(b, k);
            for (Vexo32u c = 0; c < channels; ++c)
                colorVec[(i * kMaxBoxesPerImage + k) * channels + c] =
                    from_double<T>(from_unit(kBoxIntensity[colourRow(i, k)][c] / 255.0, cfg.dtype));
        }
    }
}

template <typename T>
void run_erase(const TestConfig& cfg) {
    const Vexo32u channels = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    VexotDesc& srcDesc = c.srcDesc;
    VexotDesc& dstDesc = c.dstDesc;
    PinnedArray<VexotROI>& roi = c.roi;
    DeviceTensor& src = c.srcDev;
    DeviceTensor& dst = c.dst;
    VexoHandle& handle = c.handle;
    const Vexo32u n = cfg.size.n;

    const std::size_t boxCount = static_cast<std::size_t>(n) * kMaxBoxesPerImage;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, boxCount);
    PinnedArray<Vexo32u> numBoxes(cfg.backend, n);
    PinnedArray<T> colors(cfg.backend, boxCount * channels);
    // The case's own copies of what the library is handed.
    std::vector<VexotRoiLtrb> boxVec(boxCount);
    std::vector<T> colorVec(boxCount * channels);
    build_boxes_and_colours<T>(
        cfg, channels, [&](Vexo32u i) { return roi_bounds(c.roiVec[i], XYWH); },
        [](Vexo32u, Vexo32u k) { return k; }, boxVec, colorVec);
    const std::vector<Vexo32u> numVec(n, kMaxBoxesPerImage);
    auto hand_over = [&] {
        for (std::size_t k = 0; k < boxCount; ++k) boxes[k] = boxVec[k];
        for (std::size_t k = 0; k < colorVec.size(); ++k) colors[k] = colorVec[k];
        for (Vexo32u i = 0; i < n; ++i) numBoxes[i] = numVec[i];
    };
    hand_over();

    auto reference = [&](T* out) {
        erase_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, boxVec.data(),
                           numVec.data(), kMaxBoxesPerImage, colorVec.data());
    };
    reference(c.golden.data());
    ASSERT_EQ(vexot_erase(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, boxes.data(), static_cast<void*>(colors.data()),
                          numBoxes.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const std::vector<T>& actual = c.actual;
        const std::vector<T>& golden = c.golden;
        const VexotDesc& dstDesc = c.goldenDesc;
        const std::vector<VexotROI>& roi = c.roiVec;
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // Odd images with their boxes in the lower-right part of their region and
    // the two colours swapped; partial regions differ per image, whole ones
    // stay whole. The call exercises the case's own configuration alone: it
    // names no other case.
    const std::vector<VexotROI> rois = regions_apart(c, cfg);
    build_boxes_and_colours<T>(
        cfg, channels, [&](Vexo32u i) { return box_placement(rois, i); },
        [](Vexo32u i, Vexo32u k) { return i % 2 == 0 ? k : 1 - k; }, boxVec, colorVec);
    call_with_images_apart(c, cfg, rois, {}, kExact(cfg.dtype), reference, [&] {
        hand_over();
        return vexot_erase(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, boxes.data(), static_cast<void*>(colors.data()),
                           numBoxes.data(), roi.data(), XYWH, handle.get(), cfg.backend);
    });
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
