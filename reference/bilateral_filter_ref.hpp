// Bilateral filter reference: every region pixel replaced by the mean of its
// kernelSize x kernelSize window weighted by a space factor of the tap's
// offset and a range factor of the tap's difference from the pixel's own
// value, taps clamped into the region, in double precision.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/filter_common.hpp"

namespace vexotest {

namespace bilateral_detail {

// A sigma divides squared distances: it must be non-zero and finite.
inline void check_sigma(const char* what, Vexo32u n, float v) {
    if (v == 0.0f || !std::isfinite(v)) {
        throw std::invalid_argument(std::string("bilateral_filter_reference: ") + what + "[" +
                                    std::to_string(n) + "] = " + std::to_string(v) +
                                    " must be non-zero and finite");
    }
}

}  // namespace bilateral_detail

// Tap t = (dy + r) * (2r + 1) + (dx + r); w = spatial[t] * exp(-d * d /
// (2 sigmaR^2)) with d the tap's difference from the centre; num accumulates
// w * tap with one fused multiply-add per tap, den the weights; the result
// num / den is quantised to dt. Only the squares of the sigmas enter.
//
// The weights are the same for every plane of an image, so they are formed
// once per image; for U8 and I8 the differences are whole numbers of at most
// 255, so the range factors are taken from a table of the 256 magnitudes,
// each formed by the same expression as the per-tap one. For F16 and F32 a
// plane of few distinct values (the suites' inputs have at most 256) keeps
// the range factor of every pair of them it has met, formed once by the
// per-tap expression from the same two values. Each plane's region is
// converted to doubles once rather than once per window it appears in.
// None of this changes a result bit.
template <typename T>
void bilateral_filter_reference(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt,
                                const VexotROI* roi, VexotRoiType type, Vexo32u kernelSize,
                                const Vexo32f* stdDevSpaceTensor, const Vexo32f* stdDevRangeTensor) {
    check_window_kernel("bilateral_filter_reference", kernelSize);
    for (Vexo32u n = 0; n < sd.n; ++n) {
        bilateral_detail::check_sigma("stdDevSpaceTensor", n, stdDevSpaceTensor[n]);
        bilateral_detail::check_sigma("stdDevRangeTensor", n, stdDevRangeTensor[n]);
    }
    const int r = static_cast<int>(kernelSize / 2);
    const int side = 2 * r + 1;
    const int kk = side * side;
    const bool integral = dt == DType::U8 || dt == DType::I8;
    // The most distinct values of a plane whose pairs are kept.
    constexpr std::size_t kMaxPairValues = 256;
    std::vector<double> window(4 * static_cast<std::size_t>(kk), 0.0);
    std::vector<int> windowIds(4 * static_cast<std::size_t>(kk), 0);
    std::vector<double> spatial(static_cast<std::size_t>(kk), 0.0);
    std::vector<double> rangeTable(256, 0.0);
    std::vector<double> distinct;
    // The range factor of a pair of a plane's values (centre id * m + tap
    // id), valid where its stamp is the plane's; allocated at the first plane
    // that keeps pairs.
    std::unique_ptr<double[]> pairRange;
    std::vector<std::uint32_t> pairStamp;
    std::uint32_t planeStamp = 0;
    std::vector<int> ids;
    RoiPlane plane;
    double twoSigmaRSq = 0.0;
    Vexo32u weightsOf = sd.n;  // the image whose weights are held
    with_fast_fma([&] {
    for_each_roi_plane(sd, dd, roi, type,
                       [&](Vexo32u n, const RoiBounds& b, Vexo32u, std::size_t srcBase, std::size_t dstBase) {
        const int h = static_cast<int>(b.h);
        const int w = static_cast<int>(b.w);
        if (h <= 0 || w <= 0) return;
        if (weightsOf != n) {
            const double sigmaS = stdDevSpaceTensor[n];
            const double sigmaR = stdDevRangeTensor[n];
            int t = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx)
                    spatial[static_cast<std::size_t>(t++)] =
                        std::exp(-static_cast<double>(dx * dx + dy * dy) / (2.0 * sigmaS * sigmaS));
            twoSigmaRSq = 2.0 * sigmaR * sigmaR;
            if (integral)
                for (int m = 0; m < 256; ++m) {
                    const double d = m;
                    rangeTable[static_cast<std::size_t>(m)] = std::exp((-d * d) / twoSigmaRSq);
                }
            weightsOf = n;
        }
        plane.load(src, sd, b, srcBase, r);
        // Pairs of values are kept when the plane has few distinct ones and
        // none is NaN (which has no place in an order).
        bool pairs = false;
        std::size_t m = 0;
        if (!integral) {
            distinct = plane.values;
            pairs = std::none_of(distinct.begin(), distinct.end(), [](double v) { return std::isnan(v); });
            if (pairs) {
                std::sort(distinct.begin(), distinct.end());
                distinct.erase(std::unique(distinct.begin(), distinct.end(),
                                           [](double a, double c) {
                                               return std::memcmp(&a, &c, sizeof a) == 0;
                                           }),
                               distinct.end());
                m = distinct.size();
                pairs = m <= kMaxPairValues;
            }
            if (pairs) {
                ids.resize(plane.values.size());
                for (std::size_t p = 0; p < plane.values.size(); ++p) {
                    // The id of a value's own bits: -0 and +0 are told apart.
                    const double v = plane.values[p];
                    std::size_t k = static_cast<std::size_t>(
                        std::lower_bound(distinct.begin(), distinct.end(), v) - distinct.begin());
                    while (std::memcmp(&distinct[k], &v, sizeof v) != 0) ++k;
                    ids[p] = static_cast<int>(k);
                }
                if (pairStamp.empty()) {
                    pairStamp.assign(kMaxPairValues * kMaxPairValues, 0);
                    pairRange.reset(new double[kMaxPairValues * kMaxPairValues]);
                }
                ++planeStamp;
            }
        }
        // Four pixels of a row side by side, each summed in tap order in
        // accumulators of its own.
        constexpr int kSide = 4;
        for (int j = 0; j < h; ++j) {
            for (int i0 = 0; i0 < w; i0 += kSide) {
                const int np = std::min(kSide, w - i0);
                double centre[kSide], num[kSide], den[kSide];
                std::size_t centreRow[kSide];
                for (int p = 0; p < np; ++p) {
                    double* win = window.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(kk);
                    plane.gather(j, i0 + p, win);
                    centre[p] = win[kk / 2];
                    num[p] = 0.0;
                    den[p] = 0.0;
                }
                if (pairs) {
                    for (int p = 0; p < np; ++p) {
                        int* wid = windowIds.data() + static_cast<std::size_t>(p) * static_cast<std::size_t>(kk);
                        int t = 0;
                        for (int dy = 0; dy < side; ++dy) {
                            const std::size_t rowBase =
                                static_cast<std::size_t>(plane.rowAt[static_cast<std::size_t>(j + dy)]) *
                                static_cast<std::size_t>(w);
                            const int* col = plane.colAt.data() + i0 + p;
                            for (int dx = 0; dx < side; ++dx)
                                wid[t++] = ids[rowBase + static_cast<std::size_t>(col[dx])];
                        }
                        centreRow[p] = static_cast<std::size_t>(wid[kk / 2]) * m;
                    }
                    for (int k = 0; k < kk; ++k) {
                        for (int p = 0; p < np; ++p) {
                            const std::size_t at = static_cast<std::size_t>(p) * static_cast<std::size_t>(kk) +
                                                   static_cast<std::size_t>(k);
                            const double v = window[at];
                            const std::size_t pair = centreRow[p] + static_cast<std::size_t>(windowIds[at]);
                            if (pairStamp[pair] != planeStamp) {
                                const double d = v - centre[p];
                                pairRange[pair] = std::exp((-d * d) / twoSigmaRSq);
                                pairStamp[pair] = planeStamp;
                            }
                            const double range = pairRange[pair];
                            const double wt = spatial[static_cast<std::size_t>(k)] * range;
                            num[p] = std::fma(wt, v, num[p]);
                            den[p] = den[p] + wt;
                        }
                    }
                } else {
                    for (int k = 0; k < kk; ++k) {
                        for (int p = 0; p < np; ++p) {
                            const double v = window[static_cast<std::size_t>(p) * static_cast<std::size_t>(kk) +
                                                    static_cast<std::size_t>(k)];
                            const double d = v - centre[p];
                            const double range = integral ? rangeTable[static_cast<std::size_t>(std::fabs(d))]
                                                          : std::exp((-d * d) / twoSigmaRSq);
                            const double wt = spatial[static_cast<std::size_t>(k)] * range;
                            num[p] = std::fma(wt, v, num[p]);
                            den[p] = den[p] + wt;
                        }
                    }
                }
                for (int p = 0; p < np; ++p)
                    dst[plane_index(dd, dstBase, j, static_cast<std::size_t>(i0 + p))] =
                        from_double<T>(quantize_stored(num[p] / den[p], dt));
            }
        }
    });
    });
}

}  // namespace vexotest
