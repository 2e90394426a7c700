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
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"
#include "framework/voxel_driver.hpp"
#include "reference/arithmetic_scalar_ref.hpp"

namespace {

using namespace vexotest;

// Runs the library's multiply for each suite configuration and compares the result with a
// reference computed from the same host input. It then calls the library again on the same case
// with the factors in reverse order. Both calls share the case's source, destination, regions and
// handle as well as the factor array, so the first result has to be read back and compared before
// the second call is made.
struct MultiplyScalarParams {
    float mul;
    std::string name() const { return "mul" + num_token(mul); }
};

template <class T>
void run_multiply_scalar(const VoxelConfig& cfg, const MultiplyScalarParams& p) {
    VoxelCase<T> c(cfg);
    // With p.mul = 80 and two samples this holds 80 and 160. Because the factors differ, a library
    // that applies one sample's factor to the whole batch fails.
    PerSampleArray<float> mul(cfg.backend, per_sample_scaled(cfg.size.n, p.mul));
    // Factors, descriptor and regions are arguments so that one routine yields the expected output
    // of both calls; only the input is fixed to the case's own.
    const auto reference = [&](const std::vector<float>& values, const VexotGenericDesc& desc, const VexotROI3D* rois,
                               T* out) {
        arithmetic_scalar_reference<T>(c.input.data(), out, desc, rois, cfg.roiType, ScalarArithmeticOp::Multiply,
                                       values.data(), nullptr);
    };
    reference(mul.values, *c.desc, c.roiHost.data(), c.golden.data());

    c.upload(c.actual);
    {
        auto [src, desc, dst, roi, handle] = call_operands(c);
        // A failed assertion returns from this function, so nothing is read back or called again
        // after an error status.
        ASSERT_EQ(vexot_multiply_scalar(src.ptr(), desc.get(), dst.ptr(), desc.get(), mul.data(), roi.data(),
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
        return vexot_multiply_scalar(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), mul.data(), c.roi.data(),
                                     to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend);
    };
    // Sample 0 goes from 80 to 160, so its voxel of value 2 must now give 320 instead of 160,
    // which exposes factors kept from the first call.
    const std::vector<float> mulReversed = reversed(mul.values);
    c.further_call_varied_regions(
        Resembled::no_case(), scalar_tolerance(cfg.dtype),
        [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) { reference(mulReversed, desc, rois, out); },
        [&] {
            // The new factors have to be in place before call() runs, since it passes mul.data()
            // at that moment.
            mul.hand(mulReversed);
            return call();
        });
}

class MultiplyScalarTest : public SkipListTest<VoxelWithParams<MultiplyScalarParams>> {};

TEST_P(MultiplyScalarTest, Correctness) {
    const VoxelWithParams<MultiplyScalarParams>& p = GetParam();
    // The run is instantiated for float alone, so any other element type has to stop here.
    ASSERT_EQ(p.cfg.dtype, DType::F32) << "multiply_scalar is F32 only";
    run_multiply_scalar<float>(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(Voxel_Arithmetic, MultiplyScalarTest,
                         testing::ValuesIn(voxel_with_params(voxel_suite_configs({DType::F32}),
                                                             std::vector<MultiplyScalarParams>{{80.0f}})),
                         voxel_op_config_name<MultiplyScalarParams>);

}  // namespace
