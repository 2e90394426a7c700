// Tests of the N-d element-wise references (arithmetic, bitwise, log, log1p):
// the store rules, broadcasting and operand order, slack and empty shapes,
// and the worked values of the suites' own inputs.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/arithmetic_tensor_ref.hpp"
#include "reference/bitwise_tensor_ref.hpp"
#include "reference/log1p_ref.hpp"
#include "reference/log_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;
using selftest::bits_of;

// Checks the N-d references at three levels: the scalar and store functions on chosen values,
// whole references on small hand-made tensors, and whole references on the inputs the suites fill.
// For the last level, expected_binary and expected_bitwise allocate a case's buffers, fill input1
// with salt 0 and input2 with salt 1, run the reference and hand back the golden values, which
// head turns into ints for comparison. Most expected numbers follow from the U8 fill (11 + 101 *
// salt + 37 * i) mod 256; I8 is that value minus 128 and floats are it divided by 255.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr auto kAdd = ArithmeticTensorOp::Add;
constexpr auto kSub = ArithmeticTensorOp::Subtract;
constexpr auto kMul = ArithmeticTensorOp::Multiply;
constexpr auto kDiv = ArithmeticTensorOp::Divide;

// The tests index these tensors with plain row-major arithmetic, such as (n * 3 + h) * 4 + w, so
// the descriptor must leave no slack between rows. Tests that want slack call
// make_generic_descriptor themselves with a positive last argument.
VexotGenericDesc dense(const NdDims& dims, DType dt) {
    return make_generic_descriptor(dims, dt, VexotLayout::NCHW, -1);
}

// Copies the bits instead of converting the number: building a half from the integer 0xC58A would
// give a value near 50570, not the -5.5390625 those bits encode.
double half_value(std::uint16_t bits) {
    half_float::half h;
    std::memcpy(static_cast<void*>(&h), &bits, sizeof bits);
    return to_double(h);
}

// ---- arithmetic: kernel and store rule --------------------------------------

TEST(ArithmeticTensorReferenceTest, IntegerStoresRoundHalfToEvenAndSaturate) {
    struct Case {
        double a, b;
        ArithmeticTensorOp op;
        double u8, i8;  // stored value for U8 and I8 operands
    };
    // Ties go to the even neighbour: 5 / 2 = 2.5 gives 2, while 7 / 2 = 3.5 gives 4. Division by
    // zero follows floating-point rules before the store, so 5 / 0 is infinity and saturates, and
    // 0 / 0 is NaN and stores 0. The pair -128 and -1 gives 128, which fits U8 but saturates to
    // 127 in I8.
    const Case cases[] = {
        {200, 100, kAdd, 255, 127}, {10, 20, kSub, 0, -10},     {16, 16, kMul, 255, 127},   {5, 2, kDiv, 2, 2},
        {7, 2, kDiv, 4, 4},         {1, 2, kDiv, 0, 0},         {3, 2, kDiv, 2, 2},         {-5, 2, kDiv, 0, -2},
        {-7, 2, kDiv, 0, -4},       {-1, 2, kDiv, 0, 0},        {5, 0, kDiv, 255, 127},     {-3, 0, kDiv, 0, -128},
        {0, 0, kDiv, 0, 0},         {-128, -1, kMul, 128, 127}, {-100, 100, kSub, 0, -128}, {-128, -1, kDiv, 128, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " op" + std::to_string(static_cast<int>(c.op)) + " " + std::to_string(c.b));
        // The operation is computed once in double and then stored in both types, so the two
        // columns differ only through the store rule.
        const double v = arithmetic_tensor_scalar(c.a, c.b, c.op);
        EXPECT_EQ(arithmetic_tensor_store<unsigned char>(v), c.u8 > 255 ? 255 : static_cast<unsigned char>(c.u8));
        EXPECT_EQ(arithmetic_tensor_store<signed char>(v), static_cast<signed char>(c.i8));
    }
    // NaN compares false with both v > 0 and v < 0, so the expected value falls through to 0 for
    // both types.
    for (double v : {kInf, -kInf, kNaN}) {
        EXPECT_EQ(arithmetic_tensor_store<unsigned char>(v), v > 0 ? 255 : 0) << v;
        EXPECT_EQ(arithmetic_tensor_store<signed char>(v), v > 0 ? 127 : (v < 0 ? -128 : 0)) << v;
    }
}

