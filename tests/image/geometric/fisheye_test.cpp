// Fisheye: each image's region distorted as a fisheye inscribed in it
// (nearest-neighbour, single-precision map), compared exactly.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/block_call.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/fisheye_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

const double kTol = 0.0;

template <typename T>
void run_fisheye(const TestConfig& cfg) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    // Every layout pair keeps the channel count: both descriptors describe
    // the same number of elements.
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];

    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    golden = dstInit;
    fisheye_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roi.data(), XYWH);
    // The comparison reads the case's own descriptor and regions, never what
    // the call was handed.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_fisheye(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, kTol));

    // Partial regions of their own for the images of a batch: another origin
    // and size for every odd image. No other case of the suite takes these
    // regions, so the call asks the skip list about none.
    if (cfg.roi != Roi::Partial || n < 2) return;
    const VexotDesc inputDesc = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> rois = varied_roi(inputDesc, cfg.roi);
    std::vector<T> expected = dstInit;
    fisheye_reference<T>(input.data(), inputDesc, expected.data(), goldenDesc, cfg.dtype, rois.data(), XYWH);
    further_block_call<T>(
        BlockCall{dst, handle, goldenDesc, rois, rois, XYWH}, cfg.dtype, kTol, expected,
        [&] {
            srcDesc = inputDesc;
            dstDesc = goldenDesc;
            for (Vexo32u i = 0; i < n; ++i) roi[i] = rois[i];
            return vexot_fisheye(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(),
                                 cfg.backend);
        },
        "regions of their own per image");
}

class FisheyeTest : public SkipListTest<TestConfig> {};

TEST_P(FisheyeTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_fisheye<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, FisheyeTest,
                         testing::ValuesIn(make_configs({DType::U8, DType::F16, DType::F32}, presets::kLayoutsFullConv,
                                                        {Roi::Full, Roi::Partial},
                                                        {presets::kDefaultSize, presets::kTailWidthSize})),
                         config_param_name);

}  // namespace
