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
#include <limits>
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

// Ids of a call's values by their bits (-0 and +0 apart, every NaN by its
// own bits), the first kMaxValues values met; a plane whose values all have
// one keeps the range factors of its pairs of values.
class ValueIds {
public:
    static constexpr int kMaxValues = 256;

    ValueIds() : slots_(kSlots, Slot{0, -1}) {}

    // ids[p] for every value of the plane; false once a value would be one
    // more than kMaxValues (the ids then hold nothing of use).
    bool assign(const std::vector<double>& values, std::vector<int>& ids) {
        ids.resize(values.size());
        for (std::size_t p = 0; p < values.size(); ++p) {
            std::uint64_t bits;
            std::memcpy(&bits, &values[p], sizeof bits);
            std::size_t at = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
            while (slots_[at].id >= 0 && slots_[at].bits != bits) at = (at + 1) & (kSlots - 1);
            if (slots_[at].id < 0) {
                if (count_ == kMaxValues) return false;
                slots_[at] = Slot{bits, count_++};
            }
            ids[p] = slots_[at].id;
        }
        return true;
    }

private:
    static constexpr int kSlotBits = 10;
    static constexpr std::size_t kSlots = std::size_t(1) << kSlotBits;
    struct Slot {
        std::uint64_t bits;
        int id;
    };
    std::vector<Slot> slots_;
    int count_ = 0;
};

}  // namespace bilateral_detail