TEST(ArithmeticTensorReferenceTest, FloatStores) {
    // F16: through the nearest float, then toward zero.
    EXPECT_EQ(bits_of(arithmetic_tensor_store<half_float::half>(1.0 + 0.000732421875)), 0x3C00);
    // Half steps just above 1 are 0.0009765625 wide, and the added amount is three quarters of
    // one. Rounding to nearest would give 0xBC01 here; truncation toward zero keeps 0xBC00.
    EXPECT_EQ(bits_of(arithmetic_tensor_store<half_float::half>(-1.0 - 0.000732421875)), 0xBC00);
    // 65520 lies halfway between the largest finite half, 65504, and 65536, so rounding to nearest
    // would overflow to infinity. Truncation keeps 65504.
    EXPECT_EQ(to_double(arithmetic_tensor_store<half_float::half>(65504.0 + 16.0)), 65504.0);
    // Truncation does not turn a true overflow into the largest finite value: 65536 becomes
    // infinity.
    EXPECT_EQ(to_double(arithmetic_tensor_store<half_float::half>(arithmetic_tensor_scalar(256, 256, kMul))), kInf);
    // F32: nearest float of the double result.
    const double sum = arithmetic_tensor_scalar(static_cast<double>(0.1f), static_cast<double>(0.2f), kAdd);
    // The float operands are widened before the addition, so this sum still carries digits a float
    // cannot hold. The only rounding to float happens in the store on the next line.
    EXPECT_EQ(sum, 0.30000000447034836);
    EXPECT_EQ(static_cast<double>(arithmetic_tensor_store<float>(sum)), 0.30000001192092896);
    EXPECT_EQ(arithmetic_tensor_store<float>(arithmetic_tensor_scalar(1, 0, kDiv)),
              std::numeric_limits<float>::infinity());
    EXPECT_EQ(arithmetic_tensor_store<float>(arithmetic_tensor_scalar(-1, 0, kDiv)),
              -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(std::isnan(arithmetic_tensor_store<float>(arithmetic_tensor_scalar(0, 0, kDiv))));
}

TEST(ArithmeticTensorReferenceTest, UnknownOperationStoresZero) {
    const VexotGenericDesc d = dense({2, 3}, DType::F32);
    const std::vector<float> a{1, 2, 3, 4, 5, 6}, b{6, 5, 4, 3, 2, 1};
    // The 7s make an element the reference skipped visible, since the expected result is 0.
    std::vector<float> out(6, 7.0f);
    arithmetic_tensor_reference(a.data(), b.data(), out.data(), d, d, d, static_cast<ArithmeticTensorOp>(4));
    for (float v : out) {
        EXPECT_EQ(v, 0.0f);
        // -0.0f compares equal to 0.0f, so the sign needs its own check.
        EXPECT_FALSE(std::signbit(v));
    }
}

// Broadcast along either operand's innermost axis keeps the operand order; a
// padded output keeps its slack; an empty shape writes nothing; no axes gives
// one element.
TEST(ArithmeticTensorReferenceTest, BroadcastOrderSlackAndEmptyShapes) {
    const VexotGenericDesc out = dense({2, 3, 4}, DType::I8);
    const VexotGenericDesc narrow = dense({2, 3, 1}, DType::I8);
    std::vector<signed char> full(24), row(6);
    // With 0..23 in one operand and 100..105 in the other, the differences stay within 82..100 or
    // -100..-82. Nothing saturates in I8, so swapped operands would show up as a wrong sign.
    for (int i = 0; i < 24; ++i) full[i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) row[i] = static_cast<signed char>(100 + i);
    std::vector<signed char> d1(24), d2(24);
    // The output descriptor comes first among the three, although the output pointer comes last
    // among the buffers.
    arithmetic_tensor_reference(row.data(), full.data(), d1.data(), out, narrow, out, kSub);
    arithmetic_tensor_reference(full.data(), row.data(), d2.data(), out, out, narrow, kSub);
    for (int n = 0; n < 2; ++n)
        for (int h = 0; h < 3; ++h)
            for (int w = 0; w < 4; ++w) {
                const int i = (n * 3 + h) * 4 + w;
                EXPECT_EQ(d1[i], row[n * 3 + h] - full[i]) << i;
                EXPECT_EQ(d2[i], full[i] - row[n * 3 + h]) << i;
            }

    const VexotGenericDesc padded = make_generic_descriptor({2, 3, 4}, DType::I8, VexotLayout::NCHW, 2);
    // 99 cannot be a result here, because d2 holds only -100 to -82. Each 99 left after the call
    // is therefore slack, and their number must be the buffer size minus the 24 real elements.
    std::vector<signed char> p(generic_element_count(padded), 99);
    arithmetic_tensor_reference(full.data(), row.data(), p.data(), padded, out, narrow, kSub);
    std::size_t slack = 0;
    for_each_nd_coord(padded, [&](const NdDims& c) { EXPECT_EQ(p[nd_offset(padded, c)], d2[nd_offset(out, c)]); });
    for (signed char v : p) slack += v == 99;
    EXPECT_EQ(slack, p.size() - 24);

    std::vector<signed char> untouched(4, 5);
    // A single zero extent makes the element count zero, even though the other two axes have
    // extent 2.
    const VexotGenericDesc empty = dense({2, 0, 2}, DType::I8);
    arithmetic_tensor_reference(full.data(), full.data(), untouched.data(), empty, empty, empty, kAdd);
    EXPECT_EQ(untouched, std::vector<signed char>(4, 5));
    const VexotGenericDesc scalar = dense({}, DType::I8);
    // With no axes, exactly one element is computed: full[3] + row[0] = 3 + 100 = 103. The
    // neighbour keeps its 5.
    arithmetic_tensor_reference(full.data() + 3, row.data(), untouched.data(), scalar, scalar, scalar, kAdd);
    EXPECT_EQ(untouched[0], 103);
    EXPECT_EQ(untouched[1], 5);
}

// ---- the suites' own inputs -----------------------------------------------------

// Expected output of a two-operand case of the suites' flow, with the inputs
// filled as the named suite fills them.
template <class T>
std::vector<T> expected_binary(const NdConfig& cfg, Broadcast b, ArithmeticTensorOp op) {
    NdBinaryHost<T> host(cfg, b);
    fill_input_nd<T>(host.input1.data(), *host.desc1, cfg.dtypeIn, 0);
    // A divisor must not be zero, so its zeros are replaced by the smallest step of the fill: 1
    // for integers, 1 / 255 for floats. The other operations keep the plain fill.
    if (op == kDiv)
        fill_input_nd_nonzero<T>(host.input2.data(), *host.desc2, cfg.dtypeIn, 1);
    else
        fill_input_nd<T>(host.input2.data(), *host.desc2, cfg.dtypeIn, 1);
    arithmetic_tensor_reference<T>(host.input1.data(), host.input2.data(), host.golden.data(), *host.descOut,
                                   *host.desc1, *host.desc2, op);
    return host.golden;
}

NdConfig nd_case(DType dt, Vexo32u rank, NdShape shape) { return NdConfig{VEXO_HOST_BACKEND, dt, dt, rank, shape}; }

// Ints let U8 and I8 results be compared with ordinary number lists and print as numbers rather
// than characters. `from + count` must not exceed the vector's size.
template <class T>
std::vector<int> head(const std::vector<T>& v, std::size_t from, std::size_t count) {
    std::vector<int> out;
    for (std::size_t i = from; i < from + count; ++i) out.push_back(static_cast<int>(v[i]));
    return out;
}

TEST(ArithmeticTensorReferenceTest, AddOfTheSuiteInputs) {
    // The start of the fill depends only on the element index, so the same six values hold for
    // each rank and shape. The third U8 sum is 85 + 186 = 271, stored as 255; the first I8 sum is
    // -117 - 16 = -133, stored as -128.
    for (NdShape s : {VectorAligned, Tail})
        for (Vexo32u r : {2u, 3u, 4u}) {
            EXPECT_EQ(head(expected_binary<unsigned char>(nd_case(DType::U8, r, s), None, kAdd), 0, 6),
                      (std::vector<int>{123, 197, 255, 255, 163, 237}));
            EXPECT_EQ(head(expected_binary<signed char>(nd_case(DType::I8, r, s), None, kAdd), 0, 6),
                      (std::vector<int>{-128, -59, 15, 89, -93, -19}));
        }
    const auto u8 = expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), None, kAdd);
    // Repeats the fill formula in a wide unsigned type, so that sums are judged before saturation:
    // 85 + 186 = 271 is counted, 48 + 149 = 197 is not.
    const auto input = [](std::size_t i, unsigned salt) { return (salt * 101 + 11 + 37 * i) % 256; };
    std::size_t saturated = 0;
    for (std::size_t i = 0; i < u8.size(); ++i) saturated += input(i, 0) + input(i, 1) > 255;
    EXPECT_EQ(saturated, 762u);
    const auto src1 = expected_binary<unsigned char>(nd_case(DType::U8, 2, Tail), Src1, kAdd);
    EXPECT_EQ(head(src1, 0, 4), (std::vector<int>{123, 160, 197, 234}));
    // Rows are 35 wide, so index 35 opens row 1. There the broadcast input1 moves on to its second
    // element, 48, while input2 has reached 127: 48 + 127 = 175.
    EXPECT_EQ(head(src1, 35, 3), (std::vector<int>{175, 212, 249}));
    EXPECT_EQ(head(expected_binary<unsigned char>(nd_case(DType::U8, 2, Tail), Src2, kAdd), 0, 4),
              (std::vector<int>{123, 160, 197, 234}));
    const auto f32 = expected_binary<float>(nd_case(DType::F32, 3, Tail), None, kAdd);
    EXPECT_EQ(f32[0], static_cast<float>(static_cast<double>(static_cast<float>(11.0 / 255)) +
                                         static_cast<double>(static_cast<float>(112.0 / 255))));
    EXPECT_NEAR(f32[0], 0.48235294, 1e-7);
}

