// Jitter: kernel size 1 copies the region exactly; with kernel sizes 3 and 5
// every output pixel equals, in all its channels at once, an input pixel of its
// window (positions clamped into the region); equal seeds give equal output and
// another seed a different one. The window cases then make a call over an
// input whose values tell their position, with per-image kernel sizes and
// regions: some pixels of an image with the case's kernel size must move
// along each axis and some by the window's radius, and an image with kernel
// size 1 must come back unchanged.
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
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/jitter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

enum class Check : int { Identity = 0, Window = 1, Seed = 2 };

struct JitterParams {
    Vexo32u kernelSize;
    Check check;
    std::string name() const {
        std::string s = "k" + std::to_string(kernelSize);
        switch (check) {
        case Check::Identity: return s + "_Identity";
        case Check::Window: return s + "_Window";
        case Check::Seed: return s + "_Seed";
        }
        return s;
    }
};

template <typename T>
void run_jitter_identity(const TestConfig& cfg, const JitterParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    PinnedArray<Vexo32u> kernelSize(cfg.backend, cfg.size.n);
    fill_per_image(kernelSize, cfg.size.n, op.kernelSize);
    jitter_identity_reference(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, c.roiVec.data(), XYWH);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize.data(), 42u, roi.data(), XYWH,
                               handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }

    // A partial case of two or more images then gives them regions of their
    // own, kernel size 1 throughout. The call exercises what the case itself
    // exercises and asks the skip list nothing.
    moved_regions_further_call(
        c, cfg, 0.0, Resembled::no_case(),
        [&](T* out) { jitter_identity_reference(c.image, c.inputDesc, out, c.goldenDesc, c.roiVec.data(), XYWH); },
        [&] {
            fill_per_image(kernelSize, cfg.size.n, op.kernelSize);
            return vexot_jitter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, kernelSize.data(), 42u,
                                c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        });
}

// The first pixel of image n's block that no candidate of the window of
// radius r explains, all channels at one offset, candidate positions clamped
// into the image's region rois[n]; "" when every pixel is explained.
template <typename T>
std::string unreachable_pixel(const std::vector<T>& actual, const std::vector<T>& input, const VexotDesc& sd,
                              const VexotDesc& dd, const std::vector<VexotROI>& rois, Vexo32u n, int r) {
    const RoiBounds b = roi_bounds(rois[n], XYWH);
    if (b.w == 0 || b.h == 0) return "";
    const int xlo = static_cast<int>(b.x0), xhi = static_cast<int>(b.x0 + b.w) - 1;
    const int ylo = static_cast<int>(b.y0), yhi = static_cast<int>(b.y0 + b.h) - 1;
    for (Vexo32u j = 0; j < b.h; ++j)
        for (Vexo32u i = 0; i < b.w; ++i) {
            const int sx = static_cast<int>(b.x0 + i), sy = static_cast<int>(b.y0 + j);
            bool found = false;
            for (int dy = -r; dy <= r && !found; ++dy)
                for (int dx = -r; dx <= r && !found; ++dx) {
                    const int csy = clamp_coord(sy + dy, ylo, yhi), csx = clamp_coord(sx + dx, xlo, xhi);
                    bool all = true;
                    for (Vexo32u c = 0; c < sd.c && all; ++c) {
                        const std::size_t di = plane_index(dd, plane_base(dd, n, c), j, i);
                        const std::size_t si = plane_index(sd, plane_base(sd, n, c), csy, csx);
                        all = to_double(actual[di]) == to_double(input[si]);
                    }
                    found = all;
                }
            if (!found) return "n=" + std::to_string(n) + " row=" + std::to_string(j) + " col=" + std::to_string(i);
        }
    return "";
}

