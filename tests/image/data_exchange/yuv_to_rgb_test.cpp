// YUV 4:2:0 to RGB: the three conversions of a semi-planar image to packed
// RGB bytes (nearest, linear and fixed-point cubic chroma rows), on pitched
// byte buffers with poisoned row slack, checked on the Tavu backend against
// the reference, within 1 for nearest and linear and exactly for cubic.
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/yuv_to_rgb_ref.hpp"

namespace {

using namespace vexotest;

struct YuvParams {
    VexotColorStandard standard;
    VexotColorRange range;
    const char* token;
    std::string name() const { return token; }
};

const std::vector<YuvParams> kYuvParams{
    {VexotColorStandard_BT709, VexotColorRange_STUDIO, "BT709_STUDIO"},
    {VexotColorStandard_BT709, VexotColorRange_FULL, "BT709_FULL"},
    {VexotColorStandard_BT601, VexotColorRange_STUDIO, "BT601_STUDIO"},
    {VexotColorStandard_BT601, VexotColorRange_FULL, "BT601_FULL"},
    {VexotColorStandard_BT2020_NCL, VexotColorRange_FULL, "BT2020NCL_FULL"},
    {VexotColorStandard_SMPTE240M, VexotColorRange_STUDIO, "SMPTE240M_STUDIO"},
};

const std::vector<Size> kSizes{{1, 36, 48}, {1, 36, 54}, {1, 46, 14}};

constexpr double kExactTolerance = 0.0;

using YuvToRgbFn = VexoStatus (*)(VexoPtr_t, VexoPtr_t, VexotDescPtr, VexoPtr_t, VexotDescPtr, Vexo32u, Vexo32u,
                                  Vexo32u, Vexo32u, Vexo32u, VexotColorStandard, VexotColorRange, vexoHandle_t,
                                  VexoBackend);

// The pattern over the first rowBytes bytes of every row; the slack of each
// row keeps what it held.
void fill_pitched_plane(std::vector<Vexo8u>& plane, Vexo32u pitch, Vexo32u rowBytes, Vexo32u rows, unsigned salt) {
    std::vector<Vexo8u> pattern(static_cast<std::size_t>(rowBytes) * rows);
    fill_input<Vexo8u>(pattern.data(), pattern.size(), DType::U8, salt);
    for (Vexo32u r = 0; r < rows; ++r)
        for (Vexo32u i = 0; i < rowBytes; ++i)
            plane[static_cast<std::size_t>(r) * pitch + i] = pattern[static_cast<std::size_t>(r) * rowBytes + i];
}

// The colour bytes of every row, row by row, column by column, R, G, B; the
// first value off by more than the tolerance is reported.
testing::AssertionResult compare_rgb_pitched(const Vexo8u* actual, const Vexo8u* reference, Vexo32u width,
                                             Vexo32u height, Vexo32u dstPitch, double tolerance) {
    for (Vexo32u y = 0; y < height; ++y)
        for (Vexo32u x = 0; x < width; ++x)
            for (Vexo32u c = 0; c < 3; ++c) {
                const std::size_t i = static_cast<std::size_t>(y) * dstPitch + 3 * static_cast<std::size_t>(x) + c;
                const double a = actual[i], r = reference[i], diff = std::fabs(a - r);
                if (diff > tolerance)
                    return testing::AssertionFailure()
                           << "mismatch at row=" << y << " col=" << x << " channel=" << c << ": actual=" << a
                           << " reference=" << r << " diff=" << diff << " tolerance=" << tolerance;
            }
    return testing::AssertionSuccess();
}

void run_yuv_to_rgb(const TestConfig& cfg, const YuvParams& op, YuvToRgbFn fn, YuvChromaUpsample upsample,
                    double tolerance) {
    const Vexo32u width = cfg.size.w, height = cfg.size.h;
    const Vexo32u chromaHeight = height / 2;
    const Vexo32u uvRowBytes = width;
    const Vexo32u yPitch = width + 16, uvPitch = width + 16, dstPitch = 3 * width + 16;
    const std::size_t yBytes = static_cast<std::size_t>(yPitch) * height;
    const std::size_t uvBytes = static_cast<std::size_t>(uvPitch) * chromaHeight;
    const std::size_t dstBytes = static_cast<std::size_t>(dstPitch) * height;
    const Vexo8u poison = 0xA5;
    // The descriptors follow the padded-row rule, not the pitches.
    VexotDesc srcDesc = make_descriptor(TensorShape{1, 1, height, width}, DType::U8, Layout::PLN1, true);
    VexotDesc dstDesc = make_descriptor(TensorShape{1, 3, height, width}, DType::U8, Layout::PKD3, true);

    std::vector<Vexo8u> hostY(yBytes, poison), hostUV(uvBytes, poison);
    fill_pitched_plane(hostY, yPitch, width, height, 0);
    fill_pitched_plane(hostUV, uvPitch, uvRowBytes, chromaHeight, 3);
    const std::vector<Vexo8u> dstInit(dstBytes, poison);
    std::vector<Vexo8u> actual(dstBytes, 0), golden = dstInit;
    yuv_to_rgb_reference(hostY.data(), hostUV.data(), golden.data(), yPitch, uvPitch, dstPitch, width, height,
                         op.standard, op.range, upsample);

    DeviceTensor srcY(cfg.backend, yBytes);
    DeviceTensor srcUV(cfg.backend, uvBytes);
    DeviceTensor dst(cfg.backend, dstBytes);
    srcY.write(hostY.data(), yBytes);
    srcUV.write(hostUV.data(), uvBytes);
    dst.write(dstInit.data(), dstBytes);
    VexoHandle handle(cfg.backend, 1);
    ASSERT_EQ(fn(srcY.ptr(), srcUV.ptr(), &srcDesc, dst.ptr(), &dstDesc, yPitch, uvPitch, dstPitch, width, height,
                 op.standard, op.range, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), dstBytes);

    EXPECT_TRUE(compare_rgb_pitched(actual.data(), golden.data(), width, height, dstPitch, tolerance));
}

// Tavu backend only; the element type, layouts and region mode only shape
// the case names.
std::vector<WithParams<YuvParams>> yuv_configs() {
    std::vector<WithParams<YuvParams>> cases;
    for (VexoBackend backend : available_backends()) {
        if (backend != VEXO_TAVU_BACKEND) continue;
        for (const YuvParams& op : kYuvParams)
            for (const Size& size : kSizes)
                cases.push_back({TestConfig{backend, DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, size}, op});
    }
    return cases;
}

}  // namespace

