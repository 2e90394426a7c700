// Tests of the stand-in library's N-d element-wise operations (arithmetic,
// bitwise, logarithms) beyond what the suite's cases show: the refusals made
// at call time on both backends, region blocks read where they lie and
// written at the output's origin, broadcasting by region length, the byte
// offset of a descriptor, and region tensors read when the work runs.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/stderr_capture.hpp"

namespace {

using namespace vexotest;

using BinaryCall = VexoStatus (*)(VexoPtr_t, VexoPtr_t, VexotGenericDescPtr, VexotGenericDescPtr, VexoPtr_t,
                                  VexotGenericDescPtr, VexotBroadcastMode, Vexo32u*, Vexo32u*, vexoHandle_t,
                                  VexoBackend);

struct BinaryEntry {
    const char* name;
    BinaryCall call;
    bool takesFloats;
    int (*op)(int, int);  // the U8 result before saturation
};

const BinaryEntry kBinary[] = {
    {"add", vexot_tensor_add_tensor, true, [](int a, int b) { return a + b; }},
    {"subtract", vexot_tensor_subtract_tensor, true, [](int a, int b) { return a - b; }},
    {"multiply", vexot_tensor_multiply_tensor, true, [](int a, int b) { return a * b; }},
    {"divide", vexot_tensor_divide_tensor, true,
     [](int a, int b) { return static_cast<int>(std::nearbyint(static_cast<double>(a) / b)); }},
    {"and", vexot_tensor_and_tensor, false, [](int a, int b) { return a & b; }},
    {"or", vexot_tensor_or_tensor, false, [](int a, int b) { return a | b; }},
    {"xor", vexot_tensor_xor_tensor, false, [](int a, int b) { return a ^ b; }},
};

constexpr unsigned char kPoison = 0xEE;
constexpr std::size_t kBytes = 1024;  // every operand buffer: room for any type below

// Operands of a rank-2 U8 call, shape {2, 4, 6} each, whole regions, on one
// backend. The tests change descriptors and regions before the call.
class StandinNdOpsTest : public testing::TestWithParam<VexoBackend> {
public:
    StandinNdOpsTest()
        : backend_(GetParam()),
          d1_(make_generic_descriptor({2, 4, 6}, DType::U8, VexotLayout::NCHW, -1)),
          d2_(d1_),
          dd_(d1_),
          src1_(backend_, kBytes),
          src2_(backend_, kBytes),
          dst_(backend_, kBytes),
          roi1_(backend_, 8),
          roi2_(backend_, 8),
          handle_(backend_, 2) {
        for (std::size_t i = 0; i < kBytes; ++i) {
            in1_[i] = static_cast<unsigned char>((11 + 37 * i) % 256);
            in2_[i] = static_cast<unsigned char>(1 + (5 * i) % 13);  // never 0: the divisor
        }
        src1_.write(in1_, kBytes);
        src2_.write(in2_, kBytes);
        reset_dst();
        set_regions(roi1_, {0, 0, 4, 6});
        set_regions(roi2_, {0, 0, 4, 6});
    }

    static void set_regions(PinnedArray<Vexo32u>& roi, std::vector<Vexo32u> sample) {
        for (std::size_t n = 0; n < 2; ++n)
            for (std::size_t i = 0; i < 4; ++i) roi[n * 4 + i] = sample[i];
    }

    void reset_dst() {
        std::vector<unsigned char> poison(kBytes, kPoison);
        dst_.write(poison.data(), kBytes);
    }

    VexoStatus call(const BinaryEntry& e, VexotBroadcastMode mode = VEXO_BROADCAST_DISABLE) {
        return e.call(src1_.ptr(), src2_.ptr(), &d1_, &d2_, dst_.ptr(), &dd_, mode, roi1_.data(), roi2_.data(),
                      handle_.get(), backend_);
    }

    std::vector<unsigned char> result() {
        handle_.sync();
        std::vector<unsigned char> out(kBytes);
        dst_.read(out.data(), kBytes);
        return out;
    }

