// Generic descriptors, N-d region tensors, what an N-d case hands the library,
// N-d walks and fill, voxel helpers.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/nd_driver.hpp"
#include "framework/tensor_setup.hpp"

namespace {

using namespace vexotest;

// The result has five entries whatever numDims is, so a comparison also sees what unused axes
// hold. The braces pick the iterator-range constructor, because a pointer does not convert to an
// element value.
std::vector<Vexo32u> strides_of(const VexotGenericDesc& d) { return {d.strides, d.strides + 5}; }
std::vector<Vexo32u> dims_of(const VexotGenericDesc& d) { return {d.dims, d.dims + 5}; }

// Compares member by member and takes in all five dims and strides, so a change in an entry beyond
// numDims also makes two records differ.
bool same_record(const VexotGenericDesc& a, const VexotGenericDesc& b) {
    return a.numDims == b.numDims && a.offsetInBytes == b.offsetInBytes && a.dataType == b.dataType &&
           dims_of(a) == dims_of(b) && strides_of(a) == strides_of(b) && a.layout == b.layout;
}

// ---- generic descriptors ------------------------------------------------------

TEST(FrameworkGenericDescriptor, PaddedWidth) {
    // Pairs of width and expected padded width. The result is the next multiple of 8 strictly
    // above the width: 13 gives 16, but 16 gives 24, so a width that is already a multiple still
    // gains 8 slots.
    const Vexo32u cases[][2] = {{0, 8},   {1, 8},   {7, 8},   {8, 16},  {13, 16},
                                {16, 24}, {19, 24}, {20, 24}, {32, 40}, {35, 40}};
    for (const auto& c : cases) EXPECT_EQ(nd_padded_width(c[0]), c[1]) << c[0];
}

TEST(FrameworkGenericDescriptor, StridesDenseAndPadded) {
    struct Row {
        NdDims dims;
        int padAxis;
        std::vector<Vexo32u> strides;
        std::size_t slots;
        std::size_t logical;
    };
    // Only the padded axis is widened before the strides are multiplied up from the last axis. For
    // {2, 3, 5, 20} padded on axis 3, 20 becomes 24, giving strides 24, 24 * 5 = 120 and 120 * 3 =
    // 360, so 2 * 360 = 720 slots hold 600 logical elements. Padded on axis 2, 5 becomes 8 and the
    // outer strides are 8 * 20 = 160 and 3 * 160 = 480.
    const Row rows[] = {
        {{2, 3, 5, 20}, -1, {300, 100, 20, 1, 0}, 600, 600},
        {{2, 3, 5, 20}, 3, {360, 120, 24, 1, 0}, 720, 600},
        {{2, 3, 5, 20}, 2, {480, 160, 20, 1, 0}, 960, 600},
        {{2, 3, 5, 20}, 0, {300, 100, 20, 1, 0}, 600, 600},  // the batch extent never enters a stride
        {{2, 3, 5, 20}, 4, {300, 100, 20, 1, 0}, 600, 600},  // matches no axis
        {{2, 5, 12, 19}, -1, {1140, 228, 19, 1, 0}, 2280, 2280},
        {{2, 5, 12, 19}, 3, {1440, 288, 24, 1, 0}, 2880, 2280},
        {{7}, -1, {1, 0, 0, 0, 0}, 7, 7},
        {{7}, 0, {1, 0, 0, 0, 0}, 7, 7},
        {{2, 2, 4, 10, 13}, -1, {1040, 520, 130, 13, 1}, 2080, 2080},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.dims) + " pad " + std::to_string(r.padAxis));
        const VexotGenericDesc d = make_generic_descriptor(r.dims, DType::F16, VexotLayout::NCHW, r.padAxis);
        EXPECT_EQ(d.numDims, r.dims.size());
        EXPECT_EQ(d.offsetInBytes, 0u);
        EXPECT_EQ(d.dataType, VexotDataType::F16);
        EXPECT_EQ(strides_of(d), r.strides);
        // The record keeps the logical extents, and padding shows in the strides alone. Entries
        // past the last axis have to be zero, hence the resize with 0.
        std::vector<Vexo32u> dims = r.dims;
        dims.resize(5, 0);
        EXPECT_EQ(dims_of(d), dims);
        // nd_dims cuts the record back to numDims entries, so {7} comes back as {7} and not as
        // five values.
        EXPECT_EQ(nd_dims(d), r.dims);
        EXPECT_EQ(generic_element_count(d), r.slots);
        EXPECT_EQ(generic_logical_count(d), r.logical);
        // The byte size counts slots, slack included. F16 takes 2 bytes, so 720 slots need 1440
        // bytes although just 600 elements carry data.
        EXPECT_EQ(generic_byte_size(d, DType::F16), 2 * r.slots);
    }
    // The layout is stored as given and never changes the strides.
    for (VexotLayout l : {VexotLayout::NCHW, VexotLayout::NHWC, VexotLayout::NCDHW, VexotLayout::NTF}) {
        const VexotGenericDesc d = make_generic_descriptor({2, 3, 4}, DType::U8, l, -1);
        EXPECT_EQ(d.layout, l);
        EXPECT_EQ(strides_of(d), (std::vector<Vexo32u>{12, 4, 1, 0, 0}));
    }
    // With no axes the product of the extents is the empty product, 1. That agrees with
    // for_each_coord, which visits an empty extent list once.
    EXPECT_EQ(generic_logical_count(make_generic_descriptor({}, DType::U8, VexotLayout::NCHW, -1)), 1u);
}

