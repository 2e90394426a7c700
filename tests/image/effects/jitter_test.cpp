// Jitter: kernel size 1 copies the region exactly; with kernel sizes 3 and 5
// every output pixel equals, in all its channels at once, an input pixel of its
// window (positions clamped into the region), each image moves somewhere, and
// per-image kernel sizes are honoured; equal seeds give equal output and
// another seed a different one.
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

// Everything a check shares: descriptors, per-image kernel sizes and regions
// (the pinned arrays handed to the library, and the case's own copy of the
// regions), and the input pattern.
template <typename T>
struct JitterSetup {
    VexotDesc srcDesc, dstDesc;
    std::size_t count, bytes;
    PinnedArray<Vexo32u> kernelSize;
    PinnedArray<VexotROI> roi;
    std::vector<VexotROI> roiVec;
    std::vector<T> input;

    JitterSetup(const TestConfig& cfg, const JitterParams& op)
        : srcDesc(make_src_descriptor(cfg, true)),
          dstDesc(make_dst_descriptor(cfg, true)),
          count(element_count(srcDesc)),
          bytes(byte_size(srcDesc, cfg.dtype)),
          kernelSize(cfg.backend, cfg.size.n),
          roi(cfg.backend, cfg.size.n),
          roiVec(make_roi(srcDesc, cfg.roi)),
          input(count) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) {
            kernelSize[i] = op.kernelSize;
            roi[i] = roiVec[i];
        }
        fill_input<T>(input.data(), count, cfg.dtype, 0);
    }
};

template <typename T>
void run_jitter_identity(const TestConfig& cfg, const JitterParams& op) {
    JitterSetup<T> s(cfg, op);
    std::vector<T> golden = s.input, actual(s.count);
    jitter_identity_reference(s.input.data(), s.srcDesc, golden.data(), s.dstDesc, s.roiVec.data(), XYWH);
    VexotDesc srcDesc = s.srcDesc, dstDesc = s.dstDesc;
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(s.input.data(), s.bytes);
    dst.write(s.input.data(), s.bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, s.kernelSize.data(), 42u, s.roi.data(), XYWH,
                           handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), s.bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), s.dstDesc, s.roiVec.data(), XYWH, 0.0));
}

// The first pixel of image n's block that no candidate of the window of
// radius r explains, all channels at one offset, candidate positions clamped
// into the region; "" when every pixel is explained.
template <typename T>
std::string unreachable_pixel(const std::vector<T>& actual, const JitterSetup<T>& s, Vexo32u n, int r) {
    const VexotDesc& sd = s.srcDesc;
    const VexotDesc& dd = s.dstDesc;
    const RoiBounds b = roi_bounds(s.roiVec[n], XYWH);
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
                        all = to_double(actual[di]) == to_double(s.input[si]);
                    }
                    found = all;
                }
            if (!found) return "n=" + std::to_string(n) + " row=" + std::to_string(j) + " col=" + std::to_string(i);
        }
    return "";
}

// True when image n's block holds its region unmoved.
template <typename T>
bool region_unmoved(const std::vector<T>& actual, const JitterSetup<T>& s, Vexo32u n) {
    bool same = true;
    for_each_roi_io(s.srcDesc, s.dstDesc, s.roiVec.data(), XYWH,
                    [&](Vexo32u img, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) {
                        if (img == n && to_double(actual[di]) != to_double(s.input[si])) same = false;
                    });
    return same;
}

// One call with seed 123 and the kernel sizes in s.kernelSize; the whole
// destination read back into `actual`.
template <typename T>
VexoStatus jitter_once(const TestConfig& cfg, JitterSetup<T>& s, std::vector<T>& actual) {
    VexotDesc srcDesc = s.srcDesc, dstDesc = s.dstDesc;
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(s.input.data(), s.bytes);
    dst.write(s.input.data(), s.bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    const VexoStatus status = vexot_jitter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, s.kernelSize.data(), 123u,
                                           s.roi.data(), XYWH, handle.get(), cfg.backend);
    if (status != VEXO_SUCCESS) return status;
    handle.sync();
    dst.read(actual.data(), s.bytes);
    return status;
}

