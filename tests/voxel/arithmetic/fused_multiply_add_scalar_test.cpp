// Voxel fused multiply-add scalar: every region voxel of sample n becomes
// fma(x, mul[n], add[n]) (80 and 5, 160 and 10), written at the
// region-relative place of its sample and channel, on 5-d F32 tensors on both
// backends.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"
#include "framework/voxel_driver.hpp"
#include "reference/arithmetic_scalar_ref.hpp"

namespace {

using namespace vexotest;

// Checks the library's per-sample multiply and add on voxel regions against the reference, first
// with the case's own factors and addends and then once more with both lists reversed. The two
// calls share the case's buffers, its handle and the two operand arrays, whose contents are
// replaced between them. The expected result of the first call is ready before the upload, and its
// output is compared before the further call starts.
struct FmaddScalarParams {
    float mul;
    float add;
    std::string name() const { return "mul" + num_token(mul) + "_add" + num_token(add); }
};

template <class T>
void run_fused_multiply_add_scalar(const VoxelConfig& cfg, const FmaddScalarParams& p) {
    VoxelCase<T> c(cfg);
    // Each sample has its own pair. For two samples these are (80, 5) and (160, 10), so a voxel of
    // 0.5 becomes 45 in the first and 90 in the second. Swapping the roles of the operands would
    // give 82.5 in the first, so a mix-up is visible.
    PerSampleArray<float> mul(cfg.backend, per_sample_scaled(cfg.size.n, p.mul));
    PerSampleArray<float> add(cfg.backend, per_sample_scaled(cfg.size.n, p.add));
    // Both operand lists have the same type, so the compiler does not notice if they are passed in
    // the wrong order; the multiplier comes first here, as in the library call.
    const auto reference = [&](const std::vector<float>& mulValues, const std::vector<float>& addValues,
                               const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) {
        arithmetic_scalar_reference<T>(c.input.data(), out, desc, rois, cfg.roiType,
                                       ScalarArithmeticOp::FusedMultiplyAdd, mulValues.data(), addValues.data());
    };
    reference(mul.values, add.values, *c.desc, c.roiHost.data(), c.golden.data());

    c.upload(c.actual);
    {
        auto [src, desc, dst, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_fused_multiply_add_scalar( src.ptr(), desc.get(), dst.ptr(), desc.get(), mul.data(),
                                                  add.data(), roi.data(), to_vexo_roi3d_type(cfg.roiType),
                                                  handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.read_back();
    {
        const auto [actual, golden, desc, roiHost] = own_copies(c);
        // The comparison takes a tolerance, since a true fused operation rounds once while a
        // separate multiplication and addition round twice, and the two can differ in the last
        // bits.
        EXPECT_TRUE(compare_voxel_roi<T>(actual.data(), golden.data(), *desc, roiHost.data(), cfg.roiType,
                                         scalar_tolerance(cfg.dtype)));
    }

    // The library call of the further call.
    const auto call = [&] {
        return vexot_fused_multiply_add_scalar(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mul.data(),
                                               add.data(), c.roi.data(), to_vexo_roi3d_type(cfg.roiType),
                                               c.handle.get(), cfg.backend);
    };
    // Both lists are reversed together, which keeps the pairs intact: with two samples the first
    // now gets 160 and 10.
    const std::vector<float> mulReversed = reversed(mul.values);
    const std::vector<float> addReversed = reversed(add.values);
    c.further_call_varied_regions(
        Resembled::no_case(), scalar_tolerance(cfg.dtype),
        [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) {
            reference(mulReversed, addReversed, desc, rois, out);
        },
        [&] {
            // Both arrays have to be replaced before the call. With just one handed over, the
            // first sample would combine 160 with 5, while the reference expects 160 with 10.
            mul.hand(mulReversed);
            add.hand(addReversed);
            return call();
        });
}

class FusedMultiplyAddScalarTest : public SkipListTest<VoxelWithParams<FmaddScalarParams>> {};

TEST_P(FusedMultiplyAddScalarTest, Correctness) {
    const VoxelWithParams<FmaddScalarParams>& p = GetParam();
    ASSERT_EQ(p.cfg.dtype, DType::F32) << "fused_multiply_add_scalar is F32 only";
    run_fused_multiply_add_scalar<float>(p.cfg, p.op);
}

// The grid has a single operand pair, so the cases differ in their voxel configuration alone.
INSTANTIATE_TEST_SUITE_P(Voxel_Arithmetic, FusedMultiplyAddScalarTest,
                         testing::ValuesIn(voxel_with_params(voxel_suite_configs({DType::F32}),
                                                             std::vector<FmaddScalarParams>{{80.0f, 5.0f}})),
                         voxel_op_config_name<FmaddScalarParams>);

}  // namespace