TEST(ArithmeticTensorReferenceTest, SubtractOfTheSuiteInputs) {
    // Input2 is input1 plus 101 modulo 256, so only two differences exist: -101, stored as 0, and
    // 155 where input2 has wrapped, as in 159 - 4.
    const auto u8 = expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), None, kSub);
    EXPECT_EQ(head(u8, 0, 8), (std::vector<int>{0, 0, 0, 0, 155, 155, 155, 0}));
    std::size_t zeros = 0, others = 0;
    // Values other than 0 and 155 add to neither counter. The 1536 elements are six full periods
    // of 256; in each, the 101 bytes from 155 up make input2 wrap, which gives 6 * 101 = 606 and 6
    // * 155 = 930.
    for (unsigned char v : u8) (v == 0 ? zeros : others) += (v == 0 || v == 155);
    EXPECT_EQ(zeros, 930u);
    EXPECT_EQ(others, 606u);
    EXPECT_EQ(head(expected_binary<signed char>(nd_case(DType::I8, 2, VectorAligned), None, kSub), 0, 8),
              (std::vector<int>{-101, -101, -101, -101, 127, 127, 127, -101}));
    // The whole first row subtracts input2's first element, 112: 122 - 112 = 10, and 11 - 112 is
    // stored as 0. I8 shows the same differences without that cut, because moving both operands by
    // 128 cancels out.
    EXPECT_EQ(head(expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), Src2, kSub), 0, 8),
              (std::vector<int>{0, 0, 0, 10, 47, 84, 121, 0}));
    EXPECT_EQ(head(expected_binary<signed char>(nd_case(DType::I8, 2, VectorAligned), Src2, kSub), 0, 8),
              (std::vector<int>{-101, -64, -27, 10, 47, 84, 121, -98}));
    // Here 11 is the fixed left operand, so the first positive value appears where input2 wraps to
    // 4: 11 - 4 = 7.
    EXPECT_EQ(head(expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), Src1, kSub), 0, 5),
              (std::vector<int>{0, 0, 0, 0, 7}));
}

