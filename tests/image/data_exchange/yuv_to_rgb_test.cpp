// YUV 4:2:0 to RGB: the three conversions of a semi-planar image to packed
// RGB bytes (nearest, linear and fixed-point cubic chroma rows), on pitched
// byte buffers with poisoned row slack, checked on the Tavu backend against
// the reference, within 1 for nearest and linear and exactly for cubic.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/value_text.hpp"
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
                           << "mismatch at row=" << y << " col=" << x << " channel=" << c
                           << ": actual=" << value_text(a, r) << " reference=" << value_text(r, a)
                           << " diff=" << value_text(diff, tolerance) << " tolerance=" << value_text(tolerance, diff);
            }
    return testing::AssertionSuccess();
}

// The colour bytes of every row against the expected ones within the
// tolerance, every mismatch counted: the comparison of a further call.
testing::AssertionResult colour_bytes_within(const Vexo8u* actual, const Vexo8u* expected, Vexo32u width,
                                             Vexo32u height, Vexo32u dstPitch, double tolerance) {
    Mismatches mismatches{Bound(tolerance)};
    for (Vexo32u y = 0; y < height && !mismatches.settled(); ++y)
        for (Vexo32u x = 0; x < width; ++x)
            for (Vexo32u c = 0; c < 3; ++c) {
                const std::size_t i = static_cast<std::size_t>(y) * dstPitch + 3 * static_cast<std::size_t>(x) + c;
                mismatches.check(actual[i], expected[i], [&] {
                    return "row=" + std::to_string(y) + " col=" + std::to_string(x) + " channel=" + std::to_string(c);
                });
            }
    return mismatches.result();
}

// The descriptors a further call hands the library, beside the case's own.
struct YuvDescriptors : Handed {
    YuvDescriptors(const VexotDesc& src, const VexotDesc& dst) : srcDesc(src), dstDesc(dst), ownSrc(src), ownDst(dst) {}
    void restore() override {
        srcDesc = ownSrc;
        dstDesc = ownDst;
    }
    VexotDesc srcDesc;
    VexotDesc dstDesc;
    const VexotDesc ownSrc;
    const VexotDesc ownDst;
};

// ---- the cubic filter's rounding ties ----
//
// The cubic filter adds 2^18 to each chroma sum (the taps times the rows) and
// shifts it down by 19 bits: a sum on a tie, an odd multiple of 2^18 (a whole
// number and a half in units of 2^19), is rounded up, and one 128 short of a
// tie (the taps are multiples of 128, so no sum lies between) is rounded
// down. The case's pattern brings no sum onto either, so a library whose
// rounding constant is one unit short, or one of whose taps is one unit off,
// passes it. The further call's chroma
// rows put chosen luma rows' sums exactly there: on the tie with every row
// read holding at least 1, where a constant one short or a tap one short
// rounds down; 128 short of it with every row read holding at least 128,
// where a tap one over rounds up.
enum class CubicTie { On, Below };

// The chroma rows luma row y reads, each with the sum of its taps (rows
// clamped at the top and the bottom as the reference clamps them).
std::vector<std::pair<int, int>> cubic_window(Vexo32u y, Vexo32u chromaHeight) {
    const CubicVPhase ph = cubic_v_phase(y);
    const int last = static_cast<int>(chromaHeight) - 1;
    std::vector<std::pair<int, int>> rows;
    for (int t = 0; t < 4; ++t) {
        if (ph.tap[t] == 0) continue;
        const int row = yuv_chroma_row(ph.base + t, last);
        auto it = std::find_if(rows.begin(), rows.end(), [&](const std::pair<int, int>& r) { return r.first == row; });
        if (it == rows.end())
            rows.push_back({row, ph.tap[t]});
        else
            it->second += ph.tap[t];
    }
    return rows;
}

