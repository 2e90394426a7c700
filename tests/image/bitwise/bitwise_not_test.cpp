// Bitwise complement of an image, checked exactly against the CPU reference.
#include <cstddef>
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
#include "framework/tensor_setup.hpp"
#include "reference/bitwise_not_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

class BitwiseNotTest : public SkipListTest<TestConfig> {};

template <typename T>
void run_bitwise_not(const TestConfig& cfg) {
    // The host buffers hold one T per element: a case of another element
    // type would move more bytes than they hold.
    if (cfg.dtype != DType::U8) {
        ADD_FAILURE() << "dtype " << dtype_name(cfg.dtype) << " not handled by this test";
        return;
    }
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const size_t count = element_count(srcDesc);
    const size_t bytes = byte_size(srcDesc, cfg.dtype);

    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (size_t i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];

    std::vector<T> input(count), golden(count), actual(count);
    fill_input(input.data(), count, cfg.dtype, 0);

    golden = input;
    bitwise_not_reference(input.data(), srcDesc, golden.data(), dstDesc, roi.data(), XYWH);
    // The library receives the descriptors and the region array by pointer:
    // the comparison reads the case's own copies, never what the call may
    // have left in the arguments.
    const VexotDesc goldenDesc = dstDesc;
    const VexotDesc inputDesc = srcDesc;

    DeviceTensor src(cfg.backend, bytes), dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_bitwise_not(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH,
                                handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));

    further_call_varied_regions<T>(
        cfg, goldenDesc, input, dst, roi, handle, 0.0,
        [&](const VexotROI* rois, T* out) { bitwise_not_reference(input.data(), inputDesc, out, goldenDesc, rois, XYWH); },
        [&] {
            srcDesc = inputDesc;
            dstDesc = goldenDesc;
            return vexot_bitwise_not(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(), cfg.backend);
        });
}

TEST_P(BitwiseNotTest, Correctness) {
    const TestConfig cfg = GetParam();
    run_bitwise_not<unsigned char>(cfg);
}

std::vector<TestConfig> bitwise_not_configs() {
    using namespace presets;
    return concat_configs({
        make_configs({DType::U8}, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs({DType::U8}, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Bitwise, BitwiseNotTest, testing::ValuesIn(bitwise_not_configs()),
                         config_param_name);

}  // namespace
