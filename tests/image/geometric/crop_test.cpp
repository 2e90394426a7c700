// Crop: each image's region copied to the top-left corner of the destination
// image, converting between packed and planar layouts where the case asks;
// stored values must arrive unchanged.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/geometric_case.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/crop_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename T>
void run_crop(const TestConfig& cfg) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    // Every layout pair keeps the channel count: one size serves both buffers.
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];

    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    golden = dstInit;
    crop_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, roiVec.data(), XYWH);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);

    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_crop(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));
}

class CropTest : public SkipListTest<TestConfig> {};

TEST_P(CropTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_crop<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, CropTest,
                         testing::ValuesIn(layout_sweep_configs({DType::U8, DType::F16, DType::F32, DType::I8})),
                         config_param_name);

}  // namespace
