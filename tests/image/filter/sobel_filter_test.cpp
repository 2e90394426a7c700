// Sobel filter: the 3 x 3 Sobel gradient in x, in y, or its magnitude of
// every region pixel of one-channel images, the window clamped into the
// region, checked against the CPU reference on both backends with the source
// images 12 bytes into their buffer.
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
#include "reference/sobel_filter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct SobelFilterParams {
    Vexo32u sobelType;
    Vexo32u kernelSize;
    std::string name() const {
        return std::string(sobelType == 0 ? "gradX" : (sobelType == 1 ? "gradY" : "gradXY")) + "_k" +
               std::to_string(kernelSize);
    }
};

constexpr Tolerance kSobelFilterTolerance{1, 1, 1, 0.01, 0.001};

template <typename T>
void run_sobel_filter(const TestConfig& cfg, const SobelFilterParams& op) {
    // One layout: the destination descriptor is the source one without its
    // offset.
    ImageCase<T> c(cfg, window_offset_bytes(op.kernelSize), DstStart::CopyOfSource);
    sobel_filter_reference<T>(c.image, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, op.sobelType,
                              op.kernelSize);

    {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        const VexoStatus status = vexot_sobel_filter(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.sobelType,
                                                     op.kernelSize, roi.data(), XYWH, handle.get(), cfg.backend);
        ASSERT_EQ(status, VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kSobelFilterTolerance(cfg.dtype)));
    }

    // Mode and kernel size serve the batch: only partial regions can differ.
    window_further_call_images_apart(
        c, cfg, ImagesApart::Regions, Resembled::no_case(), kSobelFilterTolerance(cfg.dtype), kNoPerImageArrays,
        [&](Vexo32u, const VexotROI* rois, T* out) {
            sobel_filter_reference<T>(c.image, out, c.goldenDesc, cfg.dtype, rois, XYWH, op.sobelType, op.kernelSize);
        },
        [&] {
            return vexot_sobel_filter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, op.sobelType, op.kernelSize,
                                      c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        });
}

class SobelFilterTest : public SkipListTest<WithParams<SobelFilterParams>> {};

TEST_P(SobelFilterTest, Correctness) {
    const WithParams<SobelFilterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_sobel_filter<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Image_Filter, SobelFilterTest,
    testing::ValuesIn(with_params(make_configs(presets::kDefaultDTypes, {Layout::PLN1}, {Roi::Full, Roi::Partial},
                                               {presets::kDefaultSize, presets::kTailWidthSize, Size{1, 45, 13}}),
                                  std::vector<SobelFilterParams>{{0, 3}, {1, 3}, {2, 3}})),
    op_config_name<SobelFilterParams>);

}  // namespace
