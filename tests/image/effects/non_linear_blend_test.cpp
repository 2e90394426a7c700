// Non-linear blend: two inputs mixed with a Gaussian weight centred on each
// image's region (the first input at the centre, the second far from it), at
// two standard deviations, checked against the CPU reference within the
// rounding tolerance.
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
#include "reference/non_linear_blend_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct NonLinearBlendParams {
    float stdDev;
    std::string name() const { return "s" + num_token(stdDev); }
};

// The regions of the second call: the top-left quarter of every image, whose
// centre lies away from the image's centre. The case's own regions are the
// whole image or centred in it, so a weight centred on the image rather than
// on the region passes nearly all of them.
std::vector<VexotROI> top_left_quarter(const VexotDesc& d) {
    std::vector<VexotROI> rois(d.n);
    for (VexotROI& r : rois) r.xywhROI = {{0, 0}, static_cast<int>(d.w / 2), static_cast<int>(d.h / 2)};
    return rois;
}

template <typename T>
void run_non_linear_blend(const TestConfig& cfg, const NonLinearBlendParams& op) {
    // The case's own descriptors: the references and comparisons read these,
    // and every call gets fresh copies.
    const VexotDesc inputDesc = make_src_descriptor(cfg, true);
    const VexotDesc goldenDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(inputDesc);
    const std::size_t bytes = byte_size(inputDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> stdDev(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    std::vector<T> input1(count), input2(count), golden(count), actual(count);
    fill_input<T>(input1.data(), count, cfg.dtype, 0);
    fill_input<T>(input2.data(), count, cfg.dtype, 1);

    DeviceTensor src1(cfg.backend, bytes);
    DeviceTensor src2(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src1.write(input1.data(), bytes);
    src2.write(input2.data(), bytes);
    VexoHandle handle(cfg.backend, n);

    for (const std::vector<VexotROI>& roiVec : {make_roi(inputDesc, cfg.roi), top_left_quarter(inputDesc)}) {
        for (Vexo32u i = 0; i < n; ++i) {
            stdDev[i] = op.stdDev;
            roi[i] = roiVec[i];
        }
        golden = input1;
        non_linear_blend_reference<T>(input1.data(), input2.data(), inputDesc, golden.data(), goldenDesc, cfg.dtype,
                                      roiVec.data(), XYWH, op.stdDev);
        dst.write(input1.data(), bytes);
        VexotDesc srcDesc = inputDesc, dstDesc = goldenDesc;
        ASSERT_EQ(vexot_non_linear_blend(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, stdDev.data(),
                                         roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
        handle.sync();
        dst.read(actual.data(), bytes);
        const RoiBounds b = roi_bounds(roiVec[0], XYWH);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                                   kRoundingTolerance(cfg.dtype)))
            << "regions {" << b.x0 << ", " << b.y0 << ", " << b.w << ", " << b.h << "}";
    }
}

class NonLinearBlendTest : public SkipListTest<WithParams<NonLinearBlendParams>> {};

TEST_P(NonLinearBlendTest, Correctness) {
    const WithParams<NonLinearBlendParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_non_linear_blend<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, NonLinearBlendTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<NonLinearBlendParams>{{15.0f}, {50.0f}})),
                         op_config_name<NonLinearBlendParams>);

}  // namespace
