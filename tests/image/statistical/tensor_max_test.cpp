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

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename Tin, typename Tout>
void run_tensor_max(const TestConfig& cfg) {
    run_statistics_case<Tin, Tout>(
        cfg,
        [](const Tin* input, const VexotDesc& desc, const VexotROI* roi, StatisticsInput) {
            return tensor_max_reference<Tin>(input, desc, roi, XYWH);
        },
        [&](void* src, VexotDesc* desc, Tout* out, Vexo32u outLen, VexotROI* roi, vexoHandle_t handle) {
            return vexot_tensor_max(src, desc, out, outLen, roi, XYWH, handle, cfg.backend);
        },
        kExact(cfg.dtype));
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
