// Rotate: each image's region turned by its angle about the region's pixel
// (floor(w / 2), floor(h / 2)), points outside the region black; nearest
// neighbour exactly, bilinear within the rounding tolerance; the region-sized
// block at the top-left corner of each destination image is compared, then
// again with the odd images turned by another angle (and in partial cases
// about a region of their own).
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
#include "reference/rotate_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct RotateParams {
    float angle;  // degrees
    VexotInterpolationType interp;
    std::string name() const { return "a" + num_token(angle) + "_" + interp_token(interp); }
};

double rotate_tolerance(DType dt, VexotInterpolationType interp) { return interp_tolerance(dt, interp); }

// The case list keeps the layout on both sides: one descriptor serves source
// and destination.
template <typename T>
void run_rotate(const TestConfig& cfg, const RotateParams& op) {
    RegionCase<T> k(cfg, DstStart::CopyOfSource);
    PinnedArray<float> angle(cfg.backend, cfg.size.n);
    std::vector<float> angleVec(cfg.size.n, op.angle);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) angle[i] = angleVec[i];
    // What the library is handed: one descriptor for source and destination.
    rotate_reference<T>(k.input.data(), k.golden.data(), k.inputDesc, cfg.dtype, k.roiVec.data(), XYWH,
                        angleVec.data(), op.interp);
    k.upload();
    VexoHandle handle(cfg.backend, cfg.size.n);
    {
        auto [src, desc, dst, dstDesc, roi] = call_operands(k);
        ASSERT_EQ(vexot_rotate(src.ptr(), &desc, dst.ptr(), &desc, angle.data(), op.interp, roi.data(), XYWH,
                               handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    handle.sync();
    k.read_back();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, desc, roiVec] = own_copies(k);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, roiVec.data(), XYWH,
                                   rotate_tolerance(cfg.dtype, op.interp)));
    }

    // Nearest neighbour rounds a source position half a texel up, and none
    // of the suite's angles puts a position just below a half: once more at
    // kRotateNearHalfAngle, whose positions come within a few thousandths
    // of a half from below (and none within 1e-4 of one), so a library that
    // rounds a little early fails. It turns off the right angles as the a45
    // case does, and goes with that case.
    if (op.interp == VexotInterpolationType::NEAREST_NEIGHBOR && op.angle == 45.0f) {
        const std::vector<float> nearHalf(cfg.size.n, kRotateNearHalfAngle);
        k.further_call(
            Resembled::no_case(), rotate_tolerance(cfg.dtype, op.interp), handle,
            [&](T* out) {
                rotate_reference<T>(k.input.data(), out, k.inputDesc, cfg.dtype, k.roiVec.data(), XYWH,
                                    nearHalf.data(), op.interp);
            },
            [&] {
                for (Vexo32u i = 0; i < cfg.size.n; ++i) angle[i] = nearHalf[i];
                return vexot_rotate(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.srcDesc, angle.data(), op.interp,
                                    k.roi.data(), XYWH, handle.get(), cfg.backend);
            },
            "every image turned by " + num_token(kRotateNearHalfAngle) + " degrees");
        if (testing::Test::HasFatalFailure()) return;
    }

    // The odd images turned by another angle, in partial cases about a region
    // of their own.
    // The second angle exercises what the case of its kind does (135 degrees
    // what the a45 case does).
    const RotateParams second{rotate_second_angle(op.angle), op.interp};
    const RotateParams kind{second.angle == 135.0f ? 45.0f : second.angle, op.interp};
    if (!has_image_pairs(cfg)) return;
    for (Vexo32u i = 1; i < cfg.size.n; i += 2) angleVec[i] = second.angle;
    k.further_call_odd_regions_moved(
        resembled_cases(cfg, op, {kind.name()}), rotate_tolerance(cfg.dtype, op.interp), handle,
        [&](T* out) {
            rotate_reference<T>(k.input.data(), out, k.inputDesc, cfg.dtype, k.roiVec.data(), XYWH, angleVec.data(),
                                op.interp);
        },
        [&] {
            for (Vexo32u i = 0; i < cfg.size.n; ++i) angle[i] = angleVec[i];
            return vexot_rotate(k.src.ptr(), &k.srcDesc, k.dst.ptr(), &k.srcDesc, angle.data(), op.interp, k.roi.data(),
                                XYWH, handle.get(), cfg.backend);
        },
        "odd images turned by " + num_token(second.angle) + " degrees");
}

std::vector<RotateParams> rotate_params() {
    std::vector<RotateParams> v;
    for (float a : kRotateAngles) {
        v.push_back({a, VexotInterpolationType::NEAREST_NEIGHBOR});
        v.push_back({a, VexotInterpolationType::BILINEAR});
    }
    return v;
}

std::vector<TestConfig> rotate_configs() {
    using namespace presets;
    return make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, kLayoutsFull, {Roi::Full, Roi::Partial},
                        {kDefaultSize, kTailWidthSize});
}

class RotateTest : public SkipListTest<WithParams<RotateParams>> {};

TEST_P(RotateTest, Correctness) {
    const WithParams<RotateParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_rotate<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, RotateTest,
                         testing::ValuesIn(with_params(rotate_configs(), rotate_params())),
                         op_config_name<RotateParams>);

}  // namespace
