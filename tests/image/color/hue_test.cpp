// Hue: the HSV hue of every pixel of each image's region rotated by a per-image
// angle, checked on both backends against the hexcone reference within the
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
#include "framework/further_call.hpp"
#include "framework/point_op_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/hue_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// hue: rotation angle in degrees.
struct HueParams {
    float hue;
    std::string name() const { return "h" + num_token(hue); }
};

const std::vector<HueParams> kHueValues{{90.0f}};  // one case per configuration
const HueParams kOtherImages{45.0f};               // odd images in the call whose images differ

template <typename T>
void run_hue(const TestConfig& cfg, const HueParams& op) {
    PointOpCase<T> c(cfg);
    PinnedArray<float> hue(cfg.backend, cfg.size.n);
    const PointOp<T, HueParams> ops{
        [&](const std::vector<HueParams>& v) {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                hue[i] = v[i].hue;
            }
        },
        [&](const HueParams& v, const VexotROI* roi, T* out) {
            hue_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH, v.hue);
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_hue(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, hue.data(), roi.data(), XYWH,
                             handle.get(), cfg.backend);
        },
        kRoundingTolerance(cfg.dtype),
        resembles_registered(kHueValues)};
    // The case's own call, every image given op, and its comparison.
    point_case_start(c, ops, op);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_hue(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, hue.data(), roi.data(), XYWH, handle.get(),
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

// The element types of the suite: its own list, not the preset.
const std::vector<DType> kHueDTypes{DType::U8, DType::F16, DType::F32};

std::vector<TestConfig> hue_configs() {
    return point_op_configs_three_channels(kHueDTypes);
}

class HueTest : public SkipListTest<WithParams<HueParams>> {};

TEST_P(HueTest, Correctness) {
    const WithParams<HueParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_hue<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, HueTest,
                         testing::ValuesIn(with_params(hue_configs(), kHueValues)),
                         op_config_name<HueParams>);

}  // namespace
