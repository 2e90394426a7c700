// Per-image reductions: the slot layout of their results, the walks their
// references are written with, and (from framework/compare.hpp) their
// comparator compare_reduction.
//
// Slot layout: stride 1 for one-channel batches, 4 otherwise; the value of
// image n, channel c sits at slot n*stride + c, and slot n*4 + 3 of a
// three-channel batch holds the value over all three channels.
#ifndef VEXOTEST_FRAMEWORK_REDUCTION_HPP
#define VEXOTEST_FRAMEWORK_REDUCTION_HPP

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include <vexo.h>

#include "framework/compare.hpp"
#include "framework/intensity.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

inline std::size_t reduction_stride(const VexotDesc& d) { return d.c == 1 ? 1 : 4; }

inline std::size_t reduction_length(const VexotDesc& d) { return static_cast<std::size_t>(d.n) * reduction_stride(d); }

// Region area in pixels, one entry per image.
inline std::vector<std::size_t> roi_pixel_counts(const VexotDesc& d, const VexotROI* roi, VexotRoiType type) {
    std::vector<std::size_t> counts(d.n, 0);
    for (Vexo32u i = 0; i < d.n; ++i) {
        const RoiBounds b = roi_bounds(roi[i], type);
        counts[i] = static_cast<std::size_t>(b.w) * static_cast<std::size_t>(b.h);
    }
    return counts;
}

// acc(n, c, value) for every value of every region, read where the region lies
// in the image; image, channel, row, column order.
template <class T, class Acc>
void for_each_roi_value(const T* src, const VexotDesc& d, const VexotROI* roi, VexotRoiType type, Acc acc) {
    for_each_roi_io(d, roi, type, [&](Vexo32u n, Vexo32u c, Vexo32u, Vexo32u, std::size_t srcIdx, std::size_t) {
        acc(n, c, to_double(src[srcIdx]));
    });
}

}  // namespace vexotest


// ---- the statistics suites: their shared case list and case setup ----

#include <gtest/gtest.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/further_call.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// Every statistics suite's cases: U8, F16, F32, I8 x PKD3, PLN3, PLN1 x both
// region modes x 2x160x160 and 2x137x167, host then Tavu (96 cases).
inline std::vector<TestConfig> statistics_configs() {
    return make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, presets::kLayoutsFull,
                        {Roi::Full, Roi::Partial}, {Size{2, 160, 160}, Size{2, 137, 167}});
}

// What every statistics case builds before its reference runs: the padded
// source descriptor (the case's own copy), the region array (the case's own
// copy and the pinned one the library is handed) and the input pattern
// (salt 0) over the whole buffer, row padding included.
template <typename Tin>
struct StatisticsInputs {
    VexotDesc inputDesc;             // the case's own descriptor
    std::size_t count;
    std::size_t bytes;
    std::size_t outLen;
    PinnedArray<VexotROI> roi;       // handed to the library
    std::vector<VexotROI> roiVec;    // the case's own regions
    std::vector<Tin> input;

    explicit StatisticsInputs(const TestConfig& cfg)
        : inputDesc(make_src_descriptor(cfg, true)),
          count(element_count(inputDesc)),
          bytes(byte_size(inputDesc, cfg.dtype)),
          outLen(reduction_length(inputDesc)),
          roi(cfg.backend, cfg.size.n),
          roiVec(make_roi(inputDesc, cfg.roi)),
          input(count) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];
        fill_input<Tin>(input.data(), count, cfg.dtype, 0);
    }
};

// Which input a statistics call sees: the pattern the case list is built on,
// or the contrast input below.
enum class StatisticsInput { Pattern, Contrast };

