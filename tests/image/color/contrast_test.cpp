// Contrast: every value of each image's region moves away from (factor above 1)
// or towards (factor below 1) a pivot, the center, on the 8-bit intensity
// scale; checked against the CPU reference on both backends.
//
// The case body follows the brightness suite's: flat input pattern over the
// whole padded buffer, expected output started as a copy of the input with the
// reference's block at the top-left corner of each image, the destination
// uploaded with the input, one call and the comparison of that block.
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
#include "reference/contrast_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// factor: gain on the distance from the pivot (above 1 spreads the values,
// below 1 draws them in); center: the pivot on the 0..255 scale whatever the
// element type (center / 255 for F16 and F32).
struct ContrastParams {
    float factor;
    float center;
    std::string name() const { return "f" + num_token(factor) + "_c" + num_token(center); }
};

template <typename T>
void run_contrast(const TestConfig& cfg, const ContrastParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    PinnedArray<float> factor(cfg.backend, n);
    PinnedArray<float> center(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        factor[i] = op.factor;
        center[i] = op.center;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    contrast_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roi.data(),
                          XYWH, op.factor, op.center);
    // The comparison reads the case's own descriptor and regions, never what
    // the call may have left in the arguments it got by pointer.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_contrast(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, factor.data(), center.data(),
                             roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> contrast_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

class ContrastTest : public SkipListTest<WithParams<ContrastParams>> {};

TEST_P(ContrastTest, Correctness) {
    const WithParams<ContrastParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_contrast<T>(p.cfg, p.op);
        // 128 is the usual default pivot: a second call with another pivot and
        // gain fails a library that never reads the centre array.
        if (!HasFatalFailure()) run_contrast<T>(p.cfg, ContrastParams{0.6f, 60.0f});
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ContrastTest,
                         testing::ValuesIn(with_params(contrast_configs(),
                                                       std::vector<ContrastParams>{{1.75f, 128.0f}})),
                         op_config_name<ContrastParams>);

}  // namespace
