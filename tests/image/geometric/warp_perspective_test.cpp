// Projective warp: each image's region resampled through a 3x3 matrix about
// the region's centre; nearest-neighbour results exact, bilinear ones within
// the rounding tolerance.
#include <array>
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
#include "reference/warp_perspective_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

std::string interp_token(VexotInterpolationType interp) {
    return interp == VexotInterpolationType::NEAREST_NEIGHBOR ? "NN" : "BILINEAR";
}

struct WarpPerspectiveParams {
    std::array<float, 9> m;  // row-major; the third row is the projective one
    VexotInterpolationType interp;
    std::string tag;
    std::string name() const { return tag + "_" + interp_token(interp); }
};

double warp_perspective_tolerance(DType dt, VexotInterpolationType interp) {
    return interp == VexotInterpolationType::NEAREST_NEIGHBOR ? 0.0 : kRoundingTolerance(dt);
}

// Every matrix of the case list is a translation with the third row
// (0, 0, 1). A second call with this general projective matrix, its four
// 2x2 coefficients distinct and a third row that varies over the block,
// fails a library that drops the third row, swaps or transposes the 2x2
// coefficients, or turns about another centre than the region's.
// Its entries are binary fractions, so a source point is a ratio of small
// exact numbers, never within rounding of a half texel unless exactly on it:
// single and double precision pick the same nearest texel.
constexpr std::array<float, 9> kProjective{0.875f, 0.25f, 1.5f, -0.125f, 1.0625f, -0.75f,
                                           0.00390625f, -0.0078125f, 1.125f};

template <typename T>
void run_warp_perspective(const TestConfig& cfg, const WarpPerspectiveParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    // Every layout pair keeps the channel count: both descriptors describe
    // the same number of elements.
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> persp(cfg.backend, static_cast<std::size_t>(n) * 9);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        for (std::size_t k = 0; k < 9; ++k) persp[i * 9 + k] = op.m[k];
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    // The comparison reads the case's own descriptor and regions, never what
    // the call was handed.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    // One warp with the matrices now in persp, compared with the reference.
    const VexotDesc inputDesc = srcDesc;
    // The reference reads the case's own descriptors and regions; every call
    // gets them afresh.
    auto warp_and_compare = [&]() {
        golden = input;
        warp_perspective_reference<T>(input.data(), inputDesc, golden.data(), goldenDesc, cfg.dtype, roiVec.data(),
                                      XYWH, persp.data(), op.interp);
        dst.write(input.data(), bytes);
        srcDesc = inputDesc;
        dstDesc = goldenDesc;
        for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];
        ASSERT_EQ(vexot_warp_perspective(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, persp.data(), op.interp,
                                         roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
        handle.sync();
        dst.read(actual.data(), bytes);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                                   warp_perspective_tolerance(cfg.dtype, op.interp)));
    };
    warp_and_compare();
    if (testing::Test::HasFatalFailure()) return;
    for (Vexo32u i = 0; i < n; ++i)
        for (std::size_t k = 0; k < 9; ++k) persp[i * 9 + k] = kProjective[k];
    SCOPED_TRACE("projective matrix");
    warp_and_compare();
}

const std::vector<WarpPerspectiveParams>& warp_perspective_params() {
    using I = VexotInterpolationType;
    static const std::vector<WarpPerspectiveParams> params{
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, I::NEAREST_NEIGHBOR, "identity"},
        {{1, 0, 0, 0, 1, 0, 0, 0, 1}, I::BILINEAR, "identity"},
        {{1, 0, 5, 0, 1, -3, 0, 0, 1}, I::NEAREST_NEIGHBOR, "shift"},
        {{1, 0, 5, 0, 1, -3, 0, 0, 1}, I::BILINEAR, "shift"},
        {{1, 0, 5.5f, 0, 1, -2.5f, 0, 0, 1}, I::BILINEAR, "halfshift"},
    };
    return params;
}

class WarpPerspectiveTest : public SkipListTest<WithParams<WarpPerspectiveParams>> {};

TEST_P(WarpPerspectiveTest, Correctness) {
    const WithParams<WarpPerspectiveParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_warp_perspective<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, WarpPerspectiveTest,
                         testing::ValuesIn(with_params(
                             make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, presets::kLayoutsFullConv,
                                          {Roi::Full, Roi::Partial}, {presets::kDefaultSize, presets::kTailWidthSize}),
                             warp_perspective_params())),
                         op_config_name<WarpPerspectiveParams>);

}  // namespace
