// Natural logarithm of the absolute value of every element of an N-d tensor,
// for four type conversions, checked against the logarithm reference. The
// case's input holds no zero; a further call keeps the zeros, each of which
// expects negative infinity, and in the floating types another negates every
// other element.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/log_ref.hpp"

using namespace vexotest;

class LogTest : public SkipListTest<NdConfig> {};

namespace {

// By output type: F32 {1e-5, 1e-6}, F16 {0.008, 0.002}.
Bound log_tolerance(DType out) {
    if (out == DType::F16) return Bound{0.008, 0.002};
    return Bound{1e-5, 1e-6};
}

// The input pattern at salt 0 with every zero replaced by 1 (U8, I8) or
// 1/255 in the storage type.
template <typename Tin>
void fill_input_nonzero(Tin* buf, const VexotGenericDesc& d, DType dt) {
    fill_input_nd_nonzero<Tin>(buf, d, dt, 0);
}

template <typename Tin, typename Tout>
void run_log(const NdConfig& cfg) {
    NdUnaryHost<Tin, Tout> host(cfg);
    fill_input_nonzero<Tin>(host.input.data(), *host.srcDesc, cfg.dtypeIn);
    log_reference<Tin, Tout>(host.input.data(), host.golden.data(), *host.srcDesc, *host.dstDesc);

    NdUnaryDevice dev(cfg, host);
    const auto [src, srcDesc, dst, dstDesc, roi, handle, actual, golden] = call_operands(host, dev);
    ASSERT_EQ(vexot_log(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), roi.data(), handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), host.dstBytes);

    EXPECT_TRUE(compare_nd<Tout>(actual.data(), golden.data(), *dstDesc, log_tolerance(cfg.dtypeOut)));

    // A further call of the case's descriptors with another input.
    NdCallArguments args(host.srcDesc, host.dstDesc, dev.roi, dev.roiVec);
    const auto call_with_input = [&](const std::vector<Tin>& in, const CallName& what) {
        further_call_nd<Tout>(
            Resembled::no_case(), args, dev.dst, dev.handle, cfg.dtypeOut, log_tolerance(cfg.dtypeOut),
            [&] {
                std::vector<Tout> expected(host.count);
                log_reference<Tin, Tout>(in.data(), expected.data(), *host.srcDesc, *host.dstDesc);
                return expected;
            },
            [&] {
                dev.src.write(in.data(), host.srcBytes);
                return vexot_log(dev.src.ptr(), host.srcDesc.get(), dev.dst.ptr(), host.dstDesc.get(), dev.roi.data(),
                                 dev.handle.get(), cfg.backend);
            },
            what);
    };

    // Once more with the pattern as it comes, its zeros kept: each zero
    // expects negative infinity, which only negative infinity matches, so a
    // library that stores a finite value for log(0) fails.
    std::vector<Tin> withZeros(host.count);
    fill_input_nd<Tin>(withZeros.data(), *host.srcDesc, cfg.dtypeIn, 0);
    call_with_input(withZeros, "the input with its zeros");

    // Once more with every other element of the case's input negated, in the
    // floating types (the I8 input holds negative values of its own): the
    // logarithm of the absolute value gives the case's own results there, so
    // a library that takes the logarithm of the value itself (not a number
    // below 0) fails.
    if (cfg.dtypeIn != DType::F16 && cfg.dtypeIn != DType::F32) return;
    std::vector<Tin> negated = host.input;
    for (std::size_t i = 1; i < negated.size(); i += 2) negated[i] = from_double<Tin>(-to_double(negated[i]));
    call_with_input(negated, "every other element negated");
}

}  // namespace

TEST_P(LogTest, Correctness) {
    const NdConfig cfg = GetParam();
    if (cfg.dtypeIn == DType::U8 && cfg.dtypeOut == DType::F32) {
        run_log<unsigned char, float>(cfg);
    } else if (cfg.dtypeIn == DType::I8 && cfg.dtypeOut == DType::F32) {
        run_log<signed char, float>(cfg);
    } else if (cfg.dtypeIn == DType::F16 && cfg.dtypeOut == DType::F16) {
        run_log<half_float::half, half_float::half>(cfg);
    } else if (cfg.dtypeIn == DType::F32 && cfg.dtypeOut == DType::F32) {
        run_log<float, float>(cfg);
    } else {
        FAIL() << "unsupported dtype conversion for log";
    }
}

INSTANTIATE_TEST_SUITE_P(Misc_Arithmetic, LogTest,
                         testing::ValuesIn(make_nd_configs(std::vector<DTypeConv>{{DType::U8, DType::F32},
                                                                                  {DType::I8, DType::F32},
                                                                                  {DType::F16, DType::F16},
                                                                                  {DType::F32, DType::F32}},
                                                           {2, 3, 4}, {VectorAligned, Tail})),
                         nd_config_param_name);
