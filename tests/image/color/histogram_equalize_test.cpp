// Histogram equalisation of 8-bit images: per image, the region's histogram
// (of the luma for three channels) equalised through its cumulative
// distribution, checked on both backends within 1 of the reference.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/point_op_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/histogram_equalize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Every value within 1 of the reference (asked for U8 only).
Bound histogram_equalize_tolerance(DType) { return Bound{1.0, 0.0}; }

// The flat pattern holds every value about equally often, so its map is close
// to the identity and a library that equalises nothing, or counts the wrong
// pixels, can stay within 1 of it. This input is far from that: image 0 holds
// the pattern squeezed to 0..63, raised by 128 in the rows above the partial
// region and by 64 in the columns left of it, so the region's histogram is
// neither flat nor the image's; image 1 holds one grey value, every pixel in
// one bin, where the map must be the identity and nothing is divided by the
// zero count above the lowest bin.
template <typename T>
void fill_shaped(T* buf, std::size_t count, const VexotDesc& d, DType dt) {
    fill_input<T>(buf, count, dt, 0);
    const std::vector<VexotROI> whole = make_roi(d, Roi::Full);
    for_each_roi_io(d, whole.data(), XYWH, [&](Vexo32u k, Vexo32u, Vexo32u y, Vexo32u x, std::size_t s, std::size_t) {
        buf[s] = static_cast<T>(histogram_shaped_value(d, k, y, x, static_cast<int>(buf[s])));
    });
}

// Every element at the top of the range: every pixel of each region in the
// top bin, where the map is the identity (one bin holds every count) and 255
// stays 255. A map that builds the identity below its last entry only, or
// leaves that entry unset, fails. Three channels of 255 have the luma 255 and
// neutral chroma.
template <typename T>
void fill_top(T* buf, std::size_t count, const VexotDesc&, DType) {
    std::fill(buf, buf + count, static_cast<T>(255));
}

// Every pixel grey 40 but the one at the image's centre, grey 200, which lies
// in the region of either mode: all counted pixels but one in the lowest bin,
// one count above it. That is not one bin for every count, so the map is no
// identity: 40 goes to 0 and 200 to 255.
template <typename T>
void fill_one_above_lowest(T* buf, std::size_t count, const VexotDesc& d, DType) {
    std::fill(buf, buf + count, static_cast<T>(40));
    const std::vector<VexotROI> whole = make_roi(d, Roi::Full);
    for_each_roi_io(d, whole.data(), XYWH, [&](Vexo32u, Vexo32u, Vexo32u y, Vexo32u x, std::size_t s, std::size_t) {
        if (y == d.h / 2 && x == d.w / 2) buf[s] = static_cast<T>(200);
    });
}

// The case's own call on the flat pattern, then, in partial-region batches of
// two or more images, a call in which odd images get another region. With
// another fill (fill_shaped, fill_top) the case's input is that one and its
// call a further call named `what`, made from a destination apart from its
// expected block.
template <typename T>
void run_histogram_equalize(const TestConfig& cfg, PointOpFill<T> fill = fill_point_flat<T>, const char* what = "") {
    PointOpCase<T> c(cfg, PointOpSetup<T>{fill, nullptr, std::nullopt});
    const PointOp<T, NoValues> ops = point_op_without_values<T>(
        c, histogram_equalize_tolerance(cfg.dtype),
        [&](const VexotROI* roi, T* out) {
            histogram_equalize_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, roi, XYWH);
        },
        vexot_histogram_equalize);
    if (fill != fill_point_flat<T>) {
        point_further_call(c, ops, NoValues{}, std::vector<NoValues>(cfg.size.n), what);
        return;
    }
    point_case_start(c, ops, NoValues{});
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_histogram_equalize(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(),
                                           cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   histogram_equalize_tolerance(cfg.dtype)));
    }
    point_further_calls(c, ops);
}

std::vector<TestConfig> histogram_equalize_configs() {
    return point_op_configs({DType::U8});
}

class HistogramEqualizeTest : public SkipListTest<TestConfig> {};

TEST_P(HistogramEqualizeTest, Correctness) {
    const TestConfig cfg = GetParam();
    ASSERT_EQ(cfg.dtype, DType::U8) << "histogram_equalize is U8 only";
    run_histogram_equalize<unsigned char>(cfg);
    if (!HasFatalFailure()) run_histogram_equalize<unsigned char>(cfg, fill_shaped<unsigned char>, "shaped input");
    if (!HasFatalFailure())
        run_histogram_equalize<unsigned char>(cfg, fill_top<unsigned char>, "every value at the top of the range");
    if (!HasFatalFailure())
        run_histogram_equalize<unsigned char>(cfg, fill_one_above_lowest<unsigned char>,
                                              "every pixel but one in the lowest bin");
}

INSTANTIATE_TEST_SUITE_P(Image_Color, HistogramEqualizeTest, testing::ValuesIn(histogram_equalize_configs()),
                         config_param_name);

}  // namespace