// A record has room for five extents, so a sixth has to be refused instead of being written past
// the arrays or dropped.
TEST(FrameworkGenericDescriptor, MoreThanFiveExtentsAreRejected) {
    const NdDims six{2, 2, 2, 2, 2, 2};
    // A try block is used in place of EXPECT_THROW because the message is examined too: it must
    // state how many extents were given.
    try {
        make_generic_descriptor(six, DType::U8, VexotLayout::NCHW, -1);
        ADD_FAILURE() << "six extents accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("6 extents"), std::string::npos) << e.what();
    }
    // The owning wrapper has to let the same exception out of its constructor, whichever backend
    // is asked for.
    for (VexoBackend b : {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND})
        EXPECT_THROW(GenericDescriptor(b, six, DType::F32, VexotLayout::NCDHW, -1), std::invalid_argument);
    // Five extents is the limit itself and must pass, here with the last axis padded as well.
    EXPECT_NO_THROW(make_generic_descriptor({1, 2, 3, 4, 5}, DType::U8, VexotLayout::NCDHW, 4));
}

TEST(FrameworkGenericDescriptor, OwnedRecordOnBothBackends) {
    const NdDims dims{2, 5, 12, 19};
    const VexotGenericDesc expected = make_generic_descriptor(dims, DType::I8, VexotLayout::NHWC, 3);
    for (VexoBackend b : {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND}) {
        SCOPED_TRACE(backend_name(b));
        GenericDescriptor desc(b, dims, DType::I8, VexotLayout::NHWC, 3);
        ASSERT_NE(desc.get(), nullptr);
        // Here operator* and get() reach one and the same record. NdDescriptor differs: its
        // operator* gives a separate copy, as the driver test below checks.
        EXPECT_EQ(&*desc, desc.get());
        EXPECT_TRUE(same_record(*desc, expected));
    }
}

// The tensor holds one block per batch entry, made of the begins of the axes after the batch axis
// followed by their extents. {2, 5, 12, 19} therefore gives 2 * (3 + 3) = 12 values, and the batch
// extent sets the number of blocks without appearing in them.
TEST(FrameworkGenericDescriptor, RegionTensors) {
    EXPECT_EQ(make_nd_roi_tensor({2, 5, 12, 19}),
              (std::vector<Vexo32u>{0, 0, 0, 5, 12, 19, 0, 0, 0, 5, 12, 19}));
    EXPECT_EQ(make_nd_roi_tensor({2, 5, 12, 1}), (std::vector<Vexo32u>{0, 0, 0, 5, 12, 1, 0, 0, 0, 5, 12, 1}));
    EXPECT_EQ(make_nd_roi_tensor({1, 24, 35}), (std::vector<Vexo32u>{0, 0, 24, 35}));
    // A batch of 0 gives no blocks. A lone batch axis, or no axis at all, leaves nothing to
    // describe, so the result is empty as well.
    EXPECT_TRUE(make_nd_roi_tensor({0, 5, 12}).empty());
    EXPECT_TRUE(make_nd_roi_tensor({7}).empty());
    EXPECT_TRUE(make_nd_roi_tensor({}).empty());
}

