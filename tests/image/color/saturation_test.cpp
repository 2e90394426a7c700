// Saturation: the HSV saturation of every pixel of each image's region scaled by
// a per-image factor (clamped to [0, 1]), checked on both backends against the
// hexcone reference within the rounding tolerance.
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
#include "reference/saturation_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// saturation: the factor applied to the HSV saturation.
struct SaturationParams {
    float saturation;
    std::string name() const { return "s" + num_token(saturation); }
};

// The factor of odd images in the call whose images differ: below 1, the case's above.
const std::vector<SaturationParams> kSaturationValues{{1.5f}};  // one case per configuration
const SaturationParams kOtherImages{0.5f};

template <typename T>
void run_saturation(const TestConfig& cfg, const SaturationParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<float> sat(cfg.backend, cfg.size.n);
    const PointOp<T, SaturationParams> ops{
        [&](const std::vector<SaturationParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                sat[i] = v[i].saturation;
            }
        },
        [&](const SaturationParams& v, const VexotROI* roi, T* out) {
            saturation_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH,
                                    v.saturation);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_saturation(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, sat.data(), roi.data(), XYWH,
                                    handle.get(), cfg.backend);
        },
        kRoundingTolerance(cfg.dtype),
        resembles_registered(kSaturationValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_saturation(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, sat.data(), roi.data(), XYWH, handle.get(),
                                   cfg.backend),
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

std::vector<TestConfig> saturation_configs() {
    return point_op_configs_three_channels(presets::kDefaultDTypes);
}

class SaturationTest : public SkipListTest<WithParams<SaturationParams>> {};

TEST_P(SaturationTest, Correctness) {
    const WithParams<SaturationParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_saturation<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, SaturationTest,
                         testing::ValuesIn(with_params(saturation_configs(), kSaturationValues)),
                         op_config_name<SaturationParams>);

}  // namespace
