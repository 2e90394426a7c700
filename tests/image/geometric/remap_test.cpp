// Remap: each output pixel of an image's region-sized block reads the source
// at the position two per-pixel tables give (absolute source row and column,
// host memory on both backends), inside the region with a black border; the
// tables copy, mirror or shift the region by half a pixel, then do the same
// with the rows mirrored. Nearest neighbour exactly, bilinear within the
// rounding tolerance.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/geometric_case.hpp"
#include "framework/region_case.hpp"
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

template <typename T>
void run_remap(const TestConfig& cfg, const RemapParams& op) {
    const Vexo32u N = cfg.size.n, imgH = cfg.size.h, imgW = cfg.size.w;
    RegionCase<T> k(cfg, DstStart::CopyOfSource);
    VexotDesc td = table_descriptor(cfg.size);

    // Entries outside each image's region-sized block stay 0.
    const std::size_t tblCount = static_cast<std::size_t>(N) * imgH * imgW;
    PinnedArray<float> rowT(cfg.backend, tblCount);
    PinnedArray<float> colT(cfg.backend, tblCount);
    std::vector<float> rowVec(tblCount, 0.0f), colVec(tblCount, 0.0f);
    VexoHandle handle(cfg.backend, N);
    // Every kind keeps each output row on its own source row, so a library
    // that never reads the row table passes them all: each case runs a second
    // time with the kind's columns and the rows mirrored.
    for (const bool mirrorRows : {false, true}) {
        SCOPED_TRACE(mirrorRows ? "rows mirrored" : "the kind's own tables");
        for (Vexo32u n = 0; n < N; ++n) {
            const RoiBounds b = roi_bounds(k.roiVec[n], XYWH);
            const std::size_t base = static_cast<std::size_t>(n) * td.strides.nStride;
            for (Vexo32u j = 0; j < b.h; ++j) {
                for (Vexo32u i = 0; i < b.w; ++i) {
                    const std::size_t idx = base + static_cast<std::size_t>(j) * imgW + i;
                    float row = 0.0f, col = 0.0f;
                    switch (op.kind) {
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
                    colVec[idx] = col;
                    rowVec[idx] = row;
                }
            }
        }
        for (std::size_t e = 0; e < tblCount; ++e) {
            rowT[e] = rowVec[e];
            colT[e] = colVec[e];
        }
        remap_reference<T>(k.input.data(), k.srcDesc, k.golden.data(), k.dstDesc, cfg.dtype, rowVec.data(),
                           colVec.data(), td, k.roiVec.data(), XYWH, op.interp);
        k.upload();
        // The tables are host memory on both backends.
        ASSERT_EQ(vexot_remap(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, rowT.data(), colT.data(), &td,
                              op.interp, k.roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
        handle.sync();
        k.read_back();
        EXPECT_TRUE(k.compare(remap_tolerance(cfg.dtype, op.interp)));
    }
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
