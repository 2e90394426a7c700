// Cutout dropout: two boxes per image region, each filled with a colour of
// its own per channel, the rest of the region copied, checked exactly on both
// backends.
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
#include "reference/cutout_dropout_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kMaxBoxesPerImage = 2;
// Box colours on the 0..255 scale, one row per box, one column per channel.
constexpr double kBoxIntensity[2][3] = {{200, 60, 120}, {30, 220, 90}};

// Box 0 a quarter of the region in size, one eighth in from its top-left
// corner; box 1 of the same size five eighths in.
void build_boxes(const RoiBounds& b, VexotRoiLtrb* imgBoxes) {
    const Vexo32u bw = b.w / 4, bh = b.h / 4;
    const int lt0x = static_cast<int>(b.x0 + b.w / 8), lt0y = static_cast<int>(b.y0 + b.h / 8);
    const int lt1x = static_cast<int>(b.x0 + 5 * b.w / 8), lt1y = static_cast<int>(b.y0 + 5 * b.h / 8);
    imgBoxes[0] = VexotRoiLtrb{{lt0x, lt0y}, {lt0x + static_cast<int>(bw) - 1, lt0y + static_cast<int>(bh) - 1}};
    imgBoxes[1] = VexotRoiLtrb{{lt1x, lt1y}, {lt1x + static_cast<int>(bw) - 1, lt1y + static_cast<int>(bh) - 1}};
}

// The boxes of every image placed by place(i) and their colours, box k of
// image i coloured as row colourRow(i, k) of kBoxIntensity.
template <typename T, typename Place, typename ColourRow>
void build_boxes_and_colours(const TestConfig& cfg, Vexo32u channels, Place place, ColourRow colourRow,
                             std::vector<VexotRoiLtrb>& boxVec, std::vector<T>& colorVec) {
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        build_boxes(place(i), boxVec.data() + kMaxBoxesPerImage * i);
        for (Vexo32u k = 0; k < kMaxBoxesPerImage; ++k)
            for (Vexo32u c = 0; c < channels; ++c)
                colorVec[(kMaxBoxesPerImage * i + k) * channels + c] =
                    from_double<T>(from_unit(kBoxIntensity[colourRow(i, k)][c] / 255.0, cfg.dtype));
    }
}

template <typename T>
void run_cutout_dropout(const TestConfig& cfg) {
    const Vexo32u channels = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    // One descriptor serves source and destination.
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    VexotDesc& desc = c.srcDesc;
    PinnedArray<VexotROI>& roi = c.roi;
    DeviceTensor& src = c.srcDev;
    DeviceTensor& dst = c.dst;
    VexoHandle& handle = c.handle;
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, n * kMaxBoxesPerImage);
    PinnedArray<Vexo32u> numBoxes(cfg.backend, n);
    PinnedArray<T> colors(cfg.backend, static_cast<std::size_t>(n) * kMaxBoxesPerImage * channels);
    std::vector<VexotRoiLtrb> boxVec(n * kMaxBoxesPerImage);
    const std::vector<Vexo32u> countVec(n, kMaxBoxesPerImage);
    std::vector<T> colorVec(static_cast<std::size_t>(n) * kMaxBoxesPerImage * channels);
    build_boxes_and_colours<T>(
        cfg, channels, [&](Vexo32u i) { return roi_bounds(c.roiVec[i], XYWH); },
        [](Vexo32u, Vexo32u k) { return k; }, boxVec, colorVec);
    auto hand_over = [&] {
        for (std::size_t k = 0; k < boxVec.size(); ++k) boxes[k] = boxVec[k];
        for (std::size_t k = 0; k < colorVec.size(); ++k) colors[k] = colorVec[k];
        for (Vexo32u i = 0; i < n; ++i) numBoxes[i] = countVec[i];
    };
    hand_over();

    auto reference = [&](T* out) {
        cutout_dropout_reference<T>(c.image, out, c.inputDesc, cfg.dtype, c.roiVec.data(), XYWH, boxVec.data(),
                                    countVec.data(), kMaxBoxesPerImage, colorVec.data());
    };
    reference(c.golden.data());
    ASSERT_EQ(vexot_cutout_dropout(src.ptr(), &desc, dst.ptr(), &desc, boxes.data(), static_cast<void*>(colors.data()),
                                   numBoxes.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    c.finish();
    EXPECT_TRUE(compare_roi<T>(c.actual.data(), c.golden.data(), c.inputDesc, c.roiVec.data(), XYWH,
                               kExact(cfg.dtype)));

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
        return vexot_cutout_dropout(src.ptr(), &desc, dst.ptr(), &desc, boxes.data(),
                                    static_cast<void*>(colors.data()), numBoxes.data(), roi.data(), XYWH,
                                    handle.get(), cfg.backend);
    });
}

std::vector<TestConfig> cutout_dropout_configs() {
    using namespace presets;
    return make_configs(presets::kImageDTypes, kLayoutsFull, {Roi::Full, Roi::Partial},
                        {kDefaultSize, kTailWidthSize, Size{1, 45, 13}});
}

class CutoutDropoutTest : public SkipListTest<TestConfig> {};

TEST_P(CutoutDropoutTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_cutout_dropout<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, CutoutDropoutTest, testing::ValuesIn(cutout_dropout_configs()),
                         config_param_name);

}  // namespace
