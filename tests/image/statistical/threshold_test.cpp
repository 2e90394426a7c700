// Threshold: every region pixel whose channel values all lie within their
// per-channel closed ranges becomes white in every channel, any other pixel
// black; the region's result lands at the destination image's top-left
// corner and is compared exactly.
#include <algorithm>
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
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/threshold_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Bounds of channel 0 on the 0..255 scale; channel c adds c * step to both.
struct ThresholdParams {
    float rawMin;
    float rawMax;
    float step;
    std::string name() const {
        std::string s = "min" + num_token(rawMin) + "_max" + num_token(rawMax);
        if (step != 0.0f) s += "_step" + num_token(step);
        return s;
    }
};

// A raw bound on the element scale, in single precision.
float cutoff_in_dtype(float raw, DType dt) {
    switch (dt) {
    case DType::F16:
    case DType::F32: return raw / 255.0f;
    case DType::I8: return raw - 128.0f;
    default: return raw;
    }
}

template <typename T>
void run_threshold(const TestConfig& cfg, const ThresholdParams& op) {
    const Vexo32u c = channels_of(cfg.layoutIn);
    // The descriptors and regions the library is handed; the comparison
    // reads the case's own copies (inputDesc, goldenDesc, roiVec), never what
    // the call was handed.
    CallArguments args(cfg);
    VexotDesc& srcDesc = args.srcDesc;
    VexotDesc& dstDesc = args.dstDesc;
    PinnedArray<VexotROI>& roi = args.roi;
    const VexotDesc& inputDesc = args.inputDesc;
    const VexotDesc& goldenDesc = args.goldenDesc;
    const std::size_t count = element_count(inputDesc);
    const std::size_t bytes = byte_size(inputDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> minTensor(cfg.backend, static_cast<std::size_t>(n) * c);
    PinnedArray<float> maxTensor(cfg.backend, static_cast<std::size_t>(n) * c);
    // The bounds of each image and channel, the case's own copies: every call
    // hands the library a fresh copy of them.
    std::vector<float> minVec(minTensor.size()), maxVec(maxTensor.size());
    for (Vexo32u i = 0; i < n; ++i) {
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const float shift = static_cast<float>(ch) * op.step;
            minVec[i * c + ch] = cutoff_in_dtype(op.rawMin + shift, cfg.dtype);
            maxVec[i * c + ch] = cutoff_in_dtype(op.rawMax + shift, cfg.dtype);
        }
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    threshold_reference<T>(input.data(), inputDesc, golden.data(), goldenDesc, cfg.dtype, args.roiVec.data(), XYWH,
                           minVec.data(), maxVec.data());

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    // The case's bounds into the arrays the library is handed.
    const auto hand_bounds = [&] {
        for (std::size_t i = 0; i < minVec.size(); ++i) {
            minTensor[i] = minVec[i];
            maxTensor[i] = maxVec[i];
        }
    };
    hand_bounds();
    ASSERT_EQ(vexot_threshold(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, minTensor.data(), maxTensor.data(),
                              roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [dstDesc, roi] = own_copies(args);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // One further call with the bounds in minVec and maxVec and the regions
    // in args.roiVec, compared exactly; `resembled` names the cases whose
    // behaviour it exercises. Its target is built for the call from the
    // case's arguments as they then stand, and ends with it.
    const auto call = [&] {
        hand_bounds();
        return vexot_threshold(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, minTensor.data(), maxTensor.data(),
                               roi.data(), XYWH, handle.get(), cfg.backend);
    };
    const auto further = [&](const Resembled& resembled, const CallName& what) {
        further_call<T>(
            resembled, image_blocks<T>(args, dst, handle, cfg.dtype, kExact(cfg.dtype)),
            [&] {
                std::vector<T> expected = input;
                threshold_reference<T>(input.data(), inputDesc, expected.data(), goldenDesc, cfg.dtype,
                                       args.roiVec.data(), XYWH, minVec.data(), maxVec.data());
                return expected;
            },
            call, what);
    };

    // No input of the parameter sets lies on a bound. Once more with each
    // channel's range spanned by two region pixels, the first of image 0 and
    // the last of the last image: both lie inside their closed ranges, and on
    // every channel one of them lies on the lower bound and one on the upper.
    // The ranges differ per channel, as in the stepped parameter set: where
    // the skip list names that set for this configuration, the call is left
    // out (the stepped case itself runs it, asking nothing).
    const ThresholdParams stepped{29.5f, 100.5f, 40.0f};
    const bool isStepped = op.rawMin == stepped.rawMin && op.rawMax == stepped.rawMax && op.step == stepped.step;
    {
        const RoiBounds first = roi_bounds(args.roiVec[0], XYWH), last = roi_bounds(args.roiVec[n - 1], XYWH);
        const std::size_t p = plane_index(inputDesc, plane_base(inputDesc, 0, 0), first.y0, first.x0);
        const std::size_t q = plane_index(inputDesc, plane_base(inputDesc, n - 1, 0), last.y0 + last.h - 1,
                                          last.x0 + last.w - 1);
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const float a = static_cast<float>(to_double(input[channel_index(inputDesc, p, ch)]));
            const float b = static_cast<float>(to_double(input[channel_index(inputDesc, q, ch)]));
            for (Vexo32u i = 0; i < n; ++i) {
                minVec[i * c + ch] = std::min(a, b);
                maxVec[i * c + ch] = std::max(a, b);
            }
        }
        further(isStepped ? Resembled::no_case() : Resembled::cases({case_name_of(cfg, stepped)}),
                "with each channel's range spanned by two region pixels");
        if (testing::Test::HasFatalFailure()) return;
    }

    // Once more with bounds of their own per image and, in partial cases, the
    // regions of odd images moved: even images keep the case's bounds, odd
    // ones take the whole scale (raw 0 to 255 on every channel, the element
    // type's own lowest and highest values, which the closed range holds), so
    // that their whole block turns white, which the case's bounds never give
    // a three-channel block. A library that reads image 0's (or a
    // neighbour's) bounds or region for every image fails.
    if (!has_image_pairs(cfg)) return;
    for (Vexo32u i = 0; i < n; ++i) {
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const float shift = static_cast<float>(ch) * op.step;
            const bool whole = i % 2 == 1;
            minVec[i * c + ch] = cutoff_in_dtype(whole ? kThresholdWholeScaleMin : op.rawMin + shift, cfg.dtype);
            maxVec[i * c + ch] = cutoff_in_dtype(whole ? kThresholdWholeScaleMax : op.rawMax + shift, cfg.dtype);
        }
    }
    args.set_regions(varied_roi(goldenDesc, cfg.roi));
    further(Resembled::no_case(), "with bounds and regions of their own per image");
}

// 80 configurations on 2x36x55 with every layout pair, then 96 on 2x36x48
// and 1x45x13 with the plain layouts; three parameter sets each.
std::vector<WithParams<ThresholdParams>> threshold_cases() {
    using namespace presets;
    const std::vector<DType> types{DType::U8, DType::F16, DType::F32, DType::I8};
    const std::vector<Roi> regions{Roi::Full, Roi::Partial};
    const std::vector<TestConfig> configs = concat_configs({
        make_configs(types, kLayoutsFullConv, regions, {kTailWidthSize}),
        make_configs(types, kLayoutsFull, regions, {kDefaultSize, Size{1, 45, 13}}),
    });
    return with_params(configs, std::vector<ThresholdParams>{
                                    {29.5f, 100.5f, 0.0f}, {100.5f, 29.5f, 0.0f}, {29.5f, 100.5f, 40.0f}});
}

class ThresholdTest : public SkipListTest<WithParams<ThresholdParams>> {};

TEST_P(ThresholdTest, Correctness) {
    const WithParams<ThresholdParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_threshold<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Statistical, ThresholdTest, testing::ValuesIn(threshold_cases()),
                         op_config_name<ThresholdParams>);

}  // namespace
