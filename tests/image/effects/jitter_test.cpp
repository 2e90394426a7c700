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
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/noise_checks.hpp"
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

// The case's own copies: descriptors, per-image kernel sizes and regions, and
// the input pattern. Every call is handed fresh copies of them.
template <typename T>
struct JitterSetup {
    VexotDesc srcDesc, dstDesc;
    std::size_t count, bytes;
    std::vector<Vexo32u> kernelSizes;
    std::vector<VexotROI> roiVec;
    std::vector<T> input;

    JitterSetup(const TestConfig& cfg, const JitterParams& op)
        : srcDesc(make_src_descriptor(cfg, true)),
          dstDesc(make_dst_descriptor(cfg, true)),
          count(element_count(srcDesc)),
          bytes(byte_size(srcDesc, cfg.dtype)),
          kernelSizes(cfg.size.n, op.kernelSize),
          roiVec(make_roi(srcDesc, cfg.roi)),
          input(count) {
        fill_input<T>(input.data(), count, cfg.dtype, 0);
    }
};

// The pinned arrays of one call, filled from the case's own copies.
struct JitterArrays {
    template <typename T>
    JitterArrays(const TestConfig& cfg, const JitterSetup<T>& s, const std::vector<VexotROI>& rois)
        : kernelSize(cfg.backend, cfg.size.n), roi(cfg.backend, cfg.size.n) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) {
            kernelSize[i] = s.kernelSizes[i];
            roi[i] = rois[i];
        }
    }
    PinnedArray<Vexo32u> kernelSize;
    PinnedArray<VexotROI> roi;
};

// The identity call in the case's own names, handed fresh copies; the
// destination (uploaded as the input) read back into `actual`.
template <typename T>
void identity_call(const TestConfig& cfg, const JitterSetup<T>& s, std::vector<T>& actual) {
    VexotDesc srcDesc = s.srcDesc, dstDesc = s.dstDesc;
    JitterArrays a(cfg, s, s.roiVec);
    PinnedArray<Vexo32u>& kernelSize = a.kernelSize;
    PinnedArray<VexotROI>& roi = a.roi;
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(s.input.data(), s.bytes);
    dst.write(s.input.data(), s.bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize.data(), 42u, roi.data(), XYWH,
                           handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), s.bytes);
}

// The window call in the same way, with seed 123.
template <typename T>
void window_call(const TestConfig& cfg, const JitterSetup<T>& s, std::vector<T>& actual) {
    VexotDesc srcDesc = s.srcDesc, dstDesc = s.dstDesc;
    JitterArrays a(cfg, s, s.roiVec);
    PinnedArray<Vexo32u>& kernelSize = a.kernelSize;
    PinnedArray<VexotROI>& roi = a.roi;
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(s.input.data(), s.bytes);
    dst.write(s.input.data(), s.bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize.data(), 123u, roi.data(), XYWH,
                           handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), s.bytes);
}

// A further call: the source holding `input`, the destination `dstStart`,
// the kernel sizes of s and the regions `rois`, all handed in fresh copies.
template <typename T>
VexoStatus jitter_call(const TestConfig& cfg, const JitterSetup<T>& s, const std::vector<VexotROI>& rois,
                       Vexo32u seed, const std::vector<T>& input, const std::vector<T>& dstStart,
                       std::vector<T>& out) {
    CallArguments args(cfg.backend, s.srcDesc, s.dstDesc, rois);
    JitterArrays a(cfg, s, rois);
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(input.data(), s.bytes);
    dst.write(dstStart.data(), s.bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    const VexoStatus status = vexot_jitter(src.ptr(), &args.srcDesc, dst.ptr(), &args.dstDesc, a.kernelSize.data(),
                                           seed, args.roi.data(), XYWH, handle.get(), cfg.backend);
    if (status != VEXO_SUCCESS) return status;
    handle.sync();
    out.resize(s.count);
    dst.read(out.data(), s.bytes);
    return status;
}

template <typename T>
void run_jitter_identity(const TestConfig& cfg, const JitterParams& op) {
    JitterSetup<T> s(cfg, op);
    const VexotDesc& dstDesc = s.dstDesc;
    const std::vector<VexotROI>& roi = s.roiVec;
    std::vector<T> golden = s.input, actual(s.count);
    jitter_identity_reference(s.input.data(), s.srcDesc, golden.data(), dstDesc, roi.data(), XYWH);
    identity_call<T>(cfg, s, actual);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));

    // A partial case of two or more images then gives them regions of their
    // own, kernel size 1 throughout, over a destination apart from the
    // expected block.
    if (cfg.roi == Roi::Full || cfg.size.n < 2) return;
    SCOPED_TRACE("per-image regions");
    const std::vector<VexotROI> rois = varied_roi(s.srcDesc, cfg.roi);
    golden = s.input;
    jitter_identity_reference(s.input.data(), s.srcDesc, golden.data(), dstDesc, rois.data(), XYWH);
    const std::vector<T> start = start_apart_from(golden, dstDesc, rois.data(), XYWH, cfg.dtype);
    ASSERT_EQ(jitter_call<T>(cfg, s, rois, 42u, s.input, start, actual), VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, rois.data(), XYWH, 0.0));
}