// ---- what an N-d case hands the library ----------------------------------------

// The library may write to the descriptors and the region tensor it is
// handed: the case's own copies stay as they were built, and restore() hands
// the library all of them again.
TEST(FrameworkNdDriver, OwnCopiesOutliveWhatTheLibraryIsHanded) {
    // Source and destination differ in extents, type, layout and padding, so mixing up the two
    // records in the copy or in restore() would show.
    const NdDims srcDims{2, 5, 12, 19}, dstDims{2, 5, 12, 24};
    const VexotGenericDesc srcRecord = make_generic_descriptor(srcDims, DType::U8, VexotLayout::NHWC, 3);
    const VexotGenericDesc dstRecord = make_generic_descriptor(dstDims, DType::F32, VexotLayout::NCHW, -1);
    for (VexoBackend b : {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND}) {
        SCOPED_TRACE(backend_name(b));
        NdDescriptor srcDesc(b, srcDims, DType::U8, VexotLayout::NHWC, 3);
        NdDescriptor dstDesc(b, dstDims, DType::F32, VexotLayout::NCHW, -1);
        ASSERT_NE(srcDesc.get(), nullptr);
        // operator* is the case's own record and get() the one handed to the library. They must be
        // two objects with equal contents, or a write through get() would alter what the case
        // later compares with.
        EXPECT_NE(&*srcDesc, srcDesc.get());
        EXPECT_TRUE(same_record(*srcDesc.get(), srcRecord));
        const std::vector<Vexo32u> roiVec = make_nd_roi_tensor(srcDims);
        PinnedArray<Vexo32u> roi(b, roiVec.size());
        // Building the arguments already copies roiVec into the pinned array, which the next line
        // confirms before any restore() has run.
        NdCallArguments args(srcDesc, dstDesc, roi, roiVec);
        for (std::size_t i = 0; i < roiVec.size(); ++i) EXPECT_EQ(roi[i], roiVec[i]) << i;

        // What a library that writes to what it is handed leaves behind.
        srcDesc.get()->dims[4] = 7;
        // The simulated writes touch a different member each time: an extent beyond numDims, a
        // stride, the data type and the last region value. A restore() that copied back just some
        // of them would fail below.
        dstDesc.get()->strides[1] = 1;
        dstDesc.get()->dataType = VexotDataType::U8;
        roi[roiVec.size() - 1] = 1;
        // Checked before restore(), so that the own copies are shown to be untouched by the writes
        // and not merely repaired afterwards.
        EXPECT_TRUE(same_record(*srcDesc, srcRecord));
        EXPECT_TRUE(same_record(*dstDesc, dstRecord));

        args.restore();
        EXPECT_TRUE(same_record(*srcDesc.get(), srcRecord));
        EXPECT_TRUE(same_record(*dstDesc.get(), dstRecord));
        for (std::size_t i = 0; i < roiVec.size(); ++i) EXPECT_EQ(roi[i], roiVec[i]) << i;

        std::vector<Vexo32u> moved = roiVec;
        moved[0] = 1;
        // set_regions has to update two places, the vector kept in args and the array handed to
        // the library. If the kept vector stayed old, a later restore() would have the wrong
        // regions to work from.
        args.set_regions(moved);
        EXPECT_EQ(args.roiVec, moved);
        EXPECT_EQ(roi[0], 1u);
    }
}

