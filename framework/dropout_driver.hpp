// The driver of the dropout, erase and mixing suites. What the family has of
// its own: the per-image arrays a case hands the library beside its regions
// (boxes, counts, colours, flags, a permutation table), handed afresh before
// every call; where boxes go in each image, and the two coloured boxes of the
// cutout and erase suites; and its further calls, each through the one
// further-call step:
// - a case of the image case owner (ImageCase) called once more with other
//   regions, or with images whose values and regions differ, its blocks
//   compared as the case's own are;
// - a case whose output covers whole images (RICAP), its expected output
//   built over zeros and compared over every image's whole area, or over
//   the elements its patches cover where they leave some uncovered.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// The per-image arrays a case hands the library, each a pinned array beside
// the case's own host copy, which the references read and the suite changes
// for a further call. hand_over() copies every host copy into its pinned
// array: before the case's own call, and again right before each further
// call, so the library never reads what an earlier call left there.
class HandedArrays {
public:
    template <typename V>
    HandedArrays& add(PinnedArray<V>& handed, const std::vector<V>& own) {
        if (handed.size() != own.size())
            ADD_FAILURE() << "a handed array of " << handed.size() << " entries has a host copy of " << own.size();
        copies_.push_back([&handed, &own] {
            const std::size_t count = std::min(handed.size(), own.size());
            for (std::size_t k = 0; k < count; ++k) handed[k] = own[k];
        });
        return *this;
    }

    void hand_over() const {
        for (const std::function<void()>& copy : copies_) copy();
    }

private:
    std::vector<std::function<void()>> copies_;
};

// What a further call of a case with per-image arrays is handed afresh: the
// case's descriptors and regions, then every array.
class HandedWithArrays final : public Handed {
public:
    HandedWithArrays(CallArguments& arguments, const HandedArrays& arrays) : arguments_(arguments), arrays_(arrays) {}
    void restore() override {
        arguments_.restore();
        arrays_.hand_over();
    }

private:
    CallArguments& arguments_;
    const HandedArrays& arrays_;
};

// Where a suite places image i's boxes (or holes) in a call whose images
// differ: inside image i's region, the region itself for even images and its
// lower-right part for odd ones, so odd images get boxes of other sizes at
// other places than their neighbours. Every box placed in it lies inside the
// region.
inline RoiBounds box_placement(const std::vector<VexotROI>& rois, Vexo32u i) {
    const RoiBounds b = roi_bounds(rois[i], VexotRoiType::XYWH);
    if (i % 2 == 0) return b;
    return RoiBounds{b.x0 + b.w / 3, b.y0 + b.h / 4, b.w - b.w / 3, b.h - b.h / 4};
}

// Box k (0 or 1) of the rectangle b: a quarter of b's width and height, its
// top-left corner one eighth (box 0) or five eighths (box 1) of b's width and
// height in from b's top-left corner; absolute image coordinates, both
// corners inclusive.
inline VexotRoiLtrb quarter_box(const RoiBounds& b, Vexo32u k) {
    VexotRoiLtrb box;
    box.lt.x = static_cast<int>(b.x0 + (k == 0 ? b.w / 8 : (5 * b.w) / 8));
    box.lt.y = static_cast<int>(b.y0 + (k == 0 ? b.h / 8 : (5 * b.h) / 8));
    box.rb.x = box.lt.x + static_cast<int>(b.w / 4) - 1;
    box.rb.y = box.lt.y + static_cast<int>(b.h / 4) - 1;
    return box;
}

// The boxes of the suites that paint two coloured boxes in every image.
constexpr Vexo32u kColouredBoxesPerImage = 2;

