// Exposure: every value of each image's region, on the unit intensity scale,
// is multiplied by 2 raised to the image's exposure factor; checked against the
// CPU reference on both backends.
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
#include "reference/exposure_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// The multiplier is 2 to the power exposureFactor: 0.5 gives the square root
// of 2, -1 halves every intensity. The library gets the factor as a float per
// image; the reference widens that float and takes exp2 of it once, then
// scales each value on the unit intensity scale and rounds back.
struct ExposureParams {
    float exposureFactor;
    std::string name() const { return "e" + num_token(exposureFactor); }
};

// The factor of odd images in the call whose images differ: -1 halves every
// intensity where the case's 0.5 raises it.
const std::vector<ExposureParams> kExposureValues{{0.5f}};  // one case per configuration
const ExposureParams kOtherImages{-1.0f};

template <typename T>
void run_exposure(const TestConfig& cfg, const ExposureParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<float> exposureFactor(cfg.backend, cfg.size.n);
    const PointOp<T, ExposureParams> ops{
        [&](const std::vector<ExposureParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                exposureFactor[i] = v[i].exposureFactor;
            }
        },
        [&](const ExposureParams& v, const VexotROI* roi, T* out) {
            exposure_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH,
                                  v.exposureFactor);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_exposure(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, exposureFactor.data(), roi.data(), XYWH,
                                  handle.get(), cfg.backend);
        },
        kRoundingTolerance(cfg.dtype),
        resembles_registered(kExposureValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_exposure(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, exposureFactor.data(), roi.data(), XYWH,
                                 handle.get(), cfg.backend),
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

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> exposure_configs() {
    return point_op_configs(presets::kDefaultDTypes);
}

class ExposureTest : public SkipListTest<WithParams<ExposureParams>> {};

TEST_P(ExposureTest, Correctness) {
    const WithParams<ExposureParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_exposure<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ExposureTest,
                         testing::ValuesIn(with_params(exposure_configs(), kExposureValues)),
                         op_config_name<ExposureParams>);

}  // namespace
