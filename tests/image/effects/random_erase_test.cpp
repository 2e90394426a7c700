// Random erase: one box per image (w/8, h/8 into the region, w/4 x h/4, absolute
// coordinates, corners inclusive) filled from a caller-supplied noise tile of
// 255 x 255 channel-interleaved cells, pixel (X, Y) of image n from cell row
// (Y + n) mod 255 and column X mod 255; the rest of the region is copied. Exact.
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
#include "reference/random_erase_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr unsigned kNoiseSalt = 17;

template <typename T>
void run_random_erase(const TestConfig& cfg) {
    const Vexo32u channels = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, n);
    std::vector<VexotRoiLtrb> boxVec(n);
    for (Vexo32u i = 0; i < n; ++i) boxVec[i] = quarter_box(roi_bounds(c.roiVec[i], XYWH), 0);

    const std::size_t noiseCount = static_cast<std::size_t>(channels) * 255 * 255;
    PinnedArray<T> noiseBuffer(cfg.backend, noiseCount);
    std::vector<T> noiseVec(noiseCount);
    fill_input<T>(noiseVec.data(), noiseCount, cfg.dtype, kNoiseSalt);
    HandedArrays handed;
    handed.add(boxes, boxVec).add(noiseBuffer, noiseVec).hand_over();

    auto reference = [&](T* out) {
        random_erase_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                  boxVec.data(), noiseVec.data());
    };
    reference(c.golden.data());
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(
            vexot_random_erase(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, boxes.data(),
                               static_cast<void*>(noiseBuffer.data()), roi.data(), XYWH, handle.get(), cfg.backend),
            VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // Odd images with their box in the lower-right part of their region
    // (another size at another place); partial regions differ per image,
    // whole ones stay whole. The noise tile is one for the whole batch. The
    // call exercises the case's own configuration alone: it names no other
    // case.
    const std::vector<VexotROI> rois = regions_apart(c, cfg);
    for (Vexo32u i = 0; i < n; ++i) boxVec[i] = quarter_box(box_placement(rois, i), 0);
    call_with_images_apart(c, cfg, rois, handed, Resembled::no_case(), kExact(cfg.dtype), reference, [&] {
        return vexot_random_erase(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, boxes.data(),
                                  static_cast<void*>(noiseBuffer.data()), c.roi.data(), XYWH, c.handle.get(),
                                  cfg.backend);
    });
}

class RandomEraseTest : public SkipListTest<TestConfig> {};

TEST_P(RandomEraseTest, Correctness) {
    const TestConfig& cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_random_erase<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, RandomEraseTest, testing::ValuesIn(layout_sweep_configs(presets::kImageDTypes)),
                         config_param_name);

}  // namespace
