// Resize-crop-mirror: each image's region scaled to its destination size and,
// where the image's flag is set, mirrored left to right; nearest neighbour
// exactly, bilinear within the rounding tolerance; the whole destination
// image is compared, then again after a call in which the odd images have a
// smaller size than the destination descriptor holds, the other mirror flag
// and, in partial cases, a region of their own.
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
#include "reference/resize_crop_mirror_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct ResizeCropMirrorParams {
    Vexo32u dstW;
    Vexo32u dstH;
    VexotInterpolationType interp;
    Vexo32u mirror;
    std::string tag;
    std::string name() const {
        return tag + "_" + std::to_string(dstW) + "x" + std::to_string(dstH) + "_" + interp_token(interp) + "_m" +
               std::to_string(mirror);
    }
};

double resize_crop_mirror_tolerance(DType dt, VexotInterpolationType interp) { return interp_tolerance(dt, interp); }

constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

template <typename T>
void run_resize_crop_mirror(const TestConfig& cfg, const ResizeCropMirrorParams& op) {
    ResizeCase<T> k(cfg, op.dstW, op.dstH);
    PinnedArray<Vexo32u> mirror(cfg.backend, cfg.size.n);
    std::vector<Vexo32u> mirrorVec(cfg.size.n, op.mirror);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) mirror[i] = mirrorVec[i];
    VexoHandle handle(cfg.backend, cfg.size.n);
    resize_crop_mirror_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype,
                                    k.roiVec.data(), XYWH, k.dstSizesVec.data(), mirrorVec.data(), op.interp);
    k.upload();
    {
        auto [src, srcDesc, dst, dstDesc, dstSizes, roi] = call_operands(k);
        ASSERT_EQ(vexot_resize_crop_mirror(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, dstSizes.data(), op.interp,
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
                                   resize_crop_mirror_tolerance(cfg.dtype, op.interp)));
    }

    // The odd images at a smaller size than the destination descriptor holds
    // and with the other mirror flag, in partial cases from regions of their
    // own: the per-image sizes, flags and regions, not the descriptor or
    // image 0's, must decide the output. It exercises what the cases of the
    // same interpolation with either flag do.
    const bool nn = op.interp == NN;
    const ResizeCropMirrorParams up{kResizeUpSize.width, kResizeUpSize.height, op.interp, nn ? 0u : 1u,
                                    nn ? "up" : "upmir"};
    const ResizeCropMirrorParams down{kResizeDownSize.width, kResizeDownSize.height, op.interp, nn ? 1u : 0u,
                                      nn ? "downmir" : "down"};
    for (Vexo32u i = 1; i < cfg.size.n; i += 2) mirrorVec[i] = op.mirror == 0 ? 1 : 0;
    k.further_call_odd_sizes_and_regions_moved(
        resembled_cases(cfg, op, {up.name(), down.name()}), resize_crop_mirror_tolerance(cfg.dtype, op.interp),
        handle,
        [&](T* out) {
            resize_crop_mirror_reference<T>(k.input.data(), k.inputDesc, out, k.goldenDesc, cfg.dtype,
                                            k.roiVec.data(), XYWH, k.dstSizesVec.data(), mirrorVec.data(),
                                            op.interp);
        },
        [&] {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) mirror[i] = mirrorVec[i];
            return vexot_resize_crop_mirror(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, k.dstSizes.data(),
                                            op.interp, mirror.data(), k.roi.data(), XYWH, handle.get(), cfg.backend);
        },
        "odd images at a smaller size with the other mirror flag");
}

class ResizeCropMirrorTest : public SkipListTest<WithParams<ResizeCropMirrorParams>> {};

TEST_P(ResizeCropMirrorTest, Correctness) {
    const WithParams<ResizeCropMirrorParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_resize_crop_mirror<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, ResizeCropMirrorTest,
                         testing::ValuesIn(with_params(resampling_configs(),
                                                       std::vector<ResizeCropMirrorParams>{
                                                           {kResizeUpSize.width, kResizeUpSize.height, NN, 0, "up"},
                                                           {kResizeUpSize.width, kResizeUpSize.height, BILINEAR, 1,
                                                            "upmir"},
                                                           {kResizeDownSize.width, kResizeDownSize.height, NN, 1,
                                                            "downmir"},
                                                           {kResizeDownSize.width, kResizeDownSize.height, BILINEAR, 0,
                                                            "down"}})),
                         op_config_name<ResizeCropMirrorParams>);

}  // namespace
