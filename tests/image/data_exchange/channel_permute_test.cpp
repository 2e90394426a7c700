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
#include "framework/further_call.hpp"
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

// The orders of a further call after the case's own: even images keep
// channel 0 and swap the other two, odd images rotate the other way; neither
// is the case's rotation. A library that applies one fixed order, rotates by
// order[0] alone, or gives every image image 0's order fails.
const ChannelPermuteParams kSecondOrder{{0, 2, 1}};
const ChannelPermuteParams kSecondOrderOdd{{1, 2, 0}};

// The order of every case: the suite registers one case per configuration.
const std::vector<ChannelPermuteParams> kChannelPermuteOrders{{{2, 0, 1}}};

// The registered cases of configuration cfg, other than the running one
// (order `own`), whose order one of `orders` is: a further call with those
// orders exercises what those cases exercise. An order the suite registers
// no case of resembles no case.
Resembled cases_of_orders(const TestConfig& cfg, const ChannelPermuteParams& own,
                          const std::vector<ChannelPermuteParams>& orders) {
    std::vector<ChannelPermuteParams> registered;
    for (const ChannelPermuteParams& o : orders)
        for (const ChannelPermuteParams& r : kChannelPermuteOrders)
            if (o.name() == r.name()) registered.push_back(r);
    return resembled_cases(cfg, own, registered);
}

template <typename T>
void run_channel_permute(const TestConfig& cfg, const ChannelPermuteParams& op) {
    // The descriptors handed to the library beside the case's own copies
    // (inputDesc, goldenDesc, roiVec), which the reference and the comparison
    // read; the further-call step hands the case's values again.
    CallArguments args(cfg);
    VexotDesc& srcDesc = args.srcDesc;
    VexotDesc& dstDesc = args.dstDesc;
    const std::size_t count = element_count(args.inputDesc);
    const std::size_t bytes = byte_size(args.inputDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<Vexo32u> perm(cfg.backend, 3 * static_cast<std::size_t>(n));

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    std::vector<T> dstInit(count);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    VexoHandle handle(cfg.backend, n);

    // The case's own permutation array for the given order of every image,
    // its expected output and the permutation array handed to the library.
    std::vector<Vexo32u> permVec(3 * static_cast<std::size_t>(n));
    auto expect_orders = [&](const std::vector<ChannelPermuteParams>& orders) {
        for (Vexo32u i = 0; i < n; ++i)
            for (std::size_t k = 0; k < 3; ++k) permVec[3 * i + k] = orders[i].order[k];
        golden = input;
        channel_permute_reference<T>(input.data(), args.inputDesc, golden.data(), args.goldenDesc, permVec.data(),
                                     args.roiVec.data(), XYWH);
    };
    auto hand_orders = [&] {
        for (std::size_t e = 0; e < permVec.size(); ++e) perm[e] = permVec[e];
    };

    expect_orders(std::vector<ChannelPermuteParams>(n, op));
    hand_orders();
    dst.write(dstInit.data(), bytes);
    ASSERT_EQ(vexot_channel_permute(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, perm.data(), handle.get(),
                                    cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [dstDesc, roi] = own_copies(args);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0))
            << "order " << op.name();
    }

    further_call<T>(
        cases_of_orders(cfg, op, {kSecondOrder, kSecondOrderOdd}), image_blocks<T>(args, dst, handle, cfg.dtype, 0.0),
        [&] {
            expect_orders(alternating(n, kSecondOrder, kSecondOrderOdd));
            return golden;
        },
        [&] {
            hand_orders();
            return vexot_channel_permute(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, perm.data(), handle.get(),
                                         cfg.backend);
        },
        has_image_pairs(cfg) ? "orders " + kSecondOrder.name() + " and " + kSecondOrderOdd.name() + " by image"
              : "order " + kSecondOrder.name());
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
                         testing::ValuesIn(with_params(channel_permute_configs(), kChannelPermuteOrders)),
                         op_config_name<ChannelPermuteParams>);

}  // namespace