// The chroma plane of the further call: the case's pattern, with the rows of
// chosen luma rows' windows replaced, in every column pair and both channels
// (U of pair j at byte 2j, V at 2j + 1). In a column pair and channel the
// windows chosen do not share a row: from luma row j % 3 down, the first row
// whose window is free, then alternately an even and an odd row below row 2,
// so every phase of the filter is met. U of even pairs and V of odd pairs
// sit on the tie, the others 128 short of it; the filtered value stays within
// 108 to 148, so no clamp hides a step of one. The values come from a fixed
// generator: the other rows of a window drawn, the last one searched.
std::vector<Vexo8u> cubic_tie_chroma(Vexo32u width, Vexo32u height, Vexo32u pitch, Vexo8u poison) {
    const Vexo32u chromaHeight = height / 2;
    std::vector<Vexo8u> plane(static_cast<std::size_t>(pitch) * chromaHeight, poison);
    fill_pitched_plane(plane, pitch, width, chromaHeight, 3);
    constexpr std::int64_t kOne = 1 << 19;
    std::uint32_t seed = 2463534242u;
    auto draw = [&](int lo, int span) {
        seed = seed * 1664525u + 1013904223u;
        return lo + static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(span));
    };
    for (Vexo32u j = 0; j < width / 2; ++j)
        for (Vexo32u channel = 0; channel < 2; ++channel) {
            const CubicTie kind = (j + channel) % 2 == 0 ? CubicTie::On : CubicTie::Below;
            const int lo = kind == CubicTie::On ? 1 : 128;
            const std::int64_t target = kind == CubicTie::On ? 0 : kOne - 128;
            auto at = [&](int row) -> Vexo8u& { return plane[static_cast<std::size_t>(row) * pitch + 2 * j + channel]; };
            std::vector<bool> taken(chromaHeight, false);
            bool wantOdd = false;
            for (Vexo32u y = j % 3; y < height; ++y) {
                if (y > 2 && (y % 2 == 1) != wantOdd) continue;
                const std::vector<std::pair<int, int>> rows = cubic_window(y, chromaHeight);
                if (std::any_of(rows.begin(), rows.end(), [&](const std::pair<int, int>& r) { return taken[r.first]; }))
                    continue;
                std::vector<int> v(rows.size());
                bool found = false;
                for (int attempt = 0; attempt < 256 && !found; ++attempt) {
                    std::int64_t sum = 1 << 18;
                    for (std::size_t r = 0; r + 1 < rows.size(); ++r) {
                        v[r] = kind == CubicTie::On ? draw(96, 64) : draw(128, 64);
                        sum += static_cast<std::int64_t>(rows[r].second) * v[r];
                    }
                    for (int last = lo; last < 256 && !found; ++last) {
                        const std::int64_t acc = sum + static_cast<std::int64_t>(rows.back().second) * last;
                        const std::int64_t u = acc >> 19;
                        if (((acc % kOne) + kOne) % kOne != target || u < 108 || u > 148) continue;
                        v.back() = last;
                        found = true;
                    }
                }
                if (!found) continue;
                for (std::size_t r = 0; r < rows.size(); ++r) {
                    at(rows[r].first) = static_cast<Vexo8u>(v[r]);
                    taken[rows[r].first] = true;
                }
                if (y > 2) wantOdd = !wantOdd;
            }
        }
    return plane;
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

    // The lowest image of the conversions, two rows, one chroma row for both:
    // the case's image cut to its first two rows (the planes, pitches and
    // buffers as they are; the descriptors name two rows). The destination
    // starts apart from the expected colour bytes of the two rows (the top
    // bit flipped); every one of them is compared.
    const Vexo32u topRows = 2;
    YuvDescriptors topHanded(make_descriptor(TensorShape{1, 1, topRows, width}, DType::U8, Layout::PLN1, true),
                             make_descriptor(TensorShape{1, 3, topRows, width}, DType::U8, Layout::PKD3, true));
    const CallTarget<Vexo8u> topBytes{
        &topHanded, dst, handle,
        [&](const std::vector<Vexo8u>& expected) {
            std::vector<Vexo8u> start = expected;
            for (Vexo32u r = 0; r < topRows; ++r)
                for (Vexo32u i = 0; i < 3 * width; ++i) start[static_cast<std::size_t>(r) * dstPitch + i] ^= 0x80u;
            return start;
        },
        [&](const std::vector<Vexo8u>& actualBytes, const std::vector<Vexo8u>& expected) {
            return colour_bytes_within(actualBytes.data(), expected.data(), width, topRows, dstPitch, tolerance);
        }};
    further_call<Vexo8u>(
        Resembled::no_case(), topBytes,
        [&] {
            std::vector<Vexo8u> expected(static_cast<std::size_t>(dstPitch) * topRows, poison);
            yuv_to_rgb_reference(hostY.data(), hostUV.data(), expected.data(), yPitch, uvPitch, dstPitch, width,
                                 topRows, op.standard, op.range, upsample);
            return expected;
        },
        [&] {
            return fn(srcY.ptr(), srcUV.ptr(), &topHanded.srcDesc, dst.ptr(), &topHanded.dstDesc, yPitch, uvPitch,
                      dstPitch, width, topRows, op.standard, op.range, handle.get(), cfg.backend);
        },
        "the image's first two rows alone, one chroma row");
    if (upsample != YuvChromaUpsample::CubicV) return;

    // The further call of the cubic conversion: chroma rows on and just below
    // the filter's rounding ties, under a luma within 80 to 170, so that no
    // channel is clamped and a chroma value one off shows. The destination
    // starts apart from the expected colour bytes (the top bit flipped); every
    // colour byte is compared, and up to ten mismatches are described.
    std::vector<Vexo8u> tieY(yBytes, poison);
    fill_pitched_plane(tieY, yPitch, width, height, 0);
    for (Vexo32u r = 0; r < height; ++r)
        for (Vexo32u x = 0; x < width; ++x) {
            Vexo8u& b = tieY[static_cast<std::size_t>(r) * yPitch + x];
            b = static_cast<Vexo8u>(80 + b % 91);
        }
    const std::vector<Vexo8u> tieUV = cubic_tie_chroma(width, height, uvPitch, poison);
    srcY.write(tieY.data(), yBytes);
    srcUV.write(tieUV.data(), uvBytes);
    YuvDescriptors handed(make_descriptor(TensorShape{1, 1, height, width}, DType::U8, Layout::PLN1, true),
                          make_descriptor(TensorShape{1, 3, height, width}, DType::U8, Layout::PKD3, true));
    const CallTarget<Vexo8u> colourBytes{
        &handed, dst, handle,
        [&](const std::vector<Vexo8u>& expected) {
            std::vector<Vexo8u> start = expected;
            for (Vexo32u r = 0; r < height; ++r)
                for (Vexo32u i = 0; i < 3 * width; ++i) start[static_cast<std::size_t>(r) * dstPitch + i] ^= 0x80u;
            return start;
        },
        [&](const std::vector<Vexo8u>& actualBytes, const std::vector<Vexo8u>& expected) {
            return colour_bytes_within(actualBytes.data(), expected.data(), width, height, dstPitch, tolerance);
        }};
    further_call<Vexo8u>(
        Resembled::no_case(), colourBytes,
        [&] {
            std::vector<Vexo8u> expected = dstInit;
            yuv_to_rgb_reference(tieY.data(), tieUV.data(), expected.data(), yPitch, uvPitch, dstPitch, width, height,
                                 op.standard, op.range, upsample);
            return expected;
        },
        [&] {
            return fn(srcY.ptr(), srcUV.ptr(), &handed.srcDesc, dst.ptr(), &handed.dstDesc, yPitch, uvPitch, dstPitch,
                      width, height, op.standard, op.range, handle.get(), cfg.backend);
        },
        "chroma sums on and just below the cubic filter's rounding ties");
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
