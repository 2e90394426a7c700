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
#include "framework/value_text.hpp"
#include "framework/voxel_config_param.hpp"

namespace vexotest {

// Failing values a report describes one by one.
inline constexpr std::size_t kMaxReportedMismatches = 10;

// Within the scope of a VerdictOnly (on its thread), comparisons only tell a
// pass from a failure: each stops looking at values after its first failing
// one and describes none. The verdict is the one the full comparison gives;
// only the report is left out. The further-call step asks this of the
// destination start, whose mismatches it never prints.
class VerdictOnly {
public:
    VerdictOnly() : outer_(active()) { active() = true; }
    ~VerdictOnly() { active() = outer_; }
    VerdictOnly(const VerdictOnly&) = delete;
    VerdictOnly& operator=(const VerdictOnly&) = delete;

    static bool& active() {
        thread_local bool on = false;
        return on;
    }

private:
    bool outer_;
};

// Collects the failing values of one comparison.
class Mismatches {
public:
    explicit Mismatches(Bound bound)
        : bound_(bound),
          count_(0),
          visited_(0),
          equalPasses_(bound.abs >= 0.0 && bound.rel >= 0.0 && std::isfinite(bound.rel)),
          verdictOnly_(VerdictOnly::active()) {}

    // True once the verdict is known and no further value can change what
    // result() reports: a failing value under a VerdictOnly.
    bool settled() const { return verdictOnly_ && count_ != 0; }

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
        if (settled()) return;
        ++visited_;
        // With neither part of the bound negative (nor the relative one
        // infinite) a value equal to its reference always passes: diff 0
        // against a tolerance of at least 0, or the same infinity.
        if (actual == reference && equalPasses_) return;
        const double diff = std::fabs(actual - reference);
        const double tolerance = bound_(reference);
        if (std::isinf(reference)) {
            if (actual == reference) return;
        } else if (tolerance >= diff) {
            return;
        }
        if (count_ < kMaxReportedMismatches && !verdictOnly_) describe(locate(), actual, reference, diff, tolerance);
        ++count_;
    }

    testing::AssertionResult result() const {
        if (count_ == 0) return testing::AssertionSuccess();
        testing::AssertionResult failure = testing::AssertionFailure();
        if (verdictOnly_) return failure << "a value exceeded tolerance";
        failure << count_ << " of " << visited_ << " values exceeded tolerance:" << detail_.str();
        if (count_ > kMaxReportedMismatches) failure << "\n  ... (" << (count_ - kMaxReportedMismatches) << " more)";
        return failure;
    }

private:
    // One located line of the report (kept out of the value loop). Each
    // number is written apart from its partner (value_text): the actual
    // value from the reference, the difference from the tolerance.
    [[gnu::noinline]] void describe(const std::string& where, double actual, double reference, double diff,
                                    double tolerance) {
        detail_ << "\n  at " << where << ": actual=" << value_text(actual, reference)
                << " reference=" << value_text(reference, actual) << " diff=" << value_text(diff, tolerance)
                << " tolerance=" << value_text(tolerance, diff);
    }

    Bound bound_;
    std::size_t count_;
    std::size_t visited_;
    bool equalPasses_;
    bool verdictOnly_;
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
    // The walk of for_each_roi_io, left once the verdict is settled.
    for (Vexo32u n = 0; n < d.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], roiType);
        for (Vexo32u c = 0; c < d.c; ++c) {
            const std::size_t base = plane_base(d, n, c);
            for (Vexo32u y = 0; y < b.h; ++y) {
                if (mismatches.settled()) return mismatches.result();
                for (Vexo32u x = 0; x < b.w; ++x) {
                    const std::size_t i = plane_index(d, base, y, x);
                    mismatches.check(to_double(actual[i]), to_double(reference[i]), [&] {
                        return named_coord({{"n", n}, {"c", c}, {"row", y}, {"col", x}});
                    });
                }
            }
        }
    }
    return mismatches.result();
}

// Compares every logical element of an N-d tensor, row-major, located by its
// bracketed coordinate. Slack is never read.
template <class T>
testing::AssertionResult compare_nd(const T* actual, const T* reference, const VexotGenericDesc& d, Bound bound) {
    Mismatches mismatches(bound);
    for_each_nd_coord(d, [&](const NdDims& c) {
        if (mismatches.settled()) return;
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
                              if (mismatches.settled()) return;
                              mismatches.check(to_double(actual[dstIdx]), to_double(reference[dstIdx]), [&] {
                                  return named_coord({{"n", n}, {"c", c}, {"z", z}, {"y", y}, {"x", x}});
                              });
                          });
    return mismatches.result();
}

// The slot layout of the per-image results the running case compares, where
// the case's owner notes it for as long as it lives (one slot per image, or
// four: three channels and the three together): compare_reduction then names
// each failing slot's image and channel after it, "[4] (image 1, channel
// 0)", "[7] (image 1, all channels)". An array of another length is located
// by its slots alone.
class ReductionSlotNames {
public:
    ReductionSlotNames(std::size_t stride, std::size_t length)
        : previousStride_(stride_()), previousLength_(length_()) {
        stride_() = stride;
        length_() = length;
    }
    ~ReductionSlotNames() {
        stride_() = previousStride_;
        length_() = previousLength_;
    }
    ReductionSlotNames(const ReductionSlotNames&) = delete;
    ReductionSlotNames& operator=(const ReductionSlotNames&) = delete;

    // " (image n, channel c)" or " (image n, all channels)" for slot i of an
    // array of `length` results, "" where no layout of that length is noted.
    static std::string of_slot(std::size_t i, std::size_t length) {
        const std::size_t stride = stride_();
        if (stride == 0 || length != length_()) return "";
        const std::size_t channel = i % stride;
        return " (image " + std::to_string(i / stride) + ", " +
               (stride == 4 && channel == 3 ? std::string("all channels") : "channel " + std::to_string(channel)) +
               ")";
    }

private:
    static std::size_t& stride_() {
        static std::size_t stride = 0;
        return stride;
    }
    static std::size_t& length_() {
        static std::size_t length = 0;
        return length;
    }
    std::size_t previousStride_;
    std::size_t previousLength_;
};

// Compares a per-image result array slot by slot with the expected values;
// reads exactly golden.size() elements of `actual`.
template <class T>
testing::AssertionResult compare_reduction(const T* actual, const std::vector<double>& golden, Bound bound) {
    Mismatches mismatches(bound);
    const std::size_t length = golden.size();
    for (std::size_t i = 0; i < length; ++i)
        mismatches.check(to_double(actual[i]), golden[i],
                         [i, length] { return "[" + std::to_string(i) + "]" + ReductionSlotNames::of_slot(i, length); });
    return mismatches.result();
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_COMPARE_HPP
