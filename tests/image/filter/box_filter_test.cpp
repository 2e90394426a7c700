// Box filter: every region pixel replaced by the mean of its k x k window,
// the window clamped into the region, checked against the CPU reference on
// both backends with the source images behind a byte offset.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "framework/window_filter_driver.hpp"
#include "reference/box_filter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct BoxFilterParams {
    Vexo32u kernelSize;
    std::string name() const { return "k" + std::to_string(kernelSize); }
};

constexpr Tolerance kBoxFilterTolerance{1, 1, 1, 0.005, 0.001};

template <typename T>
void run_box_filter(const TestConfig& cfg, const BoxFilterParams& op) {
    ImageCase<T> c(cfg, window_offset_bytes(op.kernelSize), DstStart::CopyOfSource);
    box_filter_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                            op.kernelSize);

    {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_box_filter(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.kernelSize,
                                   VexotImageBorderType::REPLICATE, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kBoxFilterTolerance(cfg.dtype)));
    }

    // One kernel size serves the batch: only partial regions can differ.
    window_further_call_images_apart(
        c, cfg, ImagesApart::Regions, Resembled::no_case(), kBoxFilterTolerance(cfg.dtype), kNoPerImageArrays,
        [&](Vexo32u, const VexotROI* rois, T* out) {
            box_filter_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, op.kernelSize);
        },
        [&] {
            return vexot_box_filter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, op.kernelSize,
                                    VexotImageBorderType::REPLICATE, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        });
}

class BoxFilterTest : public SkipListTest<WithParams<BoxFilterParams>> {};

TEST_P(BoxFilterTest, Correctness) {
    const WithParams<BoxFilterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_box_filter<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Filter, BoxFilterTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kDefaultDTypes),
                                                       std::vector<BoxFilterParams>{{3}, {5}, {7}, {9}})),
                         op_config_name<BoxFilterParams>);

}  // namespace
