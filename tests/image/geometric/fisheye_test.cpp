// Fisheye: each image's region distorted as a fisheye inscribed in it
// (nearest-neighbour, single-precision map), compared exactly; again on an
// image taller than wide; partial cases again over regions at the left edge
// below the top rows, and with regions of their own per image.
#include <cstddef>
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
#include "reference/fisheye_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

const double kTol = 0.0;

template <typename T>
void run_fisheye(const TestConfig& cfg) {
    // Every layout pair keeps the channel count: both descriptors describe
    // the same number of elements.
    RegionCase<T> k(cfg, DstStart::Salt1);
    fisheye_reference<T>(k.input.data(), k.inputDesc, k.golden.data(), k.goldenDesc, cfg.dtype, k.roiVec.data(),
                         XYWH);
    k.upload();
    VexoHandle handle(cfg.backend, cfg.size.n);
    {
        auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_fisheye(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH, kTol));
    }

    // The reference and the call of a further call on case owner c.
    const auto reference_on = [&cfg](RegionCase<T>& c) {
        return [&c, &cfg](T* out) {
            fisheye_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH);
        };
    };
    const auto call_on = [&cfg](RegionCase<T>& c, VexoHandle& h) {
        return [&c, &h, &cfg] {
            return vexot_fisheye(c.src.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, c.roi.data(), XYWH, h.get(),
                                 cfg.backend);
        };
    };

    // Once more on an image taller than wide (kTallImageSize), its region of
    // the case's mode: a sampler that tests rows against the region's right
    // edge takes the lower rows for outside. No case has that image, so the
    // call asks the skip list nothing; the cases of one size make it
    // (makes_tall_image_call).
    if (makes_tall_image_call(cfg)) {
        RegionCase<T> tall(on_tall_image(cfg), DstStart::Salt1);
        tall.upload();
        VexoHandle tallHandle(cfg.backend, kTallImageSize.n);
        tall.further_call(Resembled::no_case(), kTol, tallHandle, reference_on(tall), call_on(tall, tallHandle),
                          "an image taller than wide");
    }

    if (cfg.roi != Roi::Partial) return;
    const auto reference = reference_on(k);
    const auto call = call_on(k, handle);
    // Partial cases again over other regions. No other case of the suite
    // takes the regions of these calls, so they ask the skip list about none.
    // First regions farther from the top than from the left edge
    // (left_edge_roi): a library that tests columns against the region's top
    // row takes their first columns for outside.
    k.further_call_with_regions(left_edge_roi(k.inputDesc), Resembled::no_case(), kTol, handle, reference, call,
                                "regions farther from the top than from the left edge");
    // Partial regions of their own for the images of a batch: another origin
    // and size for every odd image.
    if (!has_image_pairs(cfg)) return;
    k.further_call_odd_regions_moved(Resembled::no_case(), kTol, handle, reference, call,
                                     "regions of their own per image");
}

class FisheyeTest : public SkipListTest<TestConfig> {};

TEST_P(FisheyeTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_fisheye<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, FisheyeTest,
                         testing::ValuesIn(fisheye_configs()),
                         config_param_name);

}  // namespace
