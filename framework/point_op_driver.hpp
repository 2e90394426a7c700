// The case flow of the point operations (the colour suites, the bitwise
// suites and magnitude), written once: every suite maps each image's region
// through its own operation, with one set of values per image or none, and
// compares the region-sized block at the top-left corner of every
// destination image with the suite's reference.
//
// - The buffers (PointOpCase): the source filled flat over the whole padded
//   buffer (a suite may shape it), an optional second source, the expected
//   output and the destination started as a copy of the source or from a
//   flat fill of their own, the device operands and the handle, and the
//   descriptors and regions handed to the library beside the case's own
//   (CallArguments).
// - What is a suite's own (PointOp): how per-image values go into the
//   arrays it hands the library, its reference for one value given to every
//   image, its call, its bound, and the case names of the behaviours a value
//   exercises. An operation with no values of its own states only its
//   reference, its entry point and its bound (point_op_without_values).
// - The calls. The suite writes the case's own call and comparison itself,
//   so that a failure names its entry point and comparison:
//     point_case_start(c, ops, value);   // values, expected output, start
//     {
//         auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
//         ASSERT_EQ(vexot_...(src.ptr(), &srcDesc, ...), VEXO_SUCCESS);
//     }
//     c.finish();                          // wait and read back
//     {
//         const auto [actual, golden, dstDesc, roi] = own_copies(c);
//         EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, ...));
//     }
//     point_further_calls(c, ops, value, further, other);
//   A status other than VEXO_SUCCESS ends the case there. The further calls
//   are the suite's calls with other values for every image, then one call
//   in which odd images have values, and in partial-region cases regions, of
//   their own. Each is the further-call step (further_call): left out while
//   the skip list lists a behaviour it exercises, handed fresh copies of the
//   case's descriptors and regions, started from a destination apart from
//   its expected block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// ---- the case list ----------------------------------------------------------------

