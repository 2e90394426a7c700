// Bitwise or of two images, checked exactly against the CPU reference.
//
// The case flow is the point operations' (framework/point_op_driver.hpp): the
// first source the flat pattern, the second every byte value in another
// order, the destination started from the first; then, in partial-region
// batches of two or more images, a call in which the regions of odd images
// are moved.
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
#include "reference/bitwise_binary_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

class BitwiseOrTest : public SkipListTest<TestConfig> {};

template <typename T>
void run_bitwise_or(const TestConfig& cfg) {
    // The host buffers hold one T per element: a case of another element
    // type would move more bytes than they hold.
    if (cfg.dtype != DType::U8) {
        ADD_FAILURE() << "dtype " << dtype_name(cfg.dtype) << " not handled by this test";
        return;
    }
    PointOpCase<T> c(cfg, PointOpSetup<T>{fill_point_flat<T>, fill_point_byte_steps<T>, std::nullopt});
    const auto reference = [&](const VexotROI* roi, T* out) {
        bitwise_binary_reference(c.input.data(), c.input2.data(), c.inputDesc, out, c.goldenDesc, roi, XYWH,
                                 BitwiseOp::Or);
    };
    const PointOp<T, NoValues> ops = point_op_without_values<T>(c, 0.0, reference, vexot_bitwise_or);
    // The case's own call and its comparison.
    point_case_start(c, ops, NoValues{});
    {
        auto [src1, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        DeviceTensor& src2 = *c.src2;
        ASSERT_EQ(vexot_bitwise_or(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH,
                                   handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }
    point_further_calls(c, ops);
}

TEST_P(BitwiseOrTest, Correctness) {
    const TestConfig cfg = GetParam();
    run_bitwise_or<unsigned char>(cfg);
}

std::vector<TestConfig> bitwise_or_configs() {
    return point_op_configs({DType::U8});
}

INSTANTIATE_TEST_SUITE_P(Image_Bitwise, BitwiseOrTest, testing::ValuesIn(bitwise_or_configs()),
                         config_param_name);

}  // namespace
