// Broadcasting element-wise subtraction of two N-d tensors (operand 1 minus
// operand 2), checked against the arithmetic tensor reference.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/arithmetic_tensor_ref.hpp"

using namespace vexotest;

// The suite runs every case in one templated function, chosen by the configuration's input type,
// which is also the output type. Both operands and the expected difference are prepared on the
// host before the device side is built from them. The library's output is then synced, read back
// and compared within a bound looked up by type.
class TensorSubtractTensorTest : public SkipListTest<NdWithParams<BroadcastParams>> {};

namespace {

// Both tables are looked up with the same type to form one bound, so their entries must stay in
// the same order. A 0 entry demands an exact match.
constexpr Tolerance kAbsTolerance{0, 0, 0, 0.002, 1e-5};
constexpr Tolerance kRelTolerance{0, 0, 0, 0.002, 1e-6};

template <typename T>
void run_tensor_subtract_tensor(const NdConfig& cfg, Broadcast broadcast) {
    NdBinaryHost<T> host(cfg, broadcast);
    fill_input_nd<T>(host.input1.data(), *host.desc1, cfg.dtypeIn, 0);
    // A different salt from operand 1's keeps the operands from sharing one pattern, whose
    // differences would be 0 wherever equal elements meet.
    fill_input_nd<T>(host.input2.data(), *host.desc2, cfg.dtypeIn, 1);
    // Operand order matters here: 3 - 5 is -2, but 5 - 3 is 2. The reference takes the output
    // descriptor before the operands' descriptors, while the library call takes it after them.
    arithmetic_tensor_reference<T>(host.input1.data(), host.input2.data(), host.golden.data(), *host.descOut,
                                   *host.desc1, *host.desc2, ArithmeticTensorOp::Subtract);

    NdBinaryDevice dev(cfg, host);
    const auto [src1, src2, desc1, desc2, dst, descOut, roi1, roi2, handle, actual, golden] = call_operands(host, dev);
    ASSERT_EQ(
        vexot_tensor_subtract_tensor(src1.ptr(), src2.ptr(), desc1.get(), desc2.get(), dst.ptr(), descOut.get(),
                                     to_vexo_broadcast(broadcast), roi1.data(), roi2.data(), handle.get(), cfg.backend),
        VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), dev.bytesOut);

    EXPECT_TRUE(compare_nd<T>(actual.data(), golden.data(), *descOut,
                              Bound{kAbsTolerance(cfg.dtypeIn), kRelTolerance(cfg.dtypeIn)}));
}

}  // namespace

TEST_P(TensorSubtractTensorTest, Correctness) {
    const NdConfig cfg = GetParam().cfg;
    const Broadcast broadcast = GetParam().op.mode;
    dispatch_dtype<DType::U8, DType::I8, DType::F16, DType::F32>(cfg.dtypeIn, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_tensor_subtract_tensor<T>(cfg, broadcast);
    });
}

INSTANTIATE_TEST_SUITE_P(Misc_Arithmetic, TensorSubtractTensorTest,
                         testing::ValuesIn(nd_broadcast_cases({DType::U8, DType::I8, DType::F16, DType::F32})),
                         nd_op_config_name<BroadcastParams>);
