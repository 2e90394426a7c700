// Blend: every value of the region-sized block of each destination image is
// alpha * first + (1 - alpha) * second, the two sources read at the image's
// region; checked against the CPU reference on both backends.
//
// The case body follows the brightness suite's with two sources: the first
// filled with salt 0, the second with salt 1 (both whole, row slack included),
// the expected output and the uploaded destination both started from the
// first source, one call and the comparison of the block.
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
#include "reference/blend_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Weight of the first source; the second gets 1 - alpha. The blend works on
// the stored values (I8 from -128 to 127, unshifted; F16 and F32 on the unit
// scale), rounds the integer types to even and saturates, and clamps the float
// types to [0, 1]. One alpha per image, all equal here.
// (s1 - s2) * alpha + s2 is one fused multiply-add in the reference.
struct BlendParams {
    float alpha;
    std::string name() const { return "a" + num_token(alpha); }
};

template <typename T>
void run_blend(const TestConfig& cfg, const BlendParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);  // both sources
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    PinnedArray<float> alpha(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        alpha[i] = op.alpha;
        roi[i] = roiVec[i];
    }

    std::vector<T> input1(count), input2(count), golden(count), actual(count);
    fill_input<T>(input1.data(), count, cfg.dtype, 0);
    fill_input<T>(input2.data(), count, cfg.dtype, 1);
    golden = input1;
    blend_reference<T>(input1.data(), input2.data(), srcDesc, golden.data(), dstDesc, cfg.dtype,
                       roi.data(), XYWH, op.alpha);
    // The comparison reads the case's own descriptor and regions, never what
    // the call may have left in the arguments it got by pointer.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src1(cfg.backend, bytes);
    DeviceTensor src2(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src1.write(input1.data(), bytes);
    src2.write(input2.data(), bytes);
    dst.write(input1.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_blend(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, alpha.data(),
                          roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> blend_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

class BlendTest : public SkipListTest<WithParams<BlendParams>> {};

TEST_P(BlendTest, Correctness) {
    const WithParams<BlendParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_blend<T>(p.cfg, p.op);
        // A weight inside [0, 1] never leaves the type's range: a second call
        // with a weight beyond it reaches both ends, so a library that wraps
        // or leaves the result unclamped fails.
        if (!HasFatalFailure()) run_blend<T>(p.cfg, BlendParams{1.5f});
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, BlendTest,
                         testing::ValuesIn(with_params(blend_configs(),
                                                       std::vector<BlendParams>{{0.75f}})),
                         op_config_name<BlendParams>);

}  // namespace