// The objects of one statistics case, in the order the case builds them: the
// inputs above, the expected values from reference(input, inputDesc, roiVec,
// Pattern) computed before anything reaches the library, the source operand
// (the whole padded input uploaded), the result array zeroed, the handle and
// the descriptor the library is handed (a copy of the case's own). The suite
// makes its own call and comparison with them, then its further calls
// (statistics_further_calls).
template <typename Tin, typename Tout>
struct StatisticsCase : StatisticsInputs<Tin>, Handed {
    template <typename Reference>
    StatisticsCase(const TestConfig& cfg, Reference reference)
        : StatisticsInputs<Tin>(cfg),
          golden(reference(this->input.data(), this->inputDesc, this->roiVec.data(), StatisticsInput::Pattern)),
          src(cfg.backend, this->bytes),
          out(cfg.backend, this->outLen),
          handle(cfg.backend, cfg.size.n),
          desc(this->inputDesc),
          slotNames(reduction_stride(this->inputDesc), this->outLen) {
        src.write(this->input.data(), this->bytes);
        for (std::size_t i = 0; i < this->outLen; ++i) out[i] = Tout(0);
    }

    // The case's descriptor and regions into what the library is handed.
    void restore() override {
        desc = this->inputDesc;
        for (std::size_t i = 0; i < this->roiVec.size(); ++i) this->roi[i] = this->roiVec[i];
    }

    // New regions of the case (one per image), handed at once.
    void set_regions(const std::vector<VexotROI>& regions) {
        this->roiVec = regions;
        restore();
    }

    std::vector<double> golden;
    DeviceTensor src;
    PinnedArray<Tout> out;           // the library writes its results here
    VexoHandle handle;
    VexotDesc desc;                  // handed to the library
    ReductionSlotNames slotNames;    // mismatches name each slot's image and channel
};

// What a statistics case's own call is handed, and what its own comparison
// reads (the results the library wrote into the case's result array and the
// expected values), under the names they are written with:
// auto [src, desc, out, outLen, roi, handle] = call_operands(c);
// const auto [out, golden] = own_copies(c);
template <typename Tout>
struct StatisticsOperands {
    DeviceTensor& src;
    VexotDesc& desc;
    PinnedArray<Tout>& out;
    std::size_t outLen;
    PinnedArray<VexotROI>& roi;
    VexoHandle& handle;
};
template <typename Tin, typename Tout>
StatisticsOperands<Tout> call_operands(StatisticsCase<Tin, Tout>& c) {
    return StatisticsOperands<Tout>{c.src, c.desc, c.out, c.outLen, c.roi, c.handle};
}
template <typename Tout>
struct StatisticsResults {
    const PinnedArray<Tout>& out;
    const std::vector<double>& golden;
};
template <typename Tin, typename Tout>
StatisticsResults<Tout> own_copies(const StatisticsCase<Tin, Tout>& c) {
    return StatisticsResults<Tout>{c.out, c.golden};
}

// The channel turns of the contrast input (below) of the further calls: the
// first call, on the case's own regions, then the second (in partial cases
// with the regions of odd images moved) and, for the maxima and minima, the
// third, on the case's regions again. Over the three turns every channel of
// a three-channel batch holds the largest and the smallest value over all
// three channels in every image.
inline constexpr Vexo32u kContrastTurnFirst = 0;
inline constexpr Vexo32u kContrastTurnSecond = 2;
inline constexpr Vexo32u kContrastTurnThird = 1;

