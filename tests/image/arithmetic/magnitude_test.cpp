// Magnitude of two images, checked against the CPU reference on both backends.
#include <cstddef>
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
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/magnitude_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// The rounding tolerance, with half a step for I8.
constexpr Tolerance kMagnitudeTolerance = kRoundingTolerance.with_i8(0.5);

class MagnitudeTest : public SkipListTest<TestConfig> {};

template <typename T>
void run_magnitude(const TestConfig& cfg) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const size_t count = element_count(srcDesc);
    const size_t bytes = count * dtype_size(cfg.dtype);

    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (size_t i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];

    std::vector<T> input1(count), input2(count), golden(count), actual(count);
    fill_input(input1.data(), count, cfg.dtype, 0);
    fill_input(input2.data(), count, cfg.dtype, 1);

    golden = input1;
    magnitude_reference(input1.data(), input2.data(), srcDesc, golden.data(), dstDesc, cfg.dtype,
                        roi.data(), XYWH);
    // The library receives the descriptors and the region array by pointer:
    // the comparison reads the case's own copies, never what the call may
    // have left in the arguments.
    const VexotDesc goldenDesc = dstDesc;
    const VexotDesc inputDesc = srcDesc;

    DeviceTensor src1(cfg.backend, bytes), src2(cfg.backend, bytes), dst(cfg.backend, bytes);
    src1.write(input1.data(), bytes);
    src2.write(input2.data(), bytes);
    dst.write(input1.data(), bytes);

    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_magnitude(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(),
                              XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kMagnitudeTolerance(cfg.dtype)));

    further_call_varied_regions<T>(
        cfg, goldenDesc, input1, dst, roi, handle, kMagnitudeTolerance(cfg.dtype),
        [&](const VexotROI* rois, T* out) { magnitude_reference(input1.data(), input2.data(), inputDesc, out, goldenDesc, cfg.dtype, rois, XYWH); },
        [&] {
            srcDesc = inputDesc;
            dstDesc = goldenDesc;
            return vexot_magnitude(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(), cfg.backend);
        });
}

TEST_P(MagnitudeTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_magnitude<T>(cfg);
    });
}

std::vector<TestConfig> magnitude_configs() {
    using namespace presets;
    return concat_configs({
        make_configs({DType::U8, DType::F16, DType::F32}, kLayoutsFullConv,
                     {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs({DType::U8, DType::F16, DType::F32}, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Arithmetic, MagnitudeTest, testing::ValuesIn(magnitude_configs()),
                         config_param_name);

}  // namespace