TEST(ArithmeticTensorReferenceTest, DivideOfTheSuiteInputs) {
    const auto u8 = expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), None, kDiv);
    // The quotients are rounded, not truncated: 122 / 223 = 0.547 gives 1 and 159 / 4 = 39.75
    // gives 40.
    EXPECT_EQ(head(u8, 0, 6), (std::vector<int>{0, 0, 0, 1, 40, 5}));
    EXPECT_EQ(u8[18], 16);   // 165 / 10 = 16.5
    EXPECT_EQ(u8[54], 4);    // 217 / 62 = 3.5
    EXPECT_EQ(u8[170], 78);  // 157 / 2 = 78.5
    EXPECT_EQ(u8[80], 155);  // the divisor's zero became 1
    const auto i8 = expected_binary<signed char>(nd_case(DType::I8, 2, VectorAligned), None, kDiv);
    EXPECT_EQ(head(i8, 0, 4), (std::vector<int>{7, -4, -1, 0}));
    // Negative and positive ties also go to even: -49.5 becomes -50, and 51.5 on the next line
    // becomes 52.
    EXPECT_EQ(i8[42], -50);  // -99 / 2
    EXPECT_EQ(i8[118], 52);  // -103 / -2
    // The I8 divisor is zero where the raw byte is 128, first at element 208, and becomes 1; -101
    // is thus the dividend itself.
    EXPECT_EQ(i8[208], -101);
    // The float divisor at element 80 becomes 1 / 255, not 1, so (155 / 255) / (1 / 255) still
    // gives 155.
    EXPECT_EQ(expected_binary<float>(nd_case(DType::F32, 2, VectorAligned), None, kDiv)[80], 155.0f);
    EXPECT_EQ(head(expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), Src2, kDiv), 0, 4),
              (std::vector<int>{0, 0, 1, 1}));
    // Index 32 opens row 1, whose broadcast divisor is 149: 171 / 149 gives 1 and 245 / 149 = 1.64
    // gives 2.
    EXPECT_EQ(head(expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), Src2, kDiv), 32, 4),
              (std::vector<int>{1, 1, 2, 0}));
    EXPECT_EQ(head(expected_binary<unsigned char>(nd_case(DType::U8, 2, VectorAligned), Src1, kDiv), 32, 4),
              (std::vector<int>{3, 1, 1, 0}));
    // Rank 3: the broadcast divisor's element 80 (sample 1, rows 1, 8) became 1.
    const auto r3 = expected_binary<unsigned char>(nd_case(DType::U8, 3, VectorAligned), Src2, kDiv);
    // The innermost row number is (1 * 5 + 1) * 12 + 8 = 80, and its first element is 80 * 16 =
    // 1280. That is five full periods of the fill, so input1 starts again at 11, 48, 85, 122 and
    // division by 1 returns it unchanged.
    EXPECT_EQ(head(r3, ((1 * 5 + 1) * 12 + 8) * 16, 4), (std::vector<int>{11, 48, 85, 122}));
}

