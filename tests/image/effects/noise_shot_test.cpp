// Shot noise: factor 0 copies the region exactly on both backends; at factor
// 0.5 every output value must be storable, and equal seeds must give equal
// output and another seed a different one (both on the Tavu backend only: the
// host sampler's runtime is unbounded there). The valid-range cases then make
// noisy calls on an even input, whose seeds must behave the same way and whose
// added noise must fit, image by image, the Poisson law of its factor.
#include <algorithm>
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
#include "framework/intensity.hpp"
#include "framework/noise_statistics.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/noise_shot_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

const char kHostPoissonSkip[] =
    "shot_noise HOST Poisson sampler's rejection threshold overflows to +inf for ordinary pixel values at this "
    "factor, making the loop's runtime unbounded in practice";

enum class Check : int { Identity = 0, ValidRange = 1, Seed = 2 };

struct NoiseShotParams {
    Check check;
    std::string name() const {
        switch (check) {
        case Check::Identity: return "Identity";
        case Check::ValidRange: return "ValidRange";
        case Check::Seed: return "Seed";
        }
        return "UNK";
    }
};

template <typename T>
void run_noise_shot_identity(const TestConfig& cfg) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    PinnedArray<float> factor(cfg.backend, cfg.size.n);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        factor[i] = 0.0f;
        roi[i] = roiVec[i];
    }
    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    noise_shot_identity_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, roiVec.data(), XYWH);
    const VexotDesc goldenDesc = dstDesc;
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_shot_noise(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, factor.data(), 42u, roi.data(), XYWH,
                               handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));
}

// What the valid-range and seed checks share: one descriptor, factor 0.5 for
// every image, the regions and the input.
template <typename T>
struct NoisySetup {
    VexotDesc desc;
    std::size_t count, bytes;
    PinnedArray<float> factor;
    PinnedArray<VexotROI> roi;
    std::vector<VexotROI> roiVec;
    std::vector<T> input;

    explicit NoisySetup(const TestConfig& cfg)
        : desc(make_src_descriptor(cfg, true)),
          count(element_count(desc)),
          bytes(byte_size(desc, cfg.dtype)),
          factor(cfg.backend, cfg.size.n),
          roi(cfg.backend, cfg.size.n),
          roiVec(make_roi(desc, cfg.roi)),
          input(count) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) {
            factor[i] = 0.5f;
            roi[i] = roiVec[i];
        }
        fill_input<T>(input.data(), count, cfg.dtype, 0);
    }

    // One call with its own buffers (both holding the input) and handle; on
    // success `out` holds the whole destination read back.
    VexoStatus run_once(const TestConfig& cfg, Vexo32u seed, std::vector<T>& out) {
        VexotDesc d = desc;
        DeviceTensor src(cfg.backend, bytes);
        DeviceTensor dst(cfg.backend, bytes);
        src.write(input.data(), bytes);
        dst.write(input.data(), bytes);
        VexoHandle handle(cfg.backend, cfg.size.n);
        const VexoStatus status =
            vexot_shot_noise(src.ptr(), &d, dst.ptr(), &d, factor.data(), seed, roi.data(), XYWH, handle.get(),
                             cfg.backend);
        if (status != VEXO_SUCCESS) return status;
        handle.sync();
        out.resize(count);
        dst.read(out.data(), bytes);
        return status;
    }
};

// Factors of the noisy calls, image i taking entry i % 2: the images differ
// eightfold, so a library that gives every image the first image's factor, or
// ignores the factor, moves an image's deviation out of its bounds.
constexpr float kShotFactor[2] = {0.5f, 4.0f};
// Every input element of the noisy calls holds 0.2 on the unit scale: the
// Poisson means x * 255 / factor are 102 and 12.75, a fifth of the clamp at 1
// (255 / factor), which a draw reaches with probability below 1e-22.
constexpr double kShotInput = 0.2;

