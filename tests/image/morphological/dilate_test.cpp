// Dilate: every pixel of each image's region becomes the largest value of the
// square window around it, the window clamped into the region; checked
// exactly against the CPU reference, the Tavu backend through vexot_dilate and
// the host backend through vexot_dilate_host, with the source behind a byte
// offset, and again on the same handle with another kernel size.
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
#include "framework/window_filter_driver.hpp"
#include "reference/dilate_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct DilateParams {
    Vexo32u kernelSize;
    std::string name() const { return "k" + std::to_string(kernelSize); }
};

template <typename T>
void run_dilate(const TestConfig& cfg, const DilateParams& op) {
    ImageCase<T> c(cfg, window_offset_bytes(op.kernelSize), DstStart::CopyOfSource);
    dilate_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                        op.kernelSize);

    // The call of the case and of its further calls, with a kernel size,
    // through the entry point of the case's backend.
    auto call = [&](Vexo32u kernelSize) {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        if (cfg.backend == VEXO_TAVU_BACKEND)
            return vexot_dilate(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize, roi.data(), XYWH,
                                handle.get(), VEXO_TAVU_BACKEND);
        return vexot_dilate_host(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize, roi.data(), XYWH,
                                 handle.get());
    };
    const VexoStatus status = call(op.kernelSize);
    ASSERT_EQ(status, VEXO_SUCCESS);
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }

    morphology_further_call(c, cfg, op.kernelSize, dilate_reference<T>, call);
}

class DilateTest : public SkipListTest<WithParams<DilateParams>> {};

TEST_P(DilateTest, Correctness) {
    const WithParams<DilateParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_dilate<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Morphological, DilateTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32}),
                                                       std::vector<DilateParams>{{3}, {5}, {7}, {9}})),
                         op_config_name<DilateParams>);

}  // namespace
