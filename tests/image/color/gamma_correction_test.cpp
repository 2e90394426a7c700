// Gamma correction: every value of each image's region, on the unit intensity
// scale, is raised to the power gamma; checked against the CPU reference on
// both backends.
//
// The case flow is the colour suites' (framework/point_op_driver.hpp): flat input
// pattern over the whole padded buffer, expected output started as a copy of
// the input with the reference's block at the top-left corner of each image,
// the destination uploaded with the input, one call and the comparison of that
// block; then, in batches of two or more images, a call in which odd images get
// their own values (and, in partial-region cases, their own regions).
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
#include "reference/gamma_correction_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// The exponent, applied on the unit scale (I8 values moved up by 128 first);
// 0 and full scale map to themselves. The reference widens the float as stored
// (2.2f is 2.2000000476837158), the very value the library receives, not the
// decimal 2.2.
struct GammaCorrectionParams {
    float gamma;
    std::string name() const { return "g" + num_token(gamma); }
};

// The exponent of odd images in the call whose images differ: below 1, where
// the case's 2.2 is above.
const std::vector<GammaCorrectionParams> kGammaCorrectionValues{{2.2f}};  // one case per configuration
const GammaCorrectionParams kOtherImages{0.45f};

template <typename T>
void run_gamma_correction(const TestConfig& cfg, const GammaCorrectionParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<float> gamma(cfg.backend, cfg.size.n);
    const PointOp<T, GammaCorrectionParams> ops{
        [&](const std::vector<GammaCorrectionParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                gamma[i] = v[i].gamma;
            }
        },
        [&](const GammaCorrectionParams& v, const VexotROI* roi, T* out) {
            gamma_correction_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH,
                                          v.gamma);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_gamma_correction(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, gamma.data(), roi.data(), XYWH,
                                          handle.get(), cfg.backend);
        },
        kRoundingTolerance(cfg.dtype),
        resembles_registered(kGammaCorrectionValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_gamma_correction(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, gamma.data(), roi.data(), XYWH,
                                         handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kRoundingTolerance(cfg.dtype)));
    }
    // 2.2 is the usual default exponent: a further call with an exponent
    // below 1 fails a library that never reads the gamma array.
    point_further_calls(c, ops, op, {GammaCorrectionParams{0.45f}}, kOtherImages);
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> gamma_correction_configs() {
    return point_op_configs(presets::kDefaultDTypes);
}

class GammaCorrectionTest : public SkipListTest<WithParams<GammaCorrectionParams>> {};

TEST_P(GammaCorrectionTest, Correctness) {
    const WithParams<GammaCorrectionParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_gamma_correction<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, GammaCorrectionTest,
                         testing::ValuesIn(with_params(gamma_correction_configs(), kGammaCorrectionValues)),
                         op_config_name<GammaCorrectionParams>);

}  // namespace
