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
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/crop_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename T>
void run_crop(const TestConfig& cfg) {
    RegionCase<T> k(cfg, DstStart::Salt1);
    crop_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, k.roiVec.data(), XYWH);
    k.upload();
    VexoHandle handle(cfg.backend, cfg.size.n);
    {
        auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_crop(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }

    // Partial regions of their own for the images of a batch: another origin
    // and size for every odd image. No other case of the suite copies these
    // regions, so the call asks the skip list about none.
    if (cfg.roi != Roi::Partial || !has_image_pairs(cfg)) return;
    k.further_call_odd_regions_moved(
        Resembled::no_case(), 0.0, handle,
        [&](T* out) {
            crop_reference<T>(k.input.data(), k.inputDesc, out, k.goldenDesc, k.roiVec.data(), XYWH);
        },
        [&] {
            return vexot_crop(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, k.roi.data(), XYWH, handle.get(),
                              cfg.backend);
        },
        "regions of their own per image");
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
                         testing::ValuesIn(layout_sweep_configs(presets::kImageDTypes)),
                         config_param_name);

}  // namespace