// Every output pixel comes from its window. Each image must also have moved
// somewhere: a correct library keeps a pixel in place with probability about
// 1 / kernelSize^2 (more at the region's edges, where clamped candidates
// coincide), so all of a region's hundreds of pixels stay put with a
// vanishing probability, while a library that ignores the kernel size and
// copies does so every time. A second call gives the odd images kernel size
// 1, which must leave them unchanged while the even images keep the case's
// kernel size: a library that gives every image the first (or the last)
// image's kernel size fails it.
template <typename T>
void run_jitter_window(const TestConfig& cfg, const JitterParams& op) {
    JitterSetup<T> s(cfg, op);
    std::vector<T> actual(s.count);
    ASSERT_EQ(jitter_once(cfg, s, actual), VEXO_SUCCESS);

    const int r = static_cast<int>(op.kernelSize / 2);
    ASSERT_GT(r, 0) << "ReachableWithinWindow requires kernelSize > 1";
    const auto window = [&](Vexo32u n) {
        const std::string where = unreachable_pixel(actual, s, n, r);
        if (where.empty()) return true;
        ADD_FAILURE() << where << ": output pixel is not any clamped candidate within the [" << -r << "," << r
                      << "] window (kernelSize=" << op.kernelSize << ")";
        return false;
    };
    for (Vexo32u n = 0; n < s.srcDesc.n; ++n)
        if (!window(n)) return;
    for (Vexo32u n = 0; n < s.srcDesc.n; ++n)
        EXPECT_FALSE(region_unmoved(actual, s, n)) << "kernelSize=" << op.kernelSize << " left image " << n
                                                   << " unmoved";

    for (Vexo32u n = 0; n < cfg.size.n; ++n) s.kernelSize[n] = n % 2 == 0 ? op.kernelSize : 1u;
    ASSERT_EQ(jitter_once(cfg, s, actual), VEXO_SUCCESS);
    for (Vexo32u n = 0; n < s.srcDesc.n; ++n) {
        if (n % 2 == 1) {
            EXPECT_TRUE(region_unmoved(actual, s, n)) << "kernelSize=1 moved image " << n
                                                      << " of a batch whose image 0 has kernelSize="
                                                      << op.kernelSize;
        } else if (window(n)) {
            EXPECT_FALSE(region_unmoved(actual, s, n))
                << "kernelSize=" << op.kernelSize << " left image " << n << " unmoved beside images of kernelSize=1";
        }
    }
}

template <typename T>
void run_jitter_seed_invariant(const TestConfig& cfg, const JitterParams& op) {
    JitterSetup<T> s(cfg, op);
    const VexotDesc desc = s.srcDesc;
    auto run = [&](Vexo32u seed, std::vector<T>& out) {
        VexotDesc d = desc;
        DeviceTensor src(cfg.backend, s.bytes);
        DeviceTensor dst(cfg.backend, s.bytes);
        src.write(s.input.data(), s.bytes);
        dst.write(s.input.data(), s.bytes);
        VexoHandle handle(cfg.backend, cfg.size.n);
        const VexoStatus status = vexot_jitter(src.ptr(), &d, dst.ptr(), &d, s.kernelSize.data(), seed, s.roi.data(),
                                               XYWH, handle.get(), cfg.backend);
        if (status != VEXO_SUCCESS) return status;
        handle.sync();
        out.resize(s.count);
        dst.read(out.data(), s.bytes);
        return status;
    };
    std::vector<T> outA1, outA2, outB;
    ASSERT_EQ(run(42u, outA1), VEXO_SUCCESS);
    ASSERT_EQ(run(42u, outA2), VEXO_SUCCESS);
    ASSERT_EQ(run(1337u, outB), VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(outA1.data(), outA2.data(), desc, s.roiVec.data(), XYWH, 0.0));
    bool anyDiffer = false;
    for_each_roi_io(desc, s.roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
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
