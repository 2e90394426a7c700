// Bitwise complement of an image, checked exactly against the CPU reference.
//
// The case flow is the point operations' (framework/point_op_driver.hpp): the
// source the flat pattern, the destination started from it; then, in
// partial-region batches of two or more images, a call in which the regions
// of odd images are moved.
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
#include "reference/bitwise_not_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

class BitwiseNotTest : public SkipListTest<TestConfig> {};

template <typename T>
void run_bitwise_not(const TestConfig& cfg) {
    // The host buffers hold one T per element: a case of another element
    // type would move more bytes than they hold.
    if (cfg.dtype != DType::U8) {
        ADD_FAILURE() << "dtype " << dtype_name(cfg.dtype) << " not handled by this test";
        return;
    }
    PointOpCase<T> c(cfg);
    const auto reference = [&](const VexotROI* roi, T* out) {
        bitwise_not_reference(c.input.data(), c.inputDesc, out, c.goldenDesc, roi, XYWH);
    };
    const PointOp<T, NoValues> ops = point_op_without_values<T>(c, 0.0, reference, vexot_bitwise_not);
    // The case's own call and its comparison.
    point_case_start(c, ops, NoValues{});
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_bitwise_not(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(),
                                    cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }
    point_further_calls(c, ops);
}

TEST_P(BitwiseNotTest, Correctness) {
    const TestConfig cfg = GetParam();
    run_bitwise_not<unsigned char>(cfg);
}

std::vector<TestConfig> bitwise_not_configs() {
    return point_op_configs({DType::U8});
}

INSTANTIATE_TEST_SUITE_P(Image_Bitwise, BitwiseNotTest, testing::ValuesIn(bitwise_not_configs()),
                         config_param_name);

}  // namespace
