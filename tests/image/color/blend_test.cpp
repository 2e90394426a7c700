// Blend: every value of the region-sized block of each destination image is
// alpha * first + (1 - alpha) * second, the two sources read at the image's
// region; checked against the CPU reference on both backends.
//
// The case flow is the colour suites' (framework/point_op_driver.hpp) with two
// sources: the first filled with salt 0, the second with salt 1 (both whole,
// row slack included), the expected output and the uploaded destination both
// started from the first source, one call and the comparison of the block;
// then the further call below and, in batches of two or more images, a call in
// which odd images get their own weight (and regions).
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
#include "framework/point_op_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/blend_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Weight of the first source; the second gets 1 - alpha. The blend works on
// the stored values (I8 from -128 to 127, unshifted; F16 and F32 on the unit
// scale), rounds the integer types to even and saturates, and clamps the float
// types to [0, 1]. One alpha per image, equal in the
// case's own call.
// (s1 - s2) * alpha + s2 is one fused multiply-add in the reference.
struct BlendParams {
    float alpha;
    std::string name() const { return "a" + num_token(alpha); }
};

// The weight of odd images in the call whose images differ: the second source
// weighs more, where the case's 0.75 favours the first.
const std::vector<BlendParams> kBlendValues{{0.75f}};  // one case per configuration
const BlendParams kOtherImages{0.25f};

template <typename T>
void run_blend(const TestConfig& cfg, const BlendParams& op) {
    PointOpCase<T> c(cfg, PointOpSetup<T>{fill_point_flat<T>, fill_point_flat_second<T>, std::nullopt});
    PinnedArray<float> alpha(cfg.backend, cfg.size.n);
    const PointOp<T, BlendParams> ops{
        [&](const std::vector<BlendParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                alpha[i] = v[i].alpha;
            }
        },
        [&](const BlendParams& v, const VexotROI* roi, T* out) {
            blend_reference<T>(c.input.data(), c.input2.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH,
                               v.alpha);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            DeviceTensor& src1 = src;
            DeviceTensor& src2 = *c.src2;
            return vexot_blend(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, alpha.data(), roi.data(), XYWH,
                               handle.get(), cfg.backend);
        },
        kRoundingTolerance(cfg.dtype),
        resembles_registered(kBlendValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src1, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        DeviceTensor& src2 = *c.src2;
        ASSERT_EQ(vexot_blend(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, alpha.data(), roi.data(), XYWH,
                              handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kRoundingTolerance(cfg.dtype)));
    }
    // A weight inside [0, 1] never leaves the type's range: a further call
    // with a weight beyond it reaches both ends, so a library that wraps or
    // leaves the result unclamped fails.
    point_further_calls(c, ops, op, {BlendParams{1.5f}}, kOtherImages);
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> blend_configs() {
    return point_op_configs(presets::kDefaultDTypes);
}

class BlendTest : public SkipListTest<WithParams<BlendParams>> {};

TEST_P(BlendTest, Correctness) {
    const WithParams<BlendParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_blend<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, BlendTest,
                         testing::ValuesIn(with_params(blend_configs(), kBlendValues)),
                         op_config_name<BlendParams>);

}  // namespace
