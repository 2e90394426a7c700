// Grid mask: a rotated and shifted grid of square tiles over each image's
// region, the corner square of every tile blacked out, checked exactly on
// both backends for five grid settings.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dropout_driver.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/gridmask_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// tileWidth: tile side in pixels; gridRatio: black square side over tile side;
// gridAngle: rotation in radians; tx, ty: translation; tag: case-name token.
struct GridmaskParams {
    Vexo32u tileWidth;
    float gridRatio;
    float gridAngle;
    Vexo32u tx;
    Vexo32u ty;
    std::string tag;
    std::string name() const { return tag; }
};

const std::vector<GridmaskParams> kGridmaskParams{
    {8, 0.5f, 0.0f, 0, 0, "axis"},   {8, 0.5f, 0.0f, 3, 2, "shift"},    {10, 0.55f, 0.0f, 0, 0, "wide"},
    {10, 0.55f, 0.5f, 0, 0, "rot"}, {10, 0.55f, 0.5f, 3, 2, "rotshift"},
};

template <typename T>
void run_gridmask(const TestConfig& cfg, const GridmaskParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const VexotUintVector2D translateVector{op.tx, op.ty};

    auto reference = [&](T* out) {
        gridmask_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                              op.tileWidth, op.gridRatio, op.gridAngle, op.tx, op.ty);
    };
    reference(c.golden.data());
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_gridmask(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.tileWidth, op.gridRatio, op.gridAngle,
                                 translateVector, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // The grid settings hold for the whole batch; partial regions differ per
    // image, each grid anchored at its own region's corner. The call
    // exercises the case's own configuration and settings alone: it names no
    // other case.
    if (cfg.roi != Roi::Partial) return;
    call_with_images_apart(
        c, cfg, regions_apart(c, cfg), HandedArrays(), Resembled::no_case(), kExact(cfg.dtype), reference, [&] {
            return vexot_gridmask(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, op.tileWidth, op.gridRatio,
                                  op.gridAngle, translateVector, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        });
}

std::vector<TestConfig> gridmask_configs() {
    using namespace presets;
    const std::vector<DType> types{DType::U8, DType::F16, DType::F32};
    return concat_configs({
        make_configs(types, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(types, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

class GridmaskTest : public SkipListTest<WithParams<GridmaskParams>> {};

TEST_P(GridmaskTest, Correctness) {
    const WithParams<GridmaskParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_gridmask<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, GridmaskTest,
                         testing::ValuesIn(with_params(gridmask_configs(), kGridmaskParams)),
                         op_config_name<GridmaskParams>);

}  // namespace
