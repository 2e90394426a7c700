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
#include "framework/dtype.hpp"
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

template <typename T>
void run_erase(const TestConfig& cfg) {
    const Vexo32u channels = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];

    const std::size_t boxCount = static_cast<std::size_t>(n) * kMaxBoxesPerImage;
    PinnedArray<VexotRoiLtrb> boxes(cfg.backend, boxCount);
    PinnedArray<Vexo32u> numBoxes(cfg.backend, n);
    PinnedArray<T> colors(cfg.backend, boxCount * channels);
    // The case's own copies of what the library is handed.
    std::vector<VexotRoiLtrb> boxVec(boxCount);
    std::vector<T> colorVec(boxCount * channels);
    for (Vexo32u i = 0; i < n; ++i) {
        const RoiBounds b = roi_bounds(roiVec[i], XYWH);
        for (Vexo32u k = 0; k < kMaxBoxesPerImage; ++k) {
            boxVec[i * kMaxBoxesPerImage + k] = erase_box(b, k);
            for (Vexo32u c = 0; c < channels; ++c)
                colorVec[(i * kMaxBoxesPerImage + k) * channels + c] =
                    from_double<T>(from_unit(kBoxIntensity[k][c] / 255.0, cfg.dtype));
        }
    }
    const std::vector<Vexo32u> numVec(n, kMaxBoxesPerImage);
    for (std::size_t k = 0; k < boxCount; ++k) boxes[k] = boxVec[k];
    for (std::size_t k = 0; k < colorVec.size(); ++k) colors[k] = colorVec[k];
    for (Vexo32u i = 0; i < n; ++i) numBoxes[i] = numVec[i];

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    erase_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH,
                       boxVec.data(), numVec.data(), kMaxBoxesPerImage, colorVec.data());
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_erase(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, boxes.data(), static_cast<void*>(colors.data()),
                          numBoxes.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, kExact(cfg.dtype)));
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
