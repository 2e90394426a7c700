// Emboss: every region pixel replaced by its k x k window weighted by the
// emboss taps of that size scaled by the strength, the window clamped into
// the region, I8 filtered in the unsigned domain, checked against the CPU
// reference on both backends with the source images behind a byte offset.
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
#include "framework/tolerance.hpp"
#include "framework/window_filter_driver.hpp"
#include "reference/emboss_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct EmbossParams {
    float strength;
    Vexo32u kernelSize;
    std::string name() const { return "k" + std::to_string(kernelSize) + "_s" + num_token(strength); }
};

constexpr Tolerance kEmbossTolerance{1, 1, 1, 0.005, 0.001};

template <typename T>
void run_emboss(const TestConfig& cfg, const EmbossParams& op) {
    ImageCase<T> c(cfg, window_offset_bytes(op.kernelSize), DstStart::CopyOfSource);
    PinnedArray<float> strength(cfg.backend, cfg.size.n);
    fill_per_image(strength, cfg.size.n, op.strength);
    emboss_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                        op.strength, op.kernelSize);

    {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_emboss(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, strength.data(), op.kernelSize,
                               VexotImageBorderType::REPLICATE, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   kEmbossTolerance(cfg.dtype)));
    }

    // Every further call makes the case's own call with the values it hands.
    auto call = [&] {
        return vexot_emboss(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, strength.data(), op.kernelSize,
                            VexotImageBorderType::REPLICATE, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };

    // A strength above 2 acts as 2: the strongest cases call again with 3 and
    // expect their own output. The call exercises what the running case does,
    // so it runs wherever the case does.
    constexpr float kAboveCap = 3.0f;
    if (op.strength == 2.0f) {
        window_further_call(
            c, cfg, Resembled::no_case(), kEmbossTolerance(cfg.dtype),
            {{strength, std::vector<float>(cfg.size.n, kAboveCap)}},
            [&](T* out) {
                emboss_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                    kAboveCap, op.kernelSize);
            },
            call, "strength " + num_token(kAboveCap));
    }

    // Odd images get the other strength of the case list.
    const float other = op.strength == 1.0f ? 2.0f : 1.0f;
    const std::vector<float> strengths = alternating(cfg.size.n, op.strength, other);
    window_further_call_images_apart(
        c, cfg, ImagesApart::ValuesAndRegions,
        Resembled::cases({case_name_of(cfg, EmbossParams{other, op.kernelSize})}), kEmbossTolerance(cfg.dtype),
        {{strength, strengths}},
        [&](Vexo32u i, const VexotROI* rois, T* out) {
            emboss_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, strengths[i],
                                op.kernelSize);
        },
        call);
}

std::vector<WithParams<EmbossParams>> emboss_configs() {
    std::vector<WithParams<EmbossParams>> out =
        with_params(layout_sweep_configs(presets::kDefaultDTypes),
                    std::vector<EmbossParams>{{1, 3}, {1, 5}, {1, 7}, {1, 9}, {2, 3}, {2, 5}, {2, 7}, {2, 9}});
    append_narrow_host_cases(out, [](Vexo32u kernelSize) { return EmbossParams{1.0f, kernelSize}; });
    return out;
}

class EmbossTest : public SkipListTest<WithParams<EmbossParams>> {};

TEST_P(EmbossTest, Correctness) {
    const WithParams<EmbossParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_emboss<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Filter, EmbossTest, testing::ValuesIn(emboss_configs()), op_config_name<EmbossParams>);

}  // namespace
