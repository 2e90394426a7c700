// Broadcasting element-wise multiplication of two N-d tensors, checked against
// the arithmetic tensor reference. The 8-bit operands are kept small (U8 0 to
// 18, I8 -14 to 14) so that most products fit and only some saturate.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/arithmetic_tensor_ref.hpp"

using namespace vexotest;

// Each parameter pairs an N-d configuration with a broadcast mode, and the test body turns the
// configuration's input type into a C++ element type before running the case. The runner fills two
// host operands, computes the expected product on the host, then makes the library call on device
// copies and compares the output. The operands must be filled before the device object is built
// from the host one.
class TensorMultiplyTensorTest : public SkipListTest<NdWithParams<BroadcastParams>> {};

namespace {

Bound tolerance_for(DType dt) {
    switch (dt) {
        case DType::F32: return Bound{1e-5, 1e-6};
        case DType::F16: return Bound{0.002, 0.002};
        // The 8-bit types must match exactly, saturated products included.
        default: return Bound{0.0, 0.0};
    }
}

// The input pattern; U8 and I8 elements are then replaced by their remainder
// modulo 19 or 15 (truncating division: the remainder keeps the sign).
template <typename T>
void fill_multiply_operand(T* buf, const VexotGenericDesc& d, DType dt, unsigned salt) {
    fill_input_nd<T>(buf, d, dt, salt);
    // The largest products are 18 * 18 = 324 for U8 and 14 * 14 = 196 for I8, past the limits of
    // 255 and 127. A modulus of 0 leaves the floating types with the plain pattern.
    const int modulus = dt == DType::U8 ? 19 : (dt == DType::I8 ? 15 : 0);
    if (modulus == 0) return;
    for_each_nd_coord(d, [&](const NdDims& c) {
        T& v = buf[nd_offset(d, c)];
        // A U8 value of 255 becomes 8, and an I8 value of -128 becomes -8.
        v = static_cast<T>(static_cast<int>(v) % modulus);
    });
}

template <typename T>
void run_tensor_multiply_tensor(const NdConfig& cfg, Broadcast broadcast) {
    NdBinaryHost<T> host(cfg, broadcast);
    fill_multiply_operand<T>(host.input1.data(), *host.desc1, cfg.dtypeIn, 0);
    fill_multiply_operand<T>(host.input2.data(), *host.desc2, cfg.dtypeIn, 1);
    arithmetic_tensor_reference<T>(host.input1.data(), host.input2.data(), host.golden.data(), *host.descOut,
                                   *host.desc1, *host.desc2, ArithmeticTensorOp::Multiply);

    NdBinaryDevice dev(cfg, host);
    const auto [src1, src2, desc1, desc2, dst, descOut, roi1, roi2, handle, actual, golden] = call_operands(host, dev);
    // A failing status returns from this function at once, so output of a refused call is never
    // compared.
    ASSERT_EQ(
        vexot_tensor_multiply_tensor(src1.ptr(), src2.ptr(), desc1.get(), desc2.get(), dst.ptr(), descOut.get(),
                                     to_vexo_broadcast(broadcast), roi1.data(), roi2.data(), handle.get(), cfg.backend),
        VEXO_SUCCESS);
    // The output is read back only after the sync, so that the call's work has finished.
    handle.sync();
    dst.read(actual.data(), dev.bytesOut);

    EXPECT_TRUE(compare_nd<T>(actual.data(), golden.data(), *descOut, tolerance_for(cfg.dtypeIn)));
}

}  // namespace

TEST_P(TensorMultiplyTensorTest, Correctness) {
    const NdConfig cfg = GetParam().cfg;
    const Broadcast broadcast = GetParam().op.mode;
    // This type list has to cover the types the suite is instantiated with below.
    dispatch_dtype<DType::U8, DType::I8, DType::F16, DType::F32>(cfg.dtypeIn, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_tensor_multiply_tensor<T>(cfg, broadcast);
    });
}

INSTANTIATE_TEST_SUITE_P(Misc_Arithmetic, TensorMultiplyTensorTest,
                         testing::ValuesIn(nd_broadcast_cases({DType::U8, DType::I8, DType::F16, DType::F32})),
                         nd_op_config_name<BroadcastParams>);