// The contrast input: inside every region, mid-range values that differ per
// image and per channel (channel c of image n offset by 20 * ((c + n + turn)
// mod 3), plus 10 per image, plus a ripple of 0..10 over the region's rows and
// columns), so that their maxima, minima, means and deviations lie away from
// the element type's extremes and change from image to image and channel to
// channel. The channel whose offset is 40 holds the image's largest value over
// all three channels, some 20 levels above the others' largest, and the one
// whose offset is 0 its smallest; image 0 and image 1 give these to different
// channels, and each turn to another one, so that the three turns give every
// image's extremes to every channel. The 10 levels per image rise from image
// to image in the first and second turns and fall in the third, so a later
// image's extremes lie above an earlier one's in one turn and below in
// another. In each channel of every region one pixel lies one level above the
// ripple and one one level below it, alone: the largest at the region's
// bottom-right corner and the smallest at its top-left in the first and second
// turns, the other way round in the third, so that each channel's largest and
// smallest value lies alone in the region's first and last row and column.
// Everywhere else, row padding included, the type's extremes (255/0, 127/-128,
// 1/0) alternate along rows and down columns, so that every channel's padding
// holds both, even one column of it. A result taken over the whole buffer or
// image, at the wrong place, from another image or channel, or from the type's
// range instead of the data, differs from the region's; so do an all-channel
// result that leaves a channel out, an extreme carried from one image into the
// next, and one that leaves out a region's first or last row or column.
template <typename Tin>
std::vector<Tin> statistics_contrast_input(const VexotDesc& d, const VexotROI* roi, VexotRoiType type, DType dt,
                                           Vexo32u turn) {
    // Each stored value once: 8-bit level b (0 to 255) as the type holds it.
    std::vector<Tin> level(256);
    for (unsigned b = 0; b < 256; ++b) level[b] = from_double<Tin>(from_unit(b / 255.0, dt));
    const std::size_t count = element_count(d);
    std::vector<Tin> input(count);
    // Element i holds 255 where i + i / hStride is even: each padded row starts
    // on the parity of row * (hStride + 1) and alternates along it.
    const std::size_t rowLength = d.strides.hStride;
    for (std::size_t start = 0, row = 0; start < count; start += rowLength, ++row) {
        bool high = (row * (rowLength + 1)) % 2 == 0;
        const std::size_t end = std::min(count, start + rowLength);
        for (std::size_t i = start; i < end; ++i, high = !high) input[i] = level[high ? 255 : 0];
    }
    const bool descending = turn == kContrastTurnThird;
    for (Vexo32u n = 0; n < d.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], type);
        const unsigned image = 10u * (descending ? d.n - 1u - n : n);
        for (Vexo32u c = 0; c < d.c; ++c) {
            const unsigned base = 59u + 20u * ((c + n + turn) % 3u) + image;
            const std::size_t plane = plane_base(d, n, c);
            // The ripple (7x + 13y) mod 11 one level up (1..11), so that the
            // pixel below it is 0 and the one above 12.
            for (Vexo32u y = 0; y < b.h; ++y) {
                unsigned ripple = (13u * y) % 11u;
                for (Vexo32u x = 0; x < b.w; ++x, ripple = ripple >= 4u ? ripple - 4u : ripple + 7u)
                    input[plane_index(d, plane, b.y0 + y, b.x0 + x)] = level[std::min(base + 1u + ripple, 255u)];
            }
            // The two pixels beyond the ripple: bottom-right, then top-left.
            if (b.w == 0 || b.h == 0) continue;
            const Tin low = level[std::min(base, 255u)], high = level[std::min(base + 12u, 255u)];
            if (b.w * b.h > 1) input[plane_index(d, plane, b.y0 + b.h - 1, b.x0 + b.w - 1)] = descending ? low : high;
            input[plane_index(d, plane, b.y0, b.x0)] = descending ? high : low;
        }
    }
    return input;
}

// One further call of a statistics case: the contrast input of `turn` over
// the regions `regions`, named `what` in a failure.
struct StatisticsFurtherInput {
    std::vector<VexotROI> regions;
    Vexo32u turn;
    std::string what;
};

// What a statistics suite's result over all three channels is: one
// channel's own value (the maximum, the minimum), which only the channel
// holding the extreme decides, or a value every channel's values go into
// (mean, deviation, sum), which any channel left out already moves on the
// first turn.
enum class AllChannelResult { Extreme, Combined };