TEST(ArithmeticTensorReferenceTest, NonzeroFillReplacesOnlyZeros) {
    const VexotGenericDesc d = dense({2, 24, 32}, DType::F16);
    std::vector<half_float::half> h(generic_element_count(d));
    fill_input_nd_nonzero(h.data(), d, DType::F16, 1);
    // Element 80 is where the salt 1 fill reaches zero: 112 + 37 * 80 = 3072 = 12 * 256. The
    // replacement 1 / 255 is 0x1C04 as a half.
    EXPECT_EQ(bits_of(h[80]), 0x1C04);
    std::vector<float> f(generic_element_count(d));
    fill_input_nd_nonzero(f.data(), d, DType::F32, 1);
    EXPECT_EQ(f[80], 0.003921568859368563f);
    // The neighbour keeps its ordinary value, 37 / 255.
    EXPECT_EQ(f[81], static_cast<float>(((112 + 37 * 81) % 256) / 255.0));
    std::vector<signed char> s(generic_element_count(d));
    fill_input_nd_nonzero(s.data(), d, DType::I8, 1);
    // Zero is judged on the stored I8 value: element 80 holds -128 there and needs no replacement,
    // while element 208 does.
    EXPECT_EQ(s[208], 1);
    for (signed char v : s) EXPECT_NE(v, 0);
}

