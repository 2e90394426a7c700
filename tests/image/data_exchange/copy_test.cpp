// Copy: whole images copied as stored, with and without a change between the
// packed and planar layouts, checked exactly on both backends.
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
#include "reference/copy_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename T>
void run_copy(const TestConfig& cfg) {
    // The descriptors handed to the library beside the case's own copies
    // (inputDesc, goldenDesc, roiVec), which the reference and the comparison
    // read.
    CallArguments args(cfg);
    VexotDesc& srcDesc = args.srcDesc;
    VexotDesc& dstDesc = args.dstDesc;
    const std::size_t count = element_count(args.inputDesc);
    const std::size_t bytes = byte_size(args.inputDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    std::vector<T> input(count), golden(count), actual(count), dstInit(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    copy_reference<T>(input.data(), args.inputDesc, golden.data(), args.goldenDesc, args.roiVec.data(), XYWH);

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    // The destination starts with another pattern, so an element left
    // unwritten differs from its expected value.
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    dst.write(dstInit.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_copy(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, handle.get(), cfg.backend), VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [dstDesc, roi] = own_copies(args);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }
}

std::vector<TestConfig> copy_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full}, {Size{2, 36, 48}, Size{1, 45, 13}}),
    });
}

class CopyTest : public SkipListTest<TestConfig> {};

TEST_P(CopyTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_copy<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_DataExchange, CopyTest, testing::ValuesIn(copy_configs()), config_param_name);

}  // namespace
