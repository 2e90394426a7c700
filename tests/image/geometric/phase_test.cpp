// Phase: per element, the angle of the vector (second input, first input),
// scaled from [0, pi/2] onto the element type's range, within the rounding
// tolerance.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/phase_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename T>
void run_phase(const TestConfig& cfg) {
    // Every layout pair keeps the channel count: both descriptors describe
    // the same number of elements. The first input is the case's source and
    // the destination's start; the second input is the suite's own.
    RegionCase<T> k(cfg, DstStart::CopyOfSource);
    std::vector<T> input2(k.srcCount);
    fill_input<T>(input2.data(), k.srcCount, cfg.dtype, 1);
    DeviceTensor src2(cfg.backend, k.srcBytes);
    src2.write(input2.data(), k.srcBytes);
    phase_reference<T>(k.input.data(), input2.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype,
                       k.roiVec.data(), XYWH);
    k.upload();
    VexoHandle handle(cfg.backend, cfg.size.n);
    {
        auto [src1, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_phase(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(),
                              cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH,
                                   kRoundingTolerance(cfg.dtype)));
    }

    // Partial regions of their own for the images of a batch: another origin
    // and size for every odd image. No other case of the suite takes these
    // regions, so the call asks the skip list about none.
    if (cfg.roi != Roi::Partial || !has_image_pairs(cfg)) return;
    k.further_call_odd_regions_moved(
        Resembled::no_case(), kRoundingTolerance(cfg.dtype), handle,
        [&](T* out) {
            phase_reference<T>(k.input.data(), input2.data(), k.inputDesc, out, k.goldenDesc, cfg.dtype,
                               k.roiVec.data(), XYWH);
        },
        [&] {
            return vexot_phase(k.src.ptr(), src2.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, k.roi.data(), XYWH,
                               handle.get(), cfg.backend);
        },
        "regions of their own per image");
}

// 80 cases on 2x36x55 with every layout pair, then 96 on 2x36x48 and
// 1x45x13 with the plain layouts.
std::vector<TestConfig> phase_configs() {
    using namespace presets;
    const std::vector<DType> types{DType::U8, DType::F16, DType::F32, DType::I8};
    return concat_configs({
        make_configs(types, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(types, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

class PhaseTest : public SkipListTest<TestConfig> {};

TEST_P(PhaseTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_phase<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, PhaseTest, testing::ValuesIn(phase_configs()), config_param_name);

}  // namespace
