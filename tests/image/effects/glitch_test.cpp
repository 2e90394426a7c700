// Glitch: each colour channel displaced by its own offset inside the region,
// falling back to the undisplaced pixel where the displaced one leaves the
// region; checked exactly, for zero offsets and for one shifting set, which is
// followed by a call with per-image offsets whose x and y differ.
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
#include "reference/glitch_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr double kTol = 0.0;

enum class GlitchKind : int { Identity = 0, Shift = 1 };

struct GlitchParams {
    GlitchKind kind;
    std::string name() const { return kind == GlitchKind::Shift ? "Shift" : "Identity"; }
};

VexotChannelOffsets glitch_offsets(GlitchKind kind) {
    VexotChannelOffsets o{};
    if (kind == GlitchKind::Shift) {
        o.r = {10, 10};
        o.g = {0, 0};
        o.b = {5, 5};
    }
    return o;
}

// Offsets of the second call of a shifting case: x differs from y in every
// channel and from image to image, so a library that swaps a channel's x and
// y, mixes the channels up or gives every image the first image's offsets
// fails it.
VexotChannelOffsets uneven_offsets(Vexo32u image) {
    VexotChannelOffsets o{};
    if (image % 2 == 0) {
        o.r = {7, 2};
        o.g = {1, 4};
        o.b = {0, 3};
    } else {
        o.r = {2, 6};
        o.g = {5, 0};
        o.b = {3, 1};
    }
    return o;
}

// One library call with `offsetVec`, compared exactly with the reference over
// a destination uploaded with the salt-1 pattern.
template <typename T>
void check_glitch(const TestConfig& cfg, const std::vector<VexotChannelOffsets>& offsetVec) {
    VexotDesc desc = make_src_descriptor(cfg, true);
    const std::size_t count = element_count(desc);
    const std::size_t bytes = byte_size(desc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];
    PinnedArray<VexotChannelOffsets> offsets(cfg.backend, n);
    for (Vexo32u i = 0; i < n; ++i) offsets[i] = offsetVec[i];

    std::vector<T> input(count), dstInit(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    golden = dstInit;
    glitch_reference<T>(input.data(), golden.data(), desc, roiVec.data(), XYWH, offsetVec.data());
    const VexotDesc goldenDesc = desc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(dstInit.data(), bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_glitch(src.ptr(), &desc, dst.ptr(), &desc, offsets.data(), roi.data(), XYWH, handle.get(),
                           cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, kTol));
}

// The case's own offsets for every image; a shifting case then makes a second
// call with per-image offsets whose x and y differ.
template <typename T>
void run_glitch(const TestConfig& cfg, const GlitchParams& op) {
    check_glitch<T>(cfg, std::vector<VexotChannelOffsets>(cfg.size.n, glitch_offsets(op.kind)));
    if (op.kind != GlitchKind::Shift || testing::Test::HasFatalFailure()) return;
    std::vector<VexotChannelOffsets> uneven(cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) uneven[i] = uneven_offsets(i);
    check_glitch<T>(cfg, uneven);
}

class GlitchTest : public SkipListTest<WithParams<GlitchParams>> {};

TEST_P(GlitchTest, Correctness) {
    const WithParams<GlitchParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_glitch<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Image_Effects, GlitchTest,
    testing::ValuesIn(with_params(make_configs({DType::U8, DType::F16, DType::F32}, presets::kLayouts3Ch,
                                               {Roi::Full, Roi::Partial},
                                               {presets::kDefaultSize, presets::kTailWidthSize, Size{1, 45, 13}}),
                                  std::vector<GlitchParams>{{GlitchKind::Identity}, {GlitchKind::Shift}})),
    op_config_name<GlitchParams>);

}  // namespace
