// Bitwise and of two images, checked exactly against the CPU reference.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/bitwise_binary_ref.hpp"

namespace {

using namespace vexotest;

// Runs the library's bitwise and on two generated images and requires the result to equal the
// reference bit for bit. Each configuration prepares host inputs and the golden output, uploads
// them, makes the call, synchronises, reads back and compares. The device tensors, regions and
// handle then serve a further call with varied regions, so they must outlive the first comparison.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

class BitwiseAndTest : public SkipListTest<TestConfig> {};

template <typename T>
void run_bitwise_and(const TestConfig& cfg) {
    // The host buffers hold one T per element: a case of another element
    // type would move more bytes than they hold.
    if (cfg.dtype != DType::U8) {
        // ADD_FAILURE records the failure but does not leave the function, so the return is what
        // prevents the copies below.
        ADD_FAILURE() << "dtype " << dtype_name(cfg.dtype) << " not handled by this test";
        return;
    }
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    // These source sizes also serve the destination buffers, so the destination layout must not
    // need more storage than the source.
    const size_t count = element_count(srcDesc);
    const size_t bytes = byte_size(srcDesc, cfg.dtype);

    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (size_t i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];

    std::vector<T> input1(count), input2(count), golden(count), actual(count);
    fill_input(input1.data(), count, cfg.dtype, 0);
    // 53 is odd, so any 256 consecutive elements take each byte value once: 97, 150, 203, 0 and so
    // on.
    for (size_t i = 0; i < count; ++i)
        input2[i] = from_double<T>(static_cast<double>((97 + 53 * i) % 256));

    // Both golden and dst start from input1, so elements written by neither the reference nor the
    // library agree.
    golden = input1;
    bitwise_binary_reference(input1.data(), input2.data(), srcDesc, golden.data(), dstDesc,
                             roi.data(), XYWH, BitwiseOp::And);
    // The library receives the descriptors and the region array by pointer:
    // the comparison reads the case's own copies, never what the call may
    // have left in the arguments.
    const VexotDesc goldenDesc = dstDesc;
    const VexotDesc inputDesc = srcDesc;

    DeviceTensor src1(cfg.backend, bytes), src2(cfg.backend, bytes), dst(cfg.backend, bytes);
    src1.write(input1.data(), bytes);
    src2.write(input2.data(), bytes);
    dst.write(input1.data(), bytes);

    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_bitwise_and(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(),
                                XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    // Synchronising comes before the read, so that the host does not copy output still being
    // produced.
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));

    further_call_varied_regions<T>(
        cfg, goldenDesc, input1, dst, roi, handle, 0.0,
        [&](const VexotROI* rois, T* out) { bitwise_binary_reference(input1.data(), input2.data(), inputDesc, out, goldenDesc, rois, XYWH, BitwiseOp::And); },
        [&] {
            // Both descriptors are restored first, because the earlier call received them through
            // non-const pointers.
            srcDesc = inputDesc;
            dstDesc = goldenDesc;
            return vexot_bitwise_and(src1.ptr(), src2.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(), cfg.backend);
        });
}

TEST_P(BitwiseAndTest, Correctness) {
    const TestConfig cfg = GetParam();
    run_bitwise_and<unsigned char>(cfg);
}

std::vector<TestConfig> bitwise_and_configs() {
    using namespace presets;
    // Only U8 is listed, matching the guard in run_bitwise_and; another type would fail there.
    return concat_configs({
        make_configs({DType::U8}, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs({DType::U8}, kLayoutsFull, {Roi::Full, Roi::Partial},
                     {kDefaultSize, Size{1, 45, 13}}),
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Bitwise, BitwiseAndTest, testing::ValuesIn(bitwise_and_configs()),
                         config_param_name);

}  // namespace
