// The driver of the voxel suites: one dense descriptor for source and
// destination, the input pattern (salt 0), the per-sample regions with the
// pinned copy the library receives, the golden and output buffers started
// with the slack-poison value, the device buffers and the handle. A suite
// builds its own per-sample arrays, runs its reference into `golden`, calls
// upload, writes its own library call (with the names call_operands(c) gives),
// calls read_back and writes its own comparison (with the names own_copies(c)
// gives); its further calls go through the further-call step
// (framework/further_call.hpp) with the case's descriptor, regions and input
// handed afresh by the driver.
#ifndef VEXOTEST_FRAMEWORK_VOXEL_DRIVER_HPP
#define VEXOTEST_FRAMEWORK_VOXEL_DRIVER_HPP

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <vexo.h>

#include <gtest/gtest.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/further_call.hpp"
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

    // What the case's own call is handed (call_operands, below).
    struct Operands {
        DeviceTensor& src;
        GenericDescriptor& desc;
        DeviceTensor& dst;
        PinnedArray<VexotROI3D>& roi;
        VexoHandle& handle;
    };

    // Waits for the handle's stream and reads the whole destination back
    // into `actual`.
    void read_back() {
        handle.sync();
        dst.read(actual.data(), bytes);
    }

    // What the case's own comparison reads, under the names it is written
    // with: the output read back, the expected output, the descriptor copy
    // taken before the call (never the record the library got) and the
    // regions the library's pinned array was filled from (own_copies,
    // below).
    struct Compared {
        const std::vector<T>& actual;
        const std::vector<T>& golden;
        const VexotGenericDesc* desc;
        const std::vector<VexotROI3D>& roiHost;
    };

    // Hands the library the case's descriptor and `regions` (one per
    // sample) afresh, and the case's input in the source.
    void hand_afresh(const std::vector<VexotROI3D>& regions) {
        src.write(input.data(), bytes);
        *desc.get() = goldenDesc;
        for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = regions[i];
    }

    // What a further call with the regions `regions` is handed afresh.
    class HandedRegions final : public Handed {
    public:
        HandedRegions(VoxelCase& c, const std::vector<VexotROI3D>& regions) : c_(c), regions_(regions) {}
        void restore() override { c_.hand_afresh(regions_); }

    private:
        VoxelCase& c_;
        const std::vector<VexotROI3D>& regions_;
    };

    // A target of a further call with the case's destination and handle and
    // a start and a comparison of the suite's own.
    CallTarget<T> target(std::function<std::vector<T>(const std::vector<T>&)> apart,
                         std::function<testing::AssertionResult(const std::vector<T>&, const std::vector<T>&)> compare) {
        return CallTarget<T>{nullptr, dst, handle, std::move(apart), std::move(compare)};
    }

    // The target of a further call with the regions `regions`: the
    // region-sized block of every sample and channel, compared within bound
    // through the case's own descriptor (compare_voxel_roi). The destination
    // starts as the expected output with every element of those blocks moved
    // apart from its expected value (value_apart_from).
    CallTarget<T> region_blocks(const std::vector<VexotROI3D>& regions, Bound bound) {
        return target(
            [this, regions](const std::vector<T>& expected) {
                std::vector<T> start = expected;
                for_each_voxel_roi_io(goldenDesc, regions.data(), cfg.roiType,
                                      [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t i) {
                                          start[i] = value_apart_from(expected[i], cfg.dtype);
                                      });
                return start;
            },
            [this, regions, bound](const std::vector<T>& out, const std::vector<T>& expected) {
                return compare_voxel_roi<T>(out.data(), expected.data(), goldenDesc, regions.data(), cfg.roiType,
                                            bound);
            });
    }

    // A further call of the case with the regions `regions`, through the
    // further-call step: left out while the skip list lists a case it
    // resembles; expected() gives the expected output (from the case's own
    // copies); the destination starts as `target` says; the case's
    // descriptor, `regions` and input are handed afresh right before call(),
    // which makes the library call (handing the suite's per-sample values of
    // this call); `target` compares. `what` names the call in a failure.
    template <class Expected, class Call>
    void further_call(const Resembled& resembled, const std::vector<VexotROI3D>& regions, const CallTarget<T>& target,
                      Expected expected, Call call, const CallName& what) {
        HandedRegions handed(*this, regions);
        CallTarget<T> handing = target;
        handing.arguments = &handed;
        vexotest::further_call<T>(resembled, handing, expected, call, what);
    }

    // The same, compared block by block within bound (region_blocks):
    // reference(desc, rois, out) writes the expected blocks for the regions
    // `rois` into out (every element the poison value at the start) through
    // the case's own descriptor `desc`.
    template <class Reference, class Call>
    void further_call(const Resembled& resembled, const std::vector<VexotROI3D>& regions, Bound bound,
                      Reference reference, Call call, const CallName& what) {
        further_call(
            resembled, regions, region_blocks(regions, bound),
            [&] {
                std::vector<T> expected(count, nd_slack_poison<T>(cfg.dtype));
                reference(goldenDesc, regions.data(), expected.data());
                return expected;
            },
            call, what);
    }

    // The further call of a partial case of two or more samples: once more
    // with the regions of odd samples moved (varied_voxel_roi), so that a
    // library that reads sample 0's region for every sample fails; the suite
    // hands its per-sample values in reverse order (reversed). Nothing
    // happens in other cases.
    template <class Reference, class Call>
    void further_call_varied_regions(const Resembled& resembled, Bound bound, Reference reference, Call call,
                                     CallSite site = CallSite()) {
        if (cfg.roi != Roi::Partial || !has_image_pairs(cfg)) return;
        further_call(resembled, varied_voxel_roi(cfg.size, cfg.roi, cfg.roiType), bound, reference, call,
                     CallName("with the regions of odd samples moved", site));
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

// What a voxel case's own call is handed, and what its own comparison reads,
// under the names they are written with:
// auto [src, desc, dst, roi, handle] = call_operands(c);
// const auto [actual, golden, desc, roiHost] = own_copies(c);
template <class T>
typename VoxelCase<T>::Operands call_operands(VoxelCase<T>& c) {
    return {c.src, c.desc, c.dst, c.roi, c.handle};
}
template <class T>
typename VoxelCase<T>::Compared own_copies(const VoxelCase<T>& c) {
    return {c.actual, c.golden, &c.goldenDesc, c.roiHost};
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_VOXEL_DRIVER_HPP
