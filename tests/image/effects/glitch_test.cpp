// Glitch: each colour channel displaced by its own offset inside the region,
// falling back to the undisplaced pixel where the displaced one leaves the
// region; checked exactly, for zero offsets and for one shifting set. A
// further call gives a shifting case per-image offsets whose x and y differ,
// and a partial case per-image regions.
#include <cstddef>
#include <string>
#include <utility>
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

// The case's buffers: the descriptor, the regions and the offsets of every
// image (the case's own copies), the input (salt 0) and the destination's
// initial content (salt 1).
template <typename T>
struct GlitchSetup {
    GlitchSetup(const TestConfig& cfg, std::vector<VexotChannelOffsets> offsets)
        : desc(make_src_descriptor(cfg, true)),
          count(element_count(desc)),
          bytes(byte_size(desc, cfg.dtype)),
          roiVec(make_roi(desc, cfg.roi)),
          offsetVec(std::move(offsets)),
          input(count),
          dstInit(count) {
        fill_input<T>(input.data(), count, cfg.dtype, 0);
        fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
    }
    const VexotDesc desc;
    const std::size_t count, bytes;
    std::vector<VexotROI> roiVec;
    std::vector<VexotChannelOffsets> offsetVec;
    std::vector<T> input, dstInit;
};

// One library call handed fresh copies of the case's descriptor, regions
// `rois` and offsets, over a destination uploaded with `dstStart`, in the
// case's own names; the destination read back into `actual`.
template <typename T>
void glitch_call(const TestConfig& cfg, const GlitchSetup<T>& s, const std::vector<VexotROI>& rois,
                 const std::vector<T>& dstStart, std::vector<T>& actual) {
    const Vexo32u n = cfg.size.n;
    VexotDesc desc = s.desc;
    PinnedArray<VexotROI> roi(cfg.backend, n);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = rois[i];
    PinnedArray<VexotChannelOffsets> offsets(cfg.backend, n);
    for (Vexo32u i = 0; i < n; ++i) offsets[i] = s.offsetVec[i];
    DeviceTensor src(cfg.backend, s.bytes);
    DeviceTensor dst(cfg.backend, s.bytes);
    src.write(s.input.data(), s.bytes);
    dst.write(dstStart.data(), s.bytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_glitch(src.ptr(), &desc, dst.ptr(), &desc, offsets.data(), roi.data(), XYWH, handle.get(),
                           cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), s.bytes);
}

// The case's own offsets for every image, compared exactly with the
// reference over a destination uploaded with the salt-1 pattern.
template <typename T>
void check_glitch(const TestConfig& cfg, const GlitchSetup<T>& s) {
    const VexotDesc& desc = s.desc;
    const std::vector<VexotROI>& roiVec = s.roiVec;
    std::vector<T> golden = s.dstInit, actual(s.count);
    glitch_reference<T>(s.input.data(), golden.data(), desc, roiVec.data(), XYWH, s.offsetVec.data());
    glitch_call<T>(cfg, s, roiVec, s.dstInit, actual);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roiVec.data(), XYWH, kTol));
}

// Then a further call over a destination apart from the expected block in
// every compared element: a shifting case gives the images offsets of their
// own whose x and y differ, and a partial case gives them regions of their
// own (a partial zero-offset case makes the call for its regions alone; a
// whole-image one has nothing to vary). The call exercises the case's own
// behaviour on its own configuration.
template <typename T>
void run_glitch(const TestConfig& cfg, const GlitchParams& op) {
    GlitchSetup<T> s(cfg, std::vector<VexotChannelOffsets>(cfg.size.n, glitch_offsets(op.kind)));
    check_glitch<T>(cfg, s);
    if (testing::Test::HasFatalFailure()) return;
    if (op.kind != GlitchKind::Shift && (cfg.roi == Roi::Full || cfg.size.n < 2)) return;
    SCOPED_TRACE("per-image offsets and regions");
    if (op.kind == GlitchKind::Shift)
        for (Vexo32u i = 0; i < cfg.size.n; ++i) s.offsetVec[i] = uneven_offsets(i);
    const std::vector<VexotROI> rois = varied_roi(s.desc, cfg.roi);
    std::vector<T> golden = s.dstInit, actual(s.count);
    glitch_reference<T>(s.input.data(), golden.data(), s.desc, rois.data(), XYWH, s.offsetVec.data());
    glitch_call<T>(cfg, s, rois, start_apart_from(golden, s.desc, rois.data(), XYWH, cfg.dtype), actual);
    if (testing::Test::HasFatalFailure()) return;
    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), s.desc, rois.data(), XYWH, kTol));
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
