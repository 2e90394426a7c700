// Gaussian filter: every region pixel replaced by its k x k window weighted
// by a normalised Gaussian of one standard deviation, the window clamped
// into the region, checked against the CPU reference on both backends with
// the source images behind a byte offset.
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
#include "framework/tolerance.hpp"
#include "framework/window_filter_driver.hpp"
#include "reference/gaussian_filter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct GaussianFilterParams {
    Vexo32u kernelSize;
    float stdDev;
    std::string name() const { return "k" + std::to_string(kernelSize) + "_sd" + num_token(stdDev); }
    bool operator==(const GaussianFilterParams& o) const { return kernelSize == o.kernelSize && stdDev == o.stdDev; }
};

// The parameter sets of the layout sweep.
const std::vector<GaussianFilterParams> kGaussianFilterParams{{3, 1.0f}, {5, 1.0f}, {7, 1.0f},
                                                              {9, 1.0f}, {5, 0.25f}, {5, 5.0f}};

constexpr Tolerance kGaussianFilterTolerance{1, 1, 1, 0.01, 0.001};

template <typename T>
void run_gaussian_filter(const TestConfig& cfg, const GaussianFilterParams& op) {
    ImageCase<T> c(cfg, window_offset_bytes(op.kernelSize), DstStart::CopyOfSource);
    PinnedArray<float> stdDev(cfg.backend, cfg.size.n);
    fill_per_image(stdDev, cfg.size.n, op.stdDev);
    gaussian_filter_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                 op.kernelSize, op.stdDev);

    {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_gaussian_filter(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, stdDev.data(), op.kernelSize,
                                        VexotImageBorderType::REPLICATE, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kGaussianFilterTolerance(cfg.dtype)));
    }

    // Odd images get another deviation (0.25, a window close to the pixel
    // itself, or 1 for the 0.25 cases). Where the sweep holds a case of this
    // kernel with that deviation, the call exercises what that case does.
    const float other = op.stdDev == 0.25f ? 1.0f : 0.25f;
    const std::vector<float> stdDevs = alternating(cfg.size.n, op.stdDev, other);
    const GaussianFilterParams odd{op.kernelSize, other};
    const bool oddRegistered =
        std::find(kGaussianFilterParams.begin(), kGaussianFilterParams.end(), odd) != kGaussianFilterParams.end();
    const std::vector<GaussianFilterParams> resembles =
        oddRegistered ? std::vector<GaussianFilterParams>{odd} : std::vector<GaussianFilterParams>{};
    window_further_call_images_apart(
        c, cfg, ImagesApart::ValuesAndRegions, resembled_cases(cfg, op, resembles), kGaussianFilterTolerance(cfg.dtype),
        {{stdDev, stdDevs}},
        [&](Vexo32u i, const VexotROI* rois, T* out) {
            gaussian_filter_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, op.kernelSize,
                                         stdDevs[i]);
        },
        [&] {
            return vexot_gaussian_filter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, stdDev.data(),
                                         op.kernelSize, VexotImageBorderType::REPLICATE, c.roi.data(), XYWH,
                                         c.handle.get(), cfg.backend);
        });
}

std::vector<WithParams<GaussianFilterParams>> gaussian_filter_configs() {
    std::vector<WithParams<GaussianFilterParams>> out =
        with_params(layout_sweep_configs(presets::kDefaultDTypes), kGaussianFilterParams);
    append_narrow_host_cases(out, [](Vexo32u kernelSize) { return GaussianFilterParams{kernelSize, 1.0f}; });
    return out;
}

class GaussianFilterTest : public SkipListTest<WithParams<GaussianFilterParams>> {};

TEST_P(GaussianFilterTest, Correctness) {
    const WithParams<GaussianFilterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_gaussian_filter<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Filter, GaussianFilterTest, testing::ValuesIn(gaussian_filter_configs()),
                         op_config_name<GaussianFilterParams>);

}  // namespace
