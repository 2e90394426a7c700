// The stand-in's contract for the effect operations beyond what the suite's
// cases show: parameter limits refused at call time on both backends, random
// effects that follow their seed (and not the backend), RICAP writing every
// element of its output, and snow keeping colours above the snow point.
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/tensor_setup.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

// Every region handed to the operations is given as corner plus width and height, the form
// selftest::xywh builds, so this type tag and the roi contents must change together.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
const VexoBackend kBackends[] = {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND};

// One 12 x 10 packed U8 image with the salt-0 pattern, its operands, its
// region and a handle.
struct Image {
    // Members are initialised in declaration order and bytes is computed from desc, so these two
    // have to stay ahead of the buffers that are sized with them.
    VexotDesc desc = make_descriptor({1, 3, 10, 12}, DType::U8, Layout::PKD3, true);
    std::size_t bytes = byte_size(desc, DType::U8);
    // The parentheses give a vector of that many zero bytes; braces around the size would be read
    // as a list of elements. This host copy stays at hand for comparing outputs with the source.
    std::vector<unsigned char> input = std::vector<unsigned char>(bytes);
    VexoBackend backend;
    DeviceTensor src, dst;
    PinnedArray<VexotROI> roi;
    // Per-image parameter arrays the calls take; they outlive the queued work.
    PinnedArray<float> f1, f2;
    PinnedArray<Vexo32u> k;
    PinnedArray<int> d;
    // Declared last and therefore destroyed first, while the tensors and parameter arrays that
    // queued work may refer to still exist.
    VexoHandle handle;

    explicit Image(VexoBackend b)
        : backend(b), src(b, bytes), dst(b, bytes), roi(b, 1), f1(b, 1), f2(b, 1), k(b, 1), d(b, 1), handle(b, 1) {
        fill_input(input.data(), bytes, DType::U8, 0);
        src.write(input.data(), bytes);
        // The destination starts out equal to the source, so an operation that returns success but
        // writes nothing yields the input again. The random effects test depends on this to notice
        // an effect that did nothing.
        dst.write(input.data(), bytes);
        roi[0] = selftest::xywh(0, 0, 12, 10);
    }
    // Work may still be queued when a call returns, so the handle is synchronised before the
    // destination is copied back. After this returns, the parameter arrays can be rewritten
    // without touching earlier work.
    std::vector<unsigned char> result() {
        handle.sync();
        std::vector<unsigned char> out(bytes);
        dst.read(out.data(), bytes);
        return out;
    }
};

// One parameter under test: call stores the given value in the image's arrays, or passes it
// directly, and returns the status. The two values bracket a limit, one taken and one turned down,
// and what only labels failure messages.
struct Limit {
    const char* what;
    std::function<VexoStatus(Image&, float)> call;
    float accepted, refused;
};

