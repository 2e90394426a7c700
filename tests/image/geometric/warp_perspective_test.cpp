// Projective warp: each image's region resampled through a 3x3 matrix about
// the region's centre; nearest-neighbour results exact, bilinear ones within
// the rounding tolerance; after the case's matrix, in partial cases again
// with regions at the left edge below the top rows, then with the odd images
// given a matrix (and in partial cases a region) of their own and the even
// ones a general projective matrix; and with the case's matrix on an image
// taller than wide.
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
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/warp_perspective_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct WarpPerspectiveParams {
    std::array<float, 9> m;  // row-major; the third row is the projective one
    VexotInterpolationType interp;
    std::string tag;
    std::string name() const { return tag + "_" + interp_token(interp); }
};

double warp_perspective_tolerance(DType dt, VexotInterpolationType interp) { return interp_tolerance(dt, interp); }

template <typename T>
void run_warp_perspective(const TestConfig& cfg, const WarpPerspectiveParams& op) {
    // Every layout pair keeps the channel count: both descriptors describe
    // the same number of elements. The destination starts as a copy of the
    // source.
    RegionCase<T> k(cfg, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> persp(cfg.backend, static_cast<std::size_t>(n) * 9);
    std::vector<float> perspVec(static_cast<std::size_t>(n) * 9);
    for (std::size_t e = 0; e < perspVec.size(); ++e) persp[e] = perspVec[e] = op.m[e % 9];
    VexoHandle handle(cfg.backend, n);
    warp_perspective_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype,
                                  k.roiVec.data(), XYWH, perspVec.data(), op.interp);
    k.upload();
    {
        auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_warp_perspective(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, persp.data(), op.interp, roi.data(),
                                         XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   warp_perspective_tolerance(cfg.dtype, op.interp)));
    }

    // The reference and the call of a further call on case owner c with the
    // matrices now in mv (nine per image), handed afresh through pm.
    const auto reference_on = [&cfg, &op](RegionCase<T>& c, const std::vector<float>& mv) {
        return [&c, &mv, &cfg, &op](T* out) {
            warp_perspective_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(),
                                          XYWH, mv.data(), op.interp);
        };
    };
    const auto call_on = [&cfg, &op](RegionCase<T>& c, const std::vector<float>& mv, PinnedArray<float>& pm,
                                     VexoHandle& h) {
        return [&c, &mv, &pm, &h, &cfg, &op] {
            for (std::size_t e = 0; e < mv.size(); ++e) pm[e] = mv[e];
            return vexot_warp_perspective(c.src.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, pm.data(), op.interp,
                                          c.roi.data(), XYWH, h.get(), cfg.backend);
        };
    };
    const auto reference = reference_on(k, perspVec);
    const auto call = call_on(k, perspVec, persp, handle);
    // A partial case again with the case's matrix and regions farther from
    // the top than from the left edge (left_edge_roi): a library that tests
    // columns against the region's top row takes its first columns for
    // outside.
    if (cfg.roi == Roi::Partial)
        k.further_call_with_regions(left_edge_roi(k.inputDesc), Resembled::no_case(),
                                    warp_perspective_tolerance(cfg.dtype, op.interp), handle, reference, call,
                                    "regions farther from the top than from the left edge");

    // The images' own matrices (warp_second_call): the odd ones a second
    // matrix of the preset's kind, the even ones the projective matrix.
    const WarpSecondCall second = warp_second_call(cfg, op, projective_second_matrix(op.tag), kProjectiveGeneral, "projective");
    perspVec = second.matrices;
    k.further_call_odd_regions_moved(second.resembled, warp_perspective_tolerance(cfg.dtype, op.interp), handle,
                                     reference, call, second.what);

    // The case's matrix once more on an image taller than wide
    // (kTallImageSize, one image, one matrix), its region of the case's mode:
    // a sampler that tests rows against the region's right edge takes the
    // lower rows for outside. No case has that image, so the call asks the
    // skip list nothing; the cases of one size make it (makes_tall_image_call).
    if (!makes_tall_image_call(cfg)) return;
    RegionCase<T> tall(on_tall_image(cfg), DstStart::CopyOfSource);
    tall.upload();
    const std::vector<float> tallVec(op.m.begin(), op.m.end());
    PinnedArray<float> tallPersp(cfg.backend, tallVec.size());
    VexoHandle tallHandle(cfg.backend, kTallImageSize.n);
    tall.further_call(Resembled::no_case(), warp_perspective_tolerance(cfg.dtype, op.interp), tallHandle,
                      reference_on(tall, tallVec), call_on(tall, tallVec, tallPersp, tallHandle),
                      "the case's matrix on an image taller than wide");
}

const std::vector<WarpPerspectiveParams>& projective_warp_params() {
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
                             projective_warp_params())),
                         op_config_name<WarpPerspectiveParams>);

}  // namespace
