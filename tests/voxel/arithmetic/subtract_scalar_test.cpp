// Voxel subtract scalar: every region voxel of sample n becomes x - sub[n]
// (40, 80), written at the region-relative place of its sample and channel,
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
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"
#include "framework/voxel_driver.hpp"
#include "reference/arithmetic_scalar_ref.hpp"

namespace {

using namespace vexotest;

// Checks the library's subtract against a reference in two rounds per configuration: once with the
// offsets in sample order, then with them reversed. The parameter struct supplies the base offset,
// the run function expands it to one value per sample, and a single reference lambda serves both
// rounds. The offset array is overwritten for the second round, which is why the first expected
// output is computed before that.
struct SubtractScalarParams {
    float sub;
    std::string name() const { return "sub" + num_token(sub); }
};

template <class T>
void run_subtract_scalar(const VoxelConfig& cfg, const SubtractScalarParams& p) {
    VoxelCase<T> c(cfg);
    // A base of 40 gives 40 and 80 for two samples, so a voxel of 100 becomes 60 in sample 0 but
    // 20 in sample 1.
    PerSampleArray<float> sub(cfg.backend, per_sample_scaled(cfg.size.n, p.sub));
    const auto reference = [&](const std::vector<float>& values, const VexotGenericDesc& desc, const VexotROI3D* rois,
                               T* out) {
        arithmetic_scalar_reference<T>(c.input.data(), out, desc, rois, cfg.roiType, ScalarArithmeticOp::Subtract,
                                       values.data(), nullptr);
    };
    // Fills the expected output from the host input and the case's own descriptor and regions,
    // independently of the library call.
    reference(sub.values, *c.desc, c.roiHost.data(), c.golden.data());

    c.upload(c.actual);
    {
        // The operands live only in this block, so they are gone before the result is read back.
        auto [src, desc, dst, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_subtract_scalar(src.ptr(), desc.get(), dst.ptr(), desc.get(), sub.data(), roi.data(),
                                        to_vexo_roi3d_type(cfg.roiType), handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.read_back();
    {
        // The comparison uses the case's own copies of the descriptor and regions, not the
        // operands given to the library.
        const auto [actual, golden, desc, roiHost] = own_copies(c);
        EXPECT_TRUE(compare_voxel_roi<T>(actual.data(), golden.data(), *desc, roiHost.data(), cfg.roiType,
                                         scalar_tolerance(cfg.dtype)));
    }

    // The library call of the further call.
    const auto call = [&] {
        // Everything is captured by reference, so the pointers are fetched when the further call
        // runs, not when the lambda is created.
        return vexot_subtract_scalar(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), sub.data(), c.roi.data(),
                                     to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend);
    };
    // With two samples the offsets become 80 and 40, so the voxel of 100 in sample 0 must now give
    // 20; a stale offset would still give 60.
    const std::vector<float> subReversed = reversed(sub.values);
    c.further_call_varied_regions(
        Resembled::no_case(), scalar_tolerance(cfg.dtype),
        [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) { reference(subReversed, desc, rois, out); },
        [&] {
            sub.hand(subReversed);
            return call();
        });
}

class SubtractScalarTest : public SkipListTest<VoxelWithParams<SubtractScalarParams>> {};

TEST_P(SubtractScalarTest, Correctness) {
    const VoxelWithParams<SubtractScalarParams>& p = GetParam();
    // This check guards the fixed float instantiation below, which would treat the buffers of
    // another element type as floats.
    ASSERT_EQ(p.cfg.dtype, DType::F32) << "subtract_scalar is F32 only";
    run_subtract_scalar<float>(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(Voxel_Arithmetic, SubtractScalarTest,
                         testing::ValuesIn(voxel_with_params(voxel_suite_configs({DType::F32}),
                                                             std::vector<SubtractScalarParams>{{40.0f}})),
                         voxel_op_config_name<SubtractScalarParams>);

}  // namespace