// Tap t = (dy + r) * (2r + 1) + (dx + r); w = spatial[t] * exp(-d * d /
// (2 sigmaR^2)) with d the tap's difference from the centre; num accumulates
// w * tap with one fused multiply-add per tap, den the weights; the result
// num / den is quantised to dt. Only the squares of the sigmas enter.
//
// The weights are the same for every plane of an image, so they are formed
// once per image; for U8 and I8 the differences are whole numbers of at most
// 255, so the range factors are taken from a table of the 256 magnitudes,
// each formed by the same expression as the per-tap one. For F16 and F32,
// while a call has met few distinct values (the suites' inputs have at most
// 256), an image keeps the range factor of every pair of them its windows
// meet, formed once by the per-tap expression from the same two values.
// Each plane's region is converted to doubles once, and the taps are read
// from it in place. None of this changes a result bit.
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
    constexpr std::size_t kM = bilateral_detail::ValueIds::kMaxValues;
    std::vector<double> spatial(static_cast<std::size_t>(kk), 0.0);
    std::vector<double> rangeTable(256, 0.0);
    std::vector<const double*> rows(static_cast<std::size_t>(side));
    std::vector<const int*> idRows(static_cast<std::size_t>(side));
    // The float types: the call's value ids, the ids of the plane's values,
    // and the range factor of a pair (centre id * kM + tap id) for the image
    // whose weights are held, NaN until formed (a factor that is NaN itself
    // is formed afresh at every tap, to the same bits); a centre's row of
    // pairs belongs to the image whose stamp it carries (allocated at the
    // first plane that keeps pairs).
    std::unique_ptr<bilateral_detail::ValueIds> valueIds;
    std::vector<int> ids;
    std::unique_ptr<double[]> pairRange;
    std::vector<std::uint32_t> rowStamp;
    std::uint32_t imageStamp = 0;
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
            ++imageStamp;
            weightsOf = n;
        }
        plane.load(src, sd, b, srcBase, r);
        bool pairs = false;
        if (!integral) {
            if (!valueIds) valueIds.reset(new bilateral_detail::ValueIds);
            pairs = valueIds->assign(plane.values, ids);
            if (pairs && !pairRange) {
                pairRange.reset(new double[kM * kM]);
                rowStamp.assign(kM, 0);
            }
        }
        const double* sp = spatial.data();
        const double* table = rangeTable.data();
        const double tsr = twoSigmaRSq;
        // A pixel's own value and, where pairs are kept, its row of pairs,
        // made the current image's on first use.
        struct Centre {
            double value;
            double* pairRow;  // the centre's pairs (kept pairs only)
        };
        const auto centreOf = [&](std::size_t at) {
            Centre c{plane.values[at], nullptr};
            if (pairs) {
                const std::size_t id = static_cast<std::size_t>(ids[at]);
                c.pairRow = pairRange.get() + id * kM;
                if (rowStamp[id] != imageStamp) {
                    std::fill(c.pairRow, c.pairRow + kM, std::numeric_limits<double>::quiet_NaN());
                    rowStamp[id] = imageStamp;
                }
            }
            return c;
        };
        // Four pixels of a row side by side, each summed in tap order in
        // accumulators of its own.
        const auto sweep = [&](auto range) {
            for (int j = 0; j < h; ++j) {
                for (int dy = 0; dy < side; ++dy) {
                    const std::size_t rowBase =
                        static_cast<std::size_t>(plane.rowAt[static_cast<std::size_t>(j + dy)]) *
                        static_cast<std::size_t>(w);
                    rows[static_cast<std::size_t>(dy)] = plane.values.data() + rowBase;
                    idRows[static_cast<std::size_t>(dy)] = pairs ? ids.data() + rowBase : nullptr;
                }
                const std::size_t own = static_cast<std::size_t>(j) * static_cast<std::size_t>(w);
                const auto store = [&](int i, double num, double den) {
                    dst[plane_index(dd, dstBase, static_cast<std::size_t>(j), static_cast<std::size_t>(i))] =
                        from_double<T>(quantize_stored(num / den, dt));
                };
                int i = 0;
                for (; i + 4 <= w; i += 4) {
                    const Centre c0 = centreOf(own + static_cast<std::size_t>(i));
                    const Centre c1 = centreOf(own + static_cast<std::size_t>(i) + 1);
                    const Centre c2 = centreOf(own + static_cast<std::size_t>(i) + 2);
                    const Centre c3 = centreOf(own + static_cast<std::size_t>(i) + 3);
                    double n0 = 0.0, n1 = 0.0, n2 = 0.0, n3 = 0.0;
                    double d0 = 0.0, d1 = 0.0, d2 = 0.0, d3 = 0.0;
                    int t = 0;
                    for (int dy = 0; dy < side; ++dy) {
                        const double* row = rows[static_cast<std::size_t>(dy)];
                        const int* idRow = idRows[static_cast<std::size_t>(dy)];
                        const int* col = plane.colAt.data() + i;
                        for (int dx = 0; dx < side; ++dx, ++t) {
                            const double s = sp[t];
                            const double w0 = s * range(c0, row, idRow, col[dx]);
                            const double w1 = s * range(c1, row, idRow, col[dx + 1]);
                            const double w2 = s * range(c2, row, idRow, col[dx + 2]);
                            const double w3 = s * range(c3, row, idRow, col[dx + 3]);
                            n0 = std::fma(w0, row[col[dx]], n0);
                            n1 = std::fma(w1, row[col[dx + 1]], n1);
                            n2 = std::fma(w2, row[col[dx + 2]], n2);
                            n3 = std::fma(w3, row[col[dx + 3]], n3);
                            d0 = d0 + w0;
                            d1 = d1 + w1;
                            d2 = d2 + w2;
                            d3 = d3 + w3;
                        }
                    }
                    store(i, n0, d0);
                    store(i + 1, n1, d1);
                    store(i + 2, n2, d2);
                    store(i + 3, n3, d3);
                }
                for (; i < w; ++i) {
                    const Centre c = centreOf(own + static_cast<std::size_t>(i));
                    double num = 0.0, den = 0.0;
                    int t = 0;
                    for (int dy = 0; dy < side; ++dy) {
                        const double* row = rows[static_cast<std::size_t>(dy)];
                        const int* idRow = idRows[static_cast<std::size_t>(dy)];
                        const int* col = plane.colAt.data() + i;
                        for (int dx = 0; dx < side; ++dx, ++t) {
                            const double wt = sp[t] * range(c, row, idRow, col[dx]);
                            num = std::fma(wt, row[col[dx]], num);
                            den = den + wt;
                        }
                    }
                    store(i, num, den);
                }
            }
        };
        if (integral) {
            sweep([table](const Centre& c, const double* row, const int*, int x) {
                const double d = row[x] - c.value;
                return table[static_cast<int>(std::fabs(d))];
            });
        } else if (pairs) {
            sweep([tsr](const Centre& c, const double* row, const int* idRow, int x) {
                double& kept = c.pairRow[idRow[x]];
                if (kept != kept) {
                    const double d = row[x] - c.value;
                    kept = std::exp((-d * d) / tsr);
                }
                return kept;
            });
        } else {
            sweep([tsr](const Centre& c, const double* row, const int*, int x) {
                const double d = row[x] - c.value;
                return std::exp((-d * d) / tsr);
            });
        }
    });
    });
}

}  // namespace vexotest
