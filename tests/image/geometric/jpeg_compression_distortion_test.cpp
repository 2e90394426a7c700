// JPEG compression distortion: each image's region through a baseline JPEG
// round trip at a quality factor, within the rounding tolerance.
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
#include "framework/geometric_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/jpeg_compression_distortion_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct JpegParams {
    int quality;
    std::string name() const { return "q" + std::to_string(quality); }
};

// u8, i8, i16, f16, f32
constexpr Tolerance kJpegTolerance{1, 1, 1, 0.005, 0.002};

template <typename T>
void run_jpeg_compression_distortion(const TestConfig& cfg, const JpegParams& op) {
    // One descriptor describes source and destination: the one handed to
    // the library and the regions, beside the case's own copies.
    const VexotDesc caseDesc = jpeg_descriptor(cfg);
    CallArguments args(cfg.backend, caseDesc, caseDesc, make_roi(caseDesc, cfg.roi));
    VexotDesc& desc = args.srcDesc;
    PinnedArray<VexotROI>& roi = args.roi;
    // The reference and the comparison read the case's own descriptor and
    // regions, never what the call was handed.
    const VexotDesc& goldenDesc = args.goldenDesc;
    const std::vector<VexotROI>& roiVec = args.roiVec;
    const std::size_t count = element_count(goldenDesc);
    const std::size_t bytes = byte_size(goldenDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<int> quality(cfg.backend, n);
    for (Vexo32u i = 0; i < n; ++i) quality[i] = op.quality;

    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, kJpegInputSalt);
    fill_input<T>(dstInit.data(), count, cfg.dtype, kJpegDstSalt);
    golden = dstInit;
    jpeg_compression_distortion_reference<T>(input.data(), golden.data(), goldenDesc, cfg.dtype, roiVec.data(), XYWH,
                                             op.quality);

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_jpeg_compression_distortion(src.ptr(), &desc, dst.ptr(), &desc, quality.data(), roi.data(),
                                                XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    {
        const auto [desc, roi] = own_copies(args);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roi.data(), XYWH, kJpegTolerance(cfg.dtype)));
    }

    // At quality 50, once more with regions of 17 rows (16k + 1; from
    // another row in odd images, jpeg_odd_height_roi): the chroma planes end
    // in a 16-row unit that holds one pixel row. The call exercises what the case does and asks
    // the skip list nothing.
    // These calls hand every image the quality q, with the input `from` in
    // the source and the regions of args.
    const auto further_at_quality = [&](const std::vector<T>& from, int q, const CallName& what) {
        further_call<T>(
            Resembled::no_case(), image_blocks<T>(args, dst, handle, cfg.dtype, kJpegTolerance(cfg.dtype)),
            [&] {
                std::vector<T> expected = dstInit;
                jpeg_compression_distortion_reference<T>(from.data(), expected.data(), goldenDesc, cfg.dtype,
                                                         roiVec.data(), XYWH, q);
                return expected;
            },
            [&] {
                for (Vexo32u i = 0; i < n; ++i) quality[i] = q;
                return vexot_jpeg_compression_distortion(src.ptr(), &desc, dst.ptr(), &desc, quality.data(),
                                                         roi.data(), XYWH, handle.get(), cfg.backend);
            },
            what);
    };
    if (op.quality == 50) {
        args.set_regions(jpeg_odd_height_roi(goldenDesc, cfg.roi));
        further_at_quality(input, op.quality, "regions of 17 rows");
        if (testing::Test::HasFatalFailure()) return;
    }

    // At quality 50 in single precision, once more on the table probe
    // (jpeg_table_probe) in the first 32 rows and 48 columns of every image,
    // the region of each: every entry of both tables has a coefficient a
    // quarter from a rounding tie, on the side where a table one step off
    // rounds to the other step. The call asks the skip list nothing.
    if (op.quality == 50 && cfg.dtype == DType::F32) {
        std::vector<T> probe = input;
        VexotROI probeRegion{};
        probeRegion.xywhROI = {{0, 0}, jpeg_detail::kProbeColumns, jpeg_detail::kProbeRows};
        const std::vector<VexotROI> probeRegions(n, probeRegion);
        for_each_roi_io(goldenDesc, probeRegions.data(), XYWH,
                        [&](Vexo32u, Vexo32u ch, Vexo32u y, Vexo32u x, std::size_t s, std::size_t) {
                            probe[s] = from_double<T>(from_unit(
                                jpeg_table_probe(goldenDesc.c, ch, static_cast<int>(y), static_cast<int>(x)) / 255.0,
                                cfg.dtype));
                        });
        args.set_regions(probeRegions);
        src.write(probe.data(), bytes);
        further_at_quality(probe, op.quality, "the table probe in every image");
        src.write(input.data(), bytes);
        if (testing::Test::HasFatalFailure()) return;
    }

    // At quality 90, once more at quality 100 (kJpegTopQuality), the top of
    // the range, over regions that keep clear of rounding ties
    // (jpeg_top_quality_roi): every table entry is 1, so a library that
    // clamps the quality below 100 (or scales 100 otherwise) quantises with
    // coarser steps and fails. The quality scales as 90 does, so the call
    // exercises what the case does and asks the skip list nothing; the cases
    // of one region mode and size make it (makes_jpeg_top_quality_call).
    if (op.quality == 90 && makes_jpeg_top_quality_call(cfg)) {
        args.set_regions(jpeg_top_quality_roi(goldenDesc));
        further_at_quality(input, kJpegTopQuality, "quality " + std::to_string(kJpegTopQuality));
        if (testing::Test::HasFatalFailure()) return;
    }
    // At quality 10, once more at kJpegLowQuality, below the suite's lowest,
    // over the same regions: a library that takes a quality below 10 for 10
    // quantises with finer steps and fails. The quality scales as 10 does,
    // so the call exercises what the case does and asks the skip list
    // nothing.
    if (op.quality == 10 && makes_jpeg_top_quality_call(cfg)) {
        args.set_regions(jpeg_top_quality_roi(goldenDesc));
        further_at_quality(input, kJpegLowQuality, "quality " + std::to_string(kJpegLowQuality));
        if (testing::Test::HasFatalFailure()) return;
    }
    args.set_regions(make_roi(goldenDesc, cfg.roi));

    // Qualities of their own for the images of a batch: every odd image takes
    // another of the suite's qualities, one whose case is not listed; partial
    // regions another origin and size, one whose blocks keep clear of
    // quantisation ties (jpeg_varied_roi). When every other quality is listed, a
    // partial case still gives its images regions of their own at its own
    // quality.
    if (!has_image_pairs(cfg)) return;
    const std::vector<JpegParams> candidates =
        op.quality == 50 ? std::vector<JpegParams>{{90}, {10}}
                         : std::vector<JpegParams>{{op.quality == 10 ? 90 : 10}, {50}};
    const JpegParams* other = first_unlisted_case(cfg, candidates);
    if (other == nullptr && cfg.roi != Roi::Partial) return;
    if (other == nullptr) other = &op;
    const std::vector<int> qualities = alternating(n, op.quality, other->quality);
    args.set_regions(jpeg_varied_roi(goldenDesc, cfg.roi));
    further_call<T>(
        other != &op ? Resembled::cases({case_name_of(cfg, *other)}) : Resembled::no_case(),
        image_blocks<T>(args, dst, handle, cfg.dtype, kJpegTolerance(cfg.dtype)),
        [&] {
            // Image i's block from a run with image i's region alone, at
            // image i's quality.
            return per_image_expected(dstInit, goldenDesc, [&](Vexo32u i, T* out) {
                const std::vector<VexotROI> alone = region_of_image_alone(roiVec, i);
                jpeg_compression_distortion_reference<T>(input.data(), out, goldenDesc, cfg.dtype, alone.data(), XYWH,
                                                         qualities[i]);
            });
        },
        [&] {
            for (Vexo32u i = 0; i < n; ++i) quality[i] = qualities[i];
            return vexot_jpeg_compression_distortion(src.ptr(), &desc, dst.ptr(), &desc, quality.data(), roi.data(),
                                                     XYWH, handle.get(), cfg.backend);
        },
        other->name() + " for odd images, regions of their own");
}

// The suite's qualities.
std::vector<JpegParams> jpeg_params() {
    std::vector<JpegParams> v;
    for (int q : kJpegQualities) v.push_back({q});
    return v;
}

class JpegCompressionDistortionTest : public SkipListTest<WithParams<JpegParams>> {};

TEST_P(JpegCompressionDistortionTest, Correctness) {
    const WithParams<JpegParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_jpeg_compression_distortion<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, JpegCompressionDistortionTest,
                         testing::ValuesIn(with_params(jpeg_configs(), jpeg_params())), op_config_name<JpegParams>);

}  // namespace
