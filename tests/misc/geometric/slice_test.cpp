// Slice: per sample, a box cut out of a packed (channels-last) source with row
// slack on its width axis, starting at an anchor and with per-axis extents;
// box positions outside the sample's region take the fill value 0. Compared
// exactly with the CPU reference; the destination starts as 0xCD bytes, so an
// element the library leaves unwritten fails.
//
// Planar cases, and every case with two sample axes (all planar), are skipped
// in the body; Tavu cases with a dense destination likewise.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/slice_ref.hpp"

namespace {

using namespace vexotest;

enum class SliceLayout : int { Planar = 0, Packed = 1 };
enum class SliceKind : int { Inside = 0, Padded = 1, PaddedTail = 2, DensePadded = 3 };

struct SliceParams {
    SliceLayout layout;
    SliceKind kind;
    std::string name() const {
        static const char* const kKindNames[] = {"_Inside", "_Padded", "_PaddedTail", "_DensePadded"};
        return std::string(layout == SliceLayout::Planar ? "Planar" : "Packed") + kKindNames[static_cast<int>(kind)];
    }
};

constexpr Vexo32u kChannels = 3;
constexpr double kFillValue = 0;
// The fill value of the second call: neither 0 nor the 0xCD prefill.
template <class T>
constexpr double kSecondFillValue = 0.3;
template <>
constexpr double kSecondFillValue<unsigned char> = 77;
constexpr const char* kPlanarSkip =
    "slice HOST planar writes past the destination buffer (destination channel pointer advanced by the source "
    "channel stride) and aborts the test binary";
constexpr const char* kTavuDenseSkip =
    "slice TAVU stores whole vectors past the row end, so a dense destination is written out of bounds";

// Packed source geometry: [n, h, w, c] or [n, d, h, w, c], the width before
// the channels. Only these are ever built: planar cases and cases with two
// sample axes are skipped before a body runs.
NdDims slice_extents(Vexo32u nDim, SliceLayout) {
    if (nDim == 4) return {2, 4, 10, 20, kChannels};
    return {2, 12, 20, kChannels};
}

VexotLayout vexo_layout(Vexo32u nDim, SliceLayout) { return nDim == 4 ? VexotLayout::NDHWC : VexotLayout::NHWC; }

int channel_axis(Vexo32u nDim, SliceLayout) { return static_cast<int>(nDim) - 1; }

int width_axis(Vexo32u nDim, SliceLayout) { return static_cast<int>(nDim) - 2; }

Vexo32s anchor_for(Vexo32u axis, int channelAxis, int widthAxis, SliceKind kind) {
    const int a = static_cast<int>(axis);
    if (a == channelAxis) return 0;
    if (a == widthAxis && kind == SliceKind::PaddedTail) return 0;
    return 1 + static_cast<Vexo32s>(axis % 2);
}

// Inside ends one position before the source's end; the other kinds two past it.
Vexo32s shape_for(Vexo32u axis, Vexo32u extent, int channelAxis, int widthAxis, SliceKind kind) {
    const int a = static_cast<int>(axis);
    const Vexo32s e = static_cast<Vexo32s>(extent);
    if (a == channelAxis) return e;
    if (a == widthAxis && kind == SliceKind::PaddedTail) return e + 2;
    const Vexo32s anchor = anchor_for(axis, channelAxis, widthAxis, kind);
    if (kind == SliceKind::Inside) return std::max(1, e - anchor - 1);
    return e - anchor + 2;
}

std::vector<NdWithParams<SliceParams>> slice_configs() {
    std::vector<NdWithParams<SliceParams>> out;
    for (const NdConfig& cfg : make_nd_configs(std::vector<DType>{DType::U8, DType::F32}, {2, 3, 4}, {VectorAligned}))
        for (SliceLayout layout : {SliceLayout::Planar, SliceLayout::Packed})
            for (SliceKind kind :
                 {SliceKind::Inside, SliceKind::Padded, SliceKind::PaddedTail, SliceKind::DensePadded}) {
                if (layout == SliceLayout::Planar && kind == SliceKind::PaddedTail) continue;
                if (layout == SliceLayout::Packed && cfg.nDim == 2) continue;
                out.push_back({cfg, {layout, kind}});
            }
    return out;
}

template <class T>
void run_slice(const NdConfig& cfg, const SliceParams& p) {
    const Vexo32u nDim = cfg.nDim;
    const NdDims srcDims = slice_extents(nDim, p.layout);
    const Vexo32u batch = srcDims[0];
    const VexotLayout layout = vexo_layout(nDim, p.layout);
    const int channelAxis = channel_axis(nDim, p.layout);
    const int widthAxis = width_axis(nDim, p.layout);
    NdDims dstDims(nDim + 1);
    dstDims[0] = batch;
    for (Vexo32u a = 0; a < nDim; ++a)
        dstDims[a + 1] = static_cast<Vexo32u>(shape_for(a, srcDims[a + 1], channelAxis, widthAxis, p.kind));

    const int padAxis = widthAxis + 1;
    NdDescriptor srcDesc(cfg.backend, srcDims, cfg.dtypeIn, layout, padAxis);
    NdDescriptor dstDesc(cfg.backend, dstDims, cfg.dtypeIn, layout, p.kind == SliceKind::DensePadded ? -1 : padAxis);
    const std::size_t srcCount = generic_element_count(*srcDesc);
    const std::size_t dstCount = generic_element_count(*dstDesc);
    const std::size_t srcBytes = srcCount * sizeof(T);
    const std::size_t dstBytes = dstCount * sizeof(T);

    // The case's own anchors and shapes, which the references read; the
    // library gets copies.
    std::vector<Vexo32s> anchorVec(batch * nDim), shapeVec(batch * nDim);
    for (Vexo32u n = 0; n < batch; ++n)
        for (Vexo32u a = 0; a < nDim; ++a) {
            anchorVec[n * nDim + a] = anchor_for(a, channelAxis, widthAxis, p.kind);
            shapeVec[n * nDim + a] = static_cast<Vexo32s>(dstDims[a + 1]);
        }
    PinnedArray<Vexo32s> anchor(cfg.backend, batch * nDim);
    PinnedArray<Vexo32s> shape(cfg.backend, batch * nDim);
    const auto hand_over = [&] {
        for (std::size_t i = 0; i < anchorVec.size(); ++i) {
            anchor[i] = anchorVec[i];
            shape[i] = shapeVec[i];
        }
    };
    hand_over();
    const std::vector<Vexo32u> roiVec = make_nd_roi_tensor(srcDims);
    PinnedArray<Vexo32u> roi(cfg.backend, roiVec.size());
    PinnedArray<T> fillValue(cfg.backend, 1);
    fillValue[0] = from_double<T>(kFillValue);

    std::vector<T> input(srcCount), golden(dstCount), actual(dstCount);
    fill_input_nd<T>(input.data(), *srcDesc, cfg.dtypeIn, 0);
    slice_reference<T>(input.data(), golden.data(), *srcDesc, *dstDesc, anchorVec.data(), shapeVec.data(),
                       roiVec.data(), kFillValue);
    NdCallArguments args(srcDesc, dstDesc, roi, roiVec);
    std::memset(actual.data(), 0xCD, dstBytes);

    DeviceTensor src(cfg.backend, srcBytes);
    DeviceTensor dst(cfg.backend, dstBytes);
    src.write(input.data(), srcBytes);
    dst.write(actual.data(), dstBytes);

    VexoHandle handle(cfg.backend, batch);
    ASSERT_EQ(vexot_slice(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), anchor.data(), shape.data(),
                          fillValue.data(), p.kind != SliceKind::Inside, roi.data(), handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), dstBytes);