// The configurations of a point-operation suite with the element types
// `types`, whole and partial regions each: first the tail width 2x36x55 with
// every layout pair of `pairs`, then 2x36x48 and 1x45x13 with the same-layout
// pairs of `layouts`.
inline std::vector<TestConfig> point_op_configs(const std::vector<DType>& types, const std::vector<LayoutConv>& pairs,
                                                const std::vector<Layout>& layouts) {
    using namespace presets;
    return concat_configs({
        make_configs(types, pairs, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(types, layouts, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

// Those of an operation on any channel count (one and three channels).
inline std::vector<TestConfig> point_op_configs(const std::vector<DType>& types) {
    return point_op_configs(types, presets::kLayoutsFullConv, presets::kLayoutsFull);
}

// Those of an operation on three-channel images only.
inline std::vector<TestConfig> point_op_configs_three_channels(const std::vector<DType>& types) {
    return point_op_configs(types, presets::kLayouts3ChConv, presets::kLayouts3Ch);
}

// ---- the buffers ----------------------------------------------------------------

// How a source of a point-operation case is filled.
template <typename T>
using PointOpFill = void (*)(T* buf, std::size_t count, const VexotDesc& d, DType dt);

// The flat pattern with salt 0, over the whole buffer, row slack included.
template <typename T>
void fill_point_flat(T* buf, std::size_t count, const VexotDesc&, DType dt) {
    fill_input<T>(buf, count, dt, 0);
}

// The flat pattern with salt 1: the second source of an operation on two.
template <typename T>
void fill_point_flat_second(T* buf, std::size_t count, const VexotDesc&, DType dt) {
    fill_input<T>(buf, count, dt, 1);
}

// Element i holds (97 + 53 i) mod 256: every byte value in every run of 256
// elements, in an order unlike the flat pattern's, so that the bits of two
// sources meet in every combination (the second source of the bitwise
// operations).
template <typename T>
void fill_point_byte_steps(T* buf, std::size_t count, const VexotDesc&, DType) {
    for (std::size_t i = 0; i < count; ++i) buf[i] = from_double<T>(static_cast<double>((97 + 53 * i) % 256));
}

// The options of a point-operation case's buffers.
template <typename T>
struct PointOpSetup {
    PointOpFill<T> fill = fill_point_flat<T>;  // the source
    PointOpFill<T> second = nullptr;           // the second source, when the operation has one
    std::optional<int> dstSalt;                // the destination start: a flat fill with this salt,
                                               // or else a copy of the source
};

// The buffers of one point-operation case. Every buffer is sized by the
// source descriptor (padded rows): the case lists pair only layouts of equal
// element counts.
template <typename T>
struct PointOpCase : CallArguments {
    explicit PointOpCase(const TestConfig& config, const PointOpSetup<T>& setup = {})
        : CallArguments(config.backend, make_src_descriptor(config, true), make_dst_descriptor(config, true),
                        make_roi(make_src_descriptor(config, true), config.roi)),
          cfg(config),
          count(element_count(inputDesc)),
          bytes(byte_size(inputDesc, config.dtype)),
          input(count),
          dstInit(count),
          actual(count),
          src(config.backend, bytes),
          dst(config.backend, bytes),
          handle(config.backend, config.size.n) {
        setup.fill(input.data(), count, inputDesc, cfg.dtype);
        if (setup.second != nullptr) {
            input2.resize(count);
            setup.second(input2.data(), count, inputDesc, cfg.dtype);
            src2.emplace(cfg.backend, bytes);
            src2->write(input2.data(), bytes);
        }
        if (setup.dstSalt) {
            fill_input<T>(dstInit.data(), count, cfg.dtype, *setup.dstSalt);
        } else {
            dstInit = input;
        }
        golden = dstInit;
        src.write(input.data(), bytes);
    }

    // Waits for the library's work and reads the destination back into
    // actual.
    void finish() {
        handle.sync();
        dst.read(actual.data(), bytes);
    }

    TestConfig cfg;
    std::size_t count;
    std::size_t bytes;
    std::vector<T> input;    // the (first) source
    std::vector<T> input2;   // the second source, when the operation has one
    std::vector<T> dstInit;  // the destination start of the case's own call
    std::vector<T> golden;   // the expected output of the case's own call
    std::vector<T> actual;   // what the case's own call wrote
    DeviceTensor src;
    std::optional<DeviceTensor> src2;
    DeviceTensor dst;
    VexoHandle handle;
    // srcDesc, dstDesc and roi (handed to the library) and inputDesc,
    // goldenDesc and roiVec (the case's own) come from CallArguments.
};

// What the case's own call is handed, under the names it is written with:
// auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c). An
// operation on two sources names the first src1 and takes src2 = *c.src2.
template <typename T>
ImageOperands call_operands(PointOpCase<T>& c) {
    return ImageOperands{c.src, c.srcDesc, c.dst, c.dstDesc, c.roi, c.handle};
}

// ---- what a suite states -----------------------------------------------------------

// What a point-operation suite states of its own, for the parameter record P.
template <typename T, typename P>
struct PointOp {
    // Image i's value values[i] into the arrays handed to the library.
    std::function<void(const std::vector<P>& values)> set;
    // The suite's reference with one value for every image, the regions
    // given, reading the case's own source and descriptors, into out.
    std::function<void(const P& value, const VexotROI* roi, T* out)> reference;
    // The library call of the further calls, handed what the library gets
    // through pointers; it returns the call's status. (The case's own call is
    // written out in the suite.)
    std::function<VexoStatus(DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc,
                             PinnedArray<VexotROI>& roi, VexoHandle& handle)>
        call;
    // The bound of every element a further call compares.
    Bound bound;
    // The registered records (values of the suite's instantiation) whose
    // cases of the running configuration a value exercises: a further call
    // with that value is left out while the skip list lists one of them
    // other than the running case (resembled_cases).
    std::function<std::vector<P>(const P& value)> resembles;
};

// The behaviours of a suite that registers, for every configuration, one
// case per value of `registered` (the values of its instantiation): a value
// exercises the case with its own token when the suite registers one, and
// no case otherwise. The running case is never asked about: it runs, so the
// list does not list it, and a further call that exercises only what it
// exercises asks nothing.
template <typename P>
std::function<std::vector<P>(const P&)> resembles_registered(const std::vector<P>& registered) {
    return [registered](const P& value) {
        for (const P& r : registered)
            if (r.name() == value.name()) return std::vector<P>{r};
        return std::vector<P>{};
    };
}

// For a suite whose cases are its configurations alone: the running case is
// the only one of its configuration, so no value resembles another case.
template <typename P>
std::function<std::vector<P>(const P&)> resembles_no_other_case() {
    return [](const P&) { return std::vector<P>{}; };
}

// The value of an operation that takes none: the images of a batch differ
// only by their regions, and a case is its configuration alone.
struct NoValues {
    std::string name() const { return ""; }
};

// The entry points of the operations with no values of their own, on one
// source or on two.
using OneSourceEntry = VexoStatus (*)(VexoPtr_t, VexotDescPtr, VexoPtr_t, VexotDescPtr, VexotROIPtr, VexotRoiType,
                                      vexoHandle_t, VexoBackend);
using TwoSourceEntry = VexoStatus (*)(VexoPtr_t, VexoPtr_t, VexotDescPtr, VexoPtr_t, VexotDescPtr, VexotROIPtr,
                                      VexotRoiType, vexoHandle_t, VexoBackend);

// The call of an entry point on one source, or on two: the case's first and
// second.
template <typename T>
VexoStatus call_entry(PointOpCase<T>& c, OneSourceEntry entry, DeviceTensor& src, VexotDesc& srcDesc,
                      DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi, VexoHandle& handle) {
    return entry(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), VexotRoiType::XYWH, handle.get(),
                 c.cfg.backend);
}
template <typename T>
VexoStatus call_entry(PointOpCase<T>& c, TwoSourceEntry entry, DeviceTensor& src, VexotDesc& srcDesc,
                      DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi, VexoHandle& handle) {
    return entry(src.ptr(), c.src2->ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), VexotRoiType::XYWH,
                 handle.get(), c.cfg.backend);
}

// What a suite of an operation with no values states: its bound, its
// reference (the regions given, into out) and its entry point, which its
// further calls are made through.
template <typename T, typename Entry>
PointOp<T, NoValues> point_op_without_values(PointOpCase<T>& c, Bound bound,
                                             std::function<void(const VexotROI* roi, T* out)> reference,
                                             Entry entry) {
    return PointOp<T, NoValues>{
        [](const std::vector<NoValues>&) {},
        [reference](const NoValues&, const VexotROI* roi, T* out) { reference(roi, out); },
        [&c, entry](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc,
                    PinnedArray<VexotROI>& roi, VexoHandle& handle) {
            return call_entry(c, entry, src, srcDesc, dst, dstDesc, roi, handle);
        },
        bound, resembles_no_other_case<NoValues>()};
}

// ---- the calls ----------------------------------------------------------------------

// The suite's call with image i given values[i], handed the case's arguments
// as they stand.
template <typename T, typename P>
VexoStatus point_call(PointOpCase<T>& c, const PointOp<T, P>& ops, const std::vector<P>& values) {
    ops.set(values);
    return ops.call(c.src, c.srcDesc, c.dst, c.dstDesc, c.roi, c.handle);
}

// The region-sized blocks at the top-left corner of every destination image,
// with the case's own descriptor and regions, within the suite's bound.
template <typename T, typename P>
CallTarget<T> point_blocks(PointOpCase<T>& c, const PointOp<T, P>& ops) {
    return image_blocks<T>(c, c.dst, c.handle, c.cfg.dtype, ops.bound);
}

// The expected output of a call with image i given values[i] and the case's
// regions, from the destination start dstInit: one reference run when every
// image gets the same value (the reference reads every image's own region),
// else image by image with that image's value and region alone
// (per_image_alone_expected).
// Values are told apart by their case-name tokens.
template <typename T, typename P>
std::vector<T> point_expected(const PointOpCase<T>& c, const PointOp<T, P>& ops, const std::vector<P>& values) {
    const bool same =
        std::all_of(values.begin(), values.end(), [&](const P& v) { return v.name() == values[0].name(); });
    if (!same) {
        return per_image_alone_expected(c.dstInit, c.goldenDesc, c.roiVec,
                                        [&](Vexo32u i, const VexotROI* rois, T* out) {
                                            ops.reference(values[i], rois, out);
                                        });
    }
    std::vector<T> golden = c.dstInit;
    ops.reference(values[0], c.roiVec.data(), golden.data());
    return golden;
}

// The case's own call made ready, every image given `value`: the expected
// output from the destination start dstInit, the case's descriptors and
// regions handed afresh, the destination written with dstInit and the values
// set into the arrays the library is handed. The suite then makes the call
// and compares (call_operands, finish, own_copies).
template <typename T, typename P>
void point_case_start(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& value) {
    const std::vector<P> values(c.cfg.size.n, value);
    c.golden = point_expected(c, ops, values);
    c.restore();
    c.dst.write(c.dstInit.data(), c.bytes);
    ops.set(values);
}

// The registered cases whose behaviours the values exercise, but the
// running case (`own`'s), each once.
template <typename T, typename P>
Resembled point_values_resemble(const PointOpCase<T>& c, const PointOp<T, P>& ops, const P& own,
                                const std::vector<P>& values) {
    std::vector<P> records;
    for (const P& v : values)
        for (const P& r : ops.resembles(v)) records.push_back(r);
    return resembled_cases(c.cfg, own, records);
}

// A further call of the case whose own value is `own`, with image i given
// values[i] and the case's current regions, through the further-call step.
// `what` names the call in a failure.
template <typename T, typename P>
void point_further_call(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& own, const std::vector<P>& values,
                        const CallName& what) {
    further_call<T>(
        point_values_resemble(c, ops, own, values), point_blocks(c, ops),
        [&] { return point_expected(c, ops, values); }, [&] { return point_call(c, ops, values); }, what);
}

// The call in which the images of a batch differ: even images keep the
// case's value, odd ones get `other`, and in partial-region cases odd images
// get another region (varied_roi). A library that reads image 0's value or
// region for every image fails it. Made in cases of two or more images where
// something differs; the case keeps the moved regions afterwards.
template <typename T, typename P>
void point_call_with_odd_images_varied(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& value, const P& other,
                                       CallSite site = CallSite()) {
    const Vexo32u n = c.cfg.size.n;
    const bool sameValue = value.name() == other.name();
    if (!has_image_pairs(c.cfg) || (sameValue && c.cfg.roi == Roi::Full)) return;
    c.set_regions(varied_roi(c.inputDesc, c.cfg.roi));
    point_further_call(c, ops, value, alternating(n, value, other),
                       CallName(sameValue ? "the regions of odd images moved"
                                          : "images with values and regions of their own",
                                site));
}

// The further calls of a case whose own call was made with `value`: one with
// each of `further` for every image, then the call in which odd images get
// `other`. A fatal failure ends them.
template <typename T, typename P>
void point_further_calls(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& value, const std::vector<P>& further,
                         const P& other, CallSite site = CallSite()) {
    for (const P& v : further) {
        if (testing::Test::HasFatalFailure()) return;
        point_further_call(c, ops, value, std::vector<P>(c.cfg.size.n, v),
                           CallName("every image with " + v.name(), site));
    }
    if (!testing::Test::HasFatalFailure()) point_call_with_odd_images_varied(c, ops, value, other, site);
}

// Those of an operation with no values: in partial-region batches of two or
// more images, the call in which the regions of odd images are moved.
template <typename T>
void point_further_calls(PointOpCase<T>& c, const PointOp<T, NoValues>& ops, CallSite site = CallSite()) {
    point_further_calls(c, ops, NoValues{}, {}, NoValues{}, site);
}

}  // namespace vexotest
