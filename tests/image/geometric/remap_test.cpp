// Remap: each output pixel of an image's region-sized block reads the source
// at the position two per-pixel tables give (absolute source row and column,
// host memory on both backends), inside the region with a black border; the
// tables copy, mirror or shift the region by half a pixel, then do the same
// with the rows mirrored and the odd images' columns the other way (in partial
// cases over regions of their own), hand the case's own tables with padded
// entries, rows and images, move the rows down so that the last output row
// reads below the region, and the nearest-neighbour cases once more with
// tables off whole pixels. Nearest neighbour exactly, bilinear within the
// rounding tolerance.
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
#include "framework/geometric_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/remap_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

enum class RemapKind : int { Identity = 0, Hflip = 1, Halfshift = 2 };

struct RemapParams {
    RemapKind kind;
    VexotInterpolationType interp;
    std::string tag;
    std::string name() const { return tag + "_" + interp_token(interp); }
};

double remap_tolerance(DType dt, VexotInterpolationType interp) { return interp_tolerance(dt, interp); }

// A dense F32 table over the whole batch: one entry per image, row and column.
VexotDesc table_descriptor(const Size& s) {
    VexotDesc td{};
    td.numDims = 4;
    td.offsetInBytes = 0;
    td.dataType = VexotDataType::F32;
    td.n = s.n;
    td.c = 1;
    td.h = s.h;
    td.w = s.w;
    td.strides.nStride = s.h * s.w;
    td.strides.cStride = 1;
    td.strides.hStride = s.w;
    td.strides.wStride = 1;
    td.layout = VexotLayout::NHWC;
    return td;
}

// The table descriptor of the call with padded tables: every table entry
// followed by kTableColumnStride - 1 more, every table row of W entries by
// kTablePadColumns more, every image's table by kTablePadEntries more beyond
// its last row. A library that takes 1 for the column stride, the width for
// the row stride, or the rows times the width or the row stride for the
// image stride, reads other entries there.
constexpr Vexo32u kTableColumnStride = 2;
constexpr Vexo32u kTablePadColumns = 7;
constexpr Vexo32u kTablePadEntries = 11;
// What the padding holds: a position outside every image, which samples the
// border.
constexpr float kTablePadPosition = -3.0f;

VexotDesc padded_table_descriptor(const Size& s) {
    VexotDesc td = table_descriptor(s);
    td.strides.wStride = kTableColumnStride;
    td.strides.hStride = s.w * kTableColumnStride + kTablePadColumns;
    td.strides.nStride = s.h * td.strides.hStride + kTablePadEntries;
    return td;
}

// The source column and row of region pixel (i, j) of region b by the
// table pattern `kind` (absolute coordinates; rows mirrored when mirrorRows).
void remap_entry(RemapKind kind, const RoiBounds& b, Vexo32u i, Vexo32u j, bool mirrorRows, float& row, float& col) {
    row = 0.0f;
    col = 0.0f;
    switch (kind) {
    case RemapKind::Identity:
        row = static_cast<float>(b.y0 + j);
        col = static_cast<float>(b.x0 + i);
        break;
    case RemapKind::Hflip:
        row = static_cast<float>(b.y0 + j);
        col = static_cast<float>(b.x0 + b.w - 1 - i);
        break;
    case RemapKind::Halfshift:
        row = static_cast<float>(b.y0 + j);
        col = static_cast<float>(b.x0 + i) + 0.5f;
        break;
    }
    if (mirrorRows) row = static_cast<float>(b.y0 + b.h - 1 - j);
}

// The kind of the odd images' tables in the call whose images have tables
// of their own: the columns mirrored where the case's are not, and not
// where they are.
RemapKind other_kind(RemapKind kind) { return kind == RemapKind::Hflip ? RemapKind::Identity : RemapKind::Hflip; }