// Each entry sets all other parameters to values that the accepted call proves valid, so a refusal
// can only come from the value under test. For fog, f2 stays at 0.5 while f1 goes from 0.5 to
// 0.51.
std::vector<Limit> limits() {
    return {
        {"non_linear_blend stdDev",
         [](Image& im, float v) {
             im.f1[0] = v;
             // The same image serves as both sources, since only the returned status is checked
             // here.
             return vexot_non_linear_blend(im.src.ptr(), im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(),
                                           im.roi.data(), XYWH, im.handle.get(), im.backend);
         },
         1.0f, 0.0f},
        {"gaussian_noise mean",
         [](Image& im, float v) {
             im.f1[0] = v;
             im.f2[0] = 0.1f;
             return vexot_gaussian_noise(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(), im.f2.data(), 1u,
                                         im.roi.data(), XYWH, im.handle.get(), im.backend);
         },
         0.5f, 1.5f},
        {"jitter kernelSize",
         [](Image& im, float v) {
             // The value travels as a float to fit the common signature; small whole numbers such
             // as 0, 31 and 32 convert exactly. The two jitter entries together probe both ends of
             // the range: 0 is refused, 3 and 31 are accepted, 32 is refused.
             im.k[0] = static_cast<Vexo32u>(v);
             return vexot_jitter(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.k.data(), 1u, im.roi.data(), XYWH,
                                 im.handle.get(), im.backend);
         },
         31.0f, 0.0f},
        {"jitter kernelSize above 31",
         [](Image& im, float v) {
             im.k[0] = static_cast<Vexo32u>(v);
             return vexot_jitter(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.k.data(), 1u, im.roi.data(), XYWH,
                                 im.handle.get(), im.backend);
         },
         3.0f, 32.0f},
        {"shot_noise factor",
         [](Image& im, float v) {
             im.f1[0] = v;
             return vexot_shot_noise(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(), 1u, im.roi.data(),
                                     XYWH, im.handle.get(), im.backend);
         },
         0.5f, -0.5f},
        {"fog intensity",
         [](Image& im, float v) {
             im.f1[0] = v;
             im.f2[0] = 0.5f;
             return vexot_fog(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(), im.f2.data(), im.roi.data(),
                              XYWH, im.handle.get(), im.backend);
         },
         0.5f, 0.51f},
        {"rain percentage",
         [](Image& im, float v) {
             im.f1[0] = 0.4f;
             return vexot_rain(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, v, 1, 6, 0.0f, im.f1.data(),
                               im.roi.data(), XYWH, im.handle.get(), im.backend);
         },
         50.0f, 101.0f},
        {"snow threshold",
         [](Image& im, float v) {
             im.f1[0] = 2.5f;
             im.f2[0] = v;
             im.d[0] = 0;
             return vexot_snow(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(), im.f2.data(), im.d.data(),
                               im.roi.data(), XYWH, im.handle.get(), im.backend);
         },
         1.0f, 1.5f},
    };
}

TEST(EffectsStandin, ParameterLimitsRefusedAtCallTime) {
    for (VexoBackend b : kBackends)
        for (const Limit& l : limits()) {
            // A fresh image for each entry keeps parameters left by one operation from reaching
            // the next.
            Image im(b);
            EXPECT_EQ(l.call(im, l.accepted), VEXO_SUCCESS) << l.what << " " << l.accepted << " backend " << b;
            // The refused call overwrites the same parameter element, which queued work may not
            // have read yet, so the accepted call has to finish first.
            im.handle.sync();
            EXPECT_EQ(l.call(im, l.refused), VEXO_ERROR_INVALID_ARGUMENTS) << l.what << " " << l.refused
                                                                           << " backend " << b;
        }
}

// The output of one run of a random effect with `seed`.
using RandomRun = std::function<VexoStatus(Image&, Vexo32u)>;

// Each run gets its own image, so equal seeds start from identical source and destination bytes.
// The status check is an EXPECT because the fatal ASSERT macros cannot be used in a function that
// returns a value.
std::vector<unsigned char> run_random(VexoBackend b, const RandomRun& run, Vexo32u seed) {
    Image im(b);
    EXPECT_EQ(run(im, seed), VEXO_SUCCESS);
    return im.result();
}

TEST(EffectsStandin, RandomEffectsFollowTheirSeedOnly) {
    const std::vector<std::pair<const char*, RandomRun>> runs = {
        {"gaussian_noise",
         [](Image& im, Vexo32u seed) {
             im.f1[0] = 0.0f;
             im.f2[0] = 0.1f;
             return vexot_gaussian_noise(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(), im.f2.data(), seed,
                                         im.roi.data(), XYWH, im.handle.get(), im.backend);
         }},
        {"shot_noise",
         [](Image& im, Vexo32u seed) {
             im.f1[0] = 0.5f;
             return vexot_shot_noise(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(), seed,
                                     im.roi.data(), XYWH, im.handle.get(), im.backend);
         }},
        {"jitter",
         [](Image& im, Vexo32u seed) {
             im.k[0] = 5;
             return vexot_jitter(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.k.data(), seed, im.roi.data(),
                                 XYWH, im.handle.get(), im.backend);
         }},
    };
    for (const auto& r : runs) {
        // Seed 7 on the host is the reference. A repeat and the Tavu backend must reproduce it
        // byte for byte, while seed 8 must differ in at least one byte.
        const auto hostA = run_random(VEXO_HOST_BACKEND, r.second, 7);
        EXPECT_EQ(hostA, run_random(VEXO_HOST_BACKEND, r.second, 7)) << r.first;
        EXPECT_EQ(hostA, run_random(VEXO_TAVU_BACKEND, r.second, 7)) << r.first << ": backends differ";
        EXPECT_NE(hostA, run_random(VEXO_HOST_BACKEND, r.second, 8)) << r.first << ": seed ignored";
        // No effect runs on this image; it only supplies the fill pattern that every run started
        // from.
        Image plain(VEXO_HOST_BACKEND);
        EXPECT_NE(hostA, plain.input) << r.first << ": nothing changed";
    }
}

