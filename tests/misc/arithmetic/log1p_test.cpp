// log1p of the absolute value of every element of an I16 N-d tensor, stored
// as F32, checked against the log1p reference. The input pattern is used as
// it comes: zeros and -32768 are among the inputs.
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
#include "reference/log1p_ref.hpp"

using namespace vexotest;

class Log1pTest : public SkipListTest<NdConfig> {};

namespace {

// By output type; the suite only produces F32.
Bound log1p_tolerance(DType) { return Bound{1e-5, 1e-6}; }

template <typename Tin, typename Tout>
void run_log1p(const NdConfig& cfg) {
    NdUnaryHost<Tin, Tout> host(cfg);
    fill_input_nd<Tin>(host.input.data(), *host.srcDesc, cfg.dtypeIn, 0);
    log1p_reference<Tin, Tout>(host.input.data(), host.golden.data(), *host.srcDesc, *host.dstDesc);

    NdUnaryDevice dev(cfg, host);
    const auto [src, srcDesc, dst, dstDesc, roi, handle, actual, golden] = call_operands(host, dev);
    ASSERT_EQ(vexot_log1p(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), roi.data(), handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), host.dstBytes);

    EXPECT_TRUE(compare_nd<Tout>(actual.data(), golden.data(), *dstDesc, log1p_tolerance(cfg.dtypeOut)));
}

}  // namespace

TEST_P(Log1pTest, Correctness) {
    const NdConfig cfg = GetParam();
    if (cfg.dtypeIn == DType::I16 && cfg.dtypeOut == DType::F32) {
        run_log1p<short, float>(cfg);
    } else {
        FAIL() << "unsupported dtype conversion for log1p";
    }
}

INSTANTIATE_TEST_SUITE_P(Misc_Arithmetic, Log1pTest,
                         testing::ValuesIn(make_nd_configs(std::vector<DTypeConv>{{DType::I16, DType::F32}}, {2, 3, 4},
                                                           {VectorAligned, Tail})),
                         nd_config_param_name);