template <typename T>
void run_remap(const TestConfig& cfg, const RemapParams& op) {
    const Vexo32u N = cfg.size.n, imgH = cfg.size.h, imgW = cfg.size.w;
    RegionCase<T> k(cfg, DstStart::CopyOfSource);
    VexotDesc td = table_descriptor(cfg.size);
    const VexotDesc tableDesc = td;  // the case's own table descriptor

    // Entries outside each image's region-sized block stay 0.
    const std::size_t tblCount = static_cast<std::size_t>(N) * imgH * imgW;
    PinnedArray<float> rowT(cfg.backend, tblCount);
    PinnedArray<float> colT(cfg.backend, tblCount);
    std::vector<float> rowVec(tblCount, 0.0f), colVec(tblCount, 0.0f);
    // The case's own tables: entry (row, col) of region pixel (i, j) of image
    // n from entry(n, b, i, j, row, col), b image n's region (the case's own
    // copy), every other entry 0.
    const auto fill_tables = [&](auto entry) {
        std::fill(rowVec.begin(), rowVec.end(), 0.0f);
        std::fill(colVec.begin(), colVec.end(), 0.0f);
        for (Vexo32u n = 0; n < N; ++n) {
            const RoiBounds b = roi_bounds(k.roiVec[n], XYWH);
            const std::size_t base = static_cast<std::size_t>(n) * tableDesc.strides.nStride;
            for (Vexo32u j = 0; j < b.h; ++j)
                for (Vexo32u i = 0; i < b.w; ++i) {
                    const std::size_t idx = base + static_cast<std::size_t>(j) * imgW + i;
                    entry(n, b, i, j, rowVec[idx], colVec[idx]);
                }
        }
    };
    const auto hand_tables = [&] {
        for (std::size_t e = 0; e < tblCount; ++e) {
            rowT[e] = rowVec[e];
            colT[e] = colVec[e];
        }
        td = tableDesc;
    };
    VexoHandle handle(cfg.backend, N);
    const double tolerance = remap_tolerance(cfg.dtype, op.interp);

    fill_tables([&](Vexo32u, const RoiBounds& b, Vexo32u i, Vexo32u j, float& row, float& col) {
        remap_entry(op.kind, b, i, j, false, row, col);
    });
    hand_tables();
    remap_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype, rowVec.data(),
                       colVec.data(), tableDesc, k.roiVec.data(), XYWH, op.interp);
    k.upload();
    // The tables are host memory on both backends.
    {
        auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_remap(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, rowT.data(), colT.data(), &td, op.interp,
                              roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   remap_tolerance(cfg.dtype, op.interp)));
    }

    // A further call with the tables now in rowVec and colVec, handed afresh.
    const auto reference = [&](T* out) {
        remap_reference<T>(k.input.data(), k.inputDesc, out, k.goldenDesc, cfg.dtype, rowVec.data(), colVec.data(),
                           tableDesc, k.roiVec.data(), XYWH, op.interp);
    };
    const auto call = [&] {
        hand_tables();
        return vexot_remap(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, rowT.data(), colT.data(), &td, op.interp,
                           k.roi.data(), XYWH, handle.get(), cfg.backend);
    };
    const std::string it = interp_token(op.interp);

    // The case's own tables once more, in tables whose entries, rows and
    // images are padded (padded_table_descriptor): the dense tables of the
    // case have their column stride 1, their row stride equal to their width
    // and their image stride equal to rows times width, so a library that
    // reads the tables by the width alone passes them. The same entries give
    // the case's own expected output. No case hands a table in this layout,
    // so a library that takes only the dense one may refuse the call, leaving
    // the destination as it was; one that takes it must read it through its
    // strides. The call resembles no other case.
    const VexotDesc paddedDesc = padded_table_descriptor(cfg.size);
    const std::size_t paddedCount = static_cast<std::size_t>(N) * paddedDesc.strides.nStride;
    PinnedArray<float> rowPadded(cfg.backend, paddedCount);
    PinnedArray<float> colPadded(cfg.backend, paddedCount);
    const auto call_padded = [&] {
        for (std::size_t e = 0; e < paddedCount; ++e) rowPadded[e] = colPadded[e] = kTablePadPosition;
        for (Vexo32u n = 0; n < N; ++n)
            for (Vexo32u j = 0; j < imgH; ++j)
                for (Vexo32u i = 0; i < imgW; ++i) {
                    const std::size_t from = static_cast<std::size_t>(n) * tableDesc.strides.nStride +
                                             static_cast<std::size_t>(j) * tableDesc.strides.hStride + i;
                    const std::size_t to = static_cast<std::size_t>(n) * paddedDesc.strides.nStride +
                                           static_cast<std::size_t>(j) * paddedDesc.strides.hStride +
                                           static_cast<std::size_t>(i) * paddedDesc.strides.wStride;
                    rowPadded[to] = rowVec[from];
                    colPadded[to] = colVec[from];
                }
        td = paddedDesc;
        return vexot_remap(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, rowPadded.data(), colPadded.data(), &td,
                           op.interp, k.roi.data(), XYWH, handle.get(), cfg.backend);
    };
    const std::vector<T> ownGolden = k.golden;
    k.further_call(
        Resembled::no_case(), tolerance, handle, [&](T* out) { std::copy(ownGolden.begin(), ownGolden.end(), out); },
        call_padded, layout_beyond_cases("the case's tables with padded entries, rows and images"));

    // Every kind keeps each output row on its own source row, so a library
    // that never reads the row table passes them all; and every image of a
    // case has the same tables, so one that reads image 0's for every image
    // does too. The rows mirrored, the odd images' columns the other kind's
    // (in partial cases over regions of their own): the odd images' columns
    // whole pixels, mirrored or not, so it exercises what the identity case
    // of the case's interpolation and the hflip case do (at whole pixels
    // bilinear sampling reads what nearest neighbour reads).
    const RemapKind other = other_kind(op.kind);
    k.further_call_odd_regions_moved(
        resembled_cases(cfg, op, {"identity_" + it, "hflip_NN"}), tolerance, handle,
        [&](T* out) {
            fill_tables([&](Vexo32u n, const RoiBounds& b, Vexo32u i, Vexo32u j, float& row, float& col) {
                remap_entry(n % 2 == 0 ? op.kind : other, b, i, j, true, row, col);
            });
            reference(out);
        },
        call, "rows mirrored, odd images with the other columns");

    // Every kind keeps each output row on a row of the region, so a library
    // that tests a texel's row against the region's right edge instead of its
    // bottom edge passes them: the regions are wider than they are tall, and
    // such a library takes the rows below a region, down to its width, for
    // inside. The rows one pixel down in nearest-neighbour cases (whole
    // pixels, no tie), half a pixel down in bilinear ones: the last output
    // row reads the row below the region, the border, which such a library
    // reads from the image (or past it). Bilinear sampling between a row of
    // the region and the border is what the halfshift case exercises along
    // its columns.
    const bool nearest = op.interp == VexotInterpolationType::NEAREST_NEIGHBOR;
    k.further_call(
        resembled_cases(cfg, op, {nearest ? "identity_NN" : "halfshift_BILINEAR"}), tolerance, handle,
        [&](T* out) {
            fill_tables([&](Vexo32u, const RoiBounds& b, Vexo32u i, Vexo32u j, float& row, float& col) {
                remap_entry(op.kind, b, i, j, false, row, col);
                row += nearest ? 1.0f : 0.5f;
            });
            reference(out);
        },
        call,
        nearest ? "rows one pixel down, the last below the region"
                : "rows half a pixel down, the last between the region and the row below it");

    // Every nearest-neighbour table lands on whole pixels, where bilinear
    // sampling gives the same: a library that ignores the interpolation type
    // passes them. Columns 3/4 and rows 1/4 of a pixel further (exact in
    // single precision, a quarter of a texel from every nearest-neighbour
    // tie) read another texel than bilinear sampling would give. Fractional
    // tables are what the halfshift case exercises.
    if (op.interp != VexotInterpolationType::NEAREST_NEIGHBOR) return;
    fill_tables([&](Vexo32u, const RoiBounds& b, Vexo32u i, Vexo32u j, float& row, float& col) {
        remap_entry(op.kind, b, i, j, false, row, col);
        col += kRemapColumnOffset;
        row += kRemapRowOffset;
    });
    k.further_call(resembled_cases(cfg, op, {"halfshift_BILINEAR"}), tolerance, handle, reference, call,
                   "tables off whole pixels");
}

class RemapTest : public SkipListTest<WithParams<RemapParams>> {};

TEST_P(RemapTest, Correctness) {
    const WithParams<RemapParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_remap<T>(p.cfg, p.op);
    });
}

constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

INSTANTIATE_TEST_SUITE_P(Image_Geometric, RemapTest,
                         testing::ValuesIn(with_params(resampling_configs(),
                                                       std::vector<RemapParams>{
                                                           {RemapKind::Identity, NN, "identity"},
                                                           {RemapKind::Hflip, NN, "hflip"},
                                                           {RemapKind::Identity, BILINEAR, "identity"},
                                                           {RemapKind::Halfshift, BILINEAR, "halfshift"}})),
                         op_config_name<RemapParams>);

}  // namespace
