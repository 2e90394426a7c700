// Shot noise: factor 0 copies the region exactly on both backends; at factor
// 0.5 every output value must be storable, and equal seeds must give equal
// output and another seed a different one (both on the Tavu backend only: the
// host sampler's runtime is unbounded there). The valid-range cases then make
// a call in which image 0 has factor 0.5 and its neighbour factor 0: the
// neighbour must come back exactly while image 0 changes.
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

// One call of the library handed fresh copies: the descriptors, one factor
// per image and the regions (from the case's own copy) go into records and
// arrays of this call alone, over fresh buffers (the source holding `input`,
// the destination `dstStart`) and a handle of its own. On success the whole
// destination is read back into `out`.
template <typename T>
VexoStatus shot_noise_call(const TestConfig& cfg, const VexotDesc& caseSrcDesc, const VexotDesc& caseDstDesc,
                           const std::vector<float>& factors, Vexo32u seed, const std::vector<VexotROI>& rois,
                           const std::vector<T>& input, const std::vector<T>& dstStart, std::vector<T>& out) {
    const std::size_t bytes = byte_size(caseSrcDesc, cfg.dtype);
    CallArguments args(cfg.backend, caseSrcDesc, caseDstDesc, rois);
    PinnedArray<float> factor(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) factor[i] = factors[i];
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstStart.data(), bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    const VexoStatus status = vexot_shot_noise(src.ptr(), &args.srcDesc, dst.ptr(), &args.dstDesc, factor.data(),
                                               seed, args.roi.data(), XYWH, handle.get(), cfg.backend);
    if (status != VEXO_SUCCESS) return status;
    handle.sync();
    out.resize(element_count(caseSrcDesc));
    dst.read(out.data(), bytes);
    return status;
}

// The identity call, in the case's own names, handed fresh copies of the
// descriptors and the regions; the destination read back into `actual`.
template <typename T>
void identity_call(const TestConfig& cfg, VexotDesc srcDesc, VexotDesc dstDesc, const std::vector<VexotROI>& roiVec,
                   const std::vector<T>& input, std::vector<T>& actual) {
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    PinnedArray<float> factor(cfg.backend, cfg.size.n);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        factor[i] = 0.0f;
        roi[i] = roiVec[i];
    }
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
}

template <typename T>
void run_noise_shot_identity(const TestConfig& cfg) {
    const VexotDesc srcDesc = make_src_descriptor(cfg, true);
    const VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::vector<VexotROI> roi = make_roi(srcDesc, cfg.roi);
    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    noise_shot_identity_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, roi.data(), XYWH);
    identity_call<T>(cfg, srcDesc, dstDesc, roi, input, actual);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));

    // A partial case of two or more images then gives them regions of their
    // own, factor 0 throughout (the only factor the host backend is called
    // with), over a destination apart from the expected block.
    if (cfg.roi == Roi::Full || cfg.size.n < 2) return;
    SCOPED_TRACE("per-image regions");
    const std::vector<VexotROI> rois = varied_roi(srcDesc, cfg.roi);
    golden = input;
    noise_shot_identity_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, rois.data(), XYWH);
    const std::vector<T> start = start_apart_from(golden, dstDesc, rois.data(), XYWH, cfg.dtype);
    ASSERT_EQ(shot_noise_call<T>(cfg, srcDesc, dstDesc, std::vector<float>(cfg.size.n, 0.0f), 42u, rois, input,
                                 start, actual),
              VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, rois.data(), XYWH, 0.0));
}

// What the valid-range and seed checks share: one descriptor, factor 0.5 for
// every image, the regions and the input (the case's own copies).
template <typename T>
struct NoisySetup {
    VexotDesc desc;
    std::size_t count, bytes;
    std::vector<float> factors;
    std::vector<VexotROI> roiVec;
    std::vector<T> input;

    explicit NoisySetup(const TestConfig& cfg)
        : desc(make_src_descriptor(cfg, true)),
          count(element_count(desc)),
          bytes(byte_size(desc, cfg.dtype)),
          factors(cfg.size.n, 0.5f),
          roiVec(make_roi(desc, cfg.roi)),
          input(count) {
        fill_input<T>(input.data(), count, cfg.dtype, 0);
    }
};

// The valid-range call, in the case's own names, handed fresh copies; the
// destination read back into `actual`.
template <typename T>
void valid_range_call(const TestConfig& cfg, const NoisySetup<T>& s, std::vector<T>& actual) {
    VexotDesc desc = s.desc;
    PinnedArray<float> factor(cfg.backend, cfg.size.n);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        factor[i] = s.factors[i];
        roi[i] = s.roiVec[i];
    }
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(s.input.data(), s.bytes);
    dst.write(s.input.data(), s.bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_shot_noise(src.ptr(), &desc, dst.ptr(), &desc, factor.data(), 42u, roi.data(), XYWH,
                               handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), s.bytes);
}

