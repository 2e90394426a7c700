// Gamma correction: every value of each image's region, on the unit intensity
// scale, is raised to the power gamma; checked against the CPU reference on
// both backends.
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
#include "reference/gamma_correction_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// The exponent, applied on the unit scale (I8 values moved up by 128 first);
// 0 and full scale map to themselves. The reference widens the float as stored
// (2.2f is 2.2000000476837158), the very value the library receives, not the
// decimal 2.2.
struct GammaCorrectionParams {
    float gamma;
    std::string name() const { return "g" + num_token(gamma); }
};

template <typename T>
void run_gamma_correction(const TestConfig& cfg, const GammaCorrectionParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    PinnedArray<float> gamma(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        gamma[i] = op.gamma;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    gamma_correction_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype,
                                  roi.data(), XYWH, op.gamma);
    // The comparison reads the case's own descriptor and regions, never what
    // the call may have left in the arguments it got by pointer.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_gamma_correction(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, gamma.data(),
                                     roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> gamma_correction_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

class GammaCorrectionTest : public SkipListTest<WithParams<GammaCorrectionParams>> {};

TEST_P(GammaCorrectionTest, Correctness) {
    const WithParams<GammaCorrectionParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_gamma_correction<T>(p.cfg, p.op);
        // 2.2 is the usual default exponent: a second call with an exponent
        // below 1 fails a library that never reads the gamma array.
        if (!HasFatalFailure()) run_gamma_correction<T>(p.cfg, GammaCorrectionParams{0.45f});
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, GammaCorrectionTest,
                         testing::ValuesIn(with_params(gamma_correction_configs(),
                                                       std::vector<GammaCorrectionParams>{{2.2f}})),
                         op_config_name<GammaCorrectionParams>);

}  // namespace