    EXPECT_TRUE(compare_nd<T>(actual.data(), golden.data(), *dstDesc, 0.0));

    // The fill value 0 and one anchor, shape and region for both samples
    // cannot show a fill value ignored or sample 0's entries used for the
    // whole batch. Once more with a fill value of its own and, for sample 1,
    // anchors one step off and a box one position shorter on every axis but
    // the channels; a box that may leave the source also gets regions that
    // start past the source's first positions and end before its last,
    // narrower in sample 1 (one position more cut on each axis, one channel
    // fewer).
    const bool padding = p.kind != SliceKind::Inside;
    const double fill = kSecondFillValue<T>;
    std::vector<Vexo32u> roiVec2 = roiVec;
    for (Vexo32u n = 0; n < batch; ++n)
        for (Vexo32u a = 0; a < nDim; ++a) {
            const Vexo32s base = anchor_for(a, channelAxis, widthAxis, p.kind);
            const bool channel = static_cast<int>(a) == channelAxis;
            anchorVec[n * nDim + a] = channel || n == 0 ? base : (padding ? base + 1 : base - 1);
            if (!channel && n == 1) shapeVec[n * nDim + a] = static_cast<Vexo32s>(dstDims[a + 1]) - 1;
            if (!padding) continue;
            const Vexo32u e = srcDims[a + 1];
            Vexo32u* begin = &roiVec2[static_cast<std::size_t>(n) * 2 * nDim];
            begin[a] = channel ? 0 : 1 + n;
            begin[nDim + a] = channel ? e - n : e - begin[a] - 1;
        }
    args.set_regions(roiVec2);
    // The target of a call whose samples' boxes differ: the elements of the
    // boxes of the anchors, shapes and regions handed now (the reference over
    // a source of ones with the fill 1 marks each of them with 1, and nothing
    // else). Only they start apart from their expected values; the rest of a
    // sample's destination, past a shorter box, must keep its start.
    const auto samples_boxes = [&] {
        std::vector<T> inBox(dstCount, T(0));
        const std::vector<T> ones(srcCount, from_double<T>(1.0));
        slice_reference<T>(ones.data(), inBox.data(), *srcDesc, *dstDesc, anchorVec.data(), shapeVec.data(),
                           args.roiVec.data(), 1.0);
        CallTarget<T> boxes = nd_tensor<T>(dst, handle, *dstDesc, cfg.dtypeIn, 0.0);
        boxes.arguments = &args;
        boxes.apart = [inBox, dt = cfg.dtypeIn](const std::vector<T>& expected) {
            std::vector<T> start = expected;
            for (std::size_t i = 0; i < start.size(); ++i)
                if (to_double(inBox[i]) != 0.0) start[i] = value_apart_from(expected[i], dt);
            return start;
        };
        return boxes;
    };
    further_call<T>(
        Resembled::no_case(), samples_boxes(),
        [&] {
            std::vector<T> expected(dstCount, T(0));
            slice_reference<T>(input.data(), expected.data(), *srcDesc, *dstDesc, anchorVec.data(), shapeVec.data(),
                               args.roiVec.data(), fill);
            return expected;
        },
        [&] {
            hand_over();
            fillValue[0] = from_double<T>(fill);
            return vexot_slice(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), anchor.data(), shape.data(),
                               fillValue.data(), padding, roi.data(), handle.get(), cfg.backend);
        },
        (testing::Message() << "with fill value " << fill
                            << ", sample 1's anchors off by one, its box shorter, and regions inside the source")
            .GetString());
    if (testing::Test::HasFatalFailure()) return;

    // A box that stays inside the source, without padding: sample 1's box, one
    // position shorter than sample 0's on every axis but the channels, ends at
    // the source's last position, where sample 0's box would pass it by one,
    // so a library that checks sample 1 with sample 0's shape refuses a valid
    // call. The regions are the whole source again, the fill value 0.
    if (!padding) {
        for (Vexo32u n = 0; n < batch; ++n)
            for (Vexo32u a = 0; a < nDim; ++a) {
                const bool channel = static_cast<int>(a) == channelAxis;
                const Vexo32s own = static_cast<Vexo32s>(dstDims[a + 1]) - (channel || n == 0 ? 0 : 1);
                shapeVec[n * nDim + a] = own;
                anchorVec[n * nDim + a] = channel || n == 0 ? anchor_for(a, channelAxis, widthAxis, p.kind)
                                                            : static_cast<Vexo32s>(srcDims[a + 1]) - own;
            }
        args.set_regions(roiVec);
        further_call<T>(
            Resembled::no_case(), samples_boxes(),
            [&] {
                std::vector<T> expected(dstCount, T(0));
                slice_reference<T>(input.data(), expected.data(), *srcDesc, *dstDesc, anchorVec.data(),
                                   shapeVec.data(), args.roiVec.data(), kFillValue);
                return expected;
            },
            [&] {
                hand_over();
                fillValue[0] = from_double<T>(kFillValue);
                return vexot_slice(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), anchor.data(), shape.data(),
                                   fillValue.data(), padding, roi.data(), handle.get(), cfg.backend);
            },
            "sample 1's shorter box at the source's end, where sample 0's box would leave the source");
        if (testing::Test::HasFatalFailure()) return;
    }

    // A call into a destination of extents `dims` (padded as the case's own),
    // the box as large as that destination from the case's anchors, with the
    // case's regions and the fill value 0; the destination buffer holds
    // `bytes` (at least its own elements).
    const auto call_into = [&](const NdDims& dims, std::size_t bytes, const CallName& what) {
        NdDescriptor desc(cfg.backend, dims, cfg.dtypeIn, layout, p.kind == SliceKind::DensePadded ? -1 : padAxis);
        const std::size_t count = generic_element_count(*desc);
        for (Vexo32u n = 0; n < batch; ++n)
            for (Vexo32u a = 0; a < nDim; ++a) {
                anchorVec[n * nDim + a] = anchor_for(a, channelAxis, widthAxis, p.kind);
                shapeVec[n * nDim + a] = static_cast<Vexo32s>(dims[a + 1]);
            }
        DeviceTensor into(cfg.backend, std::max(bytes, count * sizeof(T)));
        NdCallArguments intoArgs(srcDesc, desc, roi, roiVec);
        further_call_nd<T>(
            Resembled::no_case(), intoArgs, into, handle, cfg.dtypeIn, 0.0,
            [&] {
                std::vector<T> expected(count, T(0));
                slice_reference<T>(input.data(), expected.data(), *srcDesc, *desc, anchorVec.data(), shapeVec.data(),
                                   intoArgs.roiVec.data(), kFillValue);
                return expected;
            },
            [&] {
                hand_over();
                fillValue[0] = from_double<T>(kFillValue);
                return vexot_slice(src.ptr(), srcDesc.get(), into.ptr(), desc.get(), anchor.data(), shape.data(),
                                   fillValue.data(), padding, roi.data(), handle.get(), cfg.backend);
            },
            what);
    };

    // A destination whose first sample axis is one position thick, as thick
    // as the box on that axis (shape 1): a valid call, though that extent is
    // below the batch's.
    NdDims thinDims = dstDims;
    thinDims[1] = 1;
    call_into(thinDims, 0, "a destination one position thick on the first sample axis");
    if (testing::Test::HasFatalFailure()) return;

    // A destination two channels wide, as wide as the box on the channel axis
    // (shape 2, from channel 0): a valid call, though the source has three.
    // The buffer has room for the case's own three-channel destination, so a
    // library that steps through it as if it had the source's channels writes
    // wrong values, not past its end.
    NdDims narrowDims = dstDims;
    narrowDims[channelAxis + 1] = kChannels - 1;
    call_into(narrowDims, dstBytes, "a destination two channels wide, narrower than the source");
}

class SliceTest : public SkipListTest<NdWithParams<SliceParams>> {};

TEST_P(SliceTest, Correctness) {
    const NdConfig cfg = GetParam().cfg;
    const SliceParams p = GetParam().op;
    if (p.layout == SliceLayout::Planar) GTEST_SKIP() << kPlanarSkip;
    if (cfg.backend == VEXO_TAVU_BACKEND && p.kind == SliceKind::DensePadded) GTEST_SKIP() << kTavuDenseSkip;
    dispatch_dtype<DType::U8, DType::F32>(cfg.dtypeIn, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_slice<T>(cfg, p);
    });
}

INSTANTIATE_TEST_SUITE_P(Misc_Geometric, SliceTest, testing::ValuesIn(slice_configs()), nd_op_config_name<SliceParams>);

}  // namespace