// The further calls of a statistics case, in order: the contrast input on the
// case's regions; then the contrast input of the second turn, in partial
// cases of two or more images over regions that differ per image (odd
// images' regions moved to another origin and size, varied_roi), so that a
// library that reads image 0's region for every image fails, and otherwise,
// for the maxima and minima, over the case's regions again: a library with a
// path of its own for whole images meets every turn there too; last, for the
// maxima and minima, the third turn on the case's regions.
inline std::vector<StatisticsFurtherInput> statistics_further_inputs(const TestConfig& cfg, const VexotDesc& d,
                                                                     AllChannelResult all) {
    std::vector<StatisticsFurtherInput> inputs{{make_roi(d, cfg.roi), kContrastTurnFirst, "on the contrast input"}};
    if (cfg.roi == Roi::Partial && has_image_pairs(cfg))
        inputs.push_back({varied_roi(d, cfg.roi), kContrastTurnSecond,
                          "on the contrast input, with the regions of odd images moved"});
    else if (all == AllChannelResult::Extreme)
        inputs.push_back({make_roi(d, cfg.roi), kContrastTurnSecond, "on the contrast input, with the channels turned"});
    if (all == AllChannelResult::Extreme)
        inputs.push_back({make_roi(d, cfg.roi), kContrastTurnThird,
                          "on the contrast input, turned once more, later images lower"});
    return inputs;
}

// A result of type Tout far from v, beyond every statistics bound: v + 1000
// for the 64-bit sums and the floating-point results; for the 8-bit maxima
// and minima, which cannot hold that, v moved by 127: up where the type
// holds v + 127 (v up to 128 for unsigned char, up to 0 for signed char),
// down otherwise. A start value that is not finite (an empty region's
// extreme) gives 0.
template <typename Tout>
Tout result_apart_from(double v) {
    if (!std::isfinite(v)) return Tout(0);
    if constexpr (std::is_integral<Tout>::value && sizeof(Tout) == 1) {
        const double top = static_cast<double>(std::numeric_limits<Tout>::max());
        return static_cast<Tout>(v + 127.0 <= top ? v + 127.0 : v - 127.0);
    } else {
        return from_double<Tout>(v + 1000.0);
    }
}

// The further calls of a statistics case (statistics_further_inputs), made
// after the suite's own call and comparison with call() (the suite's library
// call on the case's src, desc, out, outLen, roi and handle) through the
// further-call step, the case's pinned result array their destination: for
// each, the contrast input uploaded, the expected values from reference(...,
// Contrast) on the case's own descriptor and the call's regions, the result
// array started apart from every expected value (result_apart_from), the
// case's descriptor and the call's regions handed afresh, and every slot
// compared within `bound`. A fatal failure ends them. `all` says what the
// suite's all-channel result is.
template <typename Tin, typename Tout, typename Reference, typename Call>
void statistics_further_calls(const TestConfig& cfg, StatisticsCase<Tin, Tout>& c, Reference reference, Call call,
                              Bound bound, AllChannelResult all = AllChannelResult::Combined,
                              CallSite site = CallSite()) {
    const CallTarget<Tout, std::vector<double>> results{
        &c, c.out, c.handle,
        [](const std::vector<double>& expected) {
            std::vector<Tout> start(expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) start[i] = result_apart_from<Tout>(expected[i]);
            return start;
        },
        [bound](const std::vector<Tout>& actual, const std::vector<double>& expected) {
            return compare_reduction<Tout>(actual.data(), expected, bound);
        }};
    const std::vector<StatisticsFurtherInput> inputs = statistics_further_inputs(cfg, c.inputDesc, all);
    for (const StatisticsFurtherInput& f : inputs) {
        if (testing::Test::HasFatalFailure()) return;
        const std::vector<Tin> input =
            statistics_contrast_input<Tin>(c.inputDesc, f.regions.data(), VexotRoiType::XYWH, cfg.dtype, f.turn);
        c.src.write(input.data(), c.bytes);
        c.set_regions(f.regions);
        further_call<Tout>(
            Resembled::no_case(), results,
            [&] { return reference(input.data(), c.inputDesc, c.roiVec.data(), StatisticsInput::Contrast); }, call,
            CallName(f.what, site));
    }
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_REDUCTION_HPP
