// Resize-mirror-normalize: each image's region scaled to 18 rows and the
// preset's width, optionally mirrored left to right, every value normalised
// with a per-channel mean and standard deviation; exact for the identity
// normalisation of a partial region, within the rounding tolerance otherwise;
// the whole destination image is compared, then again after a call in which
// the odd images have a smaller size than the destination descriptor holds,
// values of their own and, in partial cases, a region of their own.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "reference/resize_mirror_normalize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kDstW = kRmnSize.width;
constexpr Vexo32u kDstH = kRmnDstH;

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

bool identity_normalization(const RmnParams& op) {
    return op.mean == std::array<double, 3>{0, 0, 0} && op.stdDev == std::array<double, 3>{1, 1, 1};
}

double rmn_tolerance(DType dt, const TestConfig& cfg, const RmnParams& op) {
    if (identity_normalization(op) && cfg.roi == Roi::Partial) return 0.0;
    return kRoundingTolerance(dt);
}

// The values of the odd images in the call whose images have values of their
// own, of the preset's kind: an identity normalisation stays one and takes
// the other mirror flag; every other preset keeps its flag and takes the
// means in another channel order and other standard deviations (1 stays 1,
// a uniform one grows by 1, per-channel ones change channels). A standard
// deviation is a plain divisor, any but 0 taken, so a library must take
// these (a uniform 3 lies between the cases' 2 and 4).
RmnParams odd_image_values(const RmnParams& op) {
    RmnParams v = op;
    if (identity_normalization(op)) {
        v.mirror = op.mirror == 0 ? 1 : 0;
        return v;
    }
    v.mean = {op.mean[2], op.mean[0], op.mean[1]};
    const bool uniform = op.stdDev[0] == op.stdDev[1] && op.stdDev[1] == op.stdDev[2];
    if (!uniform) v.stdDev = {op.stdDev[2], op.stdDev[0], op.stdDev[1]};
    else if (op.stdDev[0] != 1.0) v.stdDev = {op.stdDev[0] + 1, op.stdDev[1] + 1, op.stdDev[2] + 1};
    return v;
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
    std::vector<Vexo32u> mirrorVec(N, op.mirror);
    // Image i's values from record v, into the case's own vectors.
    const auto set_values = [&](Vexo32u i, const RmnParams& v) {
        mirrorVec[i] = v.mirror;
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const std::size_t e = static_cast<std::size_t>(i) * c + ch;
            meanVec[e] = static_cast<float>(v.mean[ch]);
            stdDevVec[e] = static_cast<float>(v.stdDev[ch]);
        }
    };
    // The case's own values into the arrays the library is handed.
    const auto hand_values = [&] {
        for (Vexo32u i = 0; i < N; ++i) mirror[i] = mirrorVec[i];
        for (std::size_t e = 0; e < meanVec.size(); ++e) {
            mean[e] = meanVec[e];
            stdDev[e] = stdDevVec[e];
        }
    };
    for (Vexo32u i = 0; i < N; ++i) set_values(i, op);
    hand_values();
    VexoHandle handle(cfg.backend, N);
    resize_mirror_normalize_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype,
                                         k.roiVec.data(), XYWH, k.dstSizesVec.data(), meanVec.data(),
                                         stdDevVec.data(), mirrorVec.data(), op.interp);
    k.upload();
    {
        auto [src, srcDesc, dst, dstDesc, dstSizes, roi] = call_operands(k);
        ASSERT_EQ(vexot_resize_mirror_normalize(
                      src.ptr(), &srcDesc, dst.ptr(), &dstDesc, dstSizes.data(), op.interp, mean.data(), stdDev.data(),
                      mirror.data(), roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The whole destination image of every image, through the case's
        // own descriptor copy.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(k);
        const std::vector<VexotROI> dstRoiVec = k.compared_blocks();
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, dstRoiVec.data(), XYWH,
                                   rmn_tolerance(cfg.dtype, cfg, op)));
    }

    // The odd images at a smaller size than the destination descriptor holds
    // and with values of their own, in partial cases from regions of their
    // own: the per-image sizes, values and regions, not the descriptor or
    // image 0's, must decide the output. Resampled at a scale other than 1,
    // only a nearest-neighbour identity is exact for every library: the call
    // is compared exactly where the case is and the sampling is nearest
    // neighbour, within the rounding tolerance otherwise.
    // An identity normalisation's odd images take the other flag: those of
    // IdentityNN are mirrored, as the MirrorOnly case's images are. The odd
    // images of every other preset are of its own kind.
    const RmnParams odd = odd_image_values(op);
    for (Vexo32u i = 1; i < N; i += 2) set_values(i, odd);
    const bool exact =
        rmn_tolerance(cfg.dtype, cfg, op) == 0.0 && op.interp == VexotInterpolationType::NEAREST_NEIGHBOR;
    k.further_call_odd_sizes_and_regions_moved(
        identity_normalization(op) && odd.mirror != 0 ? resembled_cases(cfg, op, {"MirrorOnly"})
                                                      : Resembled::no_case(),
        exact ? 0.0 : kRoundingTolerance(cfg.dtype), handle,
        [&](T* out) {
            resize_mirror_normalize_reference<T>(k.input.data(), k.inputDesc, out, k.goldenDesc, cfg.dtype,
                                                 k.roiVec.data(), XYWH, k.dstSizesVec.data(), meanVec.data(),
                                                 stdDevVec.data(), mirrorVec.data(), op.interp);
        },
        [&] {
            hand_values();
            return vexot_resize_mirror_normalize(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, k.dstSizes.data(),
                                                 op.interp, mean.data(), stdDev.data(), mirror.data(), k.roi.data(),
                                                 XYWH, handle.get(), cfg.backend);
        },
        "odd images at a smaller size with values of their own");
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
                                      {{60, 80, 100}, {1, 2, 4}, 0, BILINEAR, "MeanPerChannelStd", kRmnWideSize.width}})),
    op_config_name<RmnParams>);

}  // namespace
