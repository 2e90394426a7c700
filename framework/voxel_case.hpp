// The voxel case flow shared by the voxel suites: one dense descriptor for
// source and destination, the input pattern (salt 0), the per-sample regions
// with the pinned copy the library receives, the golden and output buffers
// started with the slack-poison value, the device buffers and the handle. A
// suite builds its own per-sample arrays, runs its reference into `golden`,
// calls upload, makes its library call and checks read_and_compare.
#ifndef VEXOTEST_FRAMEWORK_VOXEL_CASE_HPP
#define VEXOTEST_FRAMEWORK_VOXEL_CASE_HPP

#include <algorithm>
#include <cstddef>
#include <utility>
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

// n values, entry i = float(i + 1) * base, in single precision: sample 1 gets
// twice sample 0's value.
inline std::vector<float> per_sample_scaled(Vexo32u n, float base) {
    std::vector<float> v(n);
    for (Vexo32u i = 0; i < n; ++i) v[i] = static_cast<float>(i + 1) * base;
    return v;
}

// A per-sample array the library is handed, beside the case's own copy of
// the values of its first call. The references read the case's vectors
// (`values`, or the values of a further call); the array is filled from
// `values` at construction and by hand(v) from the case's vector v before a
// further call, so that whatever the library does with an array it was
// handed, every call gets the case's values and the expected output never
// depends on what the library left there.
template <class V>
struct PerSampleArray {
    PerSampleArray(VexoBackend backend, std::vector<V> v) : values(std::move(v)), array(backend, values.size()) {
        hand(values);
    }

    void hand(const std::vector<V>& v) {
        for (std::size_t i = 0; i < v.size() && i < array.size(); ++i) array[i] = v[i];
    }

    V* data() { return array.data(); }

    const std::vector<V> values;
    PinnedArray<V> array;
};

// The values of a further call: the case's per-sample values in reverse
// sample order, so that a library that keeps the values of an earlier call
// instead of reading the array again fails.
template <class V>
std::vector<V> reversed(const std::vector<V>& v) {
    return std::vector<V>(v.rbegin(), v.rend());
}

// The case list of the voxel correctness suites: every layout, both region
// modes and region types and the sizes {2, 4, 12, 16} and {2, 3, 10, 19}.
inline std::vector<VoxelConfig> voxel_suite_configs(const std::vector<DType>& dtypes) {
    return make_voxel_configs(dtypes, {VoxelLayout::NCDHW1, VoxelLayout::NCDHW3, VoxelLayout::NDHWC3},
                              {Roi::Full, Roi::Partial}, {Roi3D::XYZWHD, Roi3D::LTFRBB},
                              {VoxelSize{2, 4, 12, 16}, VoxelSize{2, 3, 10, 19}});
}

// The regions of a further call in which the samples' regions differ: whole
// volumes stay whole; a partial box keeps its place in even samples and moves
// in odd ones to {w/3, h/8} with extents {w/2 + w/12, h/2 - h/9}, inside the
// volume, keeping its depth and its z origin (so no odd box starts at z 0
// where the case's own box does not: the listed Tavu LTFRBB cases are those
// whose boxes start there); stored in the case's region type.
inline std::vector<VexotROI3D> varied_voxel_roi(const VoxelSize& s, Roi mode, Roi3D type) {
    std::vector<VexotROI3D> rois = make_voxel_roi(s, mode, type);
    if (mode == Roi::Full) return rois;
    const int x0 = static_cast<int>(s.w / 3u), y0 = static_cast<int>(s.h / 8u), z0 = static_cast<int>(s.d / 4u);
    const int w = static_cast<int>(s.w / 2u + s.w / 12u), h = static_cast<int>(s.h / 2u - s.h / 9u);
    const int d = static_cast<int>(std::max(1u, s.d / 2u));
    for (std::size_t n = 1; n < rois.size(); n += 2) set_voxel_box(rois[n], type, x0, y0, z0, w, h, d);
    return rois;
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

    // The further call of a partial case of two or more samples: once more
    // with the regions of odd samples moved (varied_voxel_roi), so that a
    // library that reads sample 0's region for every sample fails; the suite
    // hands its per-sample values in reverse order (reversed).
    // reference(desc, rois, out) writes the expected blocks for the regions
    // `rois` into out (every element the poison value at the start); call()
    // makes the library call with `desc` and `roi`, which this hands the
    // case's own descriptor and the moved regions. The destination starts
    // with the poison value, which no expected element holds. Nothing happens
    // in other cases.
    template <class Reference, class Call>
    void further_call_varied_regions(Bound bound, Reference reference, Call call) {
        if (cfg.roi != Roi::Partial || cfg.size.n < 2) return;
        SCOPED_TRACE("the regions of odd samples moved");
        const std::vector<VexotROI3D> varied = varied_voxel_roi(cfg.size, cfg.roi, cfg.roiType);
        const std::vector<T> start(count, nd_slack_poison<T>(cfg.dtype));
        std::vector<T> expected = start;
        reference(goldenDesc, varied.data(), expected.data());
        src.write(input.data(), bytes);
        dst.write(start.data(), bytes);
        *desc.get() = goldenDesc;
        for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = varied[i];
        ASSERT_EQ(call(), VEXO_SUCCESS);
        handle.sync();
        std::vector<T> out(count);
        dst.read(out.data(), bytes);
        EXPECT_TRUE(compare_voxel_roi<T>(out.data(), expected.data(), goldenDesc, varied.data(), cfg.roiType, bound))
            << "with the regions of odd samples moved";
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
