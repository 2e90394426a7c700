// Normalize reference: per sample and parameter slot (the axes of the mask
// reduced), (x - mean) / stdDev * scale + shift, each statistic computed from
// the sample (population statistics) or taken from the caller's tensor.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// One sample's parameter shape: entry i is 1 when bit i of the mask is set
// (sample axis i reduced), else the sample extent dims[i + 1].
inline std::vector<Vexo32u> normalize_param_dims(const NdDims& dims, Vexo32u axisMask) {
    std::vector<Vexo32u> out(dims.empty() ? 0 : dims.size() - 1);
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = (i < 32 && ((axisMask >> i) & 1u)) ? 1u : dims[i + 1];
    return out;
}

// Row-major strides of the parameter shape.
inline std::vector<Vexo32u> normalize_param_strides(const std::vector<Vexo32u>& paramDims) {
    std::vector<Vexo32u> strides(paramDims.size(), 1u);
    for (long i = static_cast<long>(paramDims.size()) - 2; i >= 0; --i)
        strides[static_cast<std::size_t>(i)] =
            strides[static_cast<std::size_t>(i) + 1] * paramDims[static_cast<std::size_t>(i) + 1];
    return strides;
}

inline Vexo32u normalize_param_size(const std::vector<Vexo32u>& paramDims) {
    Vexo32u p = 1;
    for (Vexo32u d : paramDims) p *= d;
    return p;
}

// Bit 0 of computeMeanStddev: compute the mean (else meanTensor), bit 1: the
// standard deviation (else stdDevTensor); the supplied tensors hold batch x
// paramSize values, sample-major. A deviation of exactly 0 gives the inverse
// 0. The final multiply by scale and add of shift are one fused step. U8 and
// I8 outputs round to nearest (ties to even) and saturate; F16 and F32 store
// the value as it is. Only logical elements are read and written.
template <class Tin, class Tout>
void normalize_reference(const Tin* src, Tout* dst, const VexotGenericDesc& srcDesc, const VexotGenericDesc& dstDesc,
                         DType dtOut, Vexo32u axisMask, const Vexo32f* meanTensor, const Vexo32f* stdDevTensor,
                         Vexo8u computeMeanStddev, Vexo32f scale, Vexo32f shift) {
    const NdDims dims = nd_dims(srcDesc);
    const Vexo32u nDim = nd_rank(dims);
    const Vexo32u batch = dims[0];
    const NdDims sampleExtents(dims.begin() + 1, dims.end());
    const std::vector<Vexo32u> paramDims = normalize_param_dims(dims, axisMask);
    const std::vector<Vexo32u> paramStrides = normalize_param_strides(paramDims);
    const Vexo32u paramSize = normalize_param_size(paramDims);
    const bool computeMean = (computeMeanStddev & 1u) != 0;
    const bool computeStdDev = (computeMeanStddev & 2u) != 0;
    std::vector<double> mean(paramSize), stdDev(paramSize), acc(paramSize);
    std::vector<std::uint64_t> count(paramSize);
    NdDims coord(nDim + 1u, 0u);

    auto for_each_element = [&](Vexo32u n, auto fn) {
        coord[0] = n;
        for_each_coord(sampleExtents, [&](const NdDims& c) {
            Vexo32u p = 0;
            for (Vexo32u a = 0; a < nDim; ++a) {
                coord[a + 1] = c[a];
                if (a >= 32 || !((axisMask >> a) & 1u)) p += c[a] * paramStrides[a];
            }
            fn(nd_offset(srcDesc, coord), nd_offset(dstDesc, coord), p);
        });
    };
    auto reset = [&] {
        std::fill(acc.begin(), acc.end(), 0.0);
        std::fill(count.begin(), count.end(), 0u);
    };

    const bool integerOut = dtOut == DType::U8 || dtOut == DType::I8;
    for (Vexo32u n = 0; n < batch; ++n) {
        const std::size_t slot0 = static_cast<std::size_t>(n) * paramSize;
        if (computeMean) {
            reset();
            for_each_element(n, [&](std::size_t si, std::size_t, Vexo32u p) {
                acc[p] += to_double(src[si]);
                count[p] += 1;
            });
            for (Vexo32u p = 0; p < paramSize; ++p)
                mean[p] = count[p] != 0 ? acc[p] / static_cast<double>(count[p]) : 0.0;
        } else {
            for (Vexo32u p = 0; p < paramSize; ++p) mean[p] = static_cast<double>(meanTensor[slot0 + p]);
        }
        if (computeStdDev) {
            reset();
            for_each_element(n, [&](std::size_t si, std::size_t, Vexo32u p) {
                const double d = to_double(src[si]) - mean[p];
                acc[p] = std::fma(d, d, acc[p]);
                count[p] += 1;
            });
            for (Vexo32u p = 0; p < paramSize; ++p)
                stdDev[p] = count[p] != 0 ? std::sqrt(acc[p] / static_cast<double>(count[p])) : 0.0;
        } else {
            for (Vexo32u p = 0; p < paramSize; ++p) stdDev[p] = static_cast<double>(stdDevTensor[slot0 + p]);
        }
        for_each_element(n, [&](std::size_t si, std::size_t di, Vexo32u p) {
            const double inv = stdDev[p] == 0.0 ? 0.0 : 1.0 / stdDev[p];
            const double v =
                std::fma((to_double(src[si]) - mean[p]) * inv, static_cast<double>(scale), static_cast<double>(shift));
            dst[di] = from_double<Tout>(integerOut ? quantize_stored(v, dtOut) : v);
        });
    }
}

// The statistics the normalize suite's further call with slots of its own
// deviations supplies where the case supplies both, slot i of the supplied
// tensors (sample-major): where i is 1 modulo 4, the deviation 1e-4, whose
// results lie thousands of levels beyond either end of the 8-bit ranges, with
// the mean 0.375 (exact in half precision); where i is 3 modulo 4, the means
// 0.375, 0.875 and 1.375 and the deviations 1.25 and 0.625, which keep every
// 8-bit result at least 0.05 from a half-way point with the suite's scale 1.5
// and shift 0.25 (pinned over every 8-bit input by a self-test), so a library
// that folds scale / deviation into one factor, or divides by the deviation,
// rounds as the reference does. The means and deviations of the cases' own
// (quarters, 1, 1.5 and 2) put many results on a half.
inline constexpr Vexo32f kNormalizeSmallDeviation = 1e-4f;
inline constexpr Vexo32f kNormalizeSmallDeviationMean = 0.375f;
inline bool normalize_small_deviation_slot(std::size_t i) { return i % 4 == 1; }
inline Vexo32f normalize_further_mean(std::size_t i) { return 0.375f + 0.5f * static_cast<Vexo32f>(i % 3); }
inline Vexo32f normalize_further_stddev(std::size_t i) { return (i / 4) % 2 == 0 ? 1.25f : 0.625f; }

}  // namespace vexotest
