// The weather suites' discriminating inputs: the snow suite's second threshold
// puts the snow point exactly on the lightness of its grey, and the reference
// brightens that grey there, so a library taking the point as an open bound
// (which returns the grey unchanged) fails.
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/snow_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

template <typename T>
void expect_grey_brightens_on_the_point(DType dt) {
    SCOPED_TRACE(dtype_name(dt));
    const T grey = from_double<T>(from_unit(0.6, dt));
    const float lightness = snow_detail::load_norm(to_double(grey), dt);
    const float threshold = snow_detail::threshold_for_point(lightness);
    EXPECT_EQ(snow_detail::snow_point(threshold), lightness);
    for (const Vexo32u c : {1u, 3u}) {
        const VexotDesc d = make_descriptor({1, c, 1, 1}, dt, c == 1 ? Layout::PLN1 : Layout::PKD3, false);
        const std::vector<T> src(c, grey);
        std::vector<T> dst(c, grey);
        const VexotROI roi = selftest::xywh(0, 0, 1, 1);
        snow_reference<T>(src.data(), d, dst.data(), d, dt, &roi, VexotRoiType::XYWH, 1.75, threshold, 0);
        for (const T& v : dst) EXPECT_GT(to_double(v), to_double(grey)) << c << " channel(s)";
    }
}

TEST(SnowPointThreshold, PutsThePointOnTheGreyWhichBrightens) {
    expect_grey_brightens_on_the_point<unsigned char>(DType::U8);
    expect_grey_brightens_on_the_point<half_float::half>(DType::F16);
    expect_grey_brightens_on_the_point<float>(DType::F32);
    expect_grey_brightens_on_the_point<signed char>(DType::I8);
}

}  // namespace
