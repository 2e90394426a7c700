// Exposure: every value of each image's region, on the unit intensity scale,
// is multiplied by 2 raised to the image's exposure factor; checked against the
// CPU reference on both backends.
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
#include "reference/exposure_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// The multiplier is 2 to the power exposureFactor: 0.5 gives the square root
// of 2, -1 halves every intensity. The library gets the factor as a float per
// image; the reference widens that float and takes exp2 of it once, then
// scales each value on the unit intensity scale and rounds back.
struct ExposureParams {
    float exposureFactor;
    std::string name() const { return "e" + num_token(exposureFactor); }
};

template <typename T>
void run_exposure(const TestConfig& cfg, const ExposureParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    PinnedArray<float> exposureFactor(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) {
        exposureFactor[i] = op.exposureFactor;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    exposure_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roi.data(),
                          XYWH, op.exposureFactor);
    // The comparison reads the case's own descriptor and regions, never what
    // the call may have left in the arguments it got by pointer.
    const VexotDesc goldenDesc = dstDesc;


    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_exposure(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, exposureFactor.data(),
                             roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               kRoundingTolerance(cfg.dtype)));
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and 1x45x13.
std::vector<TestConfig> exposure_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

class ExposureTest : public SkipListTest<WithParams<ExposureParams>> {};

TEST_P(ExposureTest, Correctness) {
    const WithParams<ExposureParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_exposure<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, ExposureTest,
                         testing::ValuesIn(with_params(exposure_configs(),
                                                       std::vector<ExposureParams>{{0.5f}})),
                         op_config_name<ExposureParams>);

}  // namespace
