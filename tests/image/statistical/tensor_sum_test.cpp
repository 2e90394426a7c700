// Tensor sum: the sum of each channel of every image's region, and over all
// three channels; 64-bit integer results for U8 and I8 (exact), single
// precision for F16 and F32 (absolute bound 0.1).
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
#include "reference/tensor_sum_ref.hpp"

namespace {

using namespace vexotest;

// Checks the library's sums against a reference worked out from the same input, with a result type
// that depends on the element type. The test body's switch pairs the two types, and run_tensor_sum
// takes one case through call, sync and comparison before statistics_further_calls reuses it.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// u8, i8, i16 (not read), f16, f32
constexpr Tolerance kTensorSumTolerance{0, 0, 0, 0.1, 0.1};

template <typename Tin, typename Tout>
void run_tensor_sum(const TestConfig& cfg) {
    const auto reference = [](const Tin* input, const VexotDesc& d, const VexotROI* rois, StatisticsInput) {
        return tensor_sum_reference<Tin>(input, d, rois, XYWH);
    };
    StatisticsCase<Tin, Tout> c(cfg, reference);

    {
        auto [src, desc, out, outLen, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_tensor_sum(src.ptr(), &desc, out.data(), static_cast<Vexo32u>(outLen), roi.data(), XYWH,
                                   handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.handle.sync();
    {
        const auto [out, golden] = own_copies(c);
        // Integer sums get the bound 0, so a difference of one fails; F16 and F32 sums get 0.1,
        // however large the sum.
        EXPECT_TRUE(compare_reduction<Tout>(out.data(), golden, kTensorSumTolerance(cfg.dtype)));
    }

    statistics_further_calls(
        cfg, c, reference,
        [&] {
            return vexot_tensor_sum(c.src.ptr(), &c.desc, c.out.data(), static_cast<Vexo32u>(c.outLen), c.roi.data(),
                                    XYWH, c.handle.get(), cfg.backend);
        },
        kTensorSumTolerance(cfg.dtype));
}

class TensorSumTest : public SkipListTest<TestConfig> {};

TEST_P(TensorSumTest, Correctness) {
    const TestConfig cfg = GetParam();
    // A switch rather than dispatch_dtype, because each input type needs its own result type. The
    // I8 result must be signed: 100 pixels of -128 sum to -12800.
    switch (cfg.dtype) {
    case DType::U8: run_tensor_sum<unsigned char, unsigned long long>(cfg); break;
    case DType::F16: run_tensor_sum<half_float::half, float>(cfg); break;
    case DType::F32: run_tensor_sum<float, float>(cfg); break;
    case DType::I8: run_tensor_sum<signed char, long long>(cfg); break;
    // A dtype without a pairing fails here instead of passing with nothing checked.
    default: FAIL() << "unsupported dtype for tensor_sum";
    }
}

INSTANTIATE_TEST_SUITE_P(Image_Statistical, TensorSumTest, testing::ValuesIn(statistics_configs()),
                         config_param_name);

}  // namespace
