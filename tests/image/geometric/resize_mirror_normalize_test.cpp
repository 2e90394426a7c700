// Resize-mirror-normalize: each image's region scaled to 18 rows and the
// preset's width, optionally mirrored left to right, every value normalised
// with a per-channel mean and standard deviation; exact for the identity
// normalisation of a partial region, within the rounding tolerance otherwise;
// the whole destination image is compared, then again after a call at a
// smaller size than the destination descriptor holds.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/geometric_case.hpp"
#include "framework/resize_case.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "reference/resize_mirror_normalize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kDstW = 24;
constexpr Vexo32u kDstH = 18;

// mean on the 0..255 scale whatever the element type.
struct RmnParams {
    std::array<double, 3> mean;
    std::array<double, 3> stdDev;
    Vexo32u mirror;
    VexotInterpolationType interp;
    std::string tag;
    Vexo32u dstW;
    std::string name() const { return tag; }
};

double rmn_tolerance(DType dt, const TestConfig& cfg, const RmnParams& op) {
    const bool identity = op.mean == std::array<double, 3>{0, 0, 0} && op.stdDev == std::array<double, 3>{1, 1, 1};
    if (identity && cfg.roi == Roi::Partial) return 0.0;
    return kRoundingTolerance(dt);
}

template <typename T>
void run_resize_mirror_normalize(const TestConfig& cfg, const RmnParams& op) {
    const Vexo32u c = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    const Vexo32u N = cfg.size.n;
    ResizeCase<T> k(cfg, op.dstW, kDstH);
    PinnedArray<float> mean(cfg.backend, static_cast<std::size_t>(N) * c);
    PinnedArray<float> stdDev(cfg.backend, static_cast<std::size_t>(N) * c);
    PinnedArray<Vexo32u> mirror(cfg.backend, N);
    std::vector<float> meanVec(static_cast<std::size_t>(N) * c), stdDevVec(meanVec.size());
    const std::vector<Vexo32u> mirrorVec(N, op.mirror);
    for (Vexo32u i = 0; i < N; ++i) {
        mirror[i] = mirrorVec[i];
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const std::size_t e = static_cast<std::size_t>(i) * c + ch;
            mean[e] = meanVec[e] = static_cast<float>(op.mean[ch]);
            stdDev[e] = stdDevVec[e] = static_cast<float>(op.stdDev[ch]);
        }
    }
    VexoHandle handle(cfg.backend, N);
    for (const VexotImagePatch size : resize_case_sizes(op.dstW, kDstH)) {
        SCOPED_TRACE("destination size " + std::to_string(size.width) + "x" + std::to_string(size.height));
        k.set_size(size);
        resize_mirror_normalize_reference<T>(k.input.data(), k.srcDesc, k.golden.data(), k.dstDesc, cfg.dtype,
                                             k.roiVec.data(), XYWH, k.dstSizesVec.data(), meanVec.data(),
                                             stdDevVec.data(), mirrorVec.data(), op.interp);
        k.upload();
        ASSERT_EQ(vexot_resize_mirror_normalize(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, k.dstSizes.data(),
                                                op.interp, mean.data(), stdDev.data(), mirror.data(), k.roi.data(),
                                                XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
        handle.sync();
        k.read_back();
        EXPECT_TRUE(k.compare(rmn_tolerance(cfg.dtype, cfg, op)));
    }
}

class ResizeMirrorNormalizeTest : public SkipListTest<WithParams<RmnParams>> {};

TEST_P(ResizeMirrorNormalizeTest, Correctness) {
    const WithParams<RmnParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_resize_mirror_normalize<T>(p.cfg, p.op);
    });
}

constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

INSTANTIATE_TEST_SUITE_P(
    Image_Geometric, ResizeMirrorNormalizeTest,
    testing::ValuesIn(with_params(resampling_configs(),
                                  std::vector<RmnParams>{
                                      {{0, 0, 0}, {1, 1, 1}, 0, NN, "IdentityNN", kDstW},
                                      {{0, 0, 0}, {1, 1, 1}, 1, BILINEAR, "MirrorOnly", kDstW},
                                      {{60, 80, 100}, {1, 1, 1}, 0, BILINEAR, "Mean", kDstW},
                                      {{60, 80, 100}, {2, 2, 2}, 1, BILINEAR, "MeanStdMirror", kDstW},
                                      {{60, 80, 100}, {1, 2, 4}, 0, BILINEAR, "MeanPerChannelStd", 27}})),
    op_config_name<RmnParams>);

}  // namespace