// ---- bitwise ---------------------------------------------------------------------

TEST(BitwiseTensorReferenceTest, ScalarOnBitPatterns) {
    using Op = BitwiseTensorOp;
    EXPECT_EQ(bitwise_tensor_scalar<unsigned char>(0xF0, 0x3C, Op::And), 0x30);
    EXPECT_EQ(bitwise_tensor_scalar<unsigned char>(0xF0, 0x3C, Op::Or), 0xFC);
    EXPECT_EQ(bitwise_tensor_scalar<unsigned char>(0xF0, 0x3C, Op::Xor), 0xCC);
    EXPECT_EQ(bitwise_tensor_scalar<signed char>(-1, 5, Op::And), 5);
    // Signed values are combined as bytes and read back as signed: 0x80 | 0x01 = 0x81, which is
    // -127.
    EXPECT_EQ(bitwise_tensor_scalar<signed char>(-128, 1, Op::Or), -127);
    EXPECT_EQ(bitwise_tensor_scalar<signed char>(-128, 127, Op::Or), -1);
    EXPECT_EQ(bitwise_tensor_scalar<signed char>(-1, 1, Op::Xor), -2);
    EXPECT_EQ(bitwise_tensor_scalar<signed char>(-77, -77, Op::Xor), 0);
    // An operation outside the three stores 0; And or Or of these operands would give 255.
    EXPECT_EQ(bitwise_tensor_scalar<unsigned char>(0xFF, 0xFF, static_cast<Op>(3)), 0);
}

template <class T>
std::vector<int> expected_bitwise(DType dt, Broadcast b, BitwiseTensorOp op, std::size_t from, std::size_t count) {
    NdBinaryHost<T> host(nd_case(dt, 2, VectorAligned), b);
    fill_input_nd<T>(host.input1.data(), *host.desc1, dt, 0);
    fill_input_nd<T>(host.input2.data(), *host.desc2, dt, 1);
    bitwise_tensor_reference<T>(host.input1.data(), host.input2.data(), host.golden.data(), *host.descOut, *host.desc1,
                                *host.desc2, op);
    return head(host.golden, from, count);
}

TEST(BitwiseTensorReferenceTest, SuiteInputs) {
    using Op = BitwiseTensorOp;
    using V = std::vector<int>;
    EXPECT_EQ(expected_bitwise<unsigned char>(DType::U8, None, Op::And, 0, 4), (V{0, 16, 16, 90}));
    EXPECT_EQ(expected_bitwise<unsigned char>(DType::U8, None, Op::Or, 0, 4), (V{123, 181, 255, 255}));
    EXPECT_EQ(expected_bitwise<unsigned char>(DType::U8, None, Op::Xor, 0, 4), (V{123, 165, 239, 165}));
    // Moving to I8 flips the top bit of both operands. And turns 0x8B and 0xF0 into 0x80, or -128,
    // while in Xor the two flips cancel, leaving the U8 bits: 123 again, and 165 read as -91.
    EXPECT_EQ(expected_bitwise<signed char>(DType::I8, None, Op::And, 0, 4), (V{-128, 16, 16, 90}));
    EXPECT_EQ(expected_bitwise<signed char>(DType::I8, None, Op::Or, 0, 4), (V{-5, -75, -1, -1}));
    EXPECT_EQ(expected_bitwise<signed char>(DType::I8, None, Op::Xor, 0, 4), (V{123, -91, -17, -91}));
    EXPECT_EQ(expected_bitwise<unsigned char>(DType::U8, Src1, Op::And, 0, 4), (V{0, 1, 10, 11}));
    // Row 1 repeats input1's second element: 48 & 16 = 16 and 48 & 53 = 48.
    EXPECT_EQ(expected_bitwise<unsigned char>(DType::U8, Src1, Op::And, 32, 2), (V{16, 48}));
    EXPECT_EQ(expected_bitwise<unsigned char>(DType::U8, Src2, Op::And, 0, 4), (V{0, 48, 80, 112}));
}

// ---- logarithms ------------------------------------------------------------------

