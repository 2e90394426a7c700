// Magnitude of two images, checked against the CPU reference on both backends.
//
// The case flow is the point operations' (framework/point_op_driver.hpp): the
// two sources the flat pattern with salts 0 and 1, the destination started
// from the first; then, in partial-region batches of two or more images, a
// call in which the regions of odd images are moved.
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/point_op_driver.hpp"
#include "framework/skip_list.hpp"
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
    PointOpCase<T> c(cfg, PointOpSetup<T>{fill_point_flat<T>, fill_point_flat_second<T>, std::nullopt});
    const auto reference = [&](const VexotROI* roi, T* out) {
        magnitude_reference(c.input.data(), c.input2.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH);
    };
    const PointOp<T, NoValues> ops =
        point_op_without_values<T>(c, kMagnitudeTolerance(cfg.dtype), reference, vexot_magnitude);
    // The case's own call and its comparison.
    point_case_start(c, ops, NoValues{});
    {
        auto [src1, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        DeviceTensor& src2 = *c.src2;
        ASSERT_EQ(vexot_magnitude(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(),
                                  cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kMagnitudeTolerance(cfg.dtype)));
    }
    point_further_calls(c, ops);
}

TEST_P(MagnitudeTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_magnitude<T>(cfg);
    });
}

std::vector<TestConfig> magnitude_configs() {
    return point_op_configs({DType::U8, DType::F16, DType::F32});
}

INSTANTIATE_TEST_SUITE_P(Image_Arithmetic, MagnitudeTest, testing::ValuesIn(magnitude_configs()),
                         config_param_name);

}  // namespace
