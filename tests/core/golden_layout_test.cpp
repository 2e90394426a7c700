// The references give the same logical result whatever the padding and layout
// of their buffers: each case runs one representative reference of its kind
// on dense and padded buffers and compares the logical values exactly. Host
// only: no library call, no handle, no device memory.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/arithmetic_tensor_ref.hpp"
#include "reference/bitwise_tensor_ref.hpp"
#include "reference/box_filter_ref.hpp"
#include "reference/brightness_ref.hpp"
#include "reference/concat_ref.hpp"
#include "reference/crop_and_patch_ref.hpp"
#include "reference/hue_ref.hpp"
#include "reference/jpeg_compression_distortion_ref.hpp"
#include "reference/log1p_ref.hpp"
#include "reference/log_ref.hpp"
#include "reference/normalize_ref.hpp"
#include "reference/resize_ref.hpp"
#include "reference/rotate_ref.hpp"
#include "reference/slice_ref.hpp"
#include "reference/transpose_ref.hpp"

namespace {

using namespace vexotest;

// Two samples of 3 x 5 x 20: 600 logical elements.
const NdDims kDims = {2, 3, 5, 20};
// Two images of three channels, 9 rows, 20 columns: 1080 logical elements.
constexpr TensorShape kShape = {2, 3, 9, 20};

// The axis along which a case pads its inputs (src) and its output (dst); -1: dense.
struct PadPlan {
    // Both fields are handed to nd_desc as its padAxis, so a case can pad one side while the other
    // stays dense.
    int src;
    int dst;
};

// The innermost axis.
int pad_axis(const NdDims& dims) { return static_cast<int>(dims.size()) - 1; }

// The logical elements of a tensor buffer, row-major, as doubles; slack is never read.
template <class T>
std::vector<double> logical_values(const std::vector<T>& buf, const VexotGenericDesc& d) {
    std::vector<double> out;
    out.reserve(generic_logical_count(d));
    // Walks coordinates rather than memory and finds each element through the descriptor's own
    // strides. Two buffers with different strides therefore give vectors that can be compared
    // index by index.
    for_each_nd_coord(d, [&](const NdDims& c) { out.push_back(to_double<T>(buf[nd_offset(d, c)])); });
    return out;
}

// Runs body(plan) dense first, then under each padded plan, and requires the
// same logical values every time.
template <class Body>
void expect_layout_agnostic(Body body) {
    // kDims has four axes, so p is 3, the axis of length 20.
    const int p = pad_axis(kDims);
    struct Variant {
        const char* name;
        PadPlan plan;
    };
    const Variant variants[] = {
        {"all padded", {p, p}},
        {"src dense, dst padded", {-1, p}},
        {"src padded, dst dense", {p, -1}},
    };
    // The dense run is the baseline, so body runs four times in all. It must build its buffers
    // anew from the plan on each call, and a result that depended on anything but the plan would
    // show up as a layout difference.
    const std::vector<double> dense = body(PadPlan{-1, -1});
    for (const Variant& v : variants) {
        const std::vector<double> got = body(v.plan);
        // The sizes are checked first because the loop below indexes got by the length of dense.
        // The comparison is exact, without tolerance, and a NaN would fail even if both runs
        // produced it, since NaN is unequal to itself.
        ASSERT_EQ(dense.size(), got.size()) << v.name;
        for (std::size_t i = 0; i < dense.size(); ++i)
            ASSERT_EQ(dense[i], got[i]) << "golden differs at logical element " << i << " for " << v.name;
    }
}

// The layout tag is the same for every N-d case; only dims, type and padAxis vary. A padAxis of -1
// gives the dense form.
VexotGenericDesc nd_desc(const NdDims& dims, DType dt, int padAxis) {
    return make_generic_descriptor(dims, dt, VexotLayout::NCHW, padAxis);
}

// ---- N-d cases ----

TEST(GoldenLayoutTest, ArithmeticTensor) {
    expect_layout_agnostic([](PadPlan pp) {
        const VexotGenericDesc s = nd_desc(kDims, DType::F32, pp.src);
        const VexotGenericDesc o = nd_desc(kDims, DType::F32, pp.dst);
        // Buffers are sized by generic_element_count, not by the logical count that logical_values
        // reserves, because a padded buffer also has to hold its slack. The vectors start zeroed.
        std::vector<float> a(generic_element_count(s)), b(generic_element_count(s)), out(generic_element_count(o));
        fill_input_nd<float>(a.data(), s, DType::F32, 0);
        fill_input_nd<float>(b.data(), s, DType::F32, 1);
        // The output descriptor comes before the two input descriptors here, unlike in the log,
        // slice and transpose references, which take the source first. s is passed twice because
        // both inputs share one shape and padding; a swap with o would go unnoticed whenever both
        // sides are padded alike.
        arithmetic_tensor_reference<float>(a.data(), b.data(), out.data(), o, s, s, ArithmeticTensorOp::Add);
        return logical_values(out, o);
    });
}

TEST(GoldenLayoutTest, BitwiseTensor) {
    expect_layout_agnostic([](PadPlan pp) {
        const VexotGenericDesc s = nd_desc(kDims, DType::U8, pp.src);
        const VexotGenericDesc o = nd_desc(kDims, DType::U8, pp.dst);
        // Separate descriptors for input and output matter even though the shapes agree: under the
        // mixed plans the same coordinate lies at different offsets in a and out.
        std::vector<unsigned char> a(generic_element_count(s)), b(generic_element_count(s)),
            out(generic_element_count(o));
        fill_input_nd<unsigned char>(a.data(), s, DType::U8, 0);
        fill_input_nd<unsigned char>(b.data(), s, DType::U8, 1);
        // Same argument order as the arithmetic reference: output descriptor first, then one for
        // each input.
        bitwise_tensor_reference<unsigned char>(a.data(), b.data(), out.data(), o, s, s, BitwiseTensorOp::And);
        return logical_values(out, o);
    });
}

// Bytes in, single precision out, through one of the logarithm references.
template <class Reference>
std::vector<double> log_case(PadPlan pp, Reference reference) {
    // Source and destination differ in element type as well as in padding, so each needs its own
    // descriptor and its own buffer size. The two callers differ only in the reference function
    // they pass in.
    const VexotGenericDesc sd = nd_desc(kDims, DType::U8, pp.src);
    const VexotGenericDesc dd = nd_desc(kDims, DType::F32, pp.dst);
    std::vector<unsigned char> src(generic_element_count(sd));
    std::vector<float> dst(generic_element_count(dd));
    fill_input_nd<unsigned char>(src.data(), sd, DType::U8, 0);
    reference(src.data(), dst.data(), sd, dd);
    return logical_values(dst, dd);
}

TEST(GoldenLayoutTest, Log) {
    expect_layout_agnostic([](PadPlan pp) { return log_case(pp, log_reference<unsigned char, float>); });
}

TEST(GoldenLayoutTest, Log1p) {
    expect_layout_agnostic([](PadPlan pp) { return log_case(pp, log1p_reference<unsigned char, float>); });
}

TEST(GoldenLayoutTest, Slice) {
    expect_layout_agnostic([](PadPlan pp) {
        // The rank leaves out the batch axis, so it is 3 for the four entries of kDims; the a + 1
        // index below relies on that to stay inside dstDims.
        const Vexo32u nDim = nd_rank(kDims);
        NdDims dstDims = kDims;
        // Starts at 1 to keep the batch size: {2, 3, 5, 20} becomes {2, 2, 4, 19}.
        for (std::size_t a = 1; a < dstDims.size(); ++a) dstDims[a] -= 1;
        const VexotGenericDesc sd = nd_desc(kDims, DType::U8, pp.src);
        const VexotGenericDesc dd = nd_desc(dstDims, DType::U8, pp.dst);
        std::vector<unsigned char> src(generic_element_count(sd)), dst(generic_element_count(dd));
        fill_input_nd<unsigned char>(src.data(), sd, DType::U8, 0);
        // Both arrays hold one entry per sample and axis, 2 * 3 = 6. Every anchor is 1, and with
        // extents one shorter than the source the slice ends exactly at the source's end, such as
        // 1 + 19 = 20 on the innermost axis.
        std::vector<std::int32_t> anchor(kDims[0] * nDim, 1), shape(kDims[0] * nDim);
        // Flattened by sample, then axis: the innermost extent of sample 1 goes to index 1 * 3 + 2
        // = 5 and is 19.
        for (Vexo32u n = 0; n < kDims[0]; ++n)
            for (Vexo32u a = 0; a < nDim; ++a) shape[n * nDim + a] = static_cast<std::int32_t>(dstDims[a + 1]);
        const std::vector<Vexo32u> roi = make_nd_roi_tensor(kDims);
        slice_reference<unsigned char>(src.data(), dst.data(), sd, dd, anchor.data(), shape.data(), roi.data(), 0.0);
        return logical_values(dst, dd);
    });
}

TEST(GoldenLayoutTest, Transpose) {
    expect_layout_agnostic([](PadPlan pp) {
        // The permutation covers the three axes after the batch axis and reverses them, so {2, 3,
        // 5, 20} turns into {2, 20, 5, 3}. The padded output axis then has 3 logical elements
        // where the padded input axis has 20, so the slack falls in different places on the two
        // sides.
        const std::vector<std::uint32_t> perm = {2, 1, 0};
        const VexotGenericDesc sd = nd_desc(kDims, DType::U8, pp.src);
        const NdDims outDims = transpose_dst_dims(kDims, perm);
        const VexotGenericDesc dd = nd_desc(outDims, DType::U8, pp.dst);
        std::vector<unsigned char> src(generic_element_count(sd)), dst(generic_element_count(dd));
        fill_input_nd<unsigned char>(src.data(), sd, DType::U8, 0);
        transpose_reference<unsigned char>(src.data(), dst.data(), sd, dd, perm.data());
        return logical_values(dst, dd);
    });
}

TEST(GoldenLayoutTest, Concat) {
    expect_layout_agnostic([](PadPlan pp) {
        NdDims dims2 = kDims, outDims = kDims;
        // The inputs differ only on the innermost axis, 20 and 11, which makes the output 31 long
        // there. Each input needs its own descriptor, as their row strides differ.
        dims2.back() = 11;
        outDims.back() = kDims.back() + 11;
        const VexotGenericDesc s1 = nd_desc(kDims, DType::U8, pp.src);
        const VexotGenericDesc s2 = nd_desc(dims2, DType::U8, pp.src);
        const VexotGenericDesc dd = nd_desc(outDims, DType::U8, pp.dst);
        std::vector<unsigned char> a(generic_element_count(s1)), b(generic_element_count(s2)),
            out(generic_element_count(dd));
        fill_input_nd<unsigned char>(a.data(), s1, DType::U8, 0);
        fill_input_nd<unsigned char>(b.data(), s2, DType::U8, 1);
        // The axis is counted without the batch axis: 3 - 1 = 2, the innermost one. That is also
        // the padded axis, so the second input has to start right after the 20 logical elements of
        // the first, not after its slack; copying whole padded rows would break the comparison.
        concat_reference<unsigned char>(a.data(), b.data(), out.data(), dd, s1, s2, nd_rank(kDims) - 1);
        return logical_values(out, dd);
    });
}

TEST(GoldenLayoutTest, NormalizeExcludesPaddingFromStatistics) {
    expect_layout_agnostic([](PadPlan pp) {
        const VexotGenericDesc sd = nd_desc(kDims, DType::F32, pp.src);
        const VexotGenericDesc dd = nd_desc(kDims, DType::F32, pp.dst);
        std::vector<float> src(generic_element_count(sd)), dst(generic_element_count(dd));
        fill_input_nd<float>(src.data(), sd, DType::F32, 0);
        // Created inside the body, so each plan starts from zeroed statistics and nothing left in
        // them by one run can reach the next.
        std::vector<float> mean(256, 0.0f), stdDev(256, 0.0f);
        // Slack counted into a mean or deviation would shift the normalized values, so comparing
        // the outputs is enough to reveal it; the statistics themselves are not compared.
        normalize_reference<float, float>(src.data(), dst.data(), sd, dd, DType::F32, 1, mean.data(), stdDev.data(),
                                          3, 1.0f, 0.0f);
        return logical_values(dst, dd);
    });
}

TEST(GoldenLayoutTest, FillIsLayoutIndependent) {
    const VexotGenericDesc dense = nd_desc(kDims, DType::U8, -1);
    const VexotGenericDesc padded = nd_desc(kDims, DType::U8, pad_axis(kDims));
    std::vector<unsigned char> a(generic_element_count(dense)), b(generic_element_count(padded));
    fill_input_nd<unsigned char>(a.data(), dense, DType::U8, 0);
    fill_input_nd<unsigned char>(b.data(), padded, DType::U8, 0);
    // The raw buffers differ in length and stride, so they are compared through their logical
    // values.
    EXPECT_EQ(logical_values(a, dense), logical_values(b, padded));
    std::vector<unsigned char> legacy(generic_element_count(dense));
    fill_input<unsigned char>(legacy.data(), legacy.size(), DType::U8, 0);
    // Here the raw vectors can be compared directly: without slack, row-major coordinate order is
    // memory order, so the N-d fill must equal the flat fill element for element. Tests using
    // either fill on dense data then see the same input.
    EXPECT_EQ(a, legacy);
}

// ---- image cases ----

// The logical elements of a whole image batch (image, channel, row, column),
// as doubles; row slack is never read.
template <class T>
std::vector<double> image_logical_values(const std::vector<T>& buf, const VexotDesc& d) {
    std::vector<double> out;
    // The cast comes first so that the whole product is computed as size_t. For kShape it is 2 * 3
    // * 9 * 20 = 1080.
    out.reserve(static_cast<std::size_t>(d.n) * d.c * d.h * d.w);
    // The four coordinates go unused; the order of the visits alone decides the order of the
    // output, and idx already accounts for layout and padding.
    for_each_image_element(d, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t idx) {
        out.push_back(to_double<T>(buf[idx]));
    });
    return out;
}

