// Non-linear blend: two inputs mixed with a Gaussian weight centred on each
// image's region (the first input at the centre, the second far from it), at
// two standard deviations, checked against the CPU reference within the
// rounding tolerance.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dropout_driver.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/non_linear_blend_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct NonLinearBlendParams {
    float stdDev;
    std::string name() const { return "s" + num_token(stdDev); }
};

// The regions of the second call: the top-left quarter of every image, whose
// centre lies away from the image's centre. The case's own regions are the
// whole image or centred in it, so a weight centred on the image rather than
// on the region passes nearly all of them.
std::vector<VexotROI> top_left_quarter(const VexotDesc& d) {
    std::vector<VexotROI> rois(d.n);
    for (VexotROI& r : rois) r.xywhROI = {{0, 0}, static_cast<int>(d.w / 2), static_cast<int>(d.h / 2)};
    return rois;
}

template <typename T>
void run_non_linear_blend(const TestConfig& cfg, const NonLinearBlendParams& op) {
    // The first input is the case's source; the references and comparisons
    // read the case's own descriptors and regions, and every call gets fresh
    // copies.
    ImageCase<T> c(cfg, 0, DstStart::CopyOfSource);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> stdDev(cfg.backend, n);
    std::vector<float> stdDevVec(n, op.stdDev);
    std::vector<T> input2(c.count);
    fill_input<T>(input2.data(), c.count, cfg.dtype, 1);
    DeviceTensor src2(cfg.backend, c.imageBytes);
    src2.write(input2.data(), c.imageBytes);
    HandedArrays handed;
    handed.add(stdDev, stdDevVec).hand_over();
    auto call = [&] {
        return vexot_non_linear_blend(c.srcDev.ptr(), src2.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, stdDev.data(),
                                      c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };
    auto reference = [&](T* out) {
        non_linear_blend_reference<T>(c.image, input2.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype,
                                      c.roiVec.data(), XYWH, op.stdDev);
    };

    reference(c.golden.data());
    {
        auto [src1, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_non_linear_blend(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, stdDev.data(),
                                         roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(
            compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kRoundingTolerance(cfg.dtype)));
    }

    // Regions whose centre lies away from the image's centre: what a partial
    // region of the same configuration exercises, that case named in a
    // whole-image case (a partial case exercises its own).
    TestConfig partial = cfg;
    partial.roi = Roi::Partial;
    const std::vector<VexotROI> quarter = top_left_quarter(c.inputDesc);
    const RoiBounds b = roi_bounds(quarter[0], XYWH);
    call_with_regions(c, cfg, quarter, handed,
                      cfg.roi == Roi::Partial ? Resembled::no_case() : Resembled::cases({case_name_of(partial, op)}),
                      kRoundingTolerance(cfg.dtype), reference, call,
                      "regions {" + std::to_string(b.x0) + ", " + std::to_string(b.y0) + ", " + std::to_string(b.w) +
                          ", " + std::to_string(b.h) + "}");

    // Odd images with the other standard deviation of the suite (15 and 50),
    // which its case of the same configuration exercises; partial regions
    // differ per image.
    const NonLinearBlendParams other{op.stdDev == 15.0f ? 50.0f : 15.0f};
    for (Vexo32u i = 0; i < n; ++i) stdDevVec[i] = i % 2 == 0 ? op.stdDev : other.stdDev;
    const std::vector<VexotROI> rois = regions_apart(c, cfg);
    call_with_images_apart_image_by_image(
        c, cfg, rois, handed, Resembled::cases({case_name_of(cfg, other)}), kRoundingTolerance(cfg.dtype),
        [&](Vexo32u i, T* out) {
            const std::vector<VexotROI> own = regions_of_image(c.roiVec, i);
            non_linear_blend_reference<T>(c.image, input2.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype,
                                          own.data(), XYWH, stdDevVec[i]);
        },
        call);
}

class NonLinearBlendTest : public SkipListTest<WithParams<NonLinearBlendParams>> {};

TEST_P(NonLinearBlendTest, Correctness) {
    const WithParams<NonLinearBlendParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_non_linear_blend<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, NonLinearBlendTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<NonLinearBlendParams>{{15.0f}, {50.0f}})),
                         op_config_name<NonLinearBlendParams>);

}  // namespace
