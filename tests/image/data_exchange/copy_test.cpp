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
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/copy_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

template <typename T>
void run_copy(const TestConfig& cfg) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];

    std::vector<T> input(count), golden(count), actual(count), dstInit(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    copy_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, roiVec.data(), XYWH);
    const VexotDesc goldenDesc = dstDesc;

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

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));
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
