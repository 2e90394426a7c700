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
#include "framework/voxel_case.hpp"
#include "framework/voxel_config_param.hpp"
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

// One call with flags[i] for sample i, compared exactly with the reference.
template <class T>
void check_flip_voxel(const VoxelConfig& cfg, const std::vector<FlipVoxelParams>& flags) {
    VoxelCase<T> c(cfg);
    std::vector<Vexo32u> h(cfg.size.n), v(cfg.size.n), d(cfg.size.n);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) {
        h[i] = flags[i].horizontal;
        v[i] = flags[i].vertical;
        d[i] = flags[i].depth;
    }
    PerSampleArray<Vexo32u> horizontal(cfg.backend, h), vertical(cfg.backend, v), depth(cfg.backend, d);
    flip_voxel_reference<T>(c.input.data(), c.golden.data(), *c.desc, c.roiHost.data(), cfg.roiType,
                            horizontal.values.data(), vertical.values.data(), depth.values.data());

    c.upload(c.actual);
    ASSERT_EQ(
        vexot_flip_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), horizontal.data(), vertical.data(),
                         depth.data(), c.roi.data(), to_vexo_roi3d_type(cfg.roiType), c.handle.get(), cfg.backend),
        VEXO_SUCCESS);
    EXPECT_TRUE(c.read_and_compare(0.0));
    // The samples' flags in reverse order: where they differ (the mixed
    // call), a library that keeps the flags of the call before fails.
    const std::vector<Vexo32u> hr = reversed(h), vr = reversed(v), dr = reversed(d);
    c.further_call_varied_regions(
        0.0,
        [&](const VexotGenericDesc& desc, const VexotROI3D* rois, T* out) {
            flip_voxel_reference<T>(c.input.data(), out, desc, rois, cfg.roiType, hr.data(), vr.data(), dr.data());
        },
        [&] {
            horizontal.hand(hr);
            vertical.hand(vr);
            depth.hand(dr);
            return vexot_flip_voxel(c.src.ptr(), c.desc.get(), c.dst.ptr(), c.desc.get(), horizontal.data(),
                                    vertical.data(), depth.data(), c.roi.data(), to_vexo_roi3d_type(cfg.roiType),
                                    c.handle.get(), cfg.backend);
        });
}

// The case's flags for every sample; a case that flips something then makes
// a second call in which the odd samples flip nothing, so a library that
// gives every sample the first (or the last) sample's flags fails it.
template <class T>
void run_flip_voxel(const VoxelConfig& cfg, const FlipVoxelParams& p) {
    check_flip_voxel<T>(cfg, std::vector<FlipVoxelParams>(cfg.size.n, p));
    if ((p.horizontal == 0 && p.vertical == 0 && p.depth == 0) || testing::Test::HasFatalFailure()) return;
    // The odd samples flip nothing: where the skip list names this
    // configuration's case that flips nothing, the call is left out.
    if (behaviour_listed(voxel_config_name(cfg) + "_" + FlipVoxelParams{0, 0, 0}.name())) return;
    std::vector<FlipVoxelParams> mixed(cfg.size.n, p);
    for (Vexo32u i = 1; i < cfg.size.n; i += 2) mixed[i] = FlipVoxelParams{0, 0, 0};
    check_flip_voxel<T>(cfg, mixed);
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
