// Phase: per element, the angle of the vector (second input, first input),
// scaled from [0, pi/2] onto the element type's range, within the rounding
// tolerance.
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
#include "framework/tolerance.hpp"
#include "reference/phase_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename T>
void run_phase(const TestConfig& cfg) {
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

    std::vector<T> input1(count), input2(count), golden(count), actual(count);
    fill_input<T>(input1.data(), count, cfg.dtype, 0);
    fill_input<T>(input2.data(), count, cfg.dtype, 1);
    golden = input1;
    phase_reference<T>(input1.data(), input2.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roi.data(), XYWH);
    // The comparison reads the case's own descriptor and regions, never what
    // the call was handed.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src1(cfg.backend, bytes);
    DeviceTensor src2(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src1.write(input1.data(), bytes);
    src2.write(input2.data(), bytes);
    dst.write(input1.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_phase(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(),
                          cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));

    // Partial regions of their own for the images of a batch: another origin
    // and size for every odd image. No other case of the suite takes these
    // regions, so the call asks the skip list about none.
    if (cfg.roi != Roi::Partial || n < 2) return;
    const VexotDesc inputDesc = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> rois = varied_roi(inputDesc, cfg.roi);
    std::vector<T> expected = input1;
    phase_reference<T>(input1.data(), input2.data(), inputDesc, expected.data(), goldenDesc, cfg.dtype, rois.data(),
                       XYWH);
    further_block_call<T>(
        BlockCall{dst, handle, goldenDesc, rois, rois, XYWH}, cfg.dtype, kRoundingTolerance(cfg.dtype), expected,
        [&] {
            srcDesc = inputDesc;
            dstDesc = goldenDesc;
            for (Vexo32u i = 0; i < n; ++i) roi[i] = rois[i];
            return vexot_phase(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(),
                               cfg.backend);
        },
        "regions of their own per image");
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and
// 1x45x13 with the plain layouts.
std::vector<TestConfig> phase_configs() {
    using namespace presets;
    const std::vector<DType> types{DType::U8, DType::F16, DType::F32, DType::I8};
    return concat_configs({
        make_configs(types, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(types, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

class PhaseTest : public SkipListTest<TestConfig> {};

TEST_P(PhaseTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_phase<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, PhaseTest, testing::ValuesIn(phase_configs()), config_param_name);

}  // namespace
