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

// The library gets the means in single precision, four per image (a
// one-channel image's mean four times); the expected deviations are measured
// about exactly those values. On the contrast input the means handed over lie
// off the region's own means by an amount that differs per image and per slot
// (8 + 4*slot + 2*image stored units), so a library that measures about
// means of its own, or reads another image's or channel's entry, misses.
template <typename T>
void run_tensor_stddev(const TestConfig& cfg) {
    const Vexo32u n = cfg.size.n;
    const double unit = (cfg.dtype == DType::F16 || cfg.dtype == DType::F32) ? 1.0 / 255.0 : 1.0;
    PinnedArray<float> mean(cfg.backend, static_cast<std::size_t>(n) * 4);
    // The means handed to the library (written into `mean`, afresh for every
    // call) and the deviations expected about them.
    const auto reference = [&](const T* input, const VexotDesc& d, const VexotROI* rois, StatisticsInput which) {
        const std::size_t stride = reduction_stride(d);
        const std::vector<double> meanDbl = tensor_mean_reference<T>(input, d, rois, XYWH);
        const auto offset = [&](Vexo32u i, std::size_t k) {
            return which == StatisticsInput::Contrast ? (8.0 + 4.0 * k + 2.0 * i) * unit : 0.0;
        };
        std::vector<double> meanRef(reduction_length(d), 0.0);
        for (Vexo32u i = 0; i < n; ++i) {
            if (d.c == 3) {
                for (std::size_t k = 0; k < 4; ++k) {
                    mean[i * 4 + k] = static_cast<float>(meanDbl[i * stride + k] + offset(i, k));
                    meanRef[i * stride + k] = static_cast<double>(mean[i * 4 + k]);
                }
            } else {
                const float m = static_cast<float>(meanDbl[i] + offset(i, 0));
                for (std::size_t k = 0; k < 4; ++k) mean[i * 4 + k] = m;
                meanRef[i] = static_cast<double>(m);
            }
        }
        return tensor_stddev_reference<T>(input, d, rois, XYWH, meanRef);
    };
    StatisticsCase<T, Vexo32f> c(cfg, reference);

    {
        auto [src, desc, out, outLen, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_tensor_stddev(src.ptr(), &desc, out.data(), static_cast<Vexo32u>(outLen), mean.data(),
                                      roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    c.handle.sync();
    {
        const auto [out, golden] = own_copies(c);
        EXPECT_TRUE(compare_reduction<Vexo32f>(out.data(), golden, kTensorStddevTolerance(cfg.dtype)));
    }

    statistics_further_calls(
        cfg, c, reference,
        [&] {
            return vexot_tensor_stddev(c.src.ptr(), &c.desc, c.out.data(), static_cast<Vexo32u>(c.outLen), mean.data(),
                                       c.roi.data(), XYWH, c.handle.get(), cfg.backend);
        },
        kTensorStddevTolerance(cfg.dtype));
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