// A call in which image 0 has factor 0.5 and every other image factor 0, with
// regions of their own in a partial case: the factor-0 images must come back
// exactly as the identity (from a destination apart from it), image 0 must
// change (from a destination holding the identity). A library that gives every
// image image 0's factor, or its neighbour's, fails. The operation's contract
// names the noise (shot noise, a Poisson sampler on the host) but gives neither
// its law on Tavu nor the factor's unit, so what image 0's check assumes is
// only this: a value becomes a count k, drawn about its mean with the spread of
// a count (Poisson, or a normal of the same spread), times a step s; the factor
// 0.5, read on the unit scale or in 8-bit levels, divides or multiplies the
// value, so s is 1/2 or 2, of the unit range or of a level; and the draws are
// independent from element to element. A value v of 17 to 254 levels then stays
// only when k * s lands in v's own storage cell (the top value 255 also when a
// draw above it is clamped back, so it is left out): with steps of the unit
// range only the cell that takes 127.5 levels holds a multiple of 1/2 (k = 1:
// probability at most 1/e < 0.37 whatever the mean) and none a multiple of 2;
// with steps of a level, k's mean is 2v (step 1/2) or v/2 (step 2), at least 34
// or 8.5, where one count has probability below 0.07 or 0.14, and a cell one
// level wide holds at most three steps of 1/2 or one of 2: below 0.21 either
// way. An F32 cell is one value, which holds at most one step. So each such
// value stays with probability below 0.37; image 0's smallest block (24 x 18,
// one channel) holds at least 400 of them (the noise-check self-tests pin the
// count), and all stay with probability below 0.37^400.
template <typename T>
void check_factor_per_image(const TestConfig& cfg) {
    NoisySetup<T> s(cfg);
    const std::vector<VexotROI> rois = varied_roi(s.desc, cfg.roi);
    std::vector<float> factors(cfg.size.n, 0.0f);
    factors[0] = 0.5f;
    std::vector<T> identity = s.input;
    noise_shot_identity_reference<T>(s.input.data(), s.desc, identity.data(), s.desc, rois.data(), XYWH);
    const std::vector<T> start =
        start_per_image(identity, s.desc, rois, cfg.dtype, [&](std::size_t i) { return factors[i] == 0.0f; });
    std::vector<T> actual;
    ASSERT_EQ(shot_noise_call<T>(cfg, s.desc, s.desc, factors, 42u, rois, s.input, start, actual), VEXO_SUCCESS);
    EXPECT_FALSE(image_block_equal(actual.data(), identity.data(), s.desc, rois, 0))
        << "factor 0.5 left image 0 unchanged beside images of factor 0";
    for (Vexo32u i = 1; i < cfg.size.n; ++i)
        EXPECT_TRUE(image_block_equal(actual.data(), identity.data(), s.desc, rois, i))
            << "image " << i << " with factor 0 beside image 0 with factor 0.5";
}

template <typename T>
void run_noise_shot_valid_range(const TestConfig& cfg) {
    NoisySetup<T> s(cfg);
    std::vector<T> actual(s.count);
    valid_range_call<T>(cfg, s, actual);
    if (testing::Test::HasFatalFailure()) return;
    bool ok = true;
    for_each_roi_io(s.desc, s.desc, s.roiVec.data(), XYWH,
                    [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t, std::size_t di) {
                        if (!ok) return;
                        const double v = to_double(actual[di]);
                        const double q = quantize_stored(v, cfg.dtype);
                        if (!std::isfinite(v) || std::fabs(v - q) > 1e-6) ok = false;
                    });
    EXPECT_TRUE(ok) << "noise_shot produced a value outside the storable range for dtype " << dtype_name(cfg.dtype);
    // The factor-0 images resemble the identity case of this configuration:
    // left out while that case is listed.
    if (!behaviour_listed(case_name_of(cfg, NoiseShotParams{Check::Identity}))) check_factor_per_image<T>(cfg);
}

template <typename T>
void run_noise_shot_seed_invariant(const TestConfig& cfg) {
    NoisySetup<T> s(cfg);
    const VexotDesc& desc = s.desc;
    const std::vector<VexotROI>& roi = s.roiVec;
    auto run_once = [&](Vexo32u seed, std::vector<T>& out) {
        return shot_noise_call<T>(cfg, s.desc, s.desc, s.factors, seed, s.roiVec, s.input, s.input, out);
    };
    std::vector<T> seed42a, seed42b, seed1337;
    ASSERT_EQ(run_once(42u, seed42a), VEXO_SUCCESS);
    ASSERT_EQ(run_once(42u, seed42b), VEXO_SUCCESS);
    ASSERT_EQ(run_once(1337u, seed1337), VEXO_SUCCESS);
    EXPECT_TRUE(compare_roi<T>(seed42b.data(), seed42a.data(), desc, roi.data(), XYWH, 0.0))
        << "same seed produced different output";
    EXPECT_FALSE(compare_roi<T>(seed1337.data(), seed42a.data(), desc, roi.data(), XYWH, 0.0))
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
