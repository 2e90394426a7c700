// Bitwise complement of an image, checked exactly against the CPU reference.
//
// The case flow is the point operations' (framework/point_op_driver.hpp): the
// source the flat pattern, the destination started from it; then, in
// partial-region batches of two or more images, a call in which the regions
// of odd images are moved.
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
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
    run_point_op_without_values(c, point_op_without_values<T>(c, 0.0, reference, vexot_bitwise_not));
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
