// The voxel case flow shared by the voxel suites: one dense descriptor for
// source and destination, the input pattern (salt 0), the per-sample regions
// with the pinned copy the library receives, the golden and output buffers
// started with the slack-poison value, the device buffers and the handle. A
// suite builds its own per-sample arrays, runs its reference into `golden`,
// calls upload, makes its library call and checks read_and_compare.
#ifndef VEXOTEST_FRAMEWORK_VOXEL_CASE_HPP
#define VEXOTEST_FRAMEWORK_VOXEL_CASE_HPP

#include <cstddef>
#include <vector>

#include <vexo.h>

#include <gtest/gtest.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "framework/voxel_config_param.hpp"

namespace vexotest {

// Bound of the voxel scalar arithmetic suites, whatever the element type.
inline Bound scalar_tolerance(DType) { return Bound{1e-5, 1e-6}; }

// entry i = float(i + 1) * base, in single precision: sample 1 gets twice
// sample 0's value.
inline void fill_per_sample_scaled(PinnedArray<float>& a, float base) {
    for (Vexo32u i = 0; i < a.size(); ++i) a[i] = static_cast<float>(i + 1) * base;
}

// The case list of the voxel correctness suites: every layout, both region
// modes and region types and the sizes {2, 4, 12, 16} and {2, 3, 10, 19}.
inline std::vector<VoxelConfig> voxel_suite_configs(const std::vector<DType>& dtypes) {
    return make_voxel_configs(dtypes, {VoxelLayout::NCDHW1, VoxelLayout::NCDHW3, VoxelLayout::NDHWC3},
                              {Roi::Full, Roi::Partial}, {Roi3D::XYZWHD, Roi3D::LTFRBB},
                              {VoxelSize{2, 4, 12, 16}, VoxelSize{2, 3, 10, 19}});
}

template <class T>
struct VoxelCase {
    explicit VoxelCase(const VoxelConfig& c)
        : cfg(c),
          desc(c.backend, voxel_dims(c.size, c.layout), c.dtype, to_vexo_layout_3d(c.layout), -1),
          count(generic_element_count(*desc)),
          bytes(generic_byte_size(*desc, c.dtype)),
          input(count),
          roiHost(make_voxel_roi(c.size, c.roi, c.roiType)),
          roi(c.backend, c.size.n),
          golden(count, nd_slack_poison<T>(c.dtype)),
          actual(golden),
          goldenDesc(*desc),
          src(c.backend, bytes),
          dst(c.backend, bytes),
          handle(c.backend, c.size.n) {
        fill_input_nd<T>(input.data(), *desc, c.dtype, 0);
        for (Vexo32u i = 0; i < c.size.n; ++i) roi[i] = roiHost[i];
    }

    VoxelCase(const VoxelCase&) = delete;
    VoxelCase& operator=(const VoxelCase&) = delete;

    // The source gets `input`, the destination `out` (`actual` in the
    // correctness suites: every element the poison value).
    void upload(const std::vector<T>& out) {
        src.write(input.data(), bytes);
        dst.write(out.data(), bytes);
    }

    // Waits for the handle's stream, reads the whole destination back and
    // compares the region-sized block of every sample and channel.
    testing::AssertionResult read_and_compare(Bound bound) {
        handle.sync();
        dst.read(actual.data(), bytes);
        return compare_voxel_roi<T>(actual.data(), golden.data(), goldenDesc, roiHost.data(), cfg.roiType, bound);
    }

    const VoxelConfig cfg;
    GenericDescriptor desc;
    const std::size_t count;
    const std::size_t bytes;
    std::vector<T> input;
    // The regions the reference and the comparison read; the library gets `roi`.
    const std::vector<VexotROI3D> roiHost;
    PinnedArray<VexotROI3D> roi;
    std::vector<T> golden;
    std::vector<T> actual;
    // Taken before the call: the comparison never reads the record the library got.
    const VexotGenericDesc goldenDesc;
    DeviceTensor src;
    DeviceTensor dst;
    VexoHandle handle;
};

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_VOXEL_CASE_HPP
