// Comparators and the mismatch report they share.
//
// A comparator feeds every compared value, with a text locating it, to one
// Mismatches collector and returns its result(): success, or a failure whose
// message is the mismatch report, e.g.
//
//   13 of 2592 values exceeded tolerance:
//     at n=0 c=0 row=0 col=3: actual=130 reference=128 diff=2 tolerance=1
//     ... (ten located lines in all)
//     ... (3 more)
#ifndef VEXOTEST_FRAMEWORK_COMPARE_HPP
#define VEXOTEST_FRAMEWORK_COMPARE_HPP

#include <cmath>
#include <cstddef>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "framework/voxel_config_param.hpp"

namespace vexotest {

// Failing values a report describes one by one.
inline constexpr std::size_t kMaxReportedMismatches = 10;

// Collects the failing values of one comparison.
class Mismatches {
public:
    explicit Mismatches(Bound bound) : bound_(bound), count_(0), visited_(0) {}

    // A value passes when |actual - reference| <= |reference|*rel + abs (one
    // fused multiply-add). Against an infinite reference only the same
    // infinity passes: the bound would be infinite (or NaN with rel = 0) and
    // would pass any finite value while failing the right one. Any NaN fails.
    void check(double actual, double reference, const std::string& where) {
        check(actual, reference, [&where]() -> const std::string& { return where; });
    }

    // The same, with the location made by locate() only for a failing value
    // that the report describes.
    template <class Locate, class = decltype(std::declval<Locate&>()())>
    void check(double actual, double reference, Locate&& locate) {
        ++visited_;
        const double diff = std::fabs(actual - reference);
        const double tolerance = bound_(reference);
        if (std::isinf(reference)) {
            if (actual == reference) return;
        } else if (tolerance >= diff) {
            return;
        }
        if (count_ < kMaxReportedMismatches)
            detail_ << "\n  at " << locate() << ": actual=" << actual << " reference=" << reference << " diff=" << diff
                    << " tolerance=" << tolerance;
        ++count_;
    }

    testing::AssertionResult result() const {
        if (count_ == 0) return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure();
        failure << count_ << " of " << visited_ << " values exceeded tolerance:" << detail_.str();
        if (count_ > kMaxReportedMismatches) failure << "\n  ... (" << (count_ - kMaxReportedMismatches) << " more)";
        return failure;
    }

private:
    Bound bound_;
    std::size_t count_;
    std::size_t visited_;
    std::ostringstream detail_;
};

// "n=0 c=2 row=5 col=17"
inline std::string named_coord(std::initializer_list<std::pair<const char*, std::size_t>> axes) {
    std::string text;
    const char* sep = "";
    for (const auto& axis : axes) {
        text += sep;
        text += axis.first;
        text += "=";
        text += std::to_string(axis.second);
        sep = " ";
    }
    return text;
}

// "[1,4,11,18]"
inline std::string bracket_coord(const NdDims& coord) {
    std::string text = "[";
    for (std::size_t i = 0; i < coord.size(); ++i) {
        if (i != 0) text += ",";
        text += std::to_string(coord[i]);
    }
    return text + "]";
}

// Compares the region-sized block at the top-left corner of every destination
// image (rows and columns counted from the image's origin; the region's
// position does not move it). Row slack and the rest of the image are never
// read.
template <class T>
testing::AssertionResult compare_roi(const T* actual, const T* reference, const VexotDesc& d, const VexotROI* roi,
                                     VexotRoiType roiType, Bound bound) {
    Mismatches mismatches(bound);
    for_each_roi_io(d, roi, roiType,
                    [&](Vexo32u n, Vexo32u c, Vexo32u y, Vexo32u x, std::size_t, std::size_t dstIdx) {
                        mismatches.check(to_double(actual[dstIdx]), to_double(reference[dstIdx]), [&] {
                            return named_coord({{"n", n}, {"c", c}, {"row", y}, {"col", x}});
                        });
                    });
    return mismatches.result();
}

// Compares every logical element of an N-d tensor, row-major, located by its
// bracketed coordinate. Slack is never read.
template <class T>
testing::AssertionResult compare_nd(const T* actual, const T* reference, const VexotGenericDesc& d, Bound bound) {
    Mismatches mismatches(bound);
    for_each_nd_coord(d, [&](const NdDims& c) {
        const std::size_t o = nd_offset(d, c);
        mismatches.check(to_double(actual[o]), to_double(reference[o]), [&] { return bracket_coord(c); });
    });
    return mismatches.result();
}

// Compares, per sample and channel, the region-sized block at the origin of
// the destination volume, located by region-relative coordinates.
template <class T>
testing::AssertionResult compare_voxel_roi(const T* actual, const T* reference, const VexotGenericDesc& desc,
                                           const VexotROI3D* roi, Roi3D type, Bound bound) {
    Mismatches mismatches(bound);
    for_each_voxel_roi_io(desc, roi, type,
                          [&](Vexo32u n, Vexo32u c, Vexo32u z, Vexo32u y, Vexo32u x, std::size_t, std::size_t dstIdx) {
                              mismatches.check(to_double(actual[dstIdx]), to_double(reference[dstIdx]), [&] {
                                  return named_coord({{"n", n}, {"c", c}, {"z", z}, {"y", y}, {"x", x}});
                              });
                          });
    return mismatches.result();
}

// Compares a per-image result array slot by slot with the expected values;
// reads exactly golden.size() elements of `actual`.
template <class T>
testing::AssertionResult compare_reduction(const T* actual, const std::vector<double>& golden, Bound bound) {
    Mismatches mismatches(bound);
    for (std::size_t i = 0; i < golden.size(); ++i)
        mismatches.check(to_double(actual[i]), golden[i], [i] { return "[" + std::to_string(i) + "]"; });
    return mismatches.result();
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_COMPARE_HPP
