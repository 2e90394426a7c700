// Channel permutation: destination channel c of every pixel takes source
// channel order[c], per image, on whole three-channel images, checked exactly
// on both backends.
#include <array>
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
#include "reference/channel_permute_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// order[c]: the source channel that destination channel c takes.
struct ChannelPermuteParams {
    std::array<Vexo32u, 3> order;
    std::string name() const {
        return "perm" + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]);
    }
};

// A second order after the case's own: it keeps channel 0, swaps the other
// two and is no rotation, so a library that applies one fixed order, or
// rotates by order[0] alone, fails one of the two calls.
constexpr std::array<Vexo32u, 3> kSecondOrder{0, 2, 1};

template <typename T>
void run_channel_permute(const TestConfig& cfg, const ChannelPermuteParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<Vexo32u> perm(cfg.backend, 3 * static_cast<std::size_t>(n));
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    std::vector<T> dstInit(count);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    VexoHandle handle(cfg.backend, n);

    for (const std::array<Vexo32u, 3>& order : {op.order, kSecondOrder}) {
        std::vector<Vexo32u> permVec(3 * static_cast<std::size_t>(n));
        for (Vexo32u i = 0; i < n; ++i)
            for (std::size_t k = 0; k < 3; ++k) perm[3 * i + k] = permVec[3 * i + k] = order[k];
        golden = input;
        channel_permute_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, permVec.data(), roiVec.data(),
                                     XYWH);
        const VexotDesc goldenDesc = dstDesc;
        dst.write(dstInit.data(), bytes);

        ASSERT_EQ(vexot_channel_permute(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, perm.data(), handle.get(),
                                        cfg.backend),
                  VEXO_SUCCESS);
        handle.sync();
        dst.read(actual.data(), bytes);

        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0))
            << "order " << order[0] << order[1] << order[2];
    }
}

std::vector<TestConfig> channel_permute_configs() {
    using namespace presets;
    return concat_configs({
        make_configs(kDefaultDTypes, kLayouts3ChConv, {Roi::Full}, {kTailWidthSize}),
        make_configs(kDefaultDTypes, kLayouts3Ch, {Roi::Full}, {Size{2, 36, 48}, Size{1, 45, 13}}),
    });
}

class ChannelPermuteTest : public SkipListTest<WithParams<ChannelPermuteParams>> {};

TEST_P(ChannelPermuteTest, Correctness) {
    const WithParams<ChannelPermuteParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_channel_permute<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_DataExchange, ChannelPermuteTest,
                         testing::ValuesIn(with_params(channel_permute_configs(),
                                                       std::vector<ChannelPermuteParams>{{{2, 0, 1}}})),
                         op_config_name<ChannelPermuteParams>);

}  // namespace
