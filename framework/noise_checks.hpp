// Checks of the random effects that hold whatever noise the library draws and
// whatever unit it reads its settings in: one image's (or sample's) block
// exactly as expected, or changed from it, or raised from it without a value
// lowered. A call checked this way starts, image by image, from a destination
// that cannot pass by itself: apart from the expected block where the block
// must come back unchanged, the unchanged block itself where it must change.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/voxel_config_param.hpp"

namespace vexotest {

// The settings of the Gaussian noise suites' further calls (image and voxel):
// kZero must give the identity, kSpread (mean 0, deviation 1) must change
// some value of its block however the library draws and whichever unit it
// reads (unit range or 8-bit levels), kRaise (mean 1, deviation 0) must raise
// every value below the top and lower none. Each suite says why its smallest
// block meets that with the certainty it needs.
struct NoiseSetting {
    float mean;
    float stdDev;
};
inline constexpr NoiseSetting kZero{0.0f, 0.0f};
inline constexpr NoiseSetting kSpread{0.0f, 1.0f};
inline constexpr NoiseSetting kRaise{1.0f, 0.0f};

// ---- images ------------------------------------------------------------------

// Image i's block of `actual` against `expected`, exactly (XYWH regions).
template <class T>
testing::AssertionResult image_block_equal(const T* actual, const T* expected, const VexotDesc& d,
                                           const std::vector<VexotROI>& rois, std::size_t i) {
    const std::vector<VexotROI> one = region_of_image_alone(rois, i);
    return compare_roi<T>(actual, expected, d, one.data(), VexotRoiType::XYWH, 0.0);
}

// Success when no element of image i's block lies below `before` and at least
// one lies above it.
template <class T>
testing::AssertionResult image_block_raised(const T* actual, const T* before, const VexotDesc& d,
                                            const std::vector<VexotROI>& rois, std::size_t i) {
    const std::vector<VexotROI> one = region_of_image_alone(rois, i);
    std::size_t lowered = 0, raised = 0, values = 0;
    std::string first;
    for_each_roi_io(d, one.data(), VexotRoiType::XYWH,
                    [&](Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t, std::size_t di) {
                        ++values;
                        const double a = to_double(actual[di]), b = to_double(before[di]);
                        if (a > b) ++raised;
                        if (a < b && lowered++ == 0)
                            first = "n=" + std::to_string(n) + " c=" + std::to_string(c) + " row=" +
                                    std::to_string(y) + " col=" + std::to_string(x);
                    });
    if (lowered == 0 && raised > 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << raised << " of " << values << " values raised, " << lowered
                                       << " lowered" << (first.empty() ? "" : " (first at " + first + ")");
}

// The destination start of a checked call: image by image, `expected` (the
// unchanged blocks) where apart(i) is false, moved apart from it in every
// compared element where apart(i) is true.
template <class T, class Apart>
std::vector<T> start_per_image(const std::vector<T>& expected, const VexotDesc& d, const std::vector<VexotROI>& rois,
                               DType dt, Apart apart) {
    std::vector<VexotROI> moved = rois;
    for (std::size_t i = 0; i < moved.size(); ++i)
        if (!apart(i)) moved[i].xywhROI = VexotRoiXywh{{0, 0}, 0, 0};
    return start_apart_from(expected, d, moved.data(), VexotRoiType::XYWH, dt);
}

// ---- voxel samples -----------------------------------------------------------

// Sample n of a voxel batch as a batch of one: the descriptor with one
// sample, and the element offset of sample n.
inline VexotGenericDesc one_sample(const VexotGenericDesc& d) {
    VexotGenericDesc one = d;
    one.dims[0] = 1;
    return one;
}
inline std::size_t sample_offset(const VexotGenericDesc& d, std::size_t n) { return n * d.strides[0]; }

// Sample n's block of `actual` against `expected`, exactly.
template <class T>
testing::AssertionResult sample_block_equal(const T* actual, const T* expected, const VexotGenericDesc& d,
                                            const std::vector<VexotROI3D>& rois, Roi3D type, std::size_t n) {
    const std::size_t o = sample_offset(d, n);
    return compare_voxel_roi<T>(actual + o, expected + o, one_sample(d), &rois[n], type, 0.0);
}

// Success when no element of sample n's block lies below `before` and at least
// one lies above it.
template <class T>
testing::AssertionResult sample_block_raised(const T* actual, const T* before, const VexotGenericDesc& d,
                                             const std::vector<VexotROI3D>& rois, Roi3D type, std::size_t n) {
    const std::size_t o = sample_offset(d, n);
    std::size_t lowered = 0, raised = 0, values = 0;
    for_each_voxel_roi_io(one_sample(d), &rois[n], type,
                          [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                              ++values;
                              const double a = to_double(actual[o + di]), b = to_double(before[o + di]);
                              if (a > b) ++raised;
                              if (a < b) ++lowered;
                          });
    if (lowered == 0 && raised > 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sample " << n << ": " << raised << " of " << values << " values raised, "
                                       << lowered << " lowered";
}

// The voxel destination start: `expected` where apart(n) is false, every
// element of sample n's block moved apart from it where apart(n) is true.
template <class T, class Apart>
std::vector<T> sample_start_per_sample(const std::vector<T>& expected, const VexotGenericDesc& d,
                                       const std::vector<VexotROI3D>& rois, Roi3D type, DType dt, Apart apart) {
    std::vector<T> start = expected;
    for (std::size_t n = 0; n < rois.size(); ++n) {
        if (!apart(n)) continue;
        const std::size_t o = sample_offset(d, n);
        for_each_voxel_roi_io(one_sample(d), &rois[n], type,
                              [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                                  start[o + di] = value_apart_from(expected[o + di], dt);
                              });
    }
    return start;
}

}  // namespace vexotest
