// Brightness: every value of each image's region becomes alpha * value + beta on
// the 8-bit intensity scale, checked against the CPU reference on both backends.
//
// The case flow is that of every colour suite (framework/point_op_driver.hpp):
// the flat input pattern over the whole padded buffer, the expected output
// started as a copy of the input with the reference's region-sized block at
// the top-left corner of each image, the destination uploaded with the input,
// one call and the comparison of exactly that block; then, in batches of two
// or more images, a call in which odd images get the second value set below
// (and, in partial-region cases, another region).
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
#include "reference/brightness_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// alpha: plain gain for every element type; beta: offset on the 0..255 scale
// (the reference divides it by 255 for F16 and F32, the library gets it as is).
struct BrightnessParams {
    float alpha;
    float beta;
    std::string name() const { return "a" + num_token(alpha) + "_b" + num_token(beta); }
};

// The values of odd images in the call whose images differ: a gain below 1
// and another offset, so every block differs from the case's own.
const std::vector<BrightnessParams> kBrightnessValues{{1.75f, 50.0f}};  // one case per configuration
const BrightnessParams kOtherImages{0.5f, 20.0f};

template <typename T>
void run_brightness(const TestConfig& cfg, const BrightnessParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<float> alpha(cfg.backend, cfg.size.n);
    PinnedArray<float> beta(cfg.backend, cfg.size.n);
    const PointOp<T, BrightnessParams> ops{
        [&](const std::vector<BrightnessParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                alpha[i] = v[i].alpha;
                beta[i] = v[i].beta;
            }
        },
        [&](const BrightnessParams& v, const VexotROI* roi, T* out) {
            brightness_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH, v.alpha,
                                    v.beta);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_brightness(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, alpha.data(), beta.data(), roi.data(),
                                    XYWH, handle.get(), cfg.backend);
        },
        kRoundingTolerance(cfg.dtype),
        resembles_registered(kBrightnessValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_brightness(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, alpha.data(), beta.data(), roi.data(),
                                   XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kRoundingTolerance(cfg.dtype)));
    }
    point_further_calls(c, ops, op, {}, kOtherImages);
}

// 80 cases on the tail width 2x36x55 with every layout pair, then 96 on
// 2x36x48 and 1x45x13 with the plain layouts.
std::vector<TestConfig> brightness_configs() {
    return point_op_configs(presets::kDefaultDTypes);
}

class BrightnessTest : public SkipListTest<WithParams<BrightnessParams>> {};

TEST_P(BrightnessTest, Correctness) {
    const WithParams<BrightnessParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_brightness<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, BrightnessTest,
                         testing::ValuesIn(with_params(brightness_configs(), kBrightnessValues)),
                         op_config_name<BrightnessParams>);

}  // namespace
