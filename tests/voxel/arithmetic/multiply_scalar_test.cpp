// Voxel multiply scalar: every region voxel of sample n becomes x * mul[n]
// (80, 160), written at the region-relative place of its sample and channel,
// on 5-d F32 tensors on both backends.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_case.hpp"
#include "framework/voxel_config_param.hpp"
#include "reference/arithmetic_scalar_ref.hpp"

namespace {

using namespace vexotest;

struct MultiplyScalarParams {
    float mul;
    std::string name() const { return "mul" + num_token(mul); }
};

template <class T>
void run_multiply_scalar(const VoxelConfig& cfg, const MultiplyScalarParams& p) {
    VoxelCase<T> c(cfg);
    PerSampleArray<float> mul(cfg.backend, per_sample_scaled(cfg.size.n, p.mul));
    arithmetic_scalar_reference<T>(c.input.data(), c.golden.data(), *c.desc, c.roiHost.data(), cfg.roiType,
                                   ScalarArithmeticOp::Multiply, mul.values.data(), nullptr);

    c.upload(c.actual);
    ASSERT_EQ(vexot_multiply_scalar(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mul.data(), c.roi.data(),
                                    to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend),
              VEXO_SUCCESS);
    EXPECT_TRUE(c.read_and_compare(scalar_tolerance(cfg.dtype)));
    const std::vector<float> mulReversed = reversed(mul.values);
    c.further_call_varied_regions(
        scalar_tolerance(cfg.dtype),
        [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) {
            arithmetic_scalar_reference<T>(c.input.data(), out, desc, rois, cfg.roiType, ScalarArithmeticOp::Multiply,
                                           mulReversed.data(), nullptr);
        },
        [&] {
            mul.hand(mulReversed);
            return vexot_multiply_scalar(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mul.data(), c.roi.data(),
                        to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend);
        });
}

class MultiplyScalarTest : public SkipListTest<VoxelWithParams<MultiplyScalarParams>> {};

TEST_P(MultiplyScalarTest, Correctness) {
    const VoxelWithParams<MultiplyScalarParams>& p = GetParam();
    ASSERT_EQ(p.cfg.dtype, DType::F32) << "multiply_scalar is F32 only";
    run_multiply_scalar<float>(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(Voxel_Arithmetic, MultiplyScalarTest,
                         testing::ValuesIn(voxel_with_params(voxel_suite_configs({DType::F32}),
                                                             std::vector<MultiplyScalarParams>{{80.0f}})),
                         voxel_op_config_name<MultiplyScalarParams>);

}  // namespace