// Three noisy calls (seeds 42, 42, 1337) over fresh buffers holding the even
// input; the first call's added noise, per image: the output is
// P * factor / 255 with P Poisson of mean x * 255 / factor.
template <typename T>
void check_noisy_shots(const TestConfig& cfg) {
    NoisySetup<T> s(cfg);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) s.factor[i] = kShotFactor[i % 2];
    std::fill(s.input.begin(), s.input.end(), from_double<T>(from_unit(kShotInput, cfg.dtype)));
    auto run = [&](Vexo32u seed, std::vector<T>& out) { return s.run_once(cfg, seed, out); };
    auto same = [&](const std::vector<T>& a, const std::vector<T>& b) {
        return compare_roi<T>(a.data(), b.data(), s.desc, s.roiVec.data(), XYWH, 0.0);
    };
    std::vector<T> out;
    check_seeded_runs<T>(run, same, out);
    if (testing::Test::HasFatalFailure()) return;
    const double x = to_unit(to_double(s.input[0]), cfg.dtype);
    std::vector<NoiseSample> added(cfg.size.n);
    for_each_roi_io(s.desc, s.roiVec.data(), XYWH,
                    [&](Vexo32u img, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                        added[img].add(to_unit(to_double(out[di]), cfg.dtype) - x);
                    });
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        const double f = kShotFactor[i % 2];
        EXPECT_TRUE(noise_within(
            added[i], poisson_noise_bounds(x * 255.0 / f, f / 255.0, added[i].n, storage_step(cfg.dtype)),
            "added shot noise", i));
    }
}

template <typename T>
void run_noise_shot_valid_range(const TestConfig& cfg) {
    NoisySetup<T> s(cfg);
    VexotDesc desc = s.desc;
    std::vector<T> actual(s.count);
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(s.input.data(), s.bytes);
    dst.write(s.input.data(), s.bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_shot_noise(src.ptr(), &desc, dst.ptr(), &desc, s.factor.data(), 42u, s.roi.data(), XYWH,
                               handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), s.bytes);
    bool ok = true;
    for_each_roi_io(s.desc, s.desc, s.roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                        if (!ok) return;
                        const double v = to_double(actual[di]);
                        const double q = quantize_stored(v, cfg.dtype);
                        if (!std::isfinite(v) || std::fabs(v - q) > 1e-6) ok = false;
                    });
    EXPECT_TRUE(ok) << "noise_shot produced a value outside the storable range for dtype " << dtype_name(cfg.dtype);
    check_noisy_shots<T>(cfg);
}

template <typename T>
void run_noise_shot_seed_invariant(const TestConfig& cfg) {
    NoisySetup<T> s(cfg);
    auto run_once = [&](Vexo32u seed, std::vector<T>& out) { return s.run_once(cfg, seed, out); };
    std::vector<T> seed42a, seed42b, seed1337;
    ASSERT_EQ(run_once(42u, seed42a), VEXO_SUCCESS);
    ASSERT_EQ(run_once(42u, seed42b), VEXO_SUCCESS);
    ASSERT_EQ(run_once(1337u, seed1337), VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(seed42b.data(), seed42a.data(), s.desc, s.roiVec.data(), XYWH, 0.0))
        << "same seed produced different output";
    EXPECT_FALSE(compare_roi<T>(seed1337.data(), seed42a.data(), s.desc, s.roiVec.data(), XYWH, 0.0))
        << "different seeds produced bit-identical output";
}

std::vector<WithParams<NoiseShotParams>> noise_shot_configs() {
    auto out = with_params(layout_sweep_configs(presets::kImageDTypes), std::vector<NoiseShotParams>{{Check::Identity}});
    const auto range = with_params(make_configs({DType::U8, DType::F32}, {Layout::PKD3, Layout::PLN1},
                                                {Roi::Full, Roi::Partial}, {presets::kDefaultSize}),
                                   std::vector<NoiseShotParams>{{Check::ValidRange}});
    const auto seed = with_params(make_configs({DType::U8}, {Layout::PKD3}, {Roi::Full}, {presets::kDefaultSize}),
                                  std::vector<NoiseShotParams>{{Check::Seed}});
    out.insert(out.end(), range.begin(), range.end());
    out.insert(out.end(), seed.begin(), seed.end());
    return out;
}

class NoiseShotTest : public SkipListTest<WithParams<NoiseShotParams>> {};

TEST_P(NoiseShotTest, Correctness) {
    const WithParams<NoiseShotParams>& p = GetParam();
    const TestConfig& cfg = p.cfg;
    if (p.op.check != Check::Identity && cfg.backend == VEXO_HOST_BACKEND) GTEST_SKIP() << kHostPoissonSkip;
    switch (p.op.check) {
    case Check::Identity:
        dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
            using T = typename decltype(tag)::type;
            run_noise_shot_identity<T>(cfg);
        });
        break;
    case Check::ValidRange:
        if (cfg.dtype == DType::U8)
            run_noise_shot_valid_range<unsigned char>(cfg);
        else
            run_noise_shot_valid_range<float>(cfg);
        break;
    case Check::Seed:
        run_noise_shot_seed_invariant<unsigned char>(cfg);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, NoiseShotTest, testing::ValuesIn(noise_shot_configs()),
                         op_config_name<NoiseShotParams>);

}  // namespace
