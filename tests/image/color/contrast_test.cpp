// Contrast: every value of each image's region moves away from (factor above 1)
// or towards (factor below 1) a pivot, the center, on the 8-bit intensity
// scale; checked against the CPU reference on both backends.
//
// The case flow is the colour suites' (framework/point_op_driver.hpp): flat input
// pattern over the whole padded buffer, expected output started as a copy of
// the input with the reference's block at the top-left corner of each image,
// the destination uploaded with the input, one call and the comparison of that
// block; then the further calls below and, in batches of two or more images, a
// call in which odd images get their own values (and regions).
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
#include "reference/contrast_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// factor: gain on the distance from the pivot (above 1 spreads the values,
// below 1 draws them in); center: the pivot on the 0..255 scale whatever the
// element type (center / 255 for F16 and F32).
struct ContrastParams {
    float factor;
    float center;
    std::string name() const { return "f" + num_token(factor) + "_c" + num_token(center); }
};

// The values of odd images in the call whose images differ.
const std::vector<ContrastParams> kContrastValues{{1.75f, 128.0f}};  // one case per configuration
const ContrastParams kOtherImages{0.5f, 200.0f};

template <typename T>
void run_contrast(const TestConfig& cfg, const ContrastParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<float> factor(cfg.backend, cfg.size.n);
    PinnedArray<float> center(cfg.backend, cfg.size.n);
    const PointOp<T, ContrastParams> ops{
        [&](const std::vector<ContrastParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                factor[i] = v[i].factor;
                center[i] = v[i].center;
            }
        },
        [&](const ContrastParams& v, const VexotROI* roi, T* out) {
            contrast_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH, v.factor,
                                  v.center);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_contrast(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, factor.data(), center.data(), roi.data(),
                                  XYWH, handle.get(), cfg.backend);
        },
        kRoundingTolerance(cfg.dtype),
        resembles_registered(kContrastValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_contrast(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, factor.data(), center.data(), roi.data(),
                                 XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kRoundingTolerance(cfg.dtype)));
    }
    // 128 is the usual default pivot: a further call with another pivot and
    // gain fails a library that never reads the centre array.
    point_further_calls(c, ops, op, {ContrastParams{0.6f, 60.0f}}, kOtherImages);
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> contrast_configs() {
    return point_op_configs(presets::kDefaultDTypes);
}

class ContrastTest : public SkipListTest<WithParams<ContrastParams>> {};

TEST_P(ContrastTest, Correctness) {
    const WithParams<ContrastParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_contrast<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ContrastTest,
                         testing::ValuesIn(with_params(contrast_configs(), kContrastValues)),
                         op_config_name<ContrastParams>);

}  // namespace
