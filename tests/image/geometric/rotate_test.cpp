// Rotate: each image's region turned by its angle about the region's pixel
// (floor(w / 2), floor(h / 2)), points outside the region black; nearest
// neighbour exactly, bilinear within the rounding tolerance; the region-sized
// block at the top-left corner of each destination image is compared.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/geometric_case.hpp"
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

template <typename T>
void run_rotate(const TestConfig& cfg, const RotateParams& op) {
    const Vexo32u c = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    const Vexo32u n = cfg.size.n;
    const TensorShape shape{n, c, cfg.size.h, cfg.size.w};
    VexotDesc desc = make_descriptor(shape, cfg.dtype, cfg.layoutIn, true);
    const std::size_t count = element_count(desc);
    const std::size_t bytes = byte_size(desc, cfg.dtype);
    PinnedArray<float> angle(cfg.backend, n);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(desc, cfg.roi);
    const std::vector<float> angleVec(n, op.angle);
    for (Vexo32u i = 0; i < n; ++i) {
        angle[i] = angleVec[i];
        roi[i] = roiVec[i];
    }

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    rotate_reference<T>(input.data(), golden.data(), desc, cfg.dtype, roiVec.data(), XYWH, angleVec.data(),
                        op.interp);
    const VexotDesc goldenDesc = desc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_rotate(src.ptr(), &desc, dst.ptr(), &desc, angle.data(), op.interp, roi.data(), XYWH,
                           handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH,
                               rotate_tolerance(cfg.dtype, op.interp)));
}

std::vector<RotateParams> rotate_params() {
    std::vector<RotateParams> v;
    for (float a : {0.0f, 90.0f, 180.0f, 270.0f, 45.0f}) {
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
