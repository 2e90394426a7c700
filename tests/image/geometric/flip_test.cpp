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
#include "framework/further_call.hpp"
#include "framework/geometric_driver.hpp"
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
    RegionCase<T> k(cfg, DstStart::Salt1);
    PinnedArray<Vexo32u> horizontal(cfg.backend, cfg.size.n);
    PinnedArray<Vexo32u> vertical(cfg.backend, cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        horizontal[i] = op.horizontal;
        vertical[i] = op.vertical;
    }
    flip_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, k.roiVec.data(), XYWH,
                      op.horizontal, op.vertical);
    k.upload();
    VexoHandle handle(cfg.backend, cfg.size.n);
    {
        auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_flip(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, horizontal.data(), vertical.data(), roi.data(),
                             XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH, 0.0));
    }

    // Flags of their own for the images of a batch: every odd image takes
    // another flag pair (both flags changed if that pair's case is not
    // listed, else one of them), and partial regions another origin and size.
    if (!has_image_pairs(cfg)) return;
    const Vexo32u h = op.horizontal, v = op.vertical;
    const std::vector<FlipParams> candidates{{1 - h, 1 - v}, {1 - h, v}, {h, 1 - v}};
    const FlipParams* other = first_unlisted_case(cfg, candidates);
    if (other == nullptr) return;
    const std::vector<FlipParams> flags = alternating(cfg.size.n, op, *other);
    k.further_call_odd_regions_moved(
        Resembled::cases({case_name_of(cfg, *other)}), 0.0, handle,
        [&](Vexo32u i, T* out) {
            const std::vector<VexotROI> r = regions_of_image(k.roiVec, i);
            flip_reference<T>(k.input.data(), k.inputDesc, out, k.goldenDesc, r.data(), XYWH, flags[i].horizontal,
                              flags[i].vertical);
        },
        [&] {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) {
                horizontal[i] = flags[i].horizontal;
                vertical[i] = flags[i].vertical;
            }
            return vexot_flip(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, horizontal.data(), vertical.data(),
                              k.roi.data(), XYWH, handle.get(), cfg.backend);
        },
        "flags " + flags[1].name() + " for odd images, regions of their own");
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
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                                       std::vector<FlipParams>{{0, 0}, {1, 0}, {0, 1}, {1, 1}})),
                         op_config_name<FlipParams>);

}  // namespace