// Runs body(src1, src2, dst, desc, roi) on padded rows, then dense, with one
// descriptor for all buffers and the centred half-size regions, and requires
// the same logical output image both times.
template <class Body>
void expect_image_layout_agnostic(Layout layout, Body body) {
    std::vector<double> reference;
    // The order matters: the padded pass stores its result and the dense pass compares with it.
    // With false first, the dense pass would meet an empty reference and fail the size check.
    for (bool pad : {true, false}) {
        // A width of 20 pads to (20 / 8 + 1) * 8 = 24, so each padded row carries four pixels of
        // slack.
        const VexotDesc d = make_descriptor(kShape, DType::U8, layout, pad);
        const std::vector<VexotROI> roi = make_roi(d, Roi::Partial);
        // The zeroed dst matters because the whole image is compared, not just the region: pixels
        // that a reference leaves alone read 0 in both passes instead of differing by chance.
        std::vector<unsigned char> src1(element_count(d)), src2(element_count(d)), dst(element_count(d));
        fill_input_image<unsigned char>(src1.data(), d, DType::U8, 0);
        fill_input_image<unsigned char>(src2.data(), d, DType::U8, 1);
        // Both sources are always filled and passed, though only the crop and patch case uses the
        // second; the others leave that parameter unnamed.
        body(src1, src2, dst, d, roi.data());
        const std::vector<double> got = image_logical_values(dst, d);
        if (pad) {
            reference = got;
            continue;
        }
        ASSERT_EQ(reference.size(), got.size());
        for (std::size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(reference[i], got[i]) << "golden differs at logical element " << i;
    }
}

using Bytes = std::vector<unsigned char>;

TEST(GoldenLayoutTest, ImagePointwise) {
    expect_image_layout_agnostic(Layout::PKD3, [](const Bytes& s1, const Bytes&, Bytes& o, const VexotDesc& d,
                                                  const VexotROI* roi) {
        // d is given for source and destination alike, as the helper uses one descriptor for all
        // buffers. Mixed padding is covered only by the N-d cases.
        brightness_reference<unsigned char>(s1.data(), d, o.data(), d, DType::U8, roi, VexotRoiType::XYWH, 1.4, 12.0);
    });
}

TEST(GoldenLayoutTest, ImagePerPixel) {
    expect_image_layout_agnostic(Layout::PKD3, [](const Bytes& s1, const Bytes&, Bytes& o, const VexotDesc& d,
                                                  const VexotROI* roi) {
        // Hue combines the three channels of a pixel, so a wrong channel or row step would mix
        // values of different pixels.
        hue_reference<unsigned char>(s1.data(), d, o.data(), d, DType::U8, roi, VexotRoiType::XYWH, 45.0);
    });
}

TEST(GoldenLayoutTest, ImageWindowFilter) {
    expect_image_layout_agnostic(Layout::PLN3, [](const Bytes& s1, const Bytes&, Bytes& o, const VexotDesc& d,
                                                  const VexotROI* roi) {
        // A window of 3 reads the rows above and below, which lie one row stride away. Stepping by
        // the logical width of 20 instead of the padded 24 would drift by four elements per row.
        box_filter_reference<unsigned char>(s1.data(), d, o.data(), d, DType::U8, roi, VexotRoiType::XYWH, 3);
    });
}

TEST(GoldenLayoutTest, ImageGeometric) {
    // One angle per image, so the length has to match the 2 images of kShape.
    const std::vector<float> angle(2, 17.0f);
    expect_image_layout_agnostic(Layout::PLN3, [&](const Bytes& s1, const Bytes&, Bytes& o, const VexotDesc& d,
                                                   const VexotROI* roi) {
        rotate_reference<unsigned char>(s1.data(), o.data(), d, DType::U8, roi, VexotRoiType::XYWH, angle.data(),
                                        VexotInterpolationType::BILINEAR);
    });
}

TEST(GoldenLayoutTest, ImageResize) {
    // The patch is width, then height: 20 columns by 9 rows, the full image. As the source regions
    // are half that size, the reference really has to interpolate instead of copying pixels.
    const std::vector<VexotImagePatch> sizes(2, VexotImagePatch{20, 9});
    expect_image_layout_agnostic(Layout::PKD3, [&](const Bytes& s1, const Bytes&, Bytes& o, const VexotDesc& d,
                                                   const VexotROI* roi) {
        resize_reference<unsigned char>(s1.data(), d, o.data(), d, DType::U8, roi, VexotRoiType::XYWH, sizes.data(),
                                        VexotInterpolationType::BILINEAR);
    });
}

TEST(GoldenLayoutTest, ImageCropAndPatch) {
    std::vector<VexotROI> crop(2), patch(2);
    for (std::size_t n = 0; n < 2; ++n) {
        // Crop and patch are both 6 by 4, so only the position changes. The patch begins at column
        // 3, row 2 and spans columns 3 to 8 and rows 2 to 5, inside the 20 by 9 image.
        crop[n].xywhROI = VexotRoiXywh{{0, 0}, 6, 4};
        patch[n].xywhROI = VexotRoiXywh{{3, 2}, 6, 4};
    }
    expect_image_layout_agnostic(Layout::PKD3, [&](const Bytes& s1, const Bytes& s2, Bytes& o, const VexotDesc& d,
                                                   const VexotROI* roi) {
        crop_and_patch_reference<unsigned char>(s1.data(), s2.data(), o.data(), d, roi, crop.data(), patch.data(),
                                                VexotRoiType::XYWH);
    });
}

TEST(GoldenLayoutTest, ImageBlockTransform) {
    expect_image_layout_agnostic(Layout::PLN3, [](const Bytes& s1, const Bytes&, Bytes& o, const VexotDesc& d,
                                                  const VexotROI* roi) {
        // JPEG works on 8 by 8 blocks, and neither 20 nor 9 is a multiple of 8. A block reading
        // past a row's end would find slack in the padded pass and the next row in the dense one,
        // which the comparison would expose.
        jpeg_compression_distortion_reference<unsigned char>(s1.data(), o.data(), d, DType::U8, roi,
                                                             VexotRoiType::XYWH, 50);
    });
}

TEST(GoldenLayoutTest, ImageFillIsLayoutIndependent) {
    for (Layout layout : {Layout::PKD3, Layout::PLN3, Layout::PLN1}) {
        const VexotDesc padded = make_descriptor(kShape, DType::U8, layout, true);
        const VexotDesc dense = make_descriptor(kShape, DType::U8, layout, false);
        std::vector<unsigned char> a(element_count(padded)), b(element_count(dense));
        fill_input_image<unsigned char>(a.data(), padded, DType::U8, 0);
        fill_input_image<unsigned char>(b.data(), dense, DType::U8, 0);
        // Padded and dense are compared within one layout, never across layouts. The layout name
        // tells which pass failed, since EXPECT lets the loop go on.
        EXPECT_EQ(image_logical_values(a, padded), image_logical_values(b, dense)) << layout_name(layout);
    }
    // Only the dense planar layout is checked against the flat fill, because there the order
    // image, channel, row, column is also the memory order; packed pixels interleave their
    // channels.
    const VexotDesc dense = make_descriptor(kShape, DType::U8, Layout::PLN3, false);
    std::vector<unsigned char> planar(element_count(dense)), legacy(element_count(dense));
    fill_input_image<unsigned char>(planar.data(), dense, DType::U8, 0);
    fill_input<unsigned char>(legacy.data(), legacy.size(), DType::U8, 0);
    EXPECT_EQ(planar, legacy);
}

}  // namespace
