// Tensor mean: the mean of each channel of every image's region, and over all
// three channels, as single-precision results within an absolute bound.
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
#include "reference/tensor_mean_ref.hpp"

namespace {

using namespace vexotest;

// Checks the library's per-image means against a reference worked out from the same input, within
// a bound chosen by element type. The test body picks T from the configuration's dtype, and
// run_tensor_mean takes one case through call, sync and comparison before statistics_further_calls
// reuses its buffers and handle with the same reference and bound.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// u8, i8, i16, f16, f32
constexpr Tolerance kTensorMeanTolerance{0.01, 0.01, 0.01, 0.001, 0.0001};

template <typename T>
void run_tensor_mean(const TestConfig& cfg) {
    const auto reference = [](const T* input, const VexotDesc& d, const VexotROI* rois, StatisticsInput) {
        return tensor_mean_reference<T>(input, d, rois, XYWH);
    };
    // The result type is single precision whatever T is: the U8 values 1 and 2 have the mean 1.5,
    // which T could not hold.
    StatisticsCase<T, Vexo32f> c(cfg, reference);

    {
        auto [src, desc, out, outLen, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_tensor_mean(src.ptr(), &desc, out.data(), static_cast<Vexo32u>(outLen), roi.data(), XYWH,
                                    handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    // The results are read only after this sync, since the call may return before the backend has
    // finished.
    c.handle.sync();
    {
        const auto [out, golden] = own_copies(c);
        // The bound follows the input's dtype, not the result's: 0.01 for U8 and I8, 0.001 for
        // F16, 0.0001 for F32.
        EXPECT_TRUE(compare_reduction<Vexo32f>(out.data(), golden, kTensorMeanTolerance(cfg.dtype)));
    }

    statistics_further_calls(
        cfg, c, reference,
        [&] {
            return vexot_tensor_mean(c.src.ptr(), &c.desc, c.out.data(), static_cast<Vexo32u>(c.outLen), c.roi.data(),
                                     XYWH, c.handle.get(), cfg.backend);
        },
        kTensorMeanTolerance(cfg.dtype));
}

class TensorMeanTest : public SkipListTest<TestConfig> {};

TEST_P(TensorMeanTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_tensor_mean<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Statistical, TensorMeanTest, testing::ValuesIn(statistics_configs()),
                         config_param_name);

}  // namespace
