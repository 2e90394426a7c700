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

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// u8, i8, i16 (not read), f16, f32
constexpr Tolerance kTensorSumTolerance{0, 0, 0, 0.1, 0.1};

template <typename Tin, typename Tout>
void run_tensor_sum(const TestConfig& cfg) {
    run_statistics_case<Tin, Tout>(
        cfg,
        [](const Tin* input, const VexotDesc& desc, const VexotROI* roi, StatisticsInput) {
            return tensor_sum_reference<Tin>(input, desc, roi, XYWH);
        },
        [&](void* src, VexotDesc* desc, Tout* out, Vexo32u outLen, VexotROI* roi, vexoHandle_t handle) {
            return vexot_tensor_sum(src, desc, out, outLen, roi, XYWH, handle, cfg.backend);
        },
        kTensorSumTolerance(cfg.dtype));
}

class TensorSumTest : public SkipListTest<TestConfig> {};

TEST_P(TensorSumTest, Correctness) {
    const TestConfig cfg = GetParam();
    switch (cfg.dtype) {
    case DType::U8: run_tensor_sum<unsigned char, unsigned long long>(cfg); break;
    case DType::F16: run_tensor_sum<half_float::half, float>(cfg); break;
    case DType::F32: run_tensor_sum<float, float>(cfg); break;
    case DType::I8: run_tensor_sum<signed char, long long>(cfg); break;
    default: FAIL() << "unsupported dtype for tensor_sum";
    }
}

INSTANTIATE_TEST_SUITE_P(Image_Statistical, TensorSumTest, testing::ValuesIn(statistics_configs()),
                         config_param_name);

}  // namespace