    VexoBackend backend_;
    VexotGenericDesc d1_, d2_, dd_;
    unsigned char in1_[kBytes], in2_[kBytes];
    DeviceTensor src1_, src2_, dst_;
    PinnedArray<Vexo32u> roi1_, roi2_;
    VexoHandle handle_;
};

std::string backend_param_name(const testing::TestParamInfo<VexoBackend>& info) {
    return info.param == VEXO_TAVU_BACKEND ? "TAVU" : "HOST";
}

// Each broken argument is refused by the call with its documented status, and
// nothing reaches the output, not even after the stream's synchronisation.
TEST_P(StandinNdOpsTest, RefusesBadArgumentsAtCallTime) {
    struct Fault {
        const char* what;
        VexoStatus status;
        void (*apply)(StandinNdOpsTest&, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&);
    };
    using T = StandinNdOpsTest;
    const Fault faults[] = {
        {"null handle", VEXO_ERROR_INVALID_ARGUMENTS,
         [](T&, VexotBroadcastMode&, vexoHandle_t& h, VexoBackend&) { h = nullptr; }},
        {"other backend", VEXO_ERROR_INCOMPATIBLE_BACKEND,
         [](T&, VexotBroadcastMode&, vexoHandle_t&, VexoBackend& b) {
             b = b == VEXO_TAVU_BACKEND ? VEXO_HOST_BACKEND : VEXO_TAVU_BACKEND;
         }},
        {"types differ", VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE,
         [](T& t, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&) { t.d2_.dataType = VexotDataType::I8; }},
        {"I16 tensors", VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE,
         [](T& t, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&) {
             t.d1_.dataType = t.d2_.dataType = t.dd_.dataType = VexotDataType::I16;
         }},
        {"axis counts differ", VEXO_ERROR_INVALID_DIM_LENGTHS,
         [](T& t, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&) {
             t.d1_ = make_generic_descriptor({2, 4, 6, 1}, DType::U8, VexotLayout::NCHW, -1);
         }},
        {"batch extents differ", VEXO_ERROR_INVALID_DIM_LENGTHS,
         [](T& t, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&) {
             t.d2_ = make_generic_descriptor({1, 4, 6}, DType::U8, VexotLayout::NCHW, -1);
         }},
        {"region outside operand 1", VEXO_ERROR_OUT_OF_BOUND_SRC_ROI,
         [](T& t, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&) { t.roi1_[4 + 1] = 1; }},
        {"lengths 1 and 6 without broadcasting", VEXO_ERROR_INVALID_SRC_DIMS,
         [](T& t, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&) { t.roi2_[3] = 1; }},
        {"lengths 3 and 6 with broadcasting", VEXO_ERROR_INVALID_SRC_DIMS,
         [](T& t, VexotBroadcastMode& m, vexoHandle_t&, VexoBackend&) {
             m = VEXO_BROADCAST_ENABLE;
             t.roi2_[7] = 3;
         }},
        {"block wider than the output", VEXO_ERROR_INVALID_DST_DIMS,
         [](T& t, VexotBroadcastMode&, vexoHandle_t&, VexoBackend&) {
             t.dd_ = make_generic_descriptor({2, 4, 5}, DType::U8, VexotLayout::NCHW, -1);
         }},
    };
    const VexotGenericDesc d = d1_;
    for (const BinaryEntry& e : kBinary)
        for (const Fault& f : faults) {
            SCOPED_TRACE(std::string(e.name) + ": " + f.what);
            d1_ = d2_ = dd_ = d;
            set_regions(roi1_, {0, 0, 4, 6});
            set_regions(roi2_, {0, 0, 4, 6});
            VexotBroadcastMode mode = VEXO_BROADCAST_DISABLE;
            vexoHandle_t h = handle_.get();
            VexoBackend b = backend_;
            f.apply(*this, mode, h, b);
            EXPECT_EQ(
                e.call(src1_.ptr(), src2_.ptr(), &d1_, &d2_, dst_.ptr(), &dd_, mode, roi1_.data(), roi2_.data(), h, b),
                f.status);
            for (unsigned char v : result()) ASSERT_EQ(v, kPoison);
        }
    // F32 tensors: arithmetic takes them, the bitwise operations refuse them.
    for (const BinaryEntry& e : kBinary) {
        d1_ = d2_ = dd_ = d;
        d1_.dataType = d2_.dataType = dd_.dataType = VexotDataType::F32;
        EXPECT_EQ(call(e), e.takesFloats ? VEXO_SUCCESS : VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE) << e.name;
    }
}

// Operand 1's region {1, 2} + {2, 3} is read where it lies (after the byte
// offset of its descriptor); operand 2's region has length 1 on the inner
// axis and is broadcast; the 2 x 3 result lands at the output's origin and
// nothing else of the output is written.
TEST_P(StandinNdOpsTest, RegionBlocksBroadcastAndByteOffset) {
    d1_.offsetInBytes = 5;
    set_regions(roi1_, {1, 2, 2, 3});
    set_regions(roi2_, {2, 4, 2, 1});
    for (const BinaryEntry& e : kBinary) {
        SCOPED_TRACE(e.name);
        reset_dst();
        ASSERT_EQ(call(e, VEXO_BROADCAST_ENABLE), VEXO_SUCCESS);
        const std::vector<unsigned char> out = result();
        for (std::size_t n = 0; n < 2; ++n)
            for (std::size_t y = 0; y < 4; ++y)
                for (std::size_t x = 0; x < 6; ++x) {
                    const std::size_t o = n * 24 + y * 6 + x;
                    if (y >= 2 || x >= 3) {
                        EXPECT_EQ(out[o], kPoison) << o;
                        continue;
                    }
                    const int a = in1_[5 + n * 24 + (1 + y) * 6 + (2 + x)];
                    const int b = in2_[n * 24 + (2 + y) * 6 + 4];
                    const int v = e.op(a, b);
                    EXPECT_EQ(out[o], v < 0 ? 0 : (v > 255 ? 255 : v)) << "n=" << n << " y=" << y << " x=" << x;
                }
    }
}

// The region tensors are read when the work runs: on the Tavu backend a
// region changed after the call takes effect at the synchronisation, and one
// that no longer fits is reported and its sample skipped.
TEST_P(StandinNdOpsTest, RegionTensorsAreReadWhenTheWorkRuns) {
    if (backend_ != VEXO_TAVU_BACKEND) GTEST_SKIP() << "the host backend runs the work inside the call";
    ASSERT_EQ(call(kBinary[0]), VEXO_SUCCESS);
    roi1_[4 + 3] = 7;  // sample 1: six columns from 0 reach column 6 of six
    vexotest::start_stderr_capture();
    const std::vector<unsigned char> out = result();
    const std::string err = vexotest::captured_stderr();
    EXPECT_NE(err.find("vexo: vexot_tensor_add_tensor: region no longer fits its tensors when the work ran"),
              std::string::npos)
        << err;
    for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(out[i], std::min(255, in1_[i] + in2_[i])) << i;
    for (std::size_t i = 24; i < 48; ++i) EXPECT_EQ(out[i], kPoison) << i;
}

// The descriptors are copied at the call: records changed before the stream
// runs change nothing.
TEST_P(StandinNdOpsTest, DescriptorsAreTakenAtTheCall) {
    ASSERT_EQ(call(kBinary[0]), VEXO_SUCCESS);
    d1_.strides[1] = 0;
    d2_.dims[2] = 1;
    dd_.strides[2] = 2;
    const std::vector<unsigned char> out = result();
    for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(out[i], std::min(255, in1_[i] + in2_[i])) << i;
    EXPECT_EQ(out[48], kPoison);
}

// The logarithms take their conversions only, and compute on the magnitude
// of each region element, log 0 storing negative infinity.
TEST_P(StandinNdOpsTest, LogarithmsConversionsAndValues) {
    struct Conv {
        VexotDataType in, out;
        VexoStatus log, log1p;
    };
    const Conv convs[] = {
        {VexotDataType::U8, VexotDataType::F32, VEXO_SUCCESS, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE},
        {VexotDataType::I8, VexotDataType::F32, VEXO_SUCCESS, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE},
        {VexotDataType::F16, VexotDataType::F16, VEXO_SUCCESS, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE},
        {VexotDataType::F32, VexotDataType::F32, VEXO_SUCCESS, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE},
        {VexotDataType::I16, VexotDataType::F32, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE, VEXO_SUCCESS},
        {VexotDataType::U8, VexotDataType::U8, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE,
         VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE},
        {VexotDataType::F16, VexotDataType::F32, VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE,
         VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE},
    };
    const VexotGenericDesc d = d1_;
    for (const Conv& c : convs) {
        d1_ = dd_ = d;
        d1_.dataType = c.in;
        dd_.dataType = c.out;
        EXPECT_EQ(vexot_log(src1_.ptr(), &d1_, dst_.ptr(), &dd_, roi1_.data(), handle_.get(), backend_), c.log);
        EXPECT_EQ(vexot_log1p(src1_.ptr(), &d1_, dst_.ptr(), &dd_, roi1_.data(), handle_.get(), backend_), c.log1p);
    }

    handle_.sync();

    // I8 log of the region {1, 2} + {2, 3}; the element at (0, 1, 2) made 0.
    d1_ = dd_ = d;
    d1_.dataType = VexotDataType::I8;
    dd_.dataType = VexotDataType::F32;
    in1_[1 * 6 + 2] = 0;
    src1_.write(in1_, kBytes);
    set_regions(roi1_, {1, 2, 2, 3});
    reset_dst();
    ASSERT_EQ(vexot_log(src1_.ptr(), &d1_, dst_.ptr(), &dd_, roi1_.data(), handle_.get(), backend_), VEXO_SUCCESS);
    const std::vector<unsigned char> raw = result();
    float out[48];
    std::memcpy(out, raw.data(), sizeof out);
    for (std::size_t n = 0; n < 2; ++n)
        for (std::size_t y = 0; y < 2; ++y)
            for (std::size_t x = 0; x < 3; ++x) {
                const double v = static_cast<signed char>(in1_[n * 24 + (1 + y) * 6 + (2 + x)]);
                EXPECT_EQ(out[n * 24 + y * 6 + x], static_cast<float>(std::log(std::fabs(v)))) << n << y << x;
            }
    EXPECT_EQ(out[0], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(raw[3 * 4], kPoison);  // column 3 of row 0 lies outside the block
}

INSTANTIATE_TEST_SUITE_P(Backends, StandinNdOpsTest, testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND),
                         backend_param_name);

}  // namespace
