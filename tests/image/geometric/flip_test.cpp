// Flip: each image's region mirrored left to right, top to bottom, both or
// neither, by per-image flags, and copied to the top-left corner of the
// destination image; stored values must arrive unchanged.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/geometric_case.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/flip_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct FlipParams {
    Vexo32u horizontal;
    Vexo32u vertical;
    std::string name() const { return "h" + std::to_string(horizontal) + "_v" + std::to_string(vertical); }
};

template <typename T>
void run_flip(const TestConfig& cfg, const FlipParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    PinnedArray<Vexo32u> horizontal(cfg.backend, cfg.size.n);
    PinnedArray<Vexo32u> vertical(cfg.backend, cfg.size.n);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        horizontal[i] = op.horizontal;
        vertical[i] = op.vertical;
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    golden = dstInit;
    flip_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, roiVec.data(), XYWH, op.horizontal,
                      op.vertical);
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);

    VexoHandle handle(cfg.backend, cfg.size.n);
    ASSERT_EQ(vexot_flip(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, horizontal.data(), vertical.data(), roi.data(),
                         XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));
}

class FlipTest : public SkipListTest<WithParams<FlipParams>> {};

TEST_P(FlipTest, Correctness) {
    const WithParams<FlipParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_flip<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, FlipTest,
                         testing::ValuesIn(with_params(layout_sweep_configs({DType::U8, DType::F16, DType::F32, DType::I8}),
                                                       std::vector<FlipParams>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})),
                         op_config_name<FlipParams>);

}  // namespace
