// Voxel add scalar: every region voxel of sample n becomes x + add[n] (40,
// 80), written at the region-relative place of its sample and channel, on
// 5-d F32 tensors on both backends.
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

// Runs the library's scalar addition twice on one voxel case and checks both results against the
// same reference routine. The first call uses the case's own regions and per-sample values; the
// further call reuses the case's buffers and handle with the values in reverse order. Expected
// output is computed on the host before the first upload, and the result is read back before it is
// compared.
struct AddScalarParams {
    float add;
    std::string name() const { return "add" + num_token(add); }
};

template <class T>
void run_add_scalar(const VoxelConfig& cfg, const AddScalarParams& p) {
    VoxelCase<T> c(cfg);
    // One value per sample, and different ones, so applying the first sample's value to the whole
    // batch would show up as a mismatch.
    PerSampleArray<float> add(cfg.backend, per_sample_scaled(cfg.size.n, p.add));
    // Values, descriptor, regions and output are parameters because the further call brings its
    // own; the input is the case's in both uses. The null pointer stands in the place of a second
    // operand, which an addition does not have.
    const auto reference = [&](const std::vector<float>& values, const VexotGenericDesc& desc, const VexotROI3D* rois,
                               T* out) {
        arithmetic_scalar_reference<T>(c.input.data(), out, desc, rois, cfg.roiType, ScalarArithmeticOp::Add,
                                       values.data(), nullptr);
    };
    reference(add.values, *c.desc, c.roiHost.data(), c.golden.data());

    c.upload(c.actual);
    {
        auto [src, desc, dst, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_add_scalar(src.ptr(), desc.get(), dst.ptr(), desc.get(), add.data(), roi.data(),
                                   to_vexo_roi3d_type(cfg.roiType), handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.read_back();
    {
        const auto [actual, golden, desc, roiHost] = own_copies(c);
        EXPECT_TRUE(compare_voxel_roi<T>(actual.data(), golden.data(), *desc, roiHost.data(), cfg.roiType,
                                         scalar_tolerance(cfg.dtype)));
    }

    // The library call of the further call.
    const auto call = [&] {
        // The operands are looked up when the lambda runs, not when it is defined, so it sees the
        // values handed over just before.
        return vexot_add_scalar(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), add.data(), c.roi.data(),
                                to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend);
    };
    // For two samples {40, 80} becomes {80, 40}, so a result that still used the first call's
    // values would be off by 40 in each sample.
    const std::vector<float> addReversed = reversed(add.values);
    c.further_call_varied_regions(
        Resembled::no_case(), scalar_tolerance(cfg.dtype),
        [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) { reference(addReversed, desc, rois, out); },
        [&] {
            add.hand(addReversed);
            return call();
        });
}

class AddScalarTest : public SkipListTest<VoxelWithParams<AddScalarParams>> {};

TEST_P(AddScalarTest, Correctness) {
    const VoxelWithParams<AddScalarParams>& p = GetParam();
    // The next line fixes the element type to float, so a configuration of another dtype must stop
    // here.
    ASSERT_EQ(p.cfg.dtype, DType::F32) << "add_scalar is F32 only";
    run_add_scalar<float>(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(Voxel_Arithmetic, AddScalarTest,
                         testing::ValuesIn(voxel_with_params(voxel_suite_configs({DType::F32}),
                                                             std::vector<AddScalarParams>{{40.0f}})),
                         voxel_op_config_name<AddScalarParams>);

}  // namespace
