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
#include "framework/dtype.hpp"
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
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];
    const VexotUintVector2D translateVector{op.tx, op.ty};

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    gridmask_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, op.tileWidth,
                          op.gridRatio, op.gridAngle, op.tx, op.ty);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_gridmask(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.tileWidth, op.gridRatio, op.gridAngle,
                             translateVector, roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, kExact(cfg.dtype)));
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