// The target of a further call compares through the descriptor it was built
// with, whatever becomes of the caller's record afterwards.
TEST(FrameworkNdDriver, FurtherCallTargetKeepsItsDescriptor) {
    DeviceTensor dst(VEXO_HOST_BACKEND, 8 * sizeof(float));
    VexoHandle handle(VEXO_HOST_BACKEND, 2);
    VexotGenericDesc desc = make_generic_descriptor({2, 4}, DType::F32, VexotLayout::NCHW, -1);
    const CallTarget<float> target = nd_tensor<float>(dst, handle, desc, DType::F32, 0.0);
    const std::vector<float> expected{0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<float> actual = expected;
    // The one wrong value sits at index 7, the last element, coordinate {1, 3}. Every shrunken
    // version of the caller's record below would skip exactly this element.
    actual[7] = 9;
    // Fewer elements, then nothing at all, in the caller's record.
    desc.dims[1] = 3;
    EXPECT_FALSE(target.compare(actual, expected));
    // With a batch extent of 0 a walk over the caller's record visits nothing and would accept any
    // output, so a false result shows that the target works from its own copy. The earlier extent
    // of 3 would have covered offsets 0 to 2 and 4 to 6 and missed 7.
    desc.dims[0] = 0;
    EXPECT_FALSE(target.compare(actual, expected));
    // Equal data must still pass, which rules out a target that merely rejects everything once the
    // caller's record has changed.
    EXPECT_TRUE(target.compare(expected, expected));
    // The start is apart from the expected output in every element.
    const std::vector<float> start = target.apart(expected);
    // Fatal on a mismatch, because the loop below indexes both vectors by the size of start.
    ASSERT_EQ(start.size(), expected.size());
    for (std::size_t i = 0; i < start.size(); ++i) EXPECT_GE(std::fabs(start[i] - expected[i]), 0.5f) << i;
}

// ---- N-d walks and fill -----------------------------------------------------

TEST(FrameworkNdWalks, OdometerOrder) {
    std::vector<NdDims> seen;
    // The last axis runs fastest, like the lowest digit of an odometer, which is also the order of
    // rising offsets in a dense tensor.
    for_each_coord({2, 3}, [&](const NdDims& c) { seen.push_back(c); });
    EXPECT_EQ(seen, (std::vector<NdDims>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));

    int calls = 0;
    // One zero extent empties the whole walk, even between axes that are not empty.
    for_each_coord({2, 0, 3}, [&](const NdDims&) { ++calls; });
    EXPECT_EQ(calls, 0);
    seen.clear();
    // With no axes there is still one coordinate, the empty one, so the callback runs once.
    for_each_coord({}, [&](const NdDims& c) { seen.push_back(c); });
    EXPECT_EQ(seen, (std::vector<NdDims>{NdDims{}}));
    calls = 0;
    for_each_coord({1, 1, 1}, [&](const NdDims&) { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(FrameworkNdWalks, OffsetsIgnoreExtentOneAxes) {
    // The record is filled by hand so that the axis of extent 1 carries a non-zero stride. A walk
    // may pass it any coordinate, and the stride must not count.
    VexotGenericDesc d{};
    d.numDims = 3;
    d.dims[0] = 2;
    d.dims[1] = 1;
    d.dims[2] = 4;
    d.strides[0] = 4;
    d.strides[1] = 4;
    d.strides[2] = 1;
    // The offset is 1 * 4 + 3 * 1 = 7. Had the middle axis counted, 5 * 4 would have been added
    // and the result would be 27.
    EXPECT_EQ(nd_offset(d, {1, 5, 3}), 7u);
    EXPECT_EQ(nd_offset(d, {1, 0, 3}), 7u);
    // Entries beyond numDims are ignored.
    EXPECT_EQ(nd_offset(d, {1, 0, 3, 99}), 7u);

    // The second source has extent 1 on the last axis where the output has 19, so its one element
    // along that axis is reused for 19 output elements.
    const GenericDescriptor out(VEXO_HOST_BACKEND, {2, 5, 12, 19}, DType::F32, VexotLayout::NCHW, -1);
    const GenericDescriptor src(VEXO_HOST_BACKEND, {2, 5, 12, 1}, DType::F32, VexotLayout::NCHW, -1);
    // The stride of the axis of extent 1 is 1 and not 0. Reuse therefore depends on the offset
    // code skipping such axes, since multiplying by the stride would step past the element.
    EXPECT_EQ(strides_of(*src), (std::vector<Vexo32u>{60, 12, 1, 1, 0}));
    std::size_t calls = 0;
    // The callback gets the output offset, the two source offsets and the coordinate in the
    // output. The output record is passed again as second source, so its offset must equal the
    // output's.
    for_each_nd_element(*out, *src, *out, [&](std::size_t o, std::size_t s1, std::size_t s2, const NdDims& c) {
        EXPECT_EQ(o, nd_offset(*out, c));
        EXPECT_EQ(s2, o);
        EXPECT_EQ(s1, c[0] * 60u + c[1] * 12u + c[2]);
        // Worked by hand: the output offset is 1 * 1140 + 2 * 228 + 3 * 19 + 7 = 1660, and the
        // source offset is 1 * 60 + 2 * 12 + 3 = 87, with the last coordinate left out.
        if (c == NdDims{1, 2, 3, 7}) {
            EXPECT_EQ(o, 1660u);
            EXPECT_EQ(s1, 87u);
        }
        ++calls;
    });
    // The extents of the output set the number of calls, 2 * 5 * 12 * 19, and not the 120 elements
    // of the smaller source.
    EXPECT_EQ(calls, 2280u);
}

// The one-byte types share a bit pattern: 165 read as a signed byte is 165 - 256 = -91. Likewise
// 0xAA55 is 43605, which as a signed 16-bit value is 43605 - 65536 = -21931.
TEST(FrameworkNdWalks, SlackPoison) {
    EXPECT_EQ(nd_slack_poison<unsigned char>(DType::U8), 165);
    EXPECT_EQ(nd_slack_poison<signed char>(DType::I8), -91);
    EXPECT_EQ(nd_slack_poison<short>(DType::I16), -21931);
    EXPECT_EQ(static_cast<unsigned short>(nd_slack_poison<short>(DType::I16)), 0xAA55);
    EXPECT_EQ(static_cast<float>(nd_slack_poison<half_float::half>(DType::F16)), -1.0f);
    EXPECT_EQ(nd_slack_poison<float>(DType::F32), -1.0f);
    // A type value outside the ones above still yields the byte poison.
    EXPECT_EQ(nd_slack_poison<unsigned char>(static_cast<DType>(8)), 165);
}

TEST(FrameworkNdWalks, FillPoisonsSlackAndCountsLogicalElements) {
    const NdDims dims{2, 3, 5, 20};
    const VexotGenericDesc padded = make_generic_descriptor(dims, DType::U8, VexotLayout::NCHW, 3);
    // The buffer starts at 0, so slack that the fill failed to write would read 0 and not 165.
    std::vector<unsigned char> buf(generic_element_count(padded), 0);
    fill_input_nd(buf.data(), padded, DType::U8, 0);
    EXPECT_EQ(buf[0], 11);
    EXPECT_EQ(buf[19], 202);
    for (std::size_t i = 20; i < 24; ++i) EXPECT_EQ(buf[i], 165) << i;
    // Slot 24 holds logical element 20, since slots 20 to 23 are slack and must not advance the
    // count. The U8 values checked here fit (11 + 37 * i) mod 256 for logical element i: 11 + 740
    // = 751 gives 239, while counting slots would give 131.
    EXPECT_EQ(buf[24], 239);
    // The last logical element, coordinate {1, 2, 4, 19}, lies at 360 + 240 + 96 + 19 = 715 and
    // has number 599. The four slots after it are the slack of the last row.
    EXPECT_EQ(buf[715], 158);
    for (std::size_t i = 716; i < 720; ++i) EXPECT_EQ(buf[i], 165) << i;
    fill_input_nd(buf.data(), padded, DType::U8, 1);
    EXPECT_EQ(buf[0], 112);

    // Dense: no poison anywhere, the same as the flat fill.
    const VexotGenericDesc dense = make_generic_descriptor(dims, DType::F16, VexotLayout::NCHW, -1);
    std::vector<half_float::half> a(generic_element_count(dense)), flat(generic_element_count(dense));
    fill_input_nd(a.data(), dense, DType::F16, 1);
    fill_input(flat.data(), flat.size(), DType::F16, 1);
    // Compares the raw two bytes, so that values which compare equal but differ in bits, such as
    // the two zeros, would still be told apart.
    for (std::size_t i = 0; i < a.size(); ++i) ASSERT_EQ(std::memcmp(&a[i], &flat[i], 2), 0) << i;

    // Padded on an inner axis: the same logical values, poison in the slack.
    const VexotGenericDesc p2 = make_generic_descriptor(dims, DType::F16, VexotLayout::NCHW, 2);
    std::vector<half_float::half> b(generic_element_count(p2));
    fill_input_nd(b.data(), p2, DType::F16, 1);
    std::vector<bool> logical(b.size(), false);
    // The coordinates come from the dense record and are turned into an offset per record, so one
    // walk pairs the same element in both buffers and marks the slots of the padded one that hold
    // data.
    for_each_nd_coord(dense, [&](const NdDims& c) {
        logical[nd_offset(p2, c)] = true;
        EXPECT_EQ(static_cast<float>(b[nd_offset(p2, c)]), static_cast<float>(a[nd_offset(dense, c)]));
    });
    std::size_t slack = 0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (logical[i]) continue;
        ++slack;
        EXPECT_EQ(static_cast<float>(b[i]), -1.0f) << i;
    }
    // Axis 2 grows from 5 to 8 rows, so 3 rows of 20 slots are slack in 2 * 3 planes, 360 in all.
    // The count also keeps the loop above from passing without having checked any slack.
    EXPECT_EQ(slack, 960u - 600u);

    // Padding axis 0 leaves no slack: nothing is poisoned.
    const VexotGenericDesc p0 = make_generic_descriptor(dims, DType::U8, VexotLayout::NCHW, 0);
    std::vector<unsigned char> c(generic_element_count(p0), 0), cflat(600);
    fill_input_nd(c.data(), p0, DType::U8, 0);
    fill_input(cflat.data(), cflat.size(), DType::U8, 0);
    // Whole buffers are compared: with no slack, the walk must place values exactly where the flat
    // fill does.
    EXPECT_EQ(c, cflat);
}

// ---- voxel helpers --------------------------------------------------------

TEST(FrameworkVoxel, LayoutsAxesAndDims) {
    EXPECT_EQ(voxel_channels(VoxelLayout::NCDHW1), 1u);
    EXPECT_EQ(voxel_channels(VoxelLayout::NCDHW3), 3u);
    EXPECT_EQ(voxel_channels(VoxelLayout::NDHWC3), 3u);
    EXPECT_FALSE(voxel_is_packed(VoxelLayout::NCDHW3));
    EXPECT_TRUE(voxel_is_packed(VoxelLayout::NDHWC3));
    EXPECT_EQ(to_vexo_layout_3d(VoxelLayout::NCDHW1), VexotLayout::NCDHW);
    EXPECT_EQ(to_vexo_layout_3d(VoxelLayout::NCDHW3), VexotLayout::NCDHW);
    EXPECT_EQ(to_vexo_layout_3d(VoxelLayout::NDHWC3), VexotLayout::NDHWC);
    EXPECT_EQ(to_vexo_roi3d_type(Roi3D::XYZWHD), VexotRoi3DType::XYZWHD);
    EXPECT_EQ(to_vexo_roi3d_type(Roi3D::LTFRBB), VexotRoi3DType::LTFRBB);

    // Positions of the channel, z, y and x axes among the five extents. Position 0 is absent from
    // both lists because the batch axis comes first in either layout.
    const VoxelAxes planar = voxel_axes(false), packed = voxel_axes(true);
    EXPECT_EQ((std::vector<std::size_t>{planar.c, planar.z, planar.y, planar.x}),
              (std::vector<std::size_t>{1, 2, 3, 4}));
    EXPECT_EQ((std::vector<std::size_t>{packed.c, packed.z, packed.y, packed.x}),
              (std::vector<std::size_t>{4, 1, 2, 3}));

    // The size reads batch, depth, height, width. voxel_dims inserts the channel count after the
    // batch for the planar layouts and at the end for the packed one.
    const VoxelSize s{2, 4, 12, 16};
    EXPECT_EQ(voxel_dims(s, VoxelLayout::NCDHW1), (NdDims{2, 1, 4, 12, 16}));
    EXPECT_EQ(voxel_dims(s, VoxelLayout::NCDHW3), (NdDims{2, 3, 4, 12, 16}));
    EXPECT_EQ(voxel_dims(s, VoxelLayout::NDHWC3), (NdDims{2, 4, 12, 16, 3}));

    const VexotGenericDesc pk =
        make_generic_descriptor(voxel_dims(s, VoxelLayout::NDHWC3), DType::F32, VexotLayout::NDHWC, -1);
    // These overloads take the generic record instead of a VoxelLayout and must reach the same
    // answers from it.
    EXPECT_TRUE(voxel_is_packed(pk));
    EXPECT_EQ(voxel_channels(pk), 3u);
    EXPECT_EQ(generic_element_count(pk), 2u * 3u * 4u * 12u * 16u);
}

TEST(FrameworkVoxel, RegionsOfTheSuiteSizes) {
    struct Row {
        VoxelSize s;
        Roi mode;
        VoxelBox b;
    };
    // Each box lists x, y, z and then width, height, depth, the reverse of the order in VoxelSize.
    // A partial region starts at a quarter and spans half of the axis in whole numbers: 19 gives
    // start 4 and extent 9, 10 gives 2 and 5, and 3 gives 0 and 1.
    const Row rows[] = {{{2, 4, 12, 16}, Roi::Full, {0, 0, 0, 16, 12, 4}},
                        {{2, 4, 12, 16}, Roi::Partial, {4, 3, 1, 8, 6, 2}},
                        {{2, 3, 10, 19}, Roi::Full, {0, 0, 0, 19, 10, 3}},
                        {{2, 3, 10, 19}, Roi::Partial, {4, 2, 0, 9, 5, 1}},
                        // Axes of extent 1 to 3 keep a region of extent 1 at 0; 4 gives 1, 2.
                        {{1, 1, 2, 4}, Roi::Partial, {1, 0, 0, 2, 1, 1}}};
    for (const Row& r : rows) {
        for (Roi3D type : {Roi3D::XYZWHD, Roi3D::LTFRBB}) {
            SCOPED_TRACE(voxel_size_name(r.s) + " " + roi_name(r.mode) + " " + roi3d_name(type));
            const std::vector<VexotROI3D> rois = make_voxel_roi(r.s, r.mode, type);
            ASSERT_EQ(rois.size(), r.s.n);
            for (const VexotROI3D& roi : rois) {
                // Decoding has to return the same box for both region types, so code working on a
                // VoxelBox need not know which one was used.
                const VoxelBox b = voxel_box(roi, type);
                EXPECT_EQ((std::vector<Vexo32u>{b.x0, b.y0, b.z0, b.w, b.h, b.d}),
                          (std::vector<Vexo32u>{r.b.x0, r.b.y0, r.b.z0, r.b.w, r.b.h, r.b.d}));
                if (type == Roi3D::LTFRBB) {
                    // The far corner belongs to the region, hence the - 1: a start of 4 with width
                    // 8 ends at x = 11.
                    const VexotPoint3D& far = roi.ltfrbbROI.rbb;
                    EXPECT_EQ(far.x, static_cast<int>(r.b.x0 + r.b.w - 1));
                    EXPECT_EQ(far.y, static_cast<int>(r.b.y0 + r.b.h - 1));
                    EXPECT_EQ(far.z, static_cast<int>(r.b.z0 + r.b.d - 1));
                } else {
                    EXPECT_EQ(roi.xyzwhdROI.roiDepth, static_cast<int>(r.b.d));
                }
            }
        }
    }
    const std::vector<VexotROI3D> full = make_voxel_roi({2, 3, 10, 19}, Roi::Full, Roi3D::LTFRBB);
    // Entry 1 is the second batch element, which gets the same region as the first. Full extents
    // of 19, 10 and 3 end at 18, 9 and 2.
    EXPECT_EQ(full[1].ltfrbbROI.rbb.x, 18);
    EXPECT_EQ(full[1].ltfrbbROI.rbb.y, 9);
    EXPECT_EQ(full[1].ltfrbbROI.rbb.z, 2);
}

TEST(FrameworkVoxel, WalksReadAtTheRegionAndWriteAtTheOrigin) {
    const VoxelSize s{2, 4, 12, 16};
    struct Row {
        VoxelLayout layout;
        VexotLayout lib;
        std::size_t src, dst;
    };
    // Offsets of batch 1, channel 2 at the region's first voxel, whose start is x 4, y 3, z 1.
    // Planar: the destination is 2304 + 2 * 768 = 3840, and the source adds 192 + 3 * 16 + 4 to
    // give 4084. Packed: the destination is 2304 + 2 = 2306, and the source adds 576 + 3 * 48 + 4
    // * 3 to give 3038.
    const Row rows[] = {{VoxelLayout::NCDHW3, VexotLayout::NCDHW, 4084, 3840},
                        {VoxelLayout::NDHWC3, VexotLayout::NDHWC, 3038, 2306}};
    for (const Row& r : rows) {
        SCOPED_TRACE(voxel_layout_name(r.layout));
        const VexotGenericDesc d = make_generic_descriptor(voxel_dims(s, r.layout), DType::F32, r.lib, -1);
        const std::vector<VexotROI3D> roi = make_voxel_roi(s, Roi::Partial, Roi3D::XYZWHD);
        bool found = false;
        std::size_t calls = 0;
        for_each_voxel_roi_io(d, roi.data(), Roi3D::XYZWHD,
                              [&](Vexo32u n, Vexo32u c, Vexo32u z, Vexo32u y, Vexo32u x, std::size_t si,
                                  std::size_t di) {
                                  // Catches the first visit to this batch entry and channel. Its
                                  // z, y and x must be 0 because the callback's coordinates count
                                  // from the region's start, not from the volume's.
                                  if (!found && n == 1 && c == 2) {
                                      found = true;
                                      EXPECT_EQ((std::vector<Vexo32u>{z, y, x}), (std::vector<Vexo32u>{0, 0, 0}));
                                      EXPECT_EQ(si, r.src);
                                      EXPECT_EQ(di, r.dst);
                                  }
                                  ++calls;
                              });
        EXPECT_TRUE(found);
        // Batch 2, channels 3 and a region of 2 * 6 * 8 voxels. A channel is a call of its own in
        // the packed layout too.
        EXPECT_EQ(calls, 2u * 3u * 2u * 6u * 8u);
    }

    // Visit order x fastest, then y, then z.
    const VoxelSize cube{1, 2, 2, 2};
    const VexotGenericDesc d =
        make_generic_descriptor(voxel_dims(cube, VoxelLayout::NCDHW1), DType::U8, VexotLayout::NCDHW, -1);
    const std::vector<VexotROI3D> roi = make_voxel_roi(cube, Roi::Full, Roi3D::LTFRBB);
    std::vector<std::vector<Vexo32u>> order;
    for_each_voxel_roi_io(d, roi.data(), Roi3D::LTFRBB,
                          [&](Vexo32u, Vexo32u, Vexo32u z, Vexo32u y, Vexo32u x, std::size_t, std::size_t) {
                              order.push_back({z, y, x});
                          });
    EXPECT_EQ(order, (std::vector<std::vector<Vexo32u>>{
                         {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}}));
}

TEST(FrameworkVoxel, EmptyAndSingleVoxelBoxes) {
    const VoxelSize s{2, 3, 10, 19};
    const VexotGenericDesc d =
        make_generic_descriptor(voxel_dims(s, VoxelLayout::NCDHW3), DType::U8, VexotLayout::NCDHW, -1);
    std::vector<VexotROI3D> roi(2);
    roi[0].ltfrbbROI.ltf = {3, 4, 1};
    roi[0].ltfrbbROI.rbb = {3, 4, 1};  // one voxel
    roi[1].ltfrbbROI.ltf = {3, 4, 1};
    roi[1].ltfrbbROI.rbb = {3, 3, 1};  // far corner one before the near one: empty
    std::size_t ioCalls = 0, planeCalls = 0;
    for_each_voxel_roi_io(d, roi.data(), Roi3D::LTFRBB,
                          [&](Vexo32u n, Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t) {
                              // The empty second region must not produce a call: its height is 3 -
                              // 4 + 1 = 0, although its width and depth are 1.
                              EXPECT_EQ(n, 0u);
                              ++ioCalls;
                          });
    for_each_voxel_roi_plane(d, roi.data(), Roi3D::LTFRBB,
                             [&](Vexo32u, Vexo32u, const VoxelBox&, std::size_t) { ++planeCalls; });
    // One voxel in three channels for the first batch entry, and nothing for the second.
    EXPECT_EQ(ioCalls, 3u);
    // Unlike the voxel walk, the plane walk calls back for an empty box as well, 2 batch entries *
    // 3 channels. A plane callback therefore has to cope with a box of zero extent.
    EXPECT_EQ(planeCalls, 6u);
}

}  // namespace