// The window check of image n: success when every pixel of its block comes
// from its window, else the first pixel that does not.
template <typename T>
testing::AssertionResult within_window(const std::vector<T>& actual, const std::vector<T>& input, const VexotDesc& sd,
                                       const VexotDesc& dd, const std::vector<VexotROI>& rois, Vexo32u n,
                                       Vexo32u kernelSize) {
    const int r = static_cast<int>(kernelSize / 2);
    const std::string where = unreachable_pixel(actual, input, sd, dd, rois, n, r);
    if (where.empty()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << where << ": output pixel is not any clamped candidate within the [" << -r
                                       << "," << r << "] window (kernelSize=" << kernelSize << ")";
}

// The input of the reach call: every element of the pixel at column x, row y
// holds the byte (x mod 16) + 16 (y mod 16), stored as the pattern stores a
// byte (the byte itself for U8, byte / 255 for F32); the row padding keeps
// `input`'s values. Within a window of radius below 8 every position holds
// its own value, so a pixel's value tells which position it came from.
template <typename T>
std::vector<T> position_input(const std::vector<T>& input, const VexotDesc& d, DType dt) {
    std::vector<T> in = input;
    for (Vexo32u n = 0; n < d.n; ++n)
        for (Vexo32u c = 0; c < d.c; ++c)
            for (Vexo32u y = 0; y < d.h; ++y)
                for (Vexo32u x = 0; x < d.w; ++x) {
                    const unsigned byte = (x % 16u) + 16u * (y % 16u);
                    in[plane_index(d, plane_base(d, n, c), y, x)] =
                        from_double<T>(dt == DType::U8 ? static_cast<double>(byte) : byte / 255.0);
                }
    return in;
}

// The move of an output pixel along one axis from its position code: the
// code's step (mod 16) from the undisplaced position, in [-8, 7].
inline int code_move(unsigned code, unsigned from) { return static_cast<int>((code - from + 24u) % 16u) - 8; }

// What no pixel of image n's block did: every pixel whose whole window lies
// inside the region (at least r from each edge, so no candidate is clamped)
// is read back as a move (dx, dy); the message names "along x" when no such
// pixel moved along x, "along y" the same for y, and "by r" when none moved
// by r along either axis. "" when some pixel did each.
template <typename T>
std::string moves_missed(const std::vector<T>& actual, const VexotDesc& dd, const std::vector<VexotROI>& rois,
                         Vexo32u n, int r, DType dt) {
    const RoiBounds b = roi_bounds(rois[n], XYWH);
    bool alongX = false, alongY = false, byR = false;
    for (Vexo32u j = static_cast<Vexo32u>(r); j + static_cast<Vexo32u>(r) < b.h; ++j)
        for (Vexo32u i = static_cast<Vexo32u>(r); i + static_cast<Vexo32u>(r) < b.w; ++i) {
            const double v = to_double(actual[plane_index(dd, plane_base(dd, n, 0), j, i)]);
            const unsigned code = static_cast<unsigned>(std::lround(dt == DType::U8 ? v : v * 255.0));
            const int dx = code_move(code % 16u, (b.x0 + i) % 16u);
            const int dy = code_move(code / 16u, (b.y0 + j) % 16u);
            alongX = alongX || dx != 0;
            alongY = alongY || dy != 0;
            byR = byR || dx == r || dx == -r || dy == r || dy == -r;
        }
    std::string missed;
    auto add = [&](const std::string& what) { missed += (missed.empty() ? " " : ", ") + what; };
    if (!alongX) add("along x");
    if (!alongY) add("along y");
    if (!byR) add("by " + std::to_string(r));
    return missed;
}

// Every output pixel of the seed-123 call comes from its window. Then a call
// over the position input in which the odd images have kernel size 1 and, in a
// partial case, regions of their own: an odd image must come back exactly (from
// a destination apart from it), and the pixels of image 0 (the one even image:
// every batch here holds two) must come from their windows, some of them moved
// along x, some along y and some by r = kernelSize / 2 along one axis or the
// other. A library that never moves along one axis, caps the radius below
// kernelSize / 2, or gives every image image 0's kernel size, or its
// neighbour's, or image 0's region fails. The choice is the library's
// generator's own; what the call assumes of it is only that each unclamped
// pixel, independently of the others, moves along x with probability at least
// 1/10, along y with at least 1/10, and by r with at least 1/10 (a uniform
// choice: 2/3, 2/3 and 8/9 at kernel size 3; 4/5, 4/5 and 16/25 at 5). Image
// 0's smallest block is its partial region of 24 x 18, with (24 - 2r)(18 - 2r)
// unclamped pixels: 352 at kernel size 3 and 280 at 5. A correct library then
// fails one of the three with probability below 3 * 0.9^280 < 1e-12. The call
// is left out while the identity case of the configuration, which its kernel-1
// images resemble, is listed.
template <typename T>
void run_jitter_window(const TestConfig& cfg, const JitterParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    // Each image's kernel size, the case's own copy: every further call
    // hands the library a fresh copy of it.
    std::vector<Vexo32u> kernelSizes(cfg.size.n, op.kernelSize);
    PinnedArray<Vexo32u> kernelSize(cfg.backend, cfg.size.n);
    fill_per_image(kernelSize, cfg.size.n, op.kernelSize);
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize.data(), 123u, roi.data(), XYWH,
                               handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();

    const int r = static_cast<int>(op.kernelSize / 2);
    ASSERT_GT(r, 0) << "ReachableWithinWindow requires kernelSize > 1";
    const std::vector<T> input(c.image, c.image + c.count);
    for (Vexo32u n = 0; n < c.inputDesc.n; ++n) {
        const testing::AssertionResult reached =
            within_window(c.actual, input, c.inputDesc, c.goldenDesc, c.roiVec, n, op.kernelSize);
        if (!reached) {
            ADD_FAILURE() << reached.message();
            return;
        }
    }

    kernelSizes = alternating(cfg.size.n, op.kernelSize, 1u);
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    const std::vector<T> positions = position_input(input, c.inputDesc, cfg.dtype);
    effect_further_call(
        c, Resembled::cases({case_name_of(cfg, JitterParams{1, Check::Identity})}),
        blocks_checked_per_image<T>(
            c, cfg.dtype, [](std::size_t) { return true; },
            [&](const std::vector<T>& actual, const std::vector<T>& identity, std::size_t n) {
                if (kernelSizes[n] == 1u)
                    return image_block_equal(actual.data(), identity.data(), c.goldenDesc, c.roiVec, n)
                           << "kernelSize=1 moved image " << n << " of a batch whose image 0 has kernelSize="
                           << op.kernelSize;
                const testing::AssertionResult reached = within_window(
                    actual, positions, c.inputDesc, c.goldenDesc, c.roiVec, static_cast<Vexo32u>(n), op.kernelSize);
                if (!reached) return reached;
                const std::string missed =
                    moves_missed(actual, c.goldenDesc, c.roiVec, static_cast<Vexo32u>(n), r, cfg.dtype);
                if (missed.empty()) return testing::AssertionSuccess();
                return testing::AssertionFailure()
                       << "kernelSize=" << op.kernelSize << ": no pixel of image " << n << " moved" << missed;
            }),
        [&] {
            std::vector<T> identity = positions;
            jitter_identity_reference(positions.data(), c.inputDesc, identity.data(), c.goldenDesc, c.roiVec.data(),
                                      XYWH);
            return identity;
        },
        [&] {
            for (Vexo32u n = 0; n < cfg.size.n; ++n) kernelSize[n] = kernelSizes[n];
            return vexot_jitter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, kernelSize.data(), 123u,
                                c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        },
        "per-image kernel sizes over an input that tells each pixel's position", &positions);
}

template <typename T>
void run_jitter_seed_invariant(const TestConfig& cfg, const JitterParams& op) {
    const VexotDesc desc = make_src_descriptor(cfg, true);
    const std::vector<VexotROI> roi = make_roi(desc, cfg.roi);
    auto run = [&](Vexo32u seed, std::vector<T>& out) {
        return call_on_buffers_of_its_own<T>(cfg, out, [&](ImageCase<T>& k) {
            PinnedArray<Vexo32u> kernelSize(cfg.backend, cfg.size.n);
            fill_per_image(kernelSize, cfg.size.n, op.kernelSize);
            return vexot_jitter(k.srcDev.ptr(), &k.srcDesc, k.dst.ptr(), &k.srcDesc, kernelSize.data(), seed,
                                k.roi.data(), XYWH, k.handle.get(), cfg.backend);
        });
    };
    std::vector<T> outA1, outA2, outB;
    ASSERT_EQ(run(42u, outA1), VEXO_SUCCESS);
    ASSERT_EQ(run(42u, outA2), VEXO_SUCCESS);
    ASSERT_EQ(run(1337u, outB), VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(outA1.data(), outA2.data(), desc, roi.data(), XYWH, 0.0));
    bool anyDiffer = false;
    for_each_roi_io(desc, roi.data(), XYWH, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
        if (to_double(outA1[di]) != to_double(outB[di])) anyDiffer = true;
    });
    EXPECT_TRUE(anyDiffer) << "different seeds produced identical output over the whole ROI";
}

