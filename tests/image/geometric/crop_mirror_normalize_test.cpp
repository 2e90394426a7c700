// Crop-mirror-normalize: each image's region, optionally mirrored left to
// right, every value mapped by a per-image-and-channel multiplier and offset
// derived from a mean and a standard deviation; exact for the identity
// normalisation, within the rounding tolerance otherwise.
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
#include "framework/geometric_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/crop_mirror_normalize_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// mean on the 0..255 scale whatever the element type; one stdDev for all
// channels.
struct CmnParams {
    std::array<double, 3> mean;
    double stdDev;
    Vexo32u mirror;
    std::string tag;
    std::string name() const { return tag; }
};

const std::vector<CmnParams> kCmnParams{{{0, 0, 0}, 1, 0, "Identity"},
                                        {{0, 0, 0}, 1, 1, "MirrorOnly"},
                                        {{0, 0, 0}, 2, 0, "Scale"},
                                        {{60, 80, 100}, 0.9, 1, "Normalize"}};

bool same_values(const CmnParams& a, const CmnParams& b) { return a.mean == b.mean && a.stdDev == b.stdDev; }

// Exact for mean 0 and standard deviation 1 (mirrored or not).
double cmn_tolerance(DType dt, const CmnParams& op) {
    if (op.mean[0] == 0.0 && op.mean[1] == 0.0 && op.mean[2] == 0.0 && op.stdDev == 1.0) return 0.0;
    return kRoundingTolerance(dt);
}

template <typename T>
void run_crop_mirror_normalize(const TestConfig& cfg, const CmnParams& op) {
    const Vexo32u c = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    const Vexo32u n = cfg.size.n;
    RegionCase<T> k(cfg, DstStart::Salt1);
    PinnedArray<float> offset(cfg.backend, static_cast<std::size_t>(n) * c);
    PinnedArray<float> multiplier(cfg.backend, static_cast<std::size_t>(n) * c);
    PinnedArray<Vexo32u> mirror(cfg.backend, n);
    // The case's own copies of the parameter arrays, read by the reference.
    std::vector<float> offsetVec(static_cast<std::size_t>(n) * c), multiplierVec(offsetVec.size());
    const std::vector<Vexo32u> mirrorVec(n, op.mirror);
    for (Vexo32u i = 0; i < n; ++i) {
        mirror[i] = mirrorVec[i];
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const std::size_t e = static_cast<std::size_t>(i) * c + ch;
            offset[e] = offsetVec[e] = static_cast<float>((-op.mean[ch]) / op.stdDev);
            multiplier[e] = multiplierVec[e] = static_cast<float>(1.0 / op.stdDev);
        }
    }
    crop_mirror_normalize_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype,
                                       k.roiVec.data(), XYWH, offsetVec.data(), multiplierVec.data(),
                                       mirrorVec.data());
    k.upload();
    VexoHandle handle(cfg.backend, n);
    {
        auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(
            vexot_crop_mirror_normalize(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, offset.data(), multiplier.data(),
                                        mirror.data(), roi.data(), XYWH, handle.get(), cfg.backend),
            VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   cmn_tolerance(cfg.dtype, op)));
    }

    // Parameters of their own for the images of a batch: every odd image
    // takes another of the suite's records, one whose case is not listed,
    // preferring one that differs in its values and its mirror flag; partial
    // regions another origin and size.
    if (!has_image_pairs(cfg)) return;
    std::vector<CmnParams> candidates;
    for (int differences = 2; differences > 0; --differences)
        for (const CmnParams& r : kCmnParams)
            if ((same_values(r, op) ? 0 : 1) + (r.mirror == op.mirror ? 0 : 1) == differences)
                candidates.push_back(r);
    const CmnParams* other = first_unlisted_case(cfg, candidates);
    if (other == nullptr) return;
    const std::vector<CmnParams> records = alternating(n, op, *other);
    std::vector<Vexo32u> mirrors(n);
    for (Vexo32u i = 0; i < n; ++i) {
        mirrors[i] = records[i].mirror;
        for (Vexo32u ch = 0; ch < c; ++ch) {
            const std::size_t e = static_cast<std::size_t>(i) * c + ch;
            offsetVec[e] = static_cast<float>((-records[i].mean[ch]) / records[i].stdDev);
            multiplierVec[e] = static_cast<float>(1.0 / records[i].stdDev);
        }
    }
    // Every image is compared with the tolerance of its own record: exactly
    // where its values are the identity's.
    std::vector<Bound> bounds;
    for (const CmnParams& r : records) bounds.push_back(cmn_tolerance(cfg.dtype, r));
    k.further_call_odd_regions_moved(
        Resembled::cases({case_name_of(cfg, *other)}), bounds, handle,
        [&](T* out) {
            crop_mirror_normalize_reference<T>(k.input.data(), k.inputDesc, out, k.goldenDesc, cfg.dtype,
                                               k.roiVec.data(), XYWH, offsetVec.data(), multiplierVec.data(),
                                               mirrors.data());
        },
        [&] {
            for (std::size_t e = 0; e < offsetVec.size(); ++e) {
                offset[e] = offsetVec[e];
                multiplier[e] = multiplierVec[e];
            }
            for (Vexo32u i = 0; i < n; ++i) mirror[i] = mirrors[i];
            return vexot_crop_mirror_normalize(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.dstDesc, offset.data(),
                                               multiplier.data(), mirror.data(), k.roi.data(), XYWH, handle.get(),
                                               cfg.backend);
        },
        other->tag + " for odd images, regions of their own");
}

class CropMirrorNormalizeTest : public SkipListTest<WithParams<CmnParams>> {};

TEST_P(CropMirrorNormalizeTest, Correctness) {
    const WithParams<CmnParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_crop_mirror_normalize<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Image_Geometric, CropMirrorNormalizeTest,
    testing::ValuesIn(with_params(layout_sweep_configs(presets::kImageDTypes),
                                  kCmnParams)),
    op_config_name<CmnParams>);

}  // namespace
