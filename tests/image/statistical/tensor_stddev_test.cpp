// Tensor standard deviation: the population standard deviation of each
// channel of every image's region, and over all three channels, about the
// single-precision means the case hands to the library.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/reduction.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "reference/tensor_mean_ref.hpp"
#include "reference/tensor_stddev_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// u8, i8, i16, f16, f32
constexpr Tolerance kTensorStddevTolerance{0.1, 0.1, 0.1, 0.01, 0.001};

template <typename T>
void run_tensor_stddev(const TestConfig& cfg) {
    StatisticsCase<T> sc(cfg);
    const VexotDesc& caseDesc = sc.desc;
    const std::size_t outLen = sc.outLen;
    const std::size_t stride = reduction_stride(caseDesc);
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotROI>& roi = sc.roi;

    // The library gets the means in single precision, four per image; the
    // expected deviations are measured about exactly those values.
    const std::vector<double> meanDbl = tensor_mean_reference<T>(sc.input.data(), caseDesc, roi.data(), XYWH);
    PinnedArray<float> mean(cfg.backend, static_cast<std::size_t>(n) * 4);
    std::vector<double> meanRef(outLen, 0.0);
    for (Vexo32u i = 0; i < n; ++i) {
        if (caseDesc.c == 3) {
            for (std::size_t k = 0; k < 4; ++k) {
                mean[i * 4 + k] = static_cast<float>(meanDbl[i * stride + k]);
                meanRef[i * stride + k] = static_cast<double>(mean[i * 4 + k]);
            }
        } else {
            const float m = static_cast<float>(meanDbl[i]);
            for (std::size_t k = 0; k < 4; ++k) mean[i * 4 + k] = m;
            meanRef[i] = static_cast<double>(m);
        }
    }
    const std::vector<double> golden =
        tensor_stddev_reference<T>(sc.input.data(), caseDesc, roi.data(), XYWH, meanRef);

    DeviceTensor src(cfg.backend, sc.bytes);
    src.write(sc.input.data(), sc.bytes);
    PinnedArray<Vexo32f> out(cfg.backend, outLen);
    zero_results(out, outLen);
    VexoHandle handle(cfg.backend, n);
    VexotDesc desc = caseDesc;
    ASSERT_EQ(vexot_tensor_stddev(src.ptr(), &desc, out.data(), static_cast<Vexo32u>(outLen), mean.data(),
                                  roi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    EXPECT_TRUE(compare_reduction<Vexo32f>(out.data(), golden, kTensorStddevTolerance(cfg.dtype)));
}

class TensorStddevTest : public SkipListTest<TestConfig> {};

TEST_P(TensorStddevTest, Correctness) {
    const TestConfig cfg = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_tensor_stddev<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Statistical, TensorStddevTest, testing::ValuesIn(statistics_configs()),
                         config_param_name);

}  // namespace
