// Rain at rain percentage 0: every region value is blended toward the base
// (0; -127 for I8) by the image's alpha in single precision, checked against
// the CPU reference within the rain tolerance, at the case's alpha and at a
// second one. With rain on, the drops must leave the plain blend somewhere,
// and change when any one streak parameter changes.
#include <cmath>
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
#include "reference/rain_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Tolerance kRainTolerance{1, 1, 1, 0.004, 0.0001};

struct RainParams {
    float alpha;
    std::string name() const { return "a" + num_token(alpha); }
};

// Every case also blends at a second alpha: a library that fixes alpha, or
// reads it from elsewhere, blends the same at both.
const float kOtherAlpha = 0.75f;
// Rain percentage of the drop checks, well inside the accepted 0 to 100.
const Vexo32f kRainOn = 50.0f;

// The drops' streak: width and height in pixels, slant in degrees.
struct Streak {
    Vexo32u width;
    Vexo32u height;
    Vexo32f slant;
};

const Streak kStreak{1, 6, 0.0f};

// With rain on, changing any one streak parameter must change the drops.
struct StreakVariant {
    const char* what;
    Streak streak;
};

const StreakVariant kStreakVariants[] = {
    {"rainWidth", {3, 6, 0.0f}},
    {"rainHeight", {1, 2, 0.0f}},
    {"slantAngle", {1, 6, 30.0f}},
};

// One rain call on buffers and a handle of its own, the output buffer
// starting as a copy of the input; the output is read back into `actual`. A
// failed status is a fatal failure of the case.
template <typename T>
void rain_call(const TestConfig& cfg, VexotDesc srcDesc, VexotDesc dstDesc, const std::vector<VexotROI>& roiVec,
               const std::vector<T>& input, Vexo32f rainPercentage, const Streak& streak, float alphaValue,
               std::vector<T>& actual) {
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u rainWidth = streak.width;
    const Vexo32u rainHeight = streak.height;
    const Vexo32f slantAngle = streak.slant;
    const Vexo32u n = cfg.size.n;
    PinnedArray<Vexo32f> alpha(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    for (Vexo32u i = 0; i < n; ++i) {
        alpha[i] = alphaValue;
        roi[i] = roiVec[i];
    }
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_rain(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, rainPercentage, rainWidth, rainHeight, slantAngle,
                         alpha.data(), roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
}

// True when some value of the region block of `a` differs from `b`'s by more
// than `tolerance`.
template <typename T>
bool block_differs(const std::vector<T>& a, const std::vector<T>& b, const VexotDesc& dd,
                   const std::vector<VexotROI>& roiVec, double tolerance) {
    bool differs = false;
    for_each_roi_io(dd, roiVec.data(), XYWH, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
        if (std::fabs(to_double(a[di]) - to_double(b[di])) > tolerance) differs = true;
    });
    return differs;
}

template <typename T>
void run_rain(const TestConfig& cfg, const RainParams& op) {
    const VexotDesc sd = make_src_descriptor(cfg, true);
    const VexotDesc dd = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(sd);
    const std::vector<VexotROI> roiVec = make_roi(sd, cfg.roi);
    const double tolerance = kRainTolerance(cfg.dtype);
    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    for (const float a : {op.alpha, kOtherAlpha}) {
        SCOPED_TRACE(testing::Message() << "alpha " << a);
        golden = input;
        rain_reference<T>(input.data(), sd, golden.data(), dd, cfg.dtype, roiVec.data(), XYWH, a);
        rain_call<T>(cfg, sd, dd, roiVec, input, 0.0f, kStreak, a, actual);
        if (testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dd, roiVec.data(), XYWH, tolerance));
    }

    // With rain on, drops must show: some value of the block leaves the plain
    // blend by more than the tolerance.
    golden = input;
    rain_reference<T>(input.data(), sd, golden.data(), dd, cfg.dtype, roiVec.data(), XYWH, op.alpha);
    std::vector<T> rained(count);
    rain_call<T>(cfg, sd, dd, roiVec, input, kRainOn, kStreak, op.alpha, rained);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(block_differs(rained, golden, dd, roiVec, tolerance))
        << "rain at rain percentage " << kRainOn << " gave the plain blend of alpha " << op.alpha;
    for (const StreakVariant& v : kStreakVariants) {
        rain_call<T>(cfg, sd, dd, roiVec, input, kRainOn, v.streak, op.alpha, actual);
        if (testing::Test::HasFatalFailure()) return;
        EXPECT_TRUE(block_differs(actual, rained, dd, roiVec, 0.0))
            << "rain gave the same drops with another " << v.what << " (width " << v.streak.width << ", height "
            << v.streak.height << ", slant " << v.streak.slant << ")";
    }
}

class RainTest : public SkipListTest<WithParams<RainParams>> {};

TEST_P(RainTest, Correctness) {
    const WithParams<RainParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_rain<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, RainTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<RainParams>{{0.4f}})),
                         op_config_name<RainParams>);

}  // namespace
