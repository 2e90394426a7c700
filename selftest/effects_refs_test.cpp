// Worked examples of the effect references: snow (with the hue of red pixels
// with more blue than green kept on the colour circle), rain, non-linear blend
// and RICAP placement, and the elements of a RICAP call its comparison reads
// where the patches leave rows uncovered.
#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dropout_driver.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/non_linear_blend_ref.hpp"
#include "reference/rain_ref.hpp"
#include "reference/ricap_ref.hpp"
#include "reference/snow_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Snow of one pixel (three channels) or one grey value, brightness 2.5 and
// threshold 0.5.
template <typename T>
std::vector<double> snow_of(DType dt, const std::vector<double>& in, int darkMode) {
    const Vexo32u c = static_cast<Vexo32u>(in.size());
    const VexotDesc d = make_descriptor({1, c, 1, 1}, dt, c == 1 ? Layout::PLN1 : Layout::PKD3, false);
    std::vector<T> src(in.size()), dst(in.size());
    for (std::size_t k = 0; k < in.size(); ++k) src[k] = from_double<T>(in[k]);
    const VexotROI roi = selftest::xywh(0, 0, 1, 1);
    snow_reference<T>(src.data(), d, dst.data(), d, dt, &roi, XYWH, 2.5f, 0.5f, darkMode);
    std::vector<double> out;
    for (const T& v : dst) out.push_back(to_double(v));
    return out;
}

struct SnowCase {
    std::vector<double> in;
    int darkMode;
    std::vector<double> expected;
};

TEST(SnowReference, U8WorkedPixels) {
    const std::vector<SnowCase> cases = {
        {{148, 148, 148}, 0, {255, 255, 255}},
        {{149, 149, 149}, 0, {149, 149, 149}},
        {{0, 0, 0}, 0, {0, 0, 0}},
        {{0, 0, 0}, 1, {0, 0, 0}},
        {{255, 255, 255}, 1, {255, 255, 255}},
        {{40, 60, 120}, 0, {40, 60, 120}},  // the protected blue band
        {{40, 60, 120}, 1, {52, 78, 156}},
        {{255, 0, 0}, 0, {255, 255, 255}},
        {{0, 0, 255}, 0, {255, 255, 255}},
        {{148, 148, 148}, 2, {255, 255, 255}},  // dark mode 2 behaves as 0
        // Above the snow point, red with more blue than green keeps its colour
        // in either dark mode (its hue is taken on the circle, in [5/6, 1)).
        {{255, 100, 200}, 0, {255, 100, 200}},
        {{255, 100, 200}, 1, {255, 100, 200}},
        {{200, 100, 150}, 0, {200, 100, 150}},
        {{200, 100, 150}, 1, {200, 100, 150}},
    };
    for (const SnowCase& k : cases)
        EXPECT_EQ(snow_of<unsigned char>(DType::U8, k.in, k.darkMode), k.expected)
            << k.in[0] << "," << k.in[1] << "," << k.in[2] << " dark mode " << k.darkMode;
}

TEST(SnowReference, GreyValuesAndTypes) {
    const std::array<double, 7> dark1 = {255, 254, 253, 252, 251, 250, 253};
    const std::array<double, 7> dark0 = {238, 240, 243, 245, 248, 250, 253};
    for (int v = 95; v <= 101; ++v) {
        EXPECT_EQ(snow_of<unsigned char>(DType::U8, {double(v)}, 1)[0], dark1[v - 95]) << v;
        EXPECT_EQ(snow_of<unsigned char>(DType::U8, {double(v)}, 0)[0], dark0[v - 95]) << v;
    }
    EXPECT_EQ(snow_of<unsigned char>(DType::U8, {148}, 0)[0], 255);
    EXPECT_EQ(snow_of<unsigned char>(DType::U8, {149}, 0)[0], 149);
    EXPECT_EQ(snow_of<signed char>(DType::I8, {-100}, 0)[0], -57);  // the fused store cuts toward zero
    EXPECT_EQ(snow_of<signed char>(DType::I8, {-100, -50, 0}, 0), (std::vector<double>{-100, -49, 0}));
    EXPECT_EQ(snow_of<float>(DType::F32, {0.58}, 0)[0], 1.0);
    EXPECT_EQ(snow_of<float>(DType::F32, {0.59}, 0)[0], double(0.59f));
    EXPECT_EQ(snow_of<float>(DType::F32, {0.1}, 1)[0], double(0.529375017f));
}

TEST(RainReference, BlendToBase) {
    using rain_detail::blend_store;
    const double a = static_cast<double>(0.4f);
    EXPECT_EQ(blend_store(0, DType::U8, a), 0);
    EXPECT_EQ(blend_store(255, DType::U8, a), 153);
    EXPECT_EQ(blend_store(11, DType::U8, a), 7);
    EXPECT_EQ(blend_store(48, DType::U8, a), 29);
    EXPECT_EQ(blend_store(-117, DType::I8, a), -121);
    EXPECT_EQ(blend_store(-128, DType::I8, a), -128);
    EXPECT_EQ(blend_store(1.0, DType::F32, a), double(0.6f));
    EXPECT_EQ(from_double<half_float::half>(blend_store(1.0, DType::F32, a)), half_float::half(0.599609375f));
}

