// Snow: the HLS lightness rule of the CPU reference (dark-mode curve, snow
// point, protected blue band), at brightness 2.5 and threshold 0.5 in both
// dark modes, and again at a second brightness and threshold, compared within
// the snow tolerance.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/snow_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Tolerance kSnowTolerance{1, 1, 1, 0.005, 0.001};

struct SnowParams {
    float brightness;
    float threshold;
    int darkMode;
    std::string name() const {
        return "b" + num_token(brightness) + "_t" + num_token(threshold) + "_d" + std::to_string(darkMode);
    }
};

// Every case also runs at a second brightness and threshold, with its own
// dark mode: a library that fixes either value at the first set's gives
// another image there. The second threshold puts the snow point exactly on
// the lightness of the grey kSnowPointGrey, which the second input holds at
// the first pixel of every region, so a snow point taken as an open bound
// leaves that pixel dark where it must brighten.
const float kOtherBrightness = 1.75f;
const double kSnowPointGrey = 0.6;

// One call on `input` and its comparison with the reference, the output
// buffer starting as a copy of the input.
template <typename T>
void snow_call_and_compare(const TestConfig& cfg, const SnowParams& op, const std::vector<T>& input) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> brightness(cfg.backend, n);
    PinnedArray<float> threshold(cfg.backend, n);
    PinnedArray<int> darkMode(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        brightness[i] = op.brightness;
        threshold[i] = op.threshold;
        darkMode[i] = op.darkMode;
        roi[i] = roiVec[i];
    }
    std::vector<T> golden = input, actual(count);
    snow_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, op.brightness,
                      op.threshold, op.darkMode);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_snow(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, brightness.data(), threshold.data(),
                         darkMode.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kSnowTolerance(cfg.dtype)));
}

template <typename T>
void run_snow(const TestConfig& cfg, const SnowParams& op) {
    const VexotDesc sd = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> roiVec = make_roi(sd, cfg.roi);
    std::vector<T> input(element_count(sd));
    fill_input<T>(input.data(), input.size(), cfg.dtype, 0);
    snow_call_and_compare<T>(cfg, op, input);
    if (testing::Test::HasFatalFailure()) return;

    const T grey = from_double<T>(from_unit(kSnowPointGrey, cfg.dtype));
    std::vector<T> onPoint = input;
    for_each_roi_pixel(sd, roiVec.data(), XYWH, [&](Vexo32u, Vexo32u y, Vexo32u x, std::size_t pixel, std::size_t) {
        if (y != 0 || x != 0) return;
        for (Vexo32u c = 0; c < sd.c; ++c) onPoint[channel_index(sd, pixel, c)] = grey;
    });
    const float lightness = snow_detail::load_norm(to_double(grey), cfg.dtype);
    const SnowParams other{kOtherBrightness, snow_detail::threshold_for_point(lightness), op.darkMode};
    SCOPED_TRACE("second parameter set " + other.name());
    snow_call_and_compare<T>(cfg, other, onPoint);
}

class SnowTest : public SkipListTest<WithParams<SnowParams>> {};

TEST_P(SnowTest, Correctness) {
    const WithParams<SnowParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_snow<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, SnowTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<SnowParams>{{2.5f, 0.5f, 0}, {2.5f, 0.5f, 1}})),
                         op_config_name<SnowParams>);

}  // namespace