std::vector<WithParams<JitterParams>> jitter_configs() {
    std::vector<WithParams<JitterParams>> out =
        with_params(layout_sweep_configs(presets::kImageDTypes), std::vector<JitterParams>{{1, Check::Identity}});
    const auto window =
        with_params(make_configs({DType::U8, DType::F32}, {Layout::PKD3, Layout::PLN1}, {Roi::Full, Roi::Partial},
                                 {presets::kDefaultSize}),
                    std::vector<JitterParams>{{3, Check::Window}, {5, Check::Window}});
    const auto seed = with_params(make_configs({DType::U8}, {Layout::PKD3}, {Roi::Full}, {presets::kDefaultSize}),
                                  std::vector<JitterParams>{{5, Check::Seed}});
    out.insert(out.end(), window.begin(), window.end());
    out.insert(out.end(), seed.begin(), seed.end());
    return out;
}

class JitterTest : public SkipListTest<WithParams<JitterParams>> {};

TEST_P(JitterTest, Correctness) {
    const WithParams<JitterParams>& p = GetParam();
    switch (p.op.check) {
    case Check::Identity:
        dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
            using T = typename decltype(tag)::type;
            run_jitter_identity<T>(p.cfg, p.op);
        });
        break;
    case Check::Window:
        if (p.cfg.dtype == DType::U8)
            run_jitter_window<unsigned char>(p.cfg, p.op);
        else
            run_jitter_window<float>(p.cfg, p.op);
        break;
    case Check::Seed:
        run_jitter_seed_invariant<unsigned char>(p.cfg, p.op);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, JitterTest, testing::ValuesIn(jitter_configs()), op_config_name<JitterParams>);

}  // namespace
