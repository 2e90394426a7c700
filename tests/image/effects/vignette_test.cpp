// Vignette: every element of a region multiplied by a radial Gaussian weight,
// 1 at the region's centre pixel, falling off towards its edges with one
// intensity per image, checked against the CPU reference on both backends.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/image_case.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "reference/vignette_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct VignetteParams {
    float intensity;
    std::string name() const { return "i" + num_token(intensity); }
};

constexpr Tolerance kVignetteTolerance{1, 1, 1, 0.001, 1e-6};

template <typename T>
void run_vignette(const TestConfig& cfg, const VignetteParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    PinnedArray<float> intensity(cfg.backend, cfg.size.n);
    fill_per_image(intensity, cfg.size.n, op.intensity);
    vignette_reference<T>(c.image, c.srcDesc, c.golden.data(), c.dstDesc, cfg.dtype, c.roi.data(), XYWH,
                          intensity.data());

    ASSERT_EQ(vexot_vignette(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, intensity.data(), c.roi.data(),
                             XYWH, c.handle.get(), cfg.backend),
              VEXO_SUCCESS);
    c.finish();
    EXPECT_TRUE(compare_roi<T>(c.actual.data(), c.golden.data(), c.goldenDesc, c.roiVec.data(), XYWH,
                               kVignetteTolerance(cfg.dtype)));
}

class VignetteTest : public SkipListTest<WithParams<VignetteParams>> {};

TEST_P(VignetteTest, Correctness) {
    const WithParams<VignetteParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_vignette<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, VignetteTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<VignetteParams>{{6.0f}, {1.0f}})),
                         op_config_name<VignetteParams>);

}  // namespace
