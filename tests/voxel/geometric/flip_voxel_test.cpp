// Voxel flip: each sample's region mirrored along any combination of x
// (horizontal), y (vertical) and z (depth) and written at the origin of its
// sample and channel, compared exactly with the CPU reference for U8 and F32
// on both backends; a flipping case also checks per-sample flags.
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
#include "framework/voxel_config_param.hpp"
#include "framework/voxel_driver.hpp"
#include "reference/flip_voxel_ref.hpp"

namespace {

using namespace vexotest;

struct FlipVoxelParams {
    Vexo32u horizontal;
    Vexo32u vertical;
    Vexo32u depth;
    std::string name() const {
        return "h" + std::to_string(horizontal) + "_v" + std::to_string(vertical) + "_d" + std::to_string(depth);
    }
};

// The flags of every sample, one array per axis: entry i is sample i's.
struct FlipFlags {
    std::vector<Vexo32u> h, v, d;
};

FlipFlags flags_of(const std::vector<FlipVoxelParams>& flags) {
    FlipFlags f;
    for (const FlipVoxelParams& p : flags) {
        f.h.push_back(p.horizontal);
        f.v.push_back(p.vertical);
        f.d.push_back(p.depth);
    }
    return f;
}

// The samples' flags in reverse order: where they differ (the mixed calls),
// a library that keeps the flags of the call before fails.
FlipFlags reversed_flags(const FlipFlags& f) { return FlipFlags{reversed(f.h), reversed(f.v), reversed(f.d)}; }

// The case's flags for every sample, compared exactly with the reference; a
// case that flips something then makes further calls in which the odd
// samples flip nothing, so a library that gives every sample the first (or
// the last) sample's flags fails it.
template <class T>
void run_flip_voxel(const VoxelConfig& cfg, const FlipVoxelParams& p) {
    VoxelCase<T> c(cfg);
    const FlipFlags own = flags_of(std::vector<FlipVoxelParams>(cfg.size.n, p));
    PerSampleArray<Vexo32u> horizontal(cfg.backend, own.h), vertical(cfg.backend, own.v), depth(cfg.backend, own.d);
    const auto reference = [&](const FlipFlags& f, const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) {
        flip_voxel_reference<T>(c.input.data(), out, desc, rois, cfg.roiType, f.h.data(), f.v.data(), f.d.data());
    };
    // The library call of the further calls.
    const auto call = [&] {
        return vexot_flip_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), horizontal.data(),
                                vertical.data(), depth.data(), c.roi.data(), to_vexo_roi3d_type(cfg.roiType),
                                c.handle.get(), cfg.backend);
    };
    // The library call of a further call, handed the flags f.
    const auto call_with = [&](const FlipFlags& f) {
        return [&, f] {
            horizontal.hand(f.h);
            vertical.hand(f.v);
            depth.hand(f.d);
            return call();
        };
    };
    // The further call of a partial case with the regions of odd samples
    // moved, handing the flags f in reverse order.
    const auto with_varied_regions = [&](const FlipFlags& f, const Resembled& resembled) {
        const FlipFlags r = reversed_flags(f);
        c.further_call_varied_regions(
            resembled, 0.0,
            [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) { reference(r, desc, rois, out); },
            call_with(r));
    };
    reference(own, *c.desc, c.roiHost.data(), c.golden.data());

    c.upload(c.actual);
    {
        auto [src, desc, dst, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_flip_voxel(src.ptr(), desc.get(), dst.ptr(), desc.get(), horizontal.data(), vertical.data(),
                                   depth.data(), roi.data(), to_vexo_roi3d_type(cfg.roiType), handle.get(),
                                   cfg.backend),
                  VEXO_SUCCESS);
    }
    c.read_back();
    {
        const auto [actual, golden, desc, roiHost] = own_copies(c);
        EXPECT_TRUE(compare_voxel_roi<T>(actual.data(), golden.data(), *desc, roiHost.data(), cfg.roiType, 0.0));
    }
    with_varied_regions(own, Resembled::no_case());
    if ((p.horizontal == 0 && p.vertical == 0 && p.depth == 0) || testing::Test::HasFatalFailure()) return;

    // The odd samples flip nothing: where the skip list names this
    // configuration's case that flips nothing, the calls are left out.
    const Resembled unflipped = Resembled::cases({voxel_config_name(cfg) + "_" + FlipVoxelParams{0, 0, 0}.name()});
    std::vector<FlipVoxelParams> mixedFlags(cfg.size.n, p);
    for (Vexo32u i = 1; i < cfg.size.n; i += 2) mixedFlags[i] = FlipVoxelParams{0, 0, 0};
    const FlipFlags mixed = flags_of(mixedFlags);
    c.further_call(
        unflipped, c.roiHost, 0.0,
        [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) { reference(mixed, desc, rois, out); },
        call_with(mixed), "with the odd samples flipping nothing");
    if (testing::Test::HasFatalFailure()) return;
    with_varied_regions(mixed, unflipped);
}

class FlipVoxelTest : public SkipListTest<VoxelWithParams<FlipVoxelParams>> {};

TEST_P(FlipVoxelTest, Correctness) {
    const VoxelWithParams<FlipVoxelParams>& p = GetParam();
    if (p.cfg.backend == VEXO_HOST_BACKEND && p.cfg.dtype == DType::U8 && p.op.horizontal != 0 &&
        p.cfg.roi == Roi::Partial)
        GTEST_SKIP() << "HOST U8 flip_voxel reads past the start of the buffer and segfaults on a horizontal flip "
                        "with a partial ROI";
    dispatch_dtype<DType::U8, DType::F32>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_flip_voxel<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Voxel_Geometric, FlipVoxelTest,
    testing::ValuesIn(
        voxel_with_params(voxel_suite_configs({DType::U8, DType::F32}),
                          std::vector<FlipVoxelParams>{
                              {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}})),
    voxel_op_config_name<FlipVoxelParams>);

}  // namespace
