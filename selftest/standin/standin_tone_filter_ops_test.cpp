// Tests of the stand-in library's tone, distortion and filter operations
// beyond what the suites' cases show: the refusals made at call time on both
// backends, and per-image parameters read when the queued work runs (on the
// Tavu backend, at the stream's synchronisation).

#include <gtest/gtest.h>

#include <vexo.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/stderr_capture.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr VexotImageBorderType REPLICATE = VexotImageBorderType::REPLICATE;

// A U8 PKD3 batch of two 8 x 6 images with its operands, one value per image
// in each parameter array, and whole-image regions.
struct Batch {
    explicit Batch(VexoBackend b)
        : backend(b),
          desc(make_descriptor({2, 3, 6, 8}, DType::U8, Layout::PKD3, true)),
          bytes(element_count(desc)),
          src(b, bytes),
          dst(b, bytes),
          scratch(b, bytes * 4),
          roi(b, 2),
          f1(b, 2),
          f2(b, 2),
          bits(b, 2),
          handle(b, 2) {
        std::vector<unsigned char> in(bytes);
        fill_input(in.data(), bytes, DType::U8, 0);
        src.write(in.data(), bytes);
        dst.write(in.data(), bytes);
        const std::vector<VexotROI> r = make_roi(desc, Roi::Full);
        for (int i = 0; i < 2; ++i) {
            roi[i] = r[i];
            f1[i] = 1.0f;
            f2[i] = 25.0f;
            bits[i] = 4;
        }
    }
    std::vector<unsigned char> result() {
        handle.sync();
        std::vector<unsigned char> out(bytes);
        dst.read(out.data(), bytes);
        return out;
    }
    VexoBackend backend;
    VexotDesc desc;
    size_t bytes;
    DeviceTensor src, dst, scratch;
    PinnedArray<VexotROI> roi;
    PinnedArray<float> f1, f2;
    PinnedArray<Vexo8u> bits;
    VexoHandle handle;
};

class StandinToneFilterOpsTest : public testing::TestWithParam<VexoBackend> {};

struct Refusal {
    const char* what;
    VexoStatus expected;
    std::function<VexoStatus(Batch&)> call;
};

TEST_P(StandinToneFilterOpsTest, RefusesOutOfContractArgumentsAtCallTime) {
    auto box = [](Vexo32u k, VexotImageBorderType border) {
        return [=](Batch& b) {
            return vexot_box_filter(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, k, border, b.roi.data(), XYWH,
                                    b.handle.get(), b.backend);
        };
    };
    auto bilateral = [](float ss, float sr) {
        return [=](Batch& b) {
            b.f1[1] = ss;
            b.f2[1] = sr;
            return vexot_bilateral_filter(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, b.f1.data(), b.f2.data(), 5,
                                          REPLICATE, b.roi.data(), XYWH, b.handle.get(), b.backend);
        };
    };
    auto pixelate = [](float p) {
        return [=](Batch& b) {
            return vexot_pixelate(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, b.scratch.ptr(), p, b.roi.data(),
                                  XYWH, b.handle.get(), b.backend);
        };
    };
    const std::vector<Refusal> refusals{
        {"box kernel 4", VEXO_ERROR_INVALID_ARGUMENTS, box(4, REPLICATE)},
        {"box kernel 11", VEXO_ERROR_INVALID_ARGUMENTS, box(11, REPLICATE)},
        {"box constant border", VEXO_ERROR_NOT_IMPLEMENTED, box(3, VexotImageBorderType::CONSTANT)},
        {"bilateral zero space sigma", VEXO_ERROR_INVALID_ARGUMENTS, bilateral(0.0f, 25.0f)},
        {"bilateral negative range sigma", VEXO_ERROR_INVALID_ARGUMENTS, bilateral(1.0f, -25.0f)},
        {"bilateral NaN range sigma", VEXO_ERROR_INVALID_ARGUMENTS, bilateral(1.0f, NAN)},
        {"gaussian zero sigma", VEXO_ERROR_INVALID_ARGUMENTS,
         [](Batch& b) {
             b.f1[0] = 0.0f;
             return vexot_gaussian_filter(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, b.f1.data(), 3, REPLICATE,
                                          b.roi.data(), XYWH, b.handle.get(), b.backend);
         }},
        {"prewitt type 3", VEXO_ERROR_INVALID_ARGUMENTS,
         [](Batch& b) {
             return vexot_prewitt_filter(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, 3, REPLICATE, b.roi.data(),
                                         XYWH, b.handle.get(), b.backend);
         }},
        {"sobel kernel 5", VEXO_ERROR_INVALID_ARGUMENTS,
         [](Batch& b) {
             return vexot_sobel_filter(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, 0, 5, b.roi.data(), XYWH,
                                       b.handle.get(), b.backend);
         }},
        {"pixelate percentage -1", VEXO_ERROR_INVALID_ARGUMENTS, pixelate(-1.0f)},
        {"pixelate percentage 101", VEXO_ERROR_INVALID_ARGUMENTS, pixelate(101.0f)},
        {"pixelate without working buffer", VEXO_ERROR_INVALID_ARGUMENTS,
         [](Batch& b) {
             return vexot_pixelate(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, nullptr, 50.0f, b.roi.data(), XYWH,
                                   b.handle.get(), b.backend);
         }},
        {"posterize 9 level bits", VEXO_ERROR_INVALID_ARGUMENTS,
         [](Batch& b) {
             b.bits[1] = 9;
             return vexot_posterize(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, b.bits.data(), b.roi.data(), XYWH,
                                    b.handle.get(), b.backend);
         }},
        {"vignette one-pixel region", VEXO_ERROR_ZERO_DIVISION,
         [](Batch& b) {
             b.roi[1].xywhROI.roiWidth = 1;
             b.roi[1].xywhROI.roiHeight = 1;
             return vexot_vignette(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, b.f1.data(), b.roi.data(), XYWH,
                                   b.handle.get(), b.backend);
         }},
    };
    for (const Refusal& r : refusals) {
        Batch b(GetParam());
        const std::vector<unsigned char> before = b.result();
        EXPECT_EQ(r.call(b), r.expected) << r.what;
        EXPECT_EQ(b.result(), before) << r.what << ": a refused call wrote the destination";
    }
}

