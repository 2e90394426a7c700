// Pixelate: each image's region shrunk to a coarse grid by bilinear sampling
// and enlarged back by nearest-neighbour sampling into a mosaic of flat
// blocks, checked against the CPU reference on both backends. The library
// also receives a working buffer, poisoned before the call and never read back.
// Partial-region cases run again with regions of each image's own, with
// regions at the left edge below the top rows, with regions one row high and
// one column wide, 11 columns wide and 26 rows high.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "reference/pixelate_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// percentage: how much of each region extent the intermediate grid loses.
struct PixelateParams {
    float percentage;
    std::string name() const { return "p" + num_token(percentage); }
};

constexpr Tolerance kPixelateTolerance{1, 1, 1, 0.005, 0.002};

template <typename T>
void run_pixelate(const TestConfig& cfg, const PixelateParams& op) {
    // Source and destination share one layout, so the destination descriptor
    // equals the source one; the case uses it for both.
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    pixelate_reference<T>(c.image, c.golden.data(), c.inputDesc, cfg.dtype, c.roiVec.data(), XYWH, op.percentage);

    const std::size_t scratchBytes = c.count * sizeof(float);
    DeviceTensor scratch(cfg.backend, scratchBytes);
    const std::vector<std::uint8_t> scratchPoison(scratchBytes, 0xA5);
    scratch.write(scratchPoison.data(), scratchBytes);

    {
        auto [src, desc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_pixelate(src.ptr(), &desc, dst.ptr(), &desc, scratch.ptr(), op.percentage, roi.data(), XYWH,
                                 handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, desc, roiVec] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roiVec.data(), XYWH,
                                   kPixelateTolerance(cfg.dtype)));
    }

    const auto reference = [&](T* out) {
        pixelate_reference<T>(c.image, out, c.inputDesc, cfg.dtype, c.roiVec.data(), XYWH, op.percentage);
    };
    const auto call = [&] {
        scratch.write(scratchPoison.data(), scratchBytes);
        return vexot_pixelate(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, scratch.ptr(), op.percentage,
                              c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };
    // The percentage is one value for the whole batch; the regions are each
    // image's own: in a partial-region case odd images get a region of
    // another origin and size, and the reference takes them as they are. The
    // call exercises what the case itself exercises and asks the skip list
    // nothing.
    moved_regions_further_call(c, cfg, kPixelateTolerance(cfg.dtype), Resembled::no_case(), reference, call);
    if (cfg.roi != Roi::Partial) return;
    // Partial cases again with other regions, which no other case takes (the
    // calls ask the skip list nothing). Regions farther from the top than
    // from the left edge (left_edge_roi): a library that clamps its sample
    // columns to the region's top row instead of its left column samples the
    // first columns from too far right.
    regions_further_call(c, cfg, left_edge_roi(c.inputDesc), kPixelateTolerance(cfg.dtype), Resembled::no_case(),
                         reference, call, "regions farther from the top than from the left edge");
    // The case's regions one row high, then one column wide: only an empty
    // region has no output.
    std::vector<VexotROI> oneRow = make_roi(c.inputDesc, cfg.roi);
    for (VexotROI& r : oneRow) r.xywhROI.roiHeight = 1;
    regions_further_call(c, cfg, oneRow, kPixelateTolerance(cfg.dtype), Resembled::no_case(), reference, call,
                         "regions one row high");
    std::vector<VexotROI> oneColumn = make_roi(c.inputDesc, cfg.roi);
    for (VexotROI& r : oneColumn) r.xywhROI.roiWidth = 1;
    regions_further_call(c, cfg, oneColumn, kPixelateTolerance(cfg.dtype), Resembled::no_case(), reference, call,
                         "regions one column wide");
    // Regions 11 columns wide, whose grid at 87.5 is one column wide, then
    // regions 26 rows high, whose grid rows are not a whole number of output
    // rows apart (pixelate_narrow_roi, pixelate_uneven_rows_roi).
    regions_further_call(c, cfg, pixelate_narrow_roi(c.inputDesc), kPixelateTolerance(cfg.dtype),
                         Resembled::no_case(), reference, call, "regions 11 columns wide");
    regions_further_call(c, cfg, pixelate_uneven_rows_roi(c.inputDesc), kPixelateTolerance(cfg.dtype),
                         Resembled::no_case(), reference, call, "regions 26 rows high");
}

std::vector<WithParams<PixelateParams>> pixelate_configs() {
    using namespace presets;
    const std::vector<DType> dtypes{DType::U8, DType::F16, DType::F32, DType::I8};
    return with_params(make_configs(dtypes, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, kTailWidthSize}),
                       std::vector<PixelateParams>{{87.5f}, {50.0f}});
}

class PixelateTest : public SkipListTest<WithParams<PixelateParams>> {};

TEST_P(PixelateTest, Correctness) {
    const WithParams<PixelateParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_pixelate<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, PixelateTest, testing::ValuesIn(pixelate_configs()),
                         op_config_name<PixelateParams>);

}  // namespace
