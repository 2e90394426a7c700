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
#include "framework/dropout_driver.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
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

// Every flag of mask turned over: a keep flag becomes a drop flag and back.
ChannelDropoutParams turned_over(const ChannelDropoutParams& op) {
    ChannelDropoutParams out = op;
    for (unsigned char& f : out.mask) f = f != 0 ? 0 : 1;
    return out;
}

const std::vector<ChannelDropoutParams> kMasks{{{0, 1, 1}}, {{1, 0, 1}}, {{0, 0, 0}}, {{1, 1, 1}}};

// True when the suite has a case with this mask.
bool suite_has_mask(const ChannelDropoutParams& op) {
    for (const ChannelDropoutParams& m : kMasks)
        if (m.name() == op.name()) return true;
    return false;
}

template <typename T>
void run_channel_dropout(const TestConfig& cfg, const ChannelDropoutParams& op) {
    const std::size_t channels = static_cast<std::size_t>(channels_of(cfg.layoutIn));
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    const Vexo32u n = cfg.size.n;
    PinnedArray<Vexo8u> dropout(cfg.backend, n * channels);
    std::vector<Vexo8u> dropoutVec(n * channels);
    for (Vexo32u i = 0; i < n; ++i)
        for (std::size_t ch = 0; ch < channels; ++ch) dropoutVec[i * channels + ch] = op.mask[ch];
    HandedArrays handed;
    handed.add(dropout, dropoutVec).hand_over();

    auto reference = [&](T* out) {
        channel_dropout_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                     dropoutVec.data());
    };
    reference(c.golden.data());
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_channel_dropout(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, dropout.data(), roi.data(), XYWH,
                                        handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, kExact(cfg.dtype)));
    }

    // Odd images with every flag turned over, so each channel of their block
    // differs from their neighbours'; partial regions differ per image. The
    // odd images' mask is that of another case of this configuration only
    // when the suite has that mask (m000 and m111 turn into each other), and
    // only then is that case named.
    const ChannelDropoutParams other = turned_over(op);
    for (Vexo32u i = 0; i < n; ++i)
        for (std::size_t ch = 0; ch < channels; ++ch)
            dropoutVec[i * channels + ch] = (i % 2 == 0 ? op : other).mask[ch];
    call_with_images_apart(c, cfg, regions_apart(c, cfg), handed,
                           suite_has_mask(other) ? Resembled::cases({case_name_of(cfg, other)}) : Resembled::no_case(),
                           kExact(cfg.dtype), reference, [&] {
                               return vexot_channel_dropout(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc,
                                                            dropout.data(), c.roi.data(), XYWH, c.handle.get(),
                                                            cfg.backend);
                           });
}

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
