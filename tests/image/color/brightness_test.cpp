// Brightness: every value of each image's region becomes alpha * value + beta on
// the 8-bit intensity scale, checked against the CPU reference on both backends.
//
// The case body is the pattern of every colour point-operation suite: the flat
// input pattern over the whole padded buffer, the expected output started as a
// copy of the input with the reference's region-sized block at the top-left
// corner of each image, the destination uploaded with the input, one call, and
// the comparison of exactly that block.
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
#include "reference/brightness_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// alpha: plain gain for every element type; beta: offset on the 0..255 scale
// (the reference divides it by 255 for F16 and F32, the library gets it as is).
struct BrightnessParams {
    float alpha;
    float beta;
    std::string name() const { return "a" + num_token(alpha) + "_b" + num_token(beta); }
};

template <typename T>
void run_brightness(const TestConfig& cfg, const BrightnessParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    // Source and destination have the same nStride for every case of the list.
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<float> alpha(cfg.backend, n);
    PinnedArray<float> beta(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        alpha[i] = op.alpha;
        beta[i] = op.beta;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    brightness_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roi.data(),
                            XYWH, op.alpha, op.beta);
    // The call gets the descriptors and the region array through pointers: the
    // comparison reads the case's own copies, never what the call left there.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_brightness(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, alpha.data(), beta.data(),
                               roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));
}

// 80 cases on the tail width 2x36x55 with every layout pair, then 96 on
// 2x36x48 and 1x45x13 with the plain layouts.
std::vector<TestConfig> brightness_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

class BrightnessTest : public SkipListTest<WithParams<BrightnessParams>> {};

TEST_P(BrightnessTest, Correctness) {
    const WithParams<BrightnessParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_brightness<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, BrightnessTest,
                         testing::ValuesIn(with_params(brightness_configs(),
                                                       std::vector<BrightnessParams>{{1.75f, 50.0f}})),
                         op_config_name<BrightnessParams>);

}  // namespace
