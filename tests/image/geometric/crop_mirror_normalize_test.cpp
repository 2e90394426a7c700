// Crop-mirror-normalize: each image's region, optionally mirrored left to
// right, every value mapped by a per-image-and-channel multiplier and offset
// derived from a mean and a standard deviation; exact for the identity
// normalisation, within the rounding tolerance otherwise.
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
#include "framework/geometric_case.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/crop_mirror_normalize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// mean on the 0..255 scale whatever the element type; one stdDev for all
// channels.
struct CmnParams {
    std::array<double, 3> mean;
    double stdDev;
    Vexo32u mirror;
    std::string tag;
    std::string name() const { return tag; }
};

// Exact for mean 0 and standard deviation 1 (mirrored or not).
double cmn_tolerance(DType dt, const CmnParams& op) {
    if (op.mean[0] == 0.0 && op.mean[1] == 0.0 && op.mean[2] == 0.0 && op.stdDev == 1.0) return 0.0;
    return kRoundingTolerance(dt);
}

template <typename T>
void run_crop_mirror_normalize(const TestConfig& cfg, const CmnParams& op) {
    const Vexo32u c = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    const Vexo32u n = cfg.size.n;
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t srcCount = element_count(srcDesc), dstCount = element_count(dstDesc);
    const std::size_t srcBytes = byte_size(srcDesc, cfg.dtype), dstBytes = byte_size(dstDesc, cfg.dtype);

    PinnedArray<float> offset(cfg.backend, static_cast<std::size_t>(n) * c);
    PinnedArray<float> multiplier(cfg.backend, static_cast<std::size_t>(n) * c);
    PinnedArray<Vexo32u> mirror(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    // The case's own copies of the parameter arrays, read by the reference.
    std::vector<float> offsetVec(static_cast<std::size_t>(n) * c), multiplierVec(offsetVec.size());
    std::vector<Vexo32u> mirrorVec(n);
    for (Vexo32u i = 0; i < n; ++i) {
        mirror[i] = mirrorVec[i] = op.mirror;
        roi[i] = roiVec[i];
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const std::size_t k = static_cast<std::size_t>(i) * c + ch;
            offset[k] = offsetVec[k] = static_cast<float>((-op.mean[ch]) / op.stdDev);
            multiplier[k] = multiplierVec[k] = static_cast<float>(1.0 / op.stdDev);
        }
    }

    std::vector<T> input(srcCount), dstInit(dstCount), golden(dstCount), actual(dstCount);
    fill_input<T>(input.data(), srcCount, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), dstCount, cfg.dtype, 1);
    golden = dstInit;
    crop_mirror_normalize_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(),
                                       XYWH, offsetVec.data(), multiplierVec.data(), mirrorVec.data());
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, srcBytes);
    DeviceTensor dst(cfg.backend, dstBytes);
    src.write(input.data(), srcBytes);
    dst.write(dstInit.data(), dstBytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_crop_mirror_normalize(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, offset.data(), multiplier.data(),
                                          mirror.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), dstBytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               cmn_tolerance(cfg.dtype, op)));
}

class CropMirrorNormalizeTest : public SkipListTest<WithParams<CmnParams>> {};

TEST_P(CropMirrorNormalizeTest, Correctness) {
    const WithParams<CmnParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_crop_mirror_normalize<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Image_Geometric, CropMirrorNormalizeTest,
    testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32, DType::I8}),
                                  std::vector<CmnParams>{{{0, 0, 0}, 1, 0, "Identity"},
                                                         {{0, 0, 0}, 1, 1, "MirrorOnly"},
                                                         {{0, 0, 0}, 2, 0, "Scale"},
                                                         {{60, 80, 100}, 0.9, 1, "Normalize"}})),
    op_config_name<CmnParams>);

}  // namespace