class YuvToRgbTest : public vexotest::SkipListTest<vexotest::WithParams<YuvParams>> {};
class YuvToRgbCubicVTest : public vexotest::SkipListTest<vexotest::WithParams<YuvParams>> {};
class YuvToRgbLinearVTest : public vexotest::SkipListTest<vexotest::WithParams<YuvParams>> {};

TEST_P(YuvToRgbTest, Correctness) {
    run_yuv_to_rgb(GetParam().cfg, GetParam().op, vexot_yuv_to_rgb, vexotest::YuvChromaUpsample::Nearest, 1.0);
}

TEST_P(YuvToRgbCubicVTest, Correctness) {
    run_yuv_to_rgb(GetParam().cfg, GetParam().op, vexot_yuv_to_rgb_cubic_v, vexotest::YuvChromaUpsample::CubicV,
                   kExactTolerance);
}

TEST_P(YuvToRgbLinearVTest, Correctness) {
    run_yuv_to_rgb(GetParam().cfg, GetParam().op, vexot_yuv_to_rgb_linear_v, vexotest::YuvChromaUpsample::LinearV,
                   1.0);
}

INSTANTIATE_TEST_SUITE_P(Image_DataExchange, YuvToRgbTest, testing::ValuesIn(yuv_configs()),
                         vexotest::op_config_name<YuvParams>);
INSTANTIATE_TEST_SUITE_P(Image_DataExchange, YuvToRgbCubicVTest, testing::ValuesIn(yuv_configs()),
                         vexotest::op_config_name<YuvParams>);
INSTANTIATE_TEST_SUITE_P(Image_DataExchange, YuvToRgbLinearVTest, testing::ValuesIn(yuv_configs()),
                         vexotest::op_config_name<YuvParams>);