TEST(NonLinearBlendReference, WorkedElements) {
    // Element (0, 0) of a full 55 x 36 region: centre (27, 18), squared distance 1053.
    const double g15 = std::exp(-0.5 / (15.0 * 15.0) * 1053.0), g50 = std::exp(-0.5 / (50.0 * 50.0) * 1053.0);
    EXPECT_EQ(non_linear_blend_scalar(11, 112, DType::U8, g15), 102);
    EXPECT_EQ(non_linear_blend_scalar(11, 112, DType::U8, g50), 30);
    EXPECT_EQ(non_linear_blend_scalar(-117, -16, DType::I8, g15), -26);
    EXPECT_EQ(non_linear_blend_scalar(-117, -16, DType::I8, g50), -98);
    EXPECT_EQ(non_linear_blend_scalar(208, 5, DType::U8, 1.0), 208);  // the centre keeps the first input
}

TEST(RicapReference, QuadPlacement) {
    // HOST_U8toU8_PKD3_FullRoi_4x36x48_quad: output image 1 from images 1, 2, 3, 0.
    const VexotDesc d = make_descriptor({4, 3, 36, 48}, DType::U8, Layout::PKD3, true);
    std::vector<unsigned char> in(element_count(d)), out(element_count(d));
    fill_input(in.data(), in.size(), DType::U8, 0);
    const std::vector<VexotROI> crop = {selftest::xywh(2, 3, 20, 16), selftest::xywh(10, 5, 28, 16),
                                        selftest::xywh(6, 12, 20, 20), selftest::xywh(14, 8, 28, 20)};
    std::vector<Vexo32u> perm;
    for (Vexo32u n = 0; n < 4; ++n)
        for (Vexo32u k = 0; k < 4; ++k) perm.push_back((n + k) % 4);
    ricap_reference(in.data(), d, out.data(), d, perm.data(), crop.data(), XYWH);
    EXPECT_EQ(out[plane_index(d, plane_base(d, 1, 0), 0, 0)], 225);
    EXPECT_EQ(out[plane_index(d, plane_base(d, 1, 0), 0, 20)], 9);
    EXPECT_EQ(out[plane_index(d, plane_base(d, 0, 0), 0, 0)], 193);
    // Bottom-right of image 1 from image 0 at (14 + i, 8 + j).
    EXPECT_EQ(out[plane_index(d, plane_base(d, 1, 2), 16, 20)], in[plane_index(d, plane_base(d, 0, 2), 8, 14)]);
}

// Crop 1 four rows shorter than crop 0 (quad's crops): the lower patches still
// start at row 16, and rows 12 to 15 of the right quadrants (columns 20 to
// 47) are all that no patch writes; the comparison of the call skips those
// and reads every other element.
TEST(RicapReference, ShorterCropOneLeavesRowsTheComparisonSkips) {
    const VexotDesc d = make_descriptor({4, 3, 36, 48}, DType::U8, Layout::PKD3, true);
    std::vector<unsigned char> in(element_count(d)), out(element_count(d));
    fill_input(in.data(), in.size(), DType::U8, 0);
    const std::vector<VexotROI> crop = {selftest::xywh(2, 3, 20, 16), selftest::xywh(10, 5, 28, 12),
                                        selftest::xywh(6, 12, 20, 20), selftest::xywh(14, 8, 28, 20)};
    std::vector<Vexo32u> perm;
    for (Vexo32u n = 0; n < 4; ++n)
        for (Vexo32u k = 0; k < 4; ++k) perm.push_back((n + k) % 4);
    const auto reference = [&](unsigned char* o) {
        ricap_reference(in.data(), d, o, d, perm.data(), crop.data(), XYWH);
    };
    reference(out.data());
    // Image 1's bottom-right patch from image 0 at (14 + i, 8 + j), from row 16.
    EXPECT_EQ(out[plane_index(d, plane_base(d, 1, 2), 16, 20)], in[plane_index(d, plane_base(d, 0, 2), 8, 14)]);
    const std::vector<bool> written = elements_written(out, reference);
    std::size_t unwritten = 0;
    for (Vexo32u n = 0; n < d.n; ++n)
        for (Vexo32u c = 0; c < d.c; ++c)
            for (Vexo32u y = 0; y < d.h; ++y)
                for (Vexo32u x = 0; x < d.w; ++x) {
                    const bool strip = y >= 12 && y < 16 && x >= 20;
                    EXPECT_EQ(written[plane_index(d, plane_base(d, n, c), y, x)], !strip) << n << c << y << x;
                    unwritten += strip ? 1 : 0;
                }
    EXPECT_EQ(unwritten, 4u * 3u * 4u * 28u);
    std::vector<unsigned char> seen = out;
    seen[plane_index(d, plane_base(d, 2, 1), 13, 30)] ^= 0x80;
    EXPECT_TRUE(compare_whole_images_where(seen, out, d, written, 0.0));
    seen[plane_index(d, plane_base(d, 2, 1), 16, 30)] ^= 0x80;
    const testing::AssertionResult r = compare_whole_images_where(seen, out, d, written, 0.0);
    EXPECT_FALSE(r);
    EXPECT_NE(std::string(r.message()).find("1 of 19392 values exceeded tolerance:\n  at n=2 c=1 row=16 col=30"),
              std::string::npos)
        << r.message();
}

}  // namespace
