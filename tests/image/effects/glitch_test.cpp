// Glitch: each colour channel displaced by its own offset inside the region,
// falling back to the undisplaced pixel where the displaced one leaves the
// region; checked exactly, for zero offsets and for one shifting set. A
// further call gives a shifting case per-image offsets whose x and y differ,
// and a partial case per-image regions.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_driver.hpp"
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

// The case's own offsets for every image, compared exactly with the
// reference over a destination uploaded with the salt-1 pattern. Then a
// further call: a shifting case gives the images offsets of their own whose x
// and y differ, and a partial case gives them regions of their own (a partial
// zero-offset case makes the call for its regions alone; a whole-image one has
// nothing to vary). The call exercises the case's own behaviour on its own
// configuration and asks the skip list nothing.
template <typename T>
void run_glitch(const TestConfig& cfg, const GlitchParams& op) {
    ImageCase<T> c(cfg, 0, DstStart::Salt1);
    const Vexo32u n = cfg.size.n;
    // Each image's offsets, the case's own copy: every call hands the library
    // a fresh copy of it.
    std::vector<VexotChannelOffsets> offsetVec(n, glitch_offsets(op.kind));
    PinnedArray<VexotChannelOffsets> offsets(cfg.backend, n);
    auto call = [&] {
        for (Vexo32u i = 0; i < n; ++i) offsets[i] = offsetVec[i];
        return vexot_glitch(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.srcDesc, offsets.data(), c.roi.data(), XYWH,
                            c.handle.get(), cfg.backend);
    };
    glitch_reference<T>(c.image, c.golden.data(), c.inputDesc, c.roiVec.data(), XYWH, offsetVec.data());
    for (Vexo32u i = 0; i < n; ++i) offsets[i] = offsetVec[i];
    {
        auto [src, desc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_glitch(src.ptr(), &desc, dst.ptr(), &desc, offsets.data(), roi.data(), XYWH, handle.get(),
                               cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, desc, roiVec] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roiVec.data(), XYWH, kTol));
    }

    if (op.kind != GlitchKind::Shift && (cfg.roi == Roi::Full || !has_image_pairs(cfg))) return;
    if (op.kind == GlitchKind::Shift)
        for (Vexo32u i = 0; i < n; ++i) offsetVec[i] = uneven_offsets(i);
    c.set_regions(varied_roi(c.inputDesc, cfg.roi));
    reference_further_call(
        c, cfg.dtype, kTol, Resembled::no_case(),
        [&](T* out) { glitch_reference<T>(c.image, out, c.inputDesc, c.roiVec.data(), XYWH, offsetVec.data()); },
        call, "per-image offsets and regions");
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