// The first pixel of image n's block that no candidate of the window of
// radius r explains, all channels at one offset, candidate positions clamped
// into the image's region rois[n]; "" when every pixel is explained.
template <typename T>
std::string unreachable_pixel(const std::vector<T>& actual, const std::vector<T>& input, const JitterSetup<T>& s,
                              const std::vector<VexotROI>& rois, Vexo32u n, int r) {
    const VexotDesc& sd = s.srcDesc;
    const VexotDesc& dd = s.dstDesc;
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

// The window check's failure for image n, or true when every pixel of its
// block comes from its window.
template <typename T>
bool within_window(const std::vector<T>& actual, const std::vector<T>& input, const JitterSetup<T>& s,
                   const std::vector<VexotROI>& rois, Vexo32u n, Vexo32u kernelSize) {
    const int r = static_cast<int>(kernelSize / 2);
    const std::string where = unreachable_pixel(actual, input, s, rois, n, r);
    if (where.empty()) return true;
    ADD_FAILURE() << where << ": output pixel is not any clamped candidate within the [" << -r << "," << r
                  << "] window (kernelSize=" << kernelSize << ")";
    return false;
}

// The input of the reach call: every element of the pixel at column x, row y
// holds the byte (x mod 16) + 16 (y mod 16), stored as the pattern stores a
// byte (the byte itself for U8, byte / 255 for F32). Within a window of
// radius below 8 every position holds its own value, so a pixel's value
// tells which position it came from.
template <typename T>
std::vector<T> position_input(const JitterSetup<T>& s, DType dt) {
    std::vector<T> in = s.input;
    const VexotDesc& d = s.srcDesc;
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
std::string moves_missed(const std::vector<T>& actual, const JitterSetup<T>& s, const std::vector<VexotROI>& rois,
                         Vexo32u n, int r, DType dt) {
    const VexotDesc& dd = s.dstDesc;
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
    JitterSetup<T> s(cfg, op);
    std::vector<T> actual(s.count);
    window_call<T>(cfg, s, actual);
    if (testing::Test::HasFatalFailure()) return;

    const int r = static_cast<int>(op.kernelSize / 2);
    ASSERT_GT(r, 0) << "ReachableWithinWindow requires kernelSize > 1";
    for (Vexo32u n = 0; n < s.srcDesc.n; ++n)
        if (!within_window(actual, s.input, s, s.roiVec, n, op.kernelSize)) return;

    if (behaviour_listed(case_name_of(cfg, JitterParams{1, Check::Identity}))) return;
    for (Vexo32u n = 0; n < cfg.size.n; ++n) s.kernelSizes[n] = n % 2 == 1 ? 1u : op.kernelSize;
    const std::vector<VexotROI> rois = varied_roi(s.srcDesc, cfg.roi);
    const std::vector<T> input = position_input(s, cfg.dtype);
    std::vector<T> identity = input;
    jitter_identity_reference(input.data(), s.srcDesc, identity.data(), s.dstDesc, rois.data(), XYWH);
    const std::vector<T> start = start_apart_from(identity, s.dstDesc, rois.data(), XYWH, cfg.dtype);
    SCOPED_TRACE("per-image kernel sizes over an input that tells each pixel's position");
    ASSERT_EQ(jitter_call<T>(cfg, s, rois, 123u, input, start, actual), VEXO_SUCCESS);
    for (Vexo32u n = 0; n < cfg.size.n; ++n) {
        if (s.kernelSizes[n] == 1u) {
            EXPECT_TRUE(image_block_equal(actual.data(), identity.data(), s.dstDesc, rois, n))
                << "kernelSize=1 moved image " << n << " of a batch whose image 0 has kernelSize=" << op.kernelSize;
        } else if (within_window(actual, input, s, rois, n, op.kernelSize)) {
            const std::string missed = moves_missed(actual, s, rois, n, r, cfg.dtype);
            EXPECT_TRUE(missed.empty()) << "kernelSize=" << op.kernelSize << ": no pixel of image " << n
                                        << " moved" << missed;
        }
    }
}

template <typename T>
void run_jitter_seed_invariant(const TestConfig& cfg, const JitterParams& op) {
    JitterSetup<T> s(cfg, op);
    const VexotDesc& desc = s.srcDesc;
    const std::vector<VexotROI>& roi = s.roiVec;
    auto run = [&](Vexo32u seed, std::vector<T>& out) {
        return jitter_call<T>(cfg, s, s.roiVec, seed, s.input, s.input, out);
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
