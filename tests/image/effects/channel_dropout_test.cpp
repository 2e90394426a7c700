// Channel dropout: per image and channel, the region copied or blacked out as
// a keep mask says, checked exactly on both backends.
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
#include "framework/tolerance.hpp"
#include "reference/channel_dropout_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// mask[c]: 1 keeps logical channel c, 0 blacks it out.
struct ChannelDropoutParams {
    std::array<unsigned char, 3> mask;
    std::string name() const {
        std::string s = "m";
        for (unsigned char f : mask) s += f != 0 ? '1' : '0';
        return s;
    }
};

template <typename T>
void run_channel_dropout(const TestConfig& cfg, const ChannelDropoutParams& op) {
    const std::size_t channels = static_cast<std::size_t>(channels_of(cfg.layoutIn));
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<Vexo8u> dropout(cfg.backend, n * channels);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    std::vector<Vexo8u> dropoutVec(n * channels);
    for (Vexo32u i = 0; i < n; ++i) {
        for (std::size_t c = 0; c < channels; ++c) dropout[i * channels + c] = dropoutVec[i * channels + c] = op.mask[c];
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    golden = dstInit;
    channel_dropout_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH,
                                 dropoutVec.data());
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_channel_dropout(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, dropout.data(), roi.data(), XYWH,
                                    handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, kExact(cfg.dtype)));
}

const std::vector<ChannelDropoutParams> kMasks{{{0, 1, 1}}, {{1, 0, 1}}, {{0, 0, 0}}, {{1, 1, 1}}};

class ChannelDropoutTest : public SkipListTest<WithParams<ChannelDropoutParams>> {};

TEST_P(ChannelDropoutTest, Correctness) {
    const WithParams<ChannelDropoutParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_channel_dropout<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, ChannelDropoutTest, testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes), kMasks)),
                         op_config_name<ChannelDropoutParams>);

}  // namespace
