// Resize: each image's region scaled to a destination size of its own by
// pixel-centre mapping, nearest neighbour exactly, bilinear within the
// rounding tolerance; the whole destination image is compared. Each case
// runs a second time with the odd images at a smaller size than the
// destination descriptor holds (in partial cases from regions of their own),
// so the per-image sizes and regions, not the descriptor or image 0's, must
// decide the output.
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
#include "reference/resize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr VexotInterpolationType NN = VexotInterpolationType::NEAREST_NEIGHBOR;
constexpr VexotInterpolationType BILINEAR = VexotInterpolationType::BILINEAR;

struct ResizeParams {
    Vexo32u dstW;
    Vexo32u dstH;
    VexotInterpolationType interp;
    std::string tag;
    std::string name() const {
        return tag + "_" + std::to_string(dstW) + "x" + std::to_string(dstH) + "_" + interp_token(interp);
    }
};

double resize_tolerance(DType dt, VexotInterpolationType interp) { return interp_tolerance(dt, interp); }

template <typename T>
void run_resize(const TestConfig& cfg, const ResizeParams& op) {
    ResizeCase<T> k(cfg, op.dstW, op.dstH);
    VexoHandle handle(cfg.backend, cfg.size.n);
    resize_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype, k.roiVec.data(), XYWH,
                        k.dstSizesVec.data(), op.interp);
    k.upload();
    {
        auto [src, srcDesc, dst, dstDesc, dstSizes, roi] = call_operands(k);
        ASSERT_EQ(vexot_resize(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, dstSizes.data(), op.interp, roi.data(), XYWH,
                               handle.get(), cfg.backend),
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
                                   resize_tolerance(cfg.dtype, op.interp)));
    }

    // The odd images at a smaller size than the destination descriptor
    // holds, in partial cases from regions of their own: the per-image sizes
    // and regions, not the descriptor or image 0's, must decide the output.
    // The odd images scale up or down, or both, as the case of the
    // interpolation that scales that way does; and neither size is a ratio
    // of small whole numbers of its region: the nearest-neighbour call
    // exercises what the oddratio case does too.
    const auto directions = k.odd_image_directions();
    std::vector<std::string> resembled;
    if (directions.up) resembled.push_back(ResizeParams{kResizeUpSize.width, kResizeUpSize.height, op.interp, "up"}.name());
    if (directions.down)
        resembled.push_back(ResizeParams{kResizeDownSize.width, kResizeDownSize.height, op.interp, "down"}.name());
    if (op.interp == NN)
        resembled.push_back(ResizeParams{kResizeOddRatioSize.width, kResizeOddRatioSize.height, NN, "oddratio"}.name());
    k.further_call_odd_sizes_and_regions_moved(
        resembled_cases(cfg, op, resembled), resize_tolerance(cfg.dtype, op.interp), handle,
        [&](T* out) {
            resize_reference<T>(k.input.data(), k.inputDesc, out, k.goldenDesc, cfg.dtype, k.roiVec.data(), XYWH,
                                k.dstSizesVec.data(), op.interp);
        },
        [&] {
            return vexot_resize(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, k.dstSizes.data(), op.interp,
                                k.roi.data(), XYWH, handle.get(), cfg.backend);
        },
        "odd images at a smaller size");
}

class ResizeTest : public SkipListTest<WithParams<ResizeParams>> {};

TEST_P(ResizeTest, Correctness) {
    const WithParams<ResizeParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_resize<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, ResizeTest,
                         testing::ValuesIn(with_params(resampling_configs(),
                                                       std::vector<ResizeParams>{
                                                           {kResizeUpSize.width, kResizeUpSize.height, NN, "up"},
                                                           {kResizeUpSize.width, kResizeUpSize.height, BILINEAR, "up"},
                                                           {kResizeDownSize.width, kResizeDownSize.height, NN, "down"},
                                                           {kResizeOddRatioSize.width, kResizeOddRatioSize.height, NN,
                                                            "oddratio"},
                                                           {kResizeDownSize.width, kResizeDownSize.height, BILINEAR,
                                                            "down"}})),
                         op_config_name<ResizeParams>);

}  // namespace
