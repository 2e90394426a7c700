// Spatter: the pattern is the library's own, so two properties are checked.
// Identity: an input that already holds the colour comes back as the colour.
// ChannelBand: every output value lies between the source value and the
// colour's value of its own channel, widened by a small margin, and some value
// has moved off the source.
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
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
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
                            result = testing::AssertionFailure()
                                     << "outside the src/colour band at n=" << n << " c=" << c << " row=" << j
                                     << " col=" << i << ": actual=" << a << " src=" << s << " spatterValue=" << v
                                     << " band=[" << lo << ", " << hi << "]";
                        }
                    });
    return result;
}

// Success when some element of the region block differs from the source
// element at its place in the region.
template <typename T>
testing::AssertionResult check_block_changed(const T* actual, const T* src, const VexotDesc& sd, const VexotDesc& dd,
                                             const VexotROI* roi) {
    std::size_t visited = 0;
    bool changed = false;
    for_each_roi_io(sd, dd, roi, XYWH, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t si, std::size_t di) {
        ++visited;
        if (!(to_double(actual[di]) == to_double(src[si]))) changed = true;
    });
    if (changed) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "all " << visited << " values of the region block equal the source";
}

template <typename T>
void run_spatter_identity(const TestConfig& cfg) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];
    std::vector<T> input(element_count(srcDesc)), dstInit(element_count(dstDesc)), golden(element_count(dstDesc)),
        actual(element_count(dstDesc));
    for_each_image_element(srcDesc, [&](Vexo32u, Vexo32u c, Vexo32u, Vexo32u, std::size_t idx) {
        input[idx] = from_double<T>(spatter_color_stored(kGreyColor, srcDesc.c, c, cfg.dtype));
    });
    for_each_image_element(dstDesc, [&](Vexo32u, Vexo32u c, Vexo32u, Vexo32u, std::size_t idx) {
        golden[idx] = from_double<T>(spatter_color_stored(kGreyColor, dstDesc.c, c, cfg.dtype));
    });
    fill_input<T>(dstInit.data(), dstInit.size(), cfg.dtype, 1);
    spatter_identity_reference<T>(golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, kGreyColor);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_spatter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kGreyColor, roi.data(), XYWH, handle.get(),
                            cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kSpatterTolerance(cfg.dtype)));
}

template <typename T>
void run_spatter_channel_band(const TestConfig& cfg) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];
    std::vector<T> input(count), actual(count);
    fill_input_image<T>(input.data(), srcDesc, cfg.dtype, 0);
    const VexotDesc sd = srcDesc, dd = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);
    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_spatter(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, kAsymmetricColor, roi.data(), XYWH, handle.get(),
                            cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(check_channel_band<T>(actual.data(), input.data(), sd, dd, cfg.dtype, roiVec.data(),
                                      kAsymmetricColor, spatter_band_eps(cfg.dtype)));
    // The band holds for an unchanged source too, so some value of the block
    // must also have moved toward the colour: the patterned input differs
    // from the colour almost everywhere, so any drop in a region shows.
    EXPECT_TRUE(check_block_changed<T>(actual.data(), input.data(), sd, dd, roiVec.data()))
        << "spatter left every value of the region as it was in the source";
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