// The threshold array is read when the work runs: on the Tavu backend a value
// changed after the call and before the synchronisation is the one applied.
TEST_P(StandinToneFilterOpsTest, ParametersAreReadWhenTheWorkRuns) {
    Batch b(GetParam());
    b.f1[0] = 1.0f;  // inverts only 255
    b.f1[1] = 1.0f;
    ASSERT_EQ(vexot_solarize(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, b.f1.data(), b.roi.data(), XYWH,
                             b.handle.get(), b.backend),
              VEXO_SUCCESS);
    b.f1[0] = 0.0f;  // inverts everything
    b.f1[1] = 0.0f;
    const std::vector<unsigned char> out = b.result();
    std::vector<unsigned char> in(b.bytes);
    b.src.read(in.data(), b.bytes);
    const bool tavu = GetParam() == VEXO_TAVU_BACKEND;
    for_each_roi_io(b.desc, b.roi.data(), XYWH, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, size_t si, size_t di) {
        const int expected = tavu ? 255 - in[si] : (in[si] == 255 ? 0 : in[si]);
        ASSERT_EQ(out[di], expected) << "element " << di;
    });
}

// A sigma found out of range when the queued work runs (Tavu: at the
// synchronisation) skips its image, reported on the diagnostic channel; the
// other image is filtered.
TEST(StandinToneFilterOps, SigmaChangedBeforeTheWorkRunsSkipsItsImage) {
    Batch b(VEXO_TAVU_BACKEND);
    std::vector<unsigned char> in(b.bytes);
    b.src.read(in.data(), b.bytes);
    ASSERT_EQ(vexot_bilateral_filter(b.src.ptr(), &b.desc, b.dst.ptr(), &b.desc, b.f1.data(), b.f2.data(), 3,
                                     REPLICATE, b.roi.data(), XYWH, b.handle.get(), b.backend),
              VEXO_SUCCESS);
    b.f1[1] = 0.0f;
    vexotest::start_stderr_capture();
    const std::vector<unsigned char> out = b.result();
    const std::string err = vexotest::captured_stderr();
    EXPECT_NE(err.find("vexot_bilateral_filter"), std::string::npos) << err;
    const size_t image = b.desc.strides.nStride;
    EXPECT_TRUE(std::equal(out.begin() + image, out.end(), in.begin() + image)) << "image 1 was written";
    EXPECT_FALSE(std::equal(out.begin(), out.begin() + image, in.begin())) << "image 0 was not filtered";
}

INSTANTIATE_TEST_SUITE_P(Backends, StandinToneFilterOpsTest, testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND),
                         [](const testing::TestParamInfo<VexoBackend>& info) {
                             return std::string(info.param == VEXO_TAVU_BACKEND ? "TAVU" : "HOST");
                         });

}  // namespace
