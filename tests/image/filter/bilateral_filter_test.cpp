// Bilateral filter: every region pixel replaced by the mean of its window
// weighted by the tap's distance and by its difference from the pixel's own
// value, checked against the CPU reference on both backends, down to sigmas
// of 1e-20 and windows larger than the region; and the negative suite, which
// expects out-of-contract kernels, sigmas and borders to be refused.
#include <cstddef>
#include <cstdio>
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
#include "framework/window_filter_driver.hpp"
#include "reference/bilateral_filter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// The case-name token of a sigma: num_token for 0 and values from 0.001 up,
// "%g" (with '-' as 'n' and '.' as 'p') for tiny, negative or NaN values.
std::string sigma_token(float v) {
    if (v == 0.0f || v >= 0.001f) return num_token(v);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    std::string s(buf);
    for (char& ch : s) {
        if (ch == '-') ch = 'n';
        else if (ch == '.') ch = 'p';
    }
    return s;
}

struct BilateralFilterParams {
    Vexo32u kernelSize;
    float stdDevSpace;     // pixels, image 0
    float rawStdDevRange;  // 0..255 intensity scale, image 0
    std::string name() const {
        return "k" + std::to_string(kernelSize) + "_ss" + sigma_token(stdDevSpace) + "_sr" +
               sigma_token(rawStdDevRange);
    }
};

constexpr Tolerance kBilateralFilterTolerance{1, 1, 1, 0.01, 0.001};

const std::vector<Size> kSmallRoiSizes{{2, 1, 1}, {2, 2, 2}, {2, 1, 20}, {2, 20, 1}, {1, 8, 8}, {1, 9, 9}};

// Image n of a batch gets v * (1 + 0.5 n).
float per_image(float v, Vexo32u n) { return v * (1.0f + 0.5f * static_cast<float>(n)); }

// A range sigma on the 0..255 scale in the element type's stored scale.
float range_in_dtype(float raw, DType dt) {
    return (dt == DType::F16 || dt == DType::F32) ? raw / 255.0f : raw;
}

template <typename T>
void run_bilateral_filter(const TestConfig& cfg, const BilateralFilterParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> stdDevSpaceTensor(cfg.backend, n);
    PinnedArray<float> stdDevRangeTensor(cfg.backend, n);
    // The case's own copies of the sigmas, for the further call.
    std::vector<float> spaceSigmas(n), rangeSigmas(n);
    for (Vexo32u i = 0; i < n; ++i) {
        spaceSigmas[i] = stdDevSpaceTensor[i] = per_image(op.stdDevSpace, i);
        rangeSigmas[i] = stdDevRangeTensor[i] = range_in_dtype(per_image(op.rawStdDevRange, i), cfg.dtype);
    }
    bilateral_filter_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                  op.kernelSize, spaceSigmas.data(), rangeSigmas.data());

    {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_bilateral_filter(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, stdDevSpaceTensor.data(),
                                         stdDevRangeTensor.data(), op.kernelSize, VexotImageBorderType::REPLICATE,
                                         roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   kBilateralFilterTolerance(cfg.dtype)));
    }

    // The sigmas already differ by image: partial regions differ as well.
    window_further_call_images_apart(
        c, cfg, ImagesApart::Regions, Resembled::no_case(), kBilateralFilterTolerance(cfg.dtype),
        {{stdDevSpaceTensor, spaceSigmas}, {stdDevRangeTensor, rangeSigmas}},
        [&](Vexo32u, const VexotROI* rois, T* out) {
            bilateral_filter_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH,
                                          op.kernelSize, spaceSigmas.data(), rangeSigmas.data());
        },
        [&] {
            return vexot_bilateral_filter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, stdDevSpaceTensor.data(),
                                          stdDevRangeTensor.data(), op.kernelSize, VexotImageBorderType::REPLICATE,
                                          c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        });
}

std::vector<WithParams<BilateralFilterParams>> bilateral_filter_configs() {
    using namespace presets;
    const std::vector<BilateralFilterParams> params{
        {3, 1.0f, 25.0f},   {5, 1.0f, 25.0f},   {7, 1.0f, 25.0f},     {9, 1.0f, 25.0f},   {5, 0.25f, 25.0f},
        {5, 5.0f, 25.0f},   {5, 1.0f, 0.1f},    {5, 1.0f, 10000.0f},  {5, 1e-20f, 25.0f}, {5, 1.0f, 1e-20f}};
    return with_params(concat_configs({layout_sweep_configs(kDefaultDTypes),
                                       make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full}, kSmallRoiSizes)}),
                       params);
}

class BilateralFilterTest : public SkipListTest<WithParams<BilateralFilterParams>> {};

