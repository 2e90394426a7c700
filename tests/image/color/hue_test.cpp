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
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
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

template <typename T>
void run_hue(const TestConfig& cfg, const HueParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> hue(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        hue[i] = op.hue;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    hue_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, op.hue);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_hue(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, hue.data(), roi.data(), XYWH,
                        handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));
}

// The element types of the suite: its own list, not the preset.
const std::vector<DType> kHueDTypes{DType::U8, DType::F16, DType::F32};

std::vector<TestConfig> hue_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kHueDTypes, kLayouts3ChConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kHueDTypes, kLayouts3Ch, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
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
                         testing::ValuesIn(with_params(hue_configs(), std::vector<HueParams>{{90.0f}})),
                         op_config_name<HueParams>);

}  // namespace
