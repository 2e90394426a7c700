// Spatter: the pattern is the library's own, so two properties are checked,
// which hold for any pattern. Identity: an input that already holds the
// colour comes back as the colour. ChannelBand: every output value lies
// between the source value and the colour's value of its own channel,
// widened by a small margin, again with the destination started outside the
// band. Both hold again with regions of each image's own.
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
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "framework/value_text.hpp"
#include "reference/spatter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

enum class Check : int { Identity = 0, ChannelBand = 1 };

struct SpatterParams {
    Check check;
    std::string name() const {
        switch (check) {
        case Check::Identity: return "Identity";
        case Check::ChannelBand: return "ChannelBand";
        }
        return "UNK";
    }
};

const VexotRGB kGreyColor{160, 160, 160};
const VexotRGB kAsymmetricColor{200, 90, 20};
// A grey whose mean of R, G and B is not whole (160 2/3): a one-channel
// image takes it rounded, 161 in the 8-bit codes, not 160. Every colour of
// 8-bit components is one the operation takes, its one-channel value the
// mean rounded, so a refusal of this one fails.
const VexotRGB kUnevenGreyColor{160, 160, 162};
constexpr Tolerance kSpatterTolerance{0, 0, 0, 0.001, 0.000001};

double spatter_band_eps(DType dt) {
    switch (dt) {
    case DType::U8:
    case DType::I8: return 0.5;
    case DType::F16: return 0.001;
    case DType::F32: return 0.000001;
    default: return 0;
    }
}

template <class F>
void dispatch(DType dt, F fn) {
    switch (dt) {
    case DType::U8: fn((unsigned char){}); return;
    case DType::F16: fn(half_float::half{}); return;
    case DType::F32: fn(float{}); return;
    case DType::I8: fn((signed char){}); return;
    default: break;
    }
    FAIL() << "unsupported dtype for spatter";
}

template <typename T>
testing::AssertionResult check_channel_band(const T* actual, const T* src, const VexotDesc& sd, const VexotDesc& dd,
                                            DType dt, const VexotROI* roi, VexotRGB color, double eps) {
    testing::AssertionResult result = testing::AssertionSuccess();
    bool failed = false;
    for_each_roi_io(sd, dd, roi, XYWH,
                    [&](Vexo32u n, Vexo32u c, Vexo32u j, Vexo32u i, std::size_t si, std::size_t di) {
                        if (failed) return;
                        const double s = to_double(src[si]);
                        const double v = spatter_color_stored(color, sd.c, c, dt);
                        const double a = to_double(actual[di]);
                        const double lo = std::min(v, s) - eps, hi = std::max(v, s) + eps;
                        if (a < lo || a > hi) {
                            failed = true;
                            // Every number apart from the actual value, which
                            // is apart from the band's end it passed.
                            const double end = a < lo ? lo : hi;
                            result = testing::AssertionFailure()
                                     << "outside the src/colour band at n=" << n << " c=" << c << " row=" << j
                                     << " col=" << i << ": actual=" << value_text(a, end) << " src=" << value_text(s, a)
                                     << " spatterValue=" << value_text(v, a) << " band=[" << value_text(lo, a) << ", "
                                     << value_text(hi, a) << "]";
                        }
                    });
    return result;
}

// A destination start outside the band of every compared element: the
// type's black where it lies below the band, else its top (the colour's
// values lie strictly inside the type's range, so one of the two always
// lies outside). A library that leaves any element unwritten fails the band.
// The band of a further call is that of its source: its "expected output".
template <typename T>
std::vector<T> start_outside_band(const std::vector<T>& input, const VexotDesc& sd, const VexotDesc& dd,
                                  const std::vector<T>& start, DType dt, const std::vector<VexotROI>& rois,
                                  VexotRGB color, double eps) {
    std::vector<T> out = start;
    const double black = from_unit(0.0, dt), top = from_unit(1.0, dt);
    for_each_roi_io(sd, dd, rois.data(), XYWH,
                    [&](Vexo32u, Vexo32u ch, Vexo32u, Vexo32u, std::size_t si, std::size_t di) {
                        const double lo = std::min(spatter_color_stored(color, sd.c, ch, dt), to_double(input[si]));
                        out[di] = from_double<T>(black < lo - eps ? black : top);
                    });
    return out;
}