TEST_P(BilateralFilterTest, Correctness) {
    const WithParams<BilateralFilterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_bilateral_filter<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Filter, BilateralFilterTest, testing::ValuesIn(bilateral_filter_configs()),
                         op_config_name<BilateralFilterParams>);

// ---- negative suite --------------------------------------------------------

struct BilateralFilterNegativeParams {
    Vexo32u kernelSize;
    float stdDevSpace;
    float rawStdDevRange;
    VexotImageBorderType borderType;
    std::string name() const {
        return "k" + std::to_string(kernelSize) + "_ss" + num_token(stdDevSpace) + "_sr" + num_token(rawStdDevRange) +
               (borderType != VexotImageBorderType::REPLICATE ? "_constant" : "");
    }
};

void run_bilateral_filter_negative(const TestConfig& cfg, const BilateralFilterNegativeParams& op) {
    NegativeImageCase c(cfg);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> stdDevSpaceTensor(cfg.backend, n);
    PinnedArray<float> stdDevRangeTensor(cfg.backend, n);
    fill_per_image(stdDevSpaceTensor, n, op.stdDevSpace);
    fill_per_image(stdDevRangeTensor, n, range_in_dtype(op.rawStdDevRange, cfg.dtype));
    const VexoStatus status = vexot_bilateral_filter(c.src.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc,
                                                     stdDevSpaceTensor.data(), stdDevRangeTensor.data(),
                                                     op.kernelSize, op.borderType, c.roi.data(), XYWH,
                                                     c.handle.get(), cfg.backend);
    c.handle.sync();
    EXPECT_NE(status, VEXO_SUCCESS) << "bilateral_filter accepted out-of-contract arguments (" << op.name() << ")";

    // A record whose bad argument is a sigma: once more with that sigma in the
    // last image alone and once more in the first image alone, every other
    // image with the valid base record's sigmas, so that a library that checks
    // only image 0's sigmas, or only the last image's, accepts one of them.
    const BilateralFilterNegativeParams base{5, 1.0f, 25.0f, VexotImageBorderType::REPLICATE};
    const bool badSigma = op.kernelSize == base.kernelSize && op.borderType == base.borderType &&
                          (op.stdDevSpace != base.stdDevSpace || op.rawStdDevRange != base.rawStdDevRange);
    if (!badSigma || !has_image_pairs(cfg)) return;
    const VexotDesc desc = make_src_descriptor(cfg, true);
    CallArguments args(cfg.backend, desc, desc, make_roi(desc, cfg.roi));
    for (const AloneAt& alone : either_end_alone(n)) {
        for (Vexo32u i = 0; i < n; ++i) {
            const bool bad = i == alone.index;
            stdDevSpaceTensor[i] = bad ? op.stdDevSpace : base.stdDevSpace;
            stdDevRangeTensor[i] = range_in_dtype(bad ? op.rawStdDevRange : base.rawStdDevRange, cfg.dtype);
        }
        refused_further_call(
            Resembled::no_case(), args, c.handle,
            [&] {
                return vexot_bilateral_filter(c.src.ptr(), &args.srcDesc, c.dst.ptr(), &args.dstDesc,
                                              stdDevSpaceTensor.data(), stdDevRangeTensor.data(), op.kernelSize,
                                              op.borderType, args.roi.data(), XYWH, c.handle.get(), cfg.backend);
            },
            "stdDevSpace " + num_text(op.stdDevSpace) + " / stdDevRange " + num_text(op.rawStdDevRange) + " in the " +
                alone.where + " image alone");
    }
}

class BilateralFilterNegativeTest : public SkipListTest<WithParams<BilateralFilterNegativeParams>> {};

TEST_P(BilateralFilterNegativeTest, Negative) {
    const WithParams<BilateralFilterNegativeParams>& p = GetParam();
    run_bilateral_filter_negative(p.cfg, p.op);
}

INSTANTIATE_TEST_SUITE_P(
    Image_Filter, BilateralFilterNegativeTest,
    testing::ValuesIn(with_params(make_configs({DType::U8}, {Layout::PKD3}, {Roi::Full}, {presets::kDefaultSize}),
                                  std::vector<BilateralFilterNegativeParams>{
                                      {4, 1.0f, 25.0f, VexotImageBorderType::REPLICATE},
                                      {11, 1.0f, 25.0f, VexotImageBorderType::REPLICATE},
                                      {5, 0.0f, 25.0f, VexotImageBorderType::REPLICATE},
                                      {5, 1.0f, 0.0f, VexotImageBorderType::REPLICATE},
                                      {5, -1.0f, 25.0f, VexotImageBorderType::REPLICATE},
                                      {5, 1.0f, -25.0f, VexotImageBorderType::REPLICATE},
                                      {5, 1.0f, 25.0f, VexotImageBorderType::CONSTANT}})),
    op_config_name<BilateralFilterNegativeParams>);

}  // namespace
