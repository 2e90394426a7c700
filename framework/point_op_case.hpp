// The case flow of the colour suites, written once: every suite maps each
// image's region through its own operation, one parameter value per image,
// and compares the region-sized block at the top-left corner of every
// destination image with the suite's reference.
//
// - The buffers (PointOpCase): the source filled flat over the whole padded
//   buffer (a suite may shape it), an optional second source with salt 1, the
//   expected output and the destination started as a copy of the source or
//   from a flat fill of their own, the device operands and the handle, and
//   the descriptors and regions handed to the library beside the case's own
//   (CallArguments).
// - What is a suite's own (PointOp): how per-image values go into the
//   arrays it hands the library, its reference for one value given to every
//   image, its call and its comparison (each with the suite's own text), and
//   the case names of the behaviours a value exercises.
// - The calls (run_point_op): the case's own call, the suite's further calls
//   with other values, and one call in which the images of a batch have
//   values, and in partial-region cases regions, of their own. A further call
//   is left out while the skip list lists a behaviour it exercises, starts
//   from a destination apart from its expected block and is handed fresh
//   copies of the case's descriptors and regions.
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
#include "framework/tensor_setup.hpp"

namespace vexotest {

// How the source of a colour case is filled: the flat pattern with salt 0
// unless the suite shapes it.
template <typename T>
using PointOpFill = void (*)(T* buf, std::size_t count, const VexotDesc& d, DType dt);

template <typename T>
void fill_point_flat(T* buf, std::size_t count, const VexotDesc&, DType dt) {
    fill_input<T>(buf, count, dt, 0);
}

// The options of a colour case's buffers.
template <typename T>
struct PointOpSetup {
    PointOpFill<T> fill = fill_point_flat<T>;  // the source
    bool secondSource = false;                 // a second source filled flat with salt 1
    std::optional<int> dstSalt;                // the destination start: a flat fill with this salt,
                                               // or else a copy of the source
};

// The buffers of one colour case. Every buffer is sized by the source
// descriptor (padded rows): the case lists pair only layouts of equal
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
        if (setup.secondSource) {
            input2.resize(count);
            fill_input<T>(input2.data(), count, cfg.dtype, 1);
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

    // Waits for the library's work and reads the destination back.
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
    std::vector<T> golden;
    std::vector<T> actual;
    DeviceTensor src;
    std::optional<DeviceTensor> src2;
    DeviceTensor dst;
    VexoHandle handle;
    // srcDesc, dstDesc and roi (handed to the library) and inputDesc,
    // goldenDesc and roiVec (the case's own) come from CallArguments.
};

// What a colour suite states of its own, for the parameter record P.
template <typename T, typename P>
struct PointOp {
    // Image i's value values[i] into the arrays handed to the library.
    std::function<void(const std::vector<P>& values)> set;
    // The suite's reference with one value for every image, the regions
    // given, reading the case's own source and descriptors, into out.
    std::function<void(const P& value, const VexotROI* roi, T* out)> reference;
    // The library call (its status asserted in the suite's own words),
    // handed what the library gets through pointers.
    std::function<void(DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc,
                       PinnedArray<VexotROI>& roi, VexoHandle& handle)>
        call;
    // The comparison of the blocks (in the suite's own words), handed the
    // case's own descriptor and regions.
    std::function<void(const std::vector<T>& actual, const std::vector<T>& golden, const VexotDesc& dstDesc,
                       const std::vector<VexotROI>& roi)>
        compare;
    // The case names of the behaviours a value exercises, registered cases of
    // the running suite other than the running case (none when the value
    // exercises only what the running case exercises): a further call with
    // that value is left out while the skip list lists one of them.
    std::function<std::vector<std::string>(const P& value)> resembles;
};

// The behaviours of a suite that registers, for every configuration, one
// case per value of `registered` (the values of its instantiation): a value
// resembles the case of the same configuration with the value's own token
// when the suite registers one, and no case otherwise. The running case
// (`own`) is never among them: it runs, so the list does not list it, and a
// further call that exercises only what it exercises asks nothing.
template <typename P>
std::function<std::vector<std::string>(const P&)> resembles_registered(const TestConfig& cfg, const P& own,
                                                                     const std::vector<P>& registered) {
    std::vector<std::string> others;
    for (const P& r : registered)
        if (r.name() != own.name()) others.push_back(r.name());
    return [cfg, others](const P& value) {
        std::vector<std::string> names;
        if (std::find(others.begin(), others.end(), value.name()) != others.end())
            names.push_back(case_name_of(cfg, value));
        return names;
    };
}

// For a suite whose cases are its configurations alone: the running case is
// the only one of its configuration, so no value resembles another case.
template <typename P>
std::function<std::vector<std::string>(const P&)> resembles_no_other_case() {
    return [](const P&) { return std::vector<std::string>{}; };
}

// True when the skip list lists a behaviour that one of the values exercises.
// Every name is asked about, so that each is checked to be a registered case.
template <typename T, typename P>
bool point_values_listed(const PointOp<T, P>& ops, const std::vector<P>& values) {
    std::vector<std::string> names;
    for (const P& v : values)
        for (const std::string& name : ops.resembles(v))
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    return any_behaviour_listed(names);
}

// The library's call and the comparison of the case's block with golden.
template <typename T, typename P>
void point_call_and_compare(PointOpCase<T>& c, const PointOp<T, P>& ops) {
    ops.call(c.src, c.srcDesc, c.dst, c.dstDesc, c.roi, c.handle);
    if (testing::Test::HasFatalFailure()) return;
    c.finish();
    ops.compare(c.actual, c.golden, c.goldenDesc, c.roiVec);
}

// The case's own call: every image gets `value`, the destination starts as
// dstInit.
template <typename T, typename P>
void point_case_call(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& value) {
    ops.set(std::vector<P>(c.cfg.size.n, value));
    c.golden = c.dstInit;
    ops.reference(value, c.roiVec.data(), c.golden.data());
    c.restore();
    c.dst.write(c.dstInit.data(), c.bytes);
    point_call_and_compare(c, ops);
}

// A further call with image i given values[i] and the case's current
// regions: the expected block of each image from the reference run with that
// image's value and region (per_image_expected), the destination uploaded
// apart from it, fresh copies of the case's arguments. Left out while the
// skip list lists a behaviour one of the values exercises. Values are told
// apart by their case-name tokens. `what` names the call in a failure.
template <typename T, typename P>
void point_further_call(PointOpCase<T>& c, const PointOp<T, P>& ops, const std::vector<P>& values,
                        const std::string& what) {
    if (point_values_listed(ops, values)) return;
    SCOPED_TRACE(what);
    const bool same = std::all_of(values.begin(), values.end(),
                                  [&](const P& v) { return v.name() == values[0].name(); }) &&
                      std::all_of(c.roiVec.begin(), c.roiVec.end(), [&](const VexotROI& r) {
                          return r.xywhROI.xy.x == c.roiVec[0].xywhROI.xy.x &&
                                 r.xywhROI.xy.y == c.roiVec[0].xywhROI.xy.y &&
                                 r.xywhROI.roiWidth == c.roiVec[0].xywhROI.roiWidth &&
                                 r.xywhROI.roiHeight == c.roiVec[0].xywhROI.roiHeight;
                      });
    if (same) {
        c.golden = c.dstInit;
        ops.reference(values[0], c.roiVec.data(), c.golden.data());
    } else {
        c.golden = per_image_expected(c.dstInit, c.goldenDesc, [&](Vexo32u i, T* out) {
            const std::vector<VexotROI> rois = region_of_image_alone(c.roiVec, i);
            ops.reference(values[i], rois.data(), out);
        });
    }
    const std::vector<T> start =
        start_apart_from(c.golden, c.goldenDesc, c.roiVec.data(), VexotRoiType::XYWH, c.cfg.dtype);
    c.dst.write(start.data(), c.bytes);
    c.restore();
    ops.set(values);
    point_call_and_compare(c, ops);
}

// A further call with `value` for every image.
template <typename T, typename P>
void point_further_call(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& value, const std::string& what) {
    point_further_call(c, ops, std::vector<P>(c.cfg.size.n, value), what);
}

// The call in which the images of a batch differ: even images keep the
// case's value, odd ones get `other`, and in partial-region cases odd images
// get another region (varied_roi). A library that reads image 0's value or
// region for every image fails it. Made in cases of two or more images where
// something differs.
template <typename T, typename P>
void point_per_image_call(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& value, const P& other) {
    const Vexo32u n = c.cfg.size.n;
    if (n < 2 || (value.name() == other.name() && c.cfg.roi == Roi::Full)) return;
    std::vector<P> values(n, value);
    for (Vexo32u i = 1; i < n; i += 2) values[i] = other;
    c.set_regions(varied_roi(c.inputDesc, c.cfg.roi));
    point_further_call(c, ops, values, "images with values and regions of their own");
}

// The whole case: its own call with `value`, then a further call with each of
// `further` for every image, then the call in which odd images get `other`.
template <typename T, typename P>
void run_point_op(PointOpCase<T>& c, const PointOp<T, P>& ops, const P& value, const std::vector<P>& further,
                  const P& other) {
    point_case_call(c, ops, value);
    for (const P& v : further) {
        if (testing::Test::HasFatalFailure()) return;
        point_further_call(c, ops, v, "further call with " + case_name_of(c.cfg, v));
    }
    if (!testing::Test::HasFatalFailure()) point_per_image_call(c, ops, value, other);
}

}  // namespace vexotest