TEST(LogReferenceTest, ValuesAndStores) {
    // This descriptor supplies the shape for the I8, F32 and F16 calls below as well; the element
    // types come from the vectors passed.
    const VexotGenericDesc d = dense({1, 4}, DType::U8);
    const std::vector<unsigned char> u8{0, 1, 255, 2};
    std::vector<float> out(4);
    log_reference(u8.data(), out.data(), d, d);
    EXPECT_EQ(out[0], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(static_cast<double>(out[2]), 5.541263580322266);
    // The logarithm is taken of the magnitude, so -1 gives 0 like 1. For -128 the magnitude is
    // 128, which does not fit a signed char and has to be formed in a wider type.
    const std::vector<signed char> i8{-128, -1, 1, 127};
    log_reference(i8.data(), out.data(), d, d);
    EXPECT_EQ(static_cast<double>(out[0]), 4.852030277252197);
    EXPECT_EQ(out[1], 0.0f);
    EXPECT_EQ(out[2], 0.0f);
    const std::vector<float> f32{-3.5f, 3.5f, 1.0f / 255, 0.0f};
    log_reference(f32.data(), out.data(), d, d);
    EXPECT_EQ(out[0], out[1]);
    EXPECT_NEAR(out[2], -5.5412636, 1e-6);
    // F16: the float result truncated, not rounded, to half precision.
    std::vector<half_float::half> h{half_float::half(2.0f), half_float::half(0.0f), half_float::half(1.0f / 255.0f),
                                    half_float::half(-2.0f)};
    std::vector<half_float::half> hout(4);
    log_reference(h.data(), hout.data(), d, d);
    // ln 2 has a half mantissa of 395.57 steps; truncation gives 395, hence 0x398B, where rounding
    // to nearest would give 0x398C.
    EXPECT_EQ(bits_of(hout[0]), 0x398B);
    EXPECT_EQ(bits_of(hout[1]), 0xFC00);
    EXPECT_EQ(bits_of(hout[3]), 0x398B);
    // 1 / 255 is not exact as a half, and steps near 5.5 are 0.0039 wide, so the tolerance allows
    // about one step.
    EXPECT_NEAR(to_double(hout[2]), -5.54128, 0.004);
    EXPECT_EQ(bits_of(from_double<half_float::half>(-5.541263580322266)), 0xC58A);
    EXPECT_EQ(half_value(0xC58A), -5.5390625);
}

TEST(Log1pReferenceTest, ValuesBroadcastAndSlack) {
    const VexotGenericDesc d = dense({1, 6}, DType::I16);
    // -32768 has the magnitude 32768, one more than a short can hold. Its result, ln 32769,
    // differs from the ln 32768 of 32767 by about 0.00003, well above the tolerance, so a clamped
    // magnitude would be noticed.
    const std::vector<short> in{0, 1, -1, 32767, -32768, 255};
    std::vector<float> out(6);
    log1p_reference(in.data(), out.data(), d, d);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], static_cast<float>(std::log(2.0)));
    EXPECT_EQ(out[1], out[2]);
    EXPECT_NEAR(out[3], 10.3972073, 1e-6);
    EXPECT_NEAR(out[4], 10.3972378, 1e-6);
    EXPECT_NEAR(out[5], 5.54517746, 1e-6);
    // A source axis of extent 1 serves the whole axis; a padded output keeps its slack.
    const VexotGenericDesc src = dense({2, 1}, DType::U8);
    const VexotGenericDesc dst = make_generic_descriptor({2, 3}, DType::F32, VexotLayout::NCHW, 1);
    const std::vector<unsigned char> col{0, 255};
    // log1p of a magnitude is never negative, so -1 marks elements that were not written.
    std::vector<float> padded(generic_element_count(dst), -1.0f);
    log1p_reference(col.data(), padded.data(), src, dst);
    for (Vexo32u x = 0; x < 3; ++x) {
        EXPECT_EQ(padded[x], 0.0f);
        // Row 1 begins at strides[0], not at 3, because each row is followed by slack. Its three
        // elements all come from the single source value 255.
        EXPECT_EQ(padded[dst.strides[0] + x], static_cast<float>(std::log1p(255.0)));
    }
    EXPECT_EQ(padded[3], -1.0f);
    EXPECT_EQ(padded[padded.size() - 1], -1.0f);
}

}  // namespace