// Those boxes and their colours: image i's boxes quarter_box(place(i), k) in
// slots 2i and 2i + 1 of boxVec, box k of image i coloured channel by channel
// as row colourRow(i, k) of `intensity` (rows of three intensities on the
// 0..255 scale), in cfg's element type.
template <typename T, typename Intensity, typename Place, typename ColourRow>
void build_coloured_boxes(const TestConfig& cfg, Vexo32u channels, const Intensity& intensity, Place place,
                          ColourRow colourRow, std::vector<VexotRoiLtrb>& boxVec, std::vector<T>& colorVec) {
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        const RoiBounds b = place(i);
        for (Vexo32u k = 0; k < kColouredBoxesPerImage; ++k) {
            const std::size_t slot = static_cast<std::size_t>(i) * kColouredBoxesPerImage + k;
            boxVec[slot] = quarter_box(b, k);
            for (Vexo32u c = 0; c < channels; ++c)
                colorVec[slot * channels + c] =
                    from_double<T>(from_unit(intensity[colourRow(i, k)][c] / 255.0, cfg.dtype));
        }
    }
}

// The regions of a call whose images differ: varied_roi (partial regions
// differ per image, whole ones stay whole).
inline std::vector<VexotROI> regions_apart(const CallArguments& c, const TestConfig& cfg) {
    return varied_roi(c.inputDesc, cfg.roi);
}

// ---- further calls of an image case -------------------------------------------
//
// Each takes the regions of the call, the case's handed arrays (their host
// copies already holding the call's values), the registered cases of the
// running suite whose behaviour the call exercises (Resembled::no_case() for
// a call that exercises only the running case's own), the bound, the
// reference and call(), the library call itself with what the case hands it.
// The step around it hands the descriptors, regions and arrays afresh,
// starts the destination apart from the expected blocks and compares the
// case's own blocks within the bound.

// The step for an image case with the regions `rois`: expected() returns the
// expected output, computed from the case's own copies.
template <typename T, typename Expected, typename Call>
void image_case_call(ImageCase<T>& c, const TestConfig& cfg, const std::vector<VexotROI>& rois,
                     const HandedArrays& handed, const Resembled& resembled, Bound bound, Expected expected,
                     Call call, const CallName& what) {
    c.set_regions(rois);
    HandedWithArrays all(c, handed);
    CallTarget<T> target = image_blocks<T>(c, c.dst, c.handle, cfg.dtype, bound);
    target.arguments = &all;
    further_call<T>(resembled, target, expected, call, what);
}

// The expected blocks from one run of reference(out) over a copy of the
// case's destination start, for a reference that takes the per-image arrays
// the library takes and one region per image.
template <typename T, typename Reference, typename Call>
void call_with_regions(ImageCase<T>& c, const TestConfig& cfg, const std::vector<VexotROI>& rois,
                       const HandedArrays& handed, const Resembled& resembled, Bound bound, Reference reference,
                       Call call, const CallName& what) {
    image_case_call(
        c, cfg, rois, handed, resembled, bound,
        [&] {
            std::vector<T> out = c.dstInit;
            reference(out.data());
            return out;
        },
        call, what);
}

// call_with_regions for a case of two or more images whose images have values
// and regions of their own; nothing happens for a single image.
template <typename T, typename Reference, typename Call>
void call_with_images_apart(ImageCase<T>& c, const TestConfig& cfg, const std::vector<VexotROI>& rois,
                            const HandedArrays& handed, const Resembled& resembled, Bound bound, Reference reference,
                            Call call, CallSite site = CallSite()) {
    if (!has_image_pairs(cfg)) return;
    call_with_regions(c, cfg, rois, handed, resembled, bound, reference, call,
                      CallName("images with values and regions of their own", site));
}

// The same for a suite whose reference takes one value for the whole batch:
// reference(i, out) computes image i's block with image i's values and region
// (regions_of_image(c.roiVec, i)) given to every image, and the expected
// output keeps image i's elements of that run (per_image_expected).
template <typename T, typename Reference, typename Call>
void call_with_images_apart_image_by_image(ImageCase<T>& c, const TestConfig& cfg,
                                           const std::vector<VexotROI>& rois, const HandedArrays& handed,
                                           const Resembled& resembled, Bound bound, Reference reference, Call call,
                                           CallSite site = CallSite()) {
    if (!has_image_pairs(cfg)) return;
    image_case_call(
        c, cfg, rois, handed, resembled, bound, [&] { return per_image_expected(c.dstInit, c.goldenDesc, reference); },
        call, CallName("images with values and regions of their own", site));
}

// ---- further calls over whole images ------------------------------------------

