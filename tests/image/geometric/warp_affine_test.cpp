// Affine warp: each image's region mapped through six coefficients about the
// region's pixel (floor(w / 2), floor(h / 2)), points outside the region
// black; nearest neighbour exactly, bilinear within the rounding tolerance;
// the region-sized block at the top-left corner of each destination image is
// compared after the case's matrix, then again with the odd images given a
// matrix (and in partial cases a region) of their own and the even ones a
// general matrix, and with the case's matrix on an image taller than wide.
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
#include "reference/warp_affine_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// m: [m0 m1 m2; m3 m4 m5], row by row, applied as given (destination to source).
struct WarpAffineParams {
    std::array<float, 6> m;
    VexotInterpolationType interp;
    std::string tag;
    std::string name() const { return tag + "_" + interp_token(interp); }
};

double warp_affine_tolerance(DType dt, VexotInterpolationType interp) { return interp_tolerance(dt, interp); }

template <typename T>
void run_warp_affine(const TestConfig& cfg, const WarpAffineParams& op) {
    const Vexo32u n = cfg.size.n;
    RegionCase<T> k(cfg, DstStart::CopyOfSource);
    PinnedArray<float> affine(cfg.backend, 6 * static_cast<std::size_t>(n));
    std::vector<float> affineVec(6 * static_cast<std::size_t>(n));
    for (std::size_t e = 0; e < affineVec.size(); ++e) affine[e] = affineVec[e] = op.m[e % 6];
    VexoHandle handle(cfg.backend, n);
    warp_affine_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype, k.roiVec.data(),
                             XYWH, affineVec.data(), op.interp);
    k.upload();
    {
        auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_warp_affine(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, affine.data(), op.interp, roi.data(),
                                    XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   warp_affine_tolerance(cfg.dtype, op.interp)));
    }

    // The reference and the call of a further call on case owner c with the
    // matrices now in mv (six per image), handed afresh through pm.
    const auto reference_on = [&cfg, &op](RegionCase<T>& c, const std::vector<float>& mv) {
        return [&c, &mv, &cfg, &op](T* out) {
            warp_affine_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                     mv.data(), op.interp);
        };
    };
    const auto call_on = [&cfg, &op](RegionCase<T>& c, const std::vector<float>& mv, PinnedArray<float>& pm,
                                     VexoHandle& h) {
        return [&c, &mv, &pm, &h, &cfg, &op] {
            for (std::size_t e = 0; e < mv.size(); ++e) pm[e] = mv[e];
            return vexot_warp_affine(c.src.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, pm.data(), op.interp,
                                     c.roi.data(), XYWH, h.get(), cfg.backend);
        };
    };
    const auto reference = reference_on(k, affineVec);
    const auto call = call_on(k, affineVec, affine, handle);
    // The images' own matrices (warp_second_call): the odd ones a second
    // matrix of the preset's kind, the even ones the general matrix.
    const WarpSecondCall second = warp_second_call(cfg, op, affine_second_matrix(op.tag), kAffineGeneral, "general");
    affineVec = second.matrices;
    k.further_call_odd_regions_moved(second.resembled, warp_affine_tolerance(cfg.dtype, op.interp), handle, reference,
                                     call, second.what);

    // The case's matrix once more on an image taller than wide
    // (kTallImageSize, one image, one matrix), its region of the case's mode:
    // a sampler that tests rows against the region's right edge takes the
    // lower rows for outside. No case has that image, so the call asks the
    // skip list nothing; the cases of one size make it (makes_tall_image_call).
    if (!makes_tall_image_call(cfg)) return;
    RegionCase<T> tall(on_tall_image(cfg), DstStart::CopyOfSource);
    tall.upload();
    const std::vector<float> tallVec(op.m.begin(), op.m.end());
    PinnedArray<float> tallAffine(cfg.backend, tallVec.size());
    VexoHandle tallHandle(cfg.backend, kTallImageSize.n);
    tall.further_call(Resembled::no_case(), warp_affine_tolerance(cfg.dtype, op.interp), tallHandle,
                      reference_on(tall, tallVec), call_on(tall, tallVec, tallAffine, tallHandle),
                      "the case's matrix on an image taller than wide");
}

constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

std::vector<WarpAffineParams> warp_affine_presets() {
    const std::array<float, 6> identity{1, 0, 0, 0, 1, 0};
    const std::array<float, 6> shift{1, 0, 5, 0, 1, -3};
    const std::array<float, 6> halfshift{1, 0, 5.5f, 0, 1, -2.5f};
    const std::array<float, 6> scale2{2, 0, 0, 0, 2, 0};
    const std::array<float, 6> rot30{0.8660254f, -0.5f, 0, 0.5f, 0.8660254f, 0};
    return {{identity, NN, "identity"}, {identity, BILINEAR, "identity"}, {shift, NN, "shift"},
            {shift, BILINEAR, "shift"},  {halfshift, BILINEAR, "halfshift"}, {scale2, NN, "scale2"},
            {scale2, BILINEAR, "scale2"}, {rot30, NN, "rot30"},              {rot30, BILINEAR, "rot30"}};
}

class WarpAffineTest : public SkipListTest<WithParams<WarpAffineParams>> {};

TEST_P(WarpAffineTest, Correctness) {
    const WithParams<WarpAffineParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_warp_affine<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, WarpAffineTest,
                         testing::ValuesIn(with_params(resampling_configs(), warp_affine_presets())),
                         op_config_name<WarpAffineParams>);

}  // namespace