template <typename T>
void run_spatter_identity(const TestConfig& cfg) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    const VexotDesc& sd = c.inputDesc;
    const VexotDesc& dd = c.goldenDesc;
    std::vector<T> input(element_count(sd));
    for_each_image_element(sd, [&](Vexo32u, Vexo32u ch, Vexo32u, Vexo32u, std::size_t idx) {
        input[idx] = from_double<T>(spatter_color_stored(kGreyColor, sd.c, ch, cfg.dtype));
    });
    // The destination start outside the blocks: the colour on every logical
    // element, as the identity gives it.
    for_each_image_element(dd, [&](Vexo32u, Vexo32u ch, Vexo32u, Vexo32u, std::size_t idx) {
        c.golden[idx] = from_double<T>(spatter_color_stored(kGreyColor, dd.c, ch, cfg.dtype));
    });
    spatter_identity_reference<T>(c.golden.data(), dd, cfg.dtype, c.roiVec.data(), XYWH, kGreyColor);
    std::copy(input.begin(), input.end(), c.src.begin());
    c.srcDev.write(c.src.data(), c.imageBytes);

    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_spatter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kGreyColor, roi.data(), XYWH, handle.get(),
                                cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kSpatterTolerance(cfg.dtype)));
    }

    // The colour takes one value for the whole batch; the regions are each
    // image's own: in a partial-region case odd images get a region of
    // another origin and size, and each image's block is the colour over its
    // own region's size. The call exercises what the case itself exercises
    // and asks the skip list nothing.
    moved_regions_further_call(
        c, cfg, kSpatterTolerance(cfg.dtype), Resembled::no_case(),
        [&](T* out) {
            spatter_identity_reference<T>(out, dd, cfg.dtype, c.roiVec.data(), XYWH, kGreyColor);
        },
        [&] {
            return vexot_spatter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, kGreyColor, c.roi.data(), XYWH,
                                 c.handle.get(), cfg.backend);
        });
    if (testing::Test::HasFatalFailure()) return;

    // Again with a colour whose grey (the one channel's value) is not a
    // whole code: the input holds that colour, so wherever a drop falls the
    // output stays the colour only if the library's grey is the rounded mean.
    // The call exercises what the case itself exercises and asks the skip
    // list nothing.
    c.set_regions(make_roi(sd, cfg.roi));
    std::vector<T> uneven(element_count(sd));
    for_each_image_element(sd, [&](Vexo32u, Vexo32u ch, Vexo32u, Vexo32u, std::size_t idx) {
        uneven[idx] = from_double<T>(spatter_color_stored(kUnevenGreyColor, sd.c, ch, cfg.dtype));
    });
    reference_further_call(
        c, cfg.dtype, kSpatterTolerance(cfg.dtype), Resembled::no_case(),
        [&](T* out) {
            spatter_identity_reference<T>(out, dd, cfg.dtype, c.roiVec.data(), XYWH, kUnevenGreyColor);
        },
        [&] {
            return vexot_spatter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, kUnevenGreyColor, c.roi.data(),
                                 XYWH, c.handle.get(), cfg.backend);
        },
        "an input of the colour {160, 160, 162}", &uneven);
}

template <typename T>
void run_spatter_channel_band(const TestConfig& cfg) {
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const VexotDesc& sd = c.inputDesc;
    const VexotDesc& dd = c.goldenDesc;
    std::vector<T> input(c.count);
    fill_input_image<T>(input.data(), sd, cfg.dtype, 0);
    std::copy(input.begin(), input.end(), c.src.begin());
    c.srcDev.write(input.data(), c.imageBytes);
    c.dst.write(input.data(), c.imageBytes);

    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_spatter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kAsymmetricColor, roi.data(), XYWH,
                                handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The check reads the case's own copies of the source, its
        // descriptors and its regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        const VexotDesc& srcDesc = c.inputDesc;
        EXPECT_TRUE(check_channel_band<T>(actual.data(), input.data(), srcDesc, dstDesc, cfg.dtype, roi.data(),
                                          kAsymmetricColor, spatter_band_eps(cfg.dtype)));
    }

    // The band holds for a source left as it is, and the pattern, its
    // density included, is the library's own: no call may expect some value
    // to have moved. Again with the destination started outside the band in
    // every compared element, so that a library that writes only where it
    // puts drops, or nothing, fails; in a partial-region case of two or more
    // images with regions of each image's own (odd images another origin and
    // size), the band taken over each image's own region. The call exercises
    // what the case itself exercises and asks the skip list nothing.
    const bool varied = has_image_pairs(cfg) && cfg.roi == Roi::Partial;
    if (varied) c.set_regions(varied_roi(sd, cfg.roi));
    const double eps = spatter_band_eps(cfg.dtype);
    effect_further_call(
        c, Resembled::no_case(),
        blocks_checked<T>(
            c,
            [&](const std::vector<T>& source) {
                return start_outside_band(source, sd, dd, source, cfg.dtype, c.roiVec, kAsymmetricColor, eps);
            },
            [&](const std::vector<T>& output, const std::vector<T>& source) {
                return check_channel_band<T>(output.data(), source.data(), sd, dd, cfg.dtype, c.roiVec.data(),
                                             kAsymmetricColor, eps);
            }),
        [&] {
            return input;
        },
        [&] {
            return vexot_spatter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, kAsymmetricColor, c.roi.data(),
                                 XYWH, c.handle.get(), cfg.backend);
        },
        varied ? "destination started outside the band, regions of each image's own"
               : "destination started outside the band");
}

std::vector<WithParams<SpatterParams>> spatter_configs() {
    return with_params(layout_sweep_configs(presets::kImageDTypes),
                       std::vector<SpatterParams>{{Check::Identity}, {Check::ChannelBand}});
}

class SpatterTest : public SkipListTest<WithParams<SpatterParams>> {};

TEST_P(SpatterTest, Correctness) {
    const WithParams<SpatterParams>& p = GetParam();
    const TestConfig& cfg = p.cfg;
    switch (p.op.check) {
    case Check::Identity:
        dispatch(cfg.dtype, [&](auto tag) { run_spatter_identity<decltype(tag)>(cfg); });
        break;
    case Check::ChannelBand:
        dispatch(cfg.dtype, [&](auto tag) { run_spatter_channel_band<decltype(tag)>(cfg); });
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, SpatterTest, testing::ValuesIn(spatter_configs()),
                         op_config_name<SpatterParams>);

}  // namespace