// A further call of a case whose output covers every destination image
// whole: the expected output from reference(out) over zeros (what the
// reference leaves unwritten stays zero), the whole area of every image
// started apart from it and compared within bound. `arguments` are the
// case's descriptors and its regions (for RICAP, the crop rectangles).
template <typename T, typename Reference, typename Call>
void call_over_whole_images(CallArguments& arguments, DeviceTensor& dst, VexoHandle& handle, DType dt,
                            const HandedArrays& handed, const Resembled& resembled, Bound bound, Reference reference,
                            Call call, const CallName& what) {
    const std::vector<VexotROI> whole = make_roi(arguments.goldenDesc, Roi::Full);
    HandedWithArrays all(arguments, handed);
    further_call<T>(
        resembled,
        image_blocks<T>(&all, dst, handle, dt, arguments.goldenDesc, whole, whole, VexotRoiType::XYWH, {bound}),
        [&] {
            std::vector<T> out(element_count(arguments.goldenDesc));
            reference(out.data());
            return out;
        },
        call, what);
}

// The elements that reference(out) writes, from its run over zeros
// (overZeros, already made) and one more over a start of all-ones bytes: the
// two agree where it copies its values and differ where it leaves the start
// as it was.
template <typename T, typename Reference>
std::vector<bool> elements_written(const std::vector<T>& overZeros, Reference reference) {
    std::vector<T> overOnes(overZeros.size());
    std::memset(static_cast<void*>(overOnes.data()), 0xFF, overOnes.size() * sizeof(T));
    reference(overOnes.data());
    std::vector<bool> written(overZeros.size());
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = std::memcmp(&overZeros[i], &overOnes[i], sizeof(T)) == 0;
    return written;
}

// compare_roi over every destination image whole, of the elements marked in
// `compared` alone.
template <typename T>
testing::AssertionResult compare_whole_images_where(const std::vector<T>& actual, const std::vector<T>& expected,
                                                    const VexotDesc& d, const std::vector<bool>& compared,
                                                    Bound bound) {
    Mismatches mismatches(bound);
    for (Vexo32u n = 0; n < d.n; ++n)
        for (Vexo32u c = 0; c < d.c; ++c) {
            const std::size_t base = plane_base(d, n, c);
            for (Vexo32u y = 0; y < d.h; ++y) {
                if (mismatches.settled()) return mismatches.result();
                for (Vexo32u x = 0; x < d.w; ++x) {
                    const std::size_t i = plane_index(d, base, y, x);
                    if (!compared[i]) continue;
                    mismatches.check(to_double(actual[i]), to_double(expected[i]), [&] {
                        return named_coord({{"n", n}, {"c", c}, {"row", y}, {"col", x}});
                    });
                }
            }
        }
    return mismatches.result();
}

// call_over_whole_images for a call whose patches leave elements of the
// images uncovered, which the library may leave as they were or write as it
// chooses: every element of the images is started apart from its expected
// value, and those the reference writes (elements_written) are compared
// within bound, no other.
template <typename T, typename Reference, typename Call>
void call_over_written_elements(CallArguments& arguments, DeviceTensor& dst, VexoHandle& handle, DType dt,
                                const HandedArrays& handed, const Resembled& resembled, Bound bound,
                                Reference reference, Call call, const CallName& what) {
    const VexotDesc desc = arguments.goldenDesc;
    const std::vector<VexotROI> whole = make_roi(desc, Roi::Full);
    std::vector<bool> written;  // set with the expected output, before any comparison
    HandedWithArrays all(arguments, handed);
    CallTarget<T> target{
        &all, dst, handle,
        [desc, whole, dt](const std::vector<T>& expected) {
            return start_apart_from(expected, desc, whole.data(), VexotRoiType::XYWH, dt);
        },
        [desc, &written, bound](const std::vector<T>& actual, const std::vector<T>& expected) {
            return compare_whole_images_where(actual, expected, desc, written, bound);
        }};
    further_call<T>(
        resembled, target,
        [&] {
            std::vector<T> out(element_count(desc));
            reference(out.data());
            written = elements_written(out, reference);
            return out;
        },
        call, what);
}

}  // namespace vexotest