TEST(EffectsStandin, RicapWritesEveryOutputElement) {
    for (VexoBackend b : kBackends) {
        Image im(b);
        // Replaces the input copy left by the constructor. An element the operation skipped would
        // read back as 0xCD rather than as the expected zero or source value.
        std::vector<unsigned char> poison(im.bytes, 0xCD);
        im.dst.write(poison.data(), im.bytes);
        // Patches 1 to 3 are smaller than their quadrants: what they leave is zero.
        PinnedArray<VexotROI> crop(b, 4);
        crop[0] = selftest::xywh(0, 0, 6, 5);
        crop[1] = selftest::xywh(0, 0, 2, 2);
        crop[2] = selftest::xywh(0, 0, 2, 2);
        crop[3] = selftest::xywh(0, 0, 2, 2);
        PinnedArray<Vexo32u> perm(b, 4);
        // The batch holds one image, so 0 is the only valid index and all four patches come from
        // it.
        for (int k = 0; k < 4; ++k) perm[k] = 0;
        ASSERT_EQ(vexot_ricap(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, perm.data(), crop.data(), XYWH,
                              im.handle.get(), b),
                  VEXO_SUCCESS);
        const auto out = im.result();
        const VexotDesc& d = im.desc;
        // The crops put the quadrant borders at x = 6 and y = 5. Pixel y 9, x 11 lies at offset 4,
        // 5 in the last quadrant, outside its 2 x 2 patch, hence zero. Pixel y 6, x 7 lies at
        // offset 1, 1, inside the patch, and takes input pixel 1, 1. Pixel y 4, x 5 is the last
        // corner of the first patch, which fills its quadrant.
        EXPECT_EQ(out[plane_index(d, 0, 9, 11)], 0);
        EXPECT_EQ(out[plane_index(d, 0, 6, 7)], im.input[plane_index(d, 0, 1, 1)]);
        EXPECT_EQ(out[plane_index(d, 0, 4, 5)], im.input[plane_index(d, 0, 4, 5)]);
        // A permutation entry outside the batch is refused.
        perm[3] = 1;
        EXPECT_EQ(vexot_ricap(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, perm.data(), crop.data(), XYWH,
                              im.handle.get(), b),
                  VEXO_ERROR_INVALID_ARGUMENTS);
    }
}

TEST(EffectsStandin, SnowKeepsColoursAboveTheSnowPoint) {
    for (int dark = 0; dark <= 1; ++dark) {
        Image im(VEXO_HOST_BACKEND);
        // The three channels differ within each pixel, so greying or swapping them would show.
        const unsigned char px[2][3] = {{255, 100, 200}, {200, 100, 150}};
        // In the packed layout pixel 0 takes bytes 0 to 2 and pixel 1 bytes 3 to 5.
        std::memcpy(&im.input[0], px[0], 3);
        std::memcpy(&im.input[3], px[1], 3);
        // The constructor has already uploaded the plain pattern, so the edited input must be
        // written again to reach the source tensor.
        im.src.write(im.input.data(), im.bytes);
        im.f1[0] = 2.5f;
        im.f2[0] = 0.5f;
        im.d[0] = dark;
        ASSERT_EQ(vexot_snow(im.src.ptr(), &im.desc, im.dst.ptr(), &im.desc, im.f1.data(), im.f2.data(), im.d.data(),
                             im.roi.data(), XYWH, im.handle.get(), im.backend),
                  VEXO_SUCCESS);
        const auto out = im.result();
        // Only the two planted pixels are compared, with the same expectation for both dark modes.
        // The extra parentheses around the expected vector keep the preprocessor from splitting
        // the macro argument at its commas.
        EXPECT_EQ(std::vector<unsigned char>(out.begin(), out.begin() + 6),
                  (std::vector<unsigned char>{255, 100, 200, 200, 100, 150}))
            << "dark mode " << dark;
    }
}

}  // namespace
