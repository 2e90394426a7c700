// Tensor maximum: the largest value of each channel of every image's region,
// and over all three channels, in the input's element type, exactly.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/reduction.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "reference/tensor_max_ref.hpp"

namespace {

using namespace vexotest;

// Checks the library's maximum against a reference worked out from the same input, for each
// configuration of statistics_configs(). The test body turns the run-time dtype into T;
// run_tensor_max then builds one case from the reference, calls, syncs, compares, and passes the
// same case on to statistics_further_calls. Case buffers and handle are shared by these calls, so
// the first result is compared before another call is made.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename Tin, typename Tout>
void run_tensor_max(const TestConfig& cfg) {
    // The input kind stays unnamed: a maximum depends on the pixels and regions alone.
    const auto reference = [](const Tin* input, const VexotDesc& d, const VexotROI* rois, StatisticsInput) {
        return tensor_max_reference<Tin>(input, d, rois, XYWH);
    };
    StatisticsCase<Tin, Tout> c(cfg, reference);

    {
        auto [src, desc, out, outLen, roi, handle] = call_operands(c);
        // A failing status returns from this void function, so results that may never have been
        // written are not compared.
        ASSERT_EQ(vexot_tensor_max(src.ptr(), &desc, out.data(), static_cast<Vexo32u>(outLen), roi.data(), XYWH,
                                   handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.handle.sync();
    {
        const auto [out, golden] = own_copies(c);
        EXPECT_TRUE(compare_reduction<Tout>(out.data(), golden, kExact(cfg.dtype)));
    }

    statistics_further_calls(
        cfg, c, reference,
        [&] {
            // Captured by reference: each run reads c as it then stands.
            return vexot_tensor_max(c.src.ptr(), &c.desc, c.out.data(), static_cast<Vexo32u>(c.outLen), c.roi.data(),
                                    XYWH, c.handle.get(), cfg.backend);
        },
        kExact(cfg.dtype), AllChannelResult::Extreme);
}

class TensorMaxTest : public SkipListTest<TestConfig> {};

TEST_P(TensorMaxTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_tensor_max<T, T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Statistical, TensorMaxTest, testing::ValuesIn(statistics_configs()),
                         config_param_name);

}  // namespace
