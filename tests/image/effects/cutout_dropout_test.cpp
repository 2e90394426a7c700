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
#include "framework/dropout_driver.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/cutout_dropout_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kMaxBoxesPerImage = kColouredBoxesPerImage;  // 2
// Box colours on the 0..255 scale, one row per box, one column per channel.
constexpr double kBoxIntensity[2][3] = {{200, 60, 120}, {30, 220, 90}};

template <typename T>
void run_cutout_dropout(const TestConfig& cfg) {
    const Vexo32u channels = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    // One descriptor serves source and destination.
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, n * kMaxBoxesPerImage);
    PinnedArray<Vexo32u> numBoxes(cfg.backend, n);
    PinnedArray<T> colors(cfg.backend, static_cast<std::size_t>(n) * kMaxBoxesPerImage * channels);
    std::vector<VexotRoiLtrb> boxVec(n * kMaxBoxesPerImage);
    const std::vector<Vexo32u> countVec(n, kMaxBoxesPerImage);
    std::vector<T> colorVec(static_cast<std::size_t>(n) * kMaxBoxesPerImage * channels);
    build_coloured_boxes<T>(
        cfg, channels, kBoxIntensity, [&](Vexo32u i) { return roi_bounds(c.roiVec[i], XYWH); },
        [](Vexo32u, Vexo32u k) { return k; }, boxVec, colorVec);
    HandedArrays handed;
    handed.add(boxes, boxVec).add(colors, colorVec).add(numBoxes, countVec).hand_over();

    auto reference = [&](T* out) {
        cutout_dropout_reference<T>(c.image, out, c.inputDesc, cfg.dtype, c.roiVec.data(), XYWH, boxVec.data(),
                                    countVec.data(), kMaxBoxesPerImage, colorVec.data());
    };
    reference(c.golden.data());
    {
        auto [src, desc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(
            vexot_cutout_dropout(src.ptr(), &desc, dst.ptr(), &desc, boxes.data(), static_cast<void*>(colors.data()),
                                 numBoxes.data(), roi.data(), XYWH, handle.get(), cfg.backend),
            VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions;
        // one descriptor serves source and destination.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        const VexotDesc& desc = dstDesc;
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // Odd images with their boxes in the lower-right part of their region and
    // the two colours swapped; partial regions differ per image, whole ones
    // stay whole. The call exercises the case's own configuration alone: it
    // names no other case.
    const std::vector<VexotROI> rois = regions_apart(c, cfg);
    build_coloured_boxes<T>(
        cfg, channels, kBoxIntensity, [&](Vexo32u i) { return box_placement(rois, i); },
        [](Vexo32u i, Vexo32u k) { return i % 2 == 0 ? k : 1 - k; }, boxVec, colorVec);
    call_with_images_apart(c, cfg, rois, handed, Resembled::no_case(), kExact(cfg.dtype), reference, [&] {
        return vexot_cutout_dropout(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, boxes.data(),
                                    static_cast<void*>(colors.data()), numBoxes.data(), c.roi.data(), XYWH,
                                    c.handle.get(), cfg.backend);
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
