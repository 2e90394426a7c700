// Smoothing and edge filters: bilateral, box, Gaussian, median, emboss,
// Prewitt and Sobel.
//
// Every filter reduces the k x k window around each pixel of an image's
// region, the window clamped into the region, to one value computed in double
// precision, and stores it with the library's rules: integer results rounded
// to nearest (ties to even) and saturated, F16 and F32 results clamped to
// [0, 1] (the median stores the selected value as it is).

#include "image_ops.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <type_traits>
#include <vector>

namespace {

using namespace vexo_impl;

bool window_size_ok(Vexo32u k) { return k == 3 || k == 5 || k == 7 || k == 9; }

bool positive_finite(float v) { return v > 0.0f && std::isfinite(v); }

// Call-time checks shared by the filters: handle, operands, element type,
// region array, border type and a kernel size of 3, 5, 7 or 9.
VexoStatus check_filter(vexoHandle_t handle, VexoBackend backend, const void* src, const VexotDesc* sd,
                        const void* dst, const VexotDesc* dd, const VexotROI* rois, VexotRoiType type,
                        VexotImageBorderType border, Vexo32u kernelSize, Handle** out, Uses& uses) {
    VexoStatus s = check_image_op(handle, backend, src, sd, dst, dd, rois, type, out, uses);
    if (s != VEXO_SUCCESS) return s;
    if (border != VexotImageBorderType::REPLICATE) return VEXO_ERROR_NOT_IMPLEMENTED;
    if (!window_size_ok(kernelSize)) return VEXO_ERROR_INVALID_ARGUMENTS;
    return VEXO_SUCCESS;
}

// A per-image float array of n entries, each positive and finite.
VexoStatus check_sigmas(const Handle& h, const Vexo32f* p, const VexotDesc& sd, Uses& uses) {
    VexoStatus s = check_per_image(h, p, sd, uses);
    if (s != VEXO_SUCCESS) return s;
    for (size_t n = 0; n < sd.n; ++n)
        if (!positive_finite(p[n])) return VEXO_ERROR_INVALID_ARGUMENTS;
    return VEXO_SUCCESS;
}

// A reduce that folds the window tap by tap (acc = step(acc, tap, t) from
// acc = 0, then finish(acc, taps)) rather than looking at it whole.
template <class R, class = void>
struct Folds : std::false_type {};
template <class R>
struct Folds<R, std::void_t<decltype(&R::step)>> : std::true_type {};

// A reduce that walks a loaded plane itself (marked `sweeps`; sweep(plane,
// rowAt, colAt, w, h, r, put)), every pixel's window read in place where it
// lies.
template <class R, class = void>
struct Sweeps : std::false_type {};
template <class R>
struct Sweeps<R, std::void_t<decltype(&R::sweeps)>> : std::true_type {};

// The middle value (index taps / 2 ascending) of every window of row j, for
// a plane of whole numbers in [lo, lo + 255] (U8, I8): a 256-bin histogram
// of the window slides along the row and the middle bin is tracked from the
// previous pixel's, beside the count of taps below it. rowAt holds row
// offsets into the plane, colAt columns, both clamped; put(i, v) per column.
template <class Put>
void median_row_8bit(const std::vector<double>& plane, const std::vector<long long>& rowAt,
                     const std::vector<long long>& colAt, long long w, long long j, int r, int lo, Put put) {
    const int side = 2 * r + 1;
    const int half = side * side / 2;
    int hist[256] = {0};
    std::vector<const double*> rows(static_cast<size_t>(side));
    for (int dy = 0; dy < side; ++dy) rows[static_cast<size_t>(dy)] = plane.data() + rowAt[static_cast<size_t>(j + dy)];
    int m = 0, below = 0;
    auto column = [&](long long x, int d) {
        for (int dy = 0; dy < side; ++dy) {
            const int bin = static_cast<int>(rows[static_cast<size_t>(dy)][x]) - lo;
            hist[bin] += d;
            if (bin < m) below += d;
        }
    };
    for (int dx = 0; dx < side; ++dx) column(colAt[static_cast<size_t>(dx)], 1);
    for (long long i = 0; i < w; ++i) {
        if (i > 0) {
            column(colAt[static_cast<size_t>(i - 1)], -1);
            column(colAt[static_cast<size_t>(i + side - 1)], 1);
        }
        while (below > half) below -= hist[--m];
        while (below + hist[m] <= half) below += hist[m++];
        put(i, static_cast<double>(m + lo));
    }
}

struct WindowMedian;

// The window walk, when the work runs: for every valid image region,
// make(n) returns the image's reduce (or nothing, to skip the image), called
// as reduce(window, taps) for every channel and pixel with the k x k values
// around the pixel in row-major order, clamped into the region; the reduce
// may reorder the window, which is gathered afresh for every pixel. Each
// plane's region is loaded once.
template <class Make>
void window_walk(const char* call, const void* src, const VexotDesc& sd, void* dst, const VexotDesc& dd,
                 const VexotROI* rois, VexotRoiType type, int k, bool storeAsIs, Make make) {
    const unsigned char* in = image_base(src, sd);
    unsigned char* out = image_base(dst, dd);
    const VexotDataType t = sd.dataType;
    const int r = k / 2;
    std::vector<double> plane, window(static_cast<size_t>(k) * k);
    std::vector<long long> rowAt, colAt;
    with_fast_fma([&] {
        for_each_region(call, rois, type, sd, dd, [&](size_t n, const Rect& rc) {
            if (rc.w == 0 || rc.h == 0) return;
            auto reduce = make(n);
            if (!reduce) return;
            const long long w = rc.w, h = rc.h;
            plane.resize(static_cast<size_t>(w * h));
            rowAt.resize(static_cast<size_t>(h + 2 * r));
            colAt.resize(static_cast<size_t>(w + 2 * r));
            for (long long y = -r; y < h + r; ++y)
                rowAt[static_cast<size_t>(y + r)] = std::min(std::max(y, 0LL), h - 1) * w;
            for (long long x = -r; x < w + r; ++x)
                colAt[static_cast<size_t>(x + r)] = std::min(std::max(x, 0LL), w - 1);
            for (size_t c = 0; c < sd.c; ++c) {
                for (long long y = 0; y < h; ++y)
                    for (long long x = 0; x < w; ++x)
                        plane[static_cast<size_t>(y * w + x)] = load(
                            in, t, img_index(sd, n, c, static_cast<size_t>(rc.y + y), static_cast<size_t>(rc.x + x)));
                const auto put = [&](long long j, long long i, double v) {
                    const size_t di = img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i));
                    if (storeAsIs) {
                        store_raw(out, t, di, v);
                    } else {
                        store_clamped(out, t, di, v);
                    }
                };
                if constexpr (Folds<std::decay_t<decltype(*reduce)>>::value) {
                    // Four pixels of a row folded side by side, each in tap
                    // order in an accumulator of its own.
                    const auto& f = *reduce;
                    const int taps = (2 * r + 1) * (2 * r + 1);
                    for (long long j = 0; j < h; ++j) {
                        long long i = 0;
                        for (; i + 4 <= w; i += 4) {
                            double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
                            int tp = 0;
                            for (int dy = 0; dy <= 2 * r; ++dy) {
                                const double* row = plane.data() + rowAt[static_cast<size_t>(j + dy)];
                                const long long* col = colAt.data() + i;
                                for (int dx = 0; dx <= 2 * r; ++dx, ++tp) {
                                    a0 = f.step(a0, row[col[dx]], tp);
                                    a1 = f.step(a1, row[col[dx + 1]], tp);
                                    a2 = f.step(a2, row[col[dx + 2]], tp);
                                    a3 = f.step(a3, row[col[dx + 3]], tp);
                                }
                            }
                            put(j, i, f.finish(a0, taps));
                            put(j, i + 1, f.finish(a1, taps));
                            put(j, i + 2, f.finish(a2, taps));
                            put(j, i + 3, f.finish(a3, taps));
                        }
                        for (; i < w; ++i) {
                            double acc = 0.0;
                            int tp = 0;
                            for (int dy = 0; dy <= 2 * r; ++dy) {
                                const double* row = plane.data() + rowAt[static_cast<size_t>(j + dy)];
                                const long long* col = colAt.data() + i;
                                for (int dx = 0; dx <= 2 * r; ++dx, ++tp) acc = f.step(acc, row[col[dx]], tp);
                            }
                            put(j, i, f.finish(acc, taps));
                        }
                    }
                } else if constexpr (Sweeps<std::decay_t<decltype(*reduce)>>::value) {
                    reduce->sweep(plane.data(), rowAt.data(), colAt.data(), w, h, r, put);
                } else if (std::is_same<std::decay_t<decltype(*reduce)>, WindowMedian>::value &&
                           (t == VexotDataType::U8 || t == VexotDataType::I8)) {
                    const int lo = t == VexotDataType::U8 ? 0 : -128;
                    for (long long j = 0; j < h; ++j)
                        median_row_8bit(plane, rowAt, colAt, w, j, r, lo, [&](long long i, double v) { put(j, i, v); });
                } else {
                    for (long long j = 0; j < h; ++j)
                        for (long long i = 0; i < w; ++i) {
                            size_t tap = 0;
                            for (int dy = 0; dy <= 2 * r; ++dy) {
                                const double* row = plane.data() + rowAt[static_cast<size_t>(j + dy)];
                                const long long* col = colAt.data() + i;
                                for (int dx = 0; dx <= 2 * r; ++dx) window[tap++] = row[col[dx]];
                            }
                            put(j, i, (*reduce)(window.data(), static_cast<int>(tap)));
                        }
                }
            }
        });
    });
}

// Queues a window filter. make(n) as for window_walk.
template <class Make>
VexoStatus submit_window(const char* call, const Handle& h, const Uses& uses, VexoPtr_t src,
                         const VexotDesc* srcDesc, VexoPtr_t dst, const VexotDesc* dstDesc, const VexotROI* rois,
                         VexotRoiType type, int k, bool storeAsIs, Make make) {
    const VexotDesc sd = *srcDesc, dd = *dstDesc;
    return submit(h, uses, [=] { window_walk(call, src, sd, dst, dd, rois, type, k, storeAsIs, make); });
}

// A weighted sum of the taps, one fused multiply-add per tap; shift is added
// to every tap and taken off the result.
struct WeightedSum {
    std::vector<double> weights;
    double shift;
    double step(double acc, double tap, int t) const {
        return std::fma(tap + shift, weights[static_cast<size_t>(t)], acc);
    }
    double finish(double acc, int) const { return acc - shift; }
};

// The mean of the taps.
struct WindowMean {
    double step(double sum, double tap, int) const { return sum + tap; }
    double finish(double sum, int kk) const { return sum / kk; }
};

// The middle value of the window, selected in place.
struct WindowMedian {
    double operator()(double* w, int kk) const {
        std::nth_element(w, w + kk / 2, w + kk);
        return w[kk / 2];
    }
};

// Emboss taps of a k x k window, row-major: symmetric about the main
// diagonal; off it (k - 1) - i - j; on it r + 1 - i above the centre, 1 at
// the centre, -(i - r + 1) below it.
std::vector<double> emboss_taps(int k) {
    const int r = k / 2;
    std::vector<double> taps(static_cast<size_t>(k) * k);
    for (int i = 0; i < k; ++i)
        for (int j = 0; j < k; ++j) {
            int v;
            if (i != j) {
                v = (k - 1) - i - j;
            } else if (i < r) {
                v = r + 1 - i;
            } else if (i == r) {
                v = 1;
            } else {
                v = -(i - r + 1);
            }
            taps[static_cast<size_t>(i * k + j)] = v;
        }
    return taps;
}

// The 3 x 3 gradient of a window: x (right minus left column) and y (lower
// minus upper row), the middle row or column weighted `middle` (1 Prewitt, 2
// Sobel); mode 0 x, 1 y, otherwise the magnitude.
struct Gradient {
    double middle;
    Vexo32u mode;
    double shift;
    double operator()(const double* w, int) const {
        auto at = [&](int row, int col) { return w[row * 3 + col] + shift; };
        double gx = 0.0, gy = 0.0;
        for (int row = 0; row < 3; ++row) {
            const double weight = row == 1 ? middle : 1.0;
            gx += weight * (at(row, 2) - at(row, 0));
        }
        for (int col = 0; col < 3; ++col) {
            const double weight = col == 1 ? middle : 1.0;
            gy += weight * (at(2, col) - at(0, col));
        }
        const double g = mode == 0 ? gx : (mode == 1 ? gy : std::sqrt(gx * gx + gy * gy));
        return g - shift;
    }
};

// The range factors exp(-d^2 / rangeDen) of the float types, kept by the
// bits of d for the image being filtered: windows of one image meet the same
// differences again and again. A full table computes without keeping.
class RangeFactors {
public:
    explicit RangeFactors(double rangeDen) : den_(rangeDen) {
        Table& table = thread_table();
        if (++table.generation == 0) {  // stamps wrapped: forget every entry
            for (Entry& e : table.entries) e.stamp = 0;
            table.generation = 1;
        }
        entries_ = table.entries.data();
        stamp_ = table.generation;
    }

    double operator()(double d) const {
        uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        size_t at = static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
        for (int probe = 0; probe < 8; ++probe, at = (at + 1) & (kSize - 1)) {
            Entry& e = entries_[at];
            if (e.stamp != stamp_) {
                e.stamp = stamp_;
                e.bits = bits;
                e.value = std::exp(-d * d / den_);
                return e.value;
            }
            if (e.bits == bits) return e.value;
        }
        return std::exp(-d * d / den_);
    }

private:
    static constexpr int kBits = 14;
    static constexpr size_t kSize = size_t(1) << kBits;
    struct Entry {
        uint64_t bits = 0;
        double value = 0.0;
        uint32_t stamp = 0;
    };
    struct Table {
        std::vector<Entry> entries = std::vector<Entry>(kSize);
        uint32_t generation = 0;
    };
    // The calling thread's table, found once per image: the entries are then
    // reached through a plain pointer, not the thread's storage per lookup.
    __attribute__((noinline)) static Table& thread_table() {
        thread_local Table table;
        return table;
    }
    Entry* entries_;
    uint32_t stamp_;
    double den_;
};

// The bilateral weights of one image: space factors per tap, range factors
// from a table of the 256 whole differences for the 8-bit types.
struct Bilateral {
    std::vector<double> space;
    std::vector<double> range8;
    double rangeDen;
    bool integral;
    RangeFactors rangeOf;
    static constexpr bool sweeps = true;

    // Every pixel of the plane: its window's taps in row-major order, each
    // weighted by its space factor times the range factor of its difference
    // from the pixel, summed in tap order; put(j, i, num / den).
    template <class Put>
    void sweep(const double* plane, const long long* rowAt, const long long* colAt, long long w, long long h,
               int r, Put& put) const {
        if (integral) {
            const double* table = range8.data();
            sweep_with(plane, rowAt, colAt, w, h, r, put,
                       [table](double d) { return table[static_cast<int>(std::fabs(d))]; });
        } else {
            sweep_with(plane, rowAt, colAt, w, h, r, put, rangeOf);
        }
    }

    // Four pixels of a row side by side, each in accumulators of its own.
    template <class Put, class Range>
    void sweep_with(const double* plane, const long long* rowAt, const long long* colAt, long long w, long long h,
                    int r, Put& put, const Range& range) const {
        const int side = 2 * r + 1;
        const double* sp = space.data();
        const double* rows[9];  // the window's rows: kernels are 3 to 9 wide
        for (long long j = 0; j < h; ++j) {
            for (int dy = 0; dy < side; ++dy) rows[dy] = plane + rowAt[static_cast<size_t>(j + dy)];
            const double* own = plane + j * w;
            long long i = 0;
            for (; i + 4 <= w; i += 4) {
                const double c0 = own[i], c1 = own[i + 1], c2 = own[i + 2], c3 = own[i + 3];
                double n0 = 0.0, n1 = 0.0, n2 = 0.0, n3 = 0.0;
                double d0 = 0.0, d1 = 0.0, d2 = 0.0, d3 = 0.0;
                int t = 0;
                for (int dy = 0; dy < side; ++dy) {
                    const double* row = rows[dy];
                    const long long* col = colAt + i;
                    for (int dx = 0; dx < side; ++dx, ++t) {
                        const double s = sp[t];
                        const double v0 = row[col[dx]], v1 = row[col[dx + 1]];
                        const double v2 = row[col[dx + 2]], v3 = row[col[dx + 3]];
                        const double w0 = s * range(v0 - c0), w1 = s * range(v1 - c1);
                        const double w2 = s * range(v2 - c2), w3 = s * range(v3 - c3);
                        n0 = std::fma(w0, v0, n0);
                        n1 = std::fma(w1, v1, n1);
                        n2 = std::fma(w2, v2, n2);
                        n3 = std::fma(w3, v3, n3);
                        d0 += w0;
                        d1 += w1;
                        d2 += w2;
                        d3 += w3;
                    }
                }
                put(j, i, n0 / d0);
                put(j, i + 1, n1 / d1);
                put(j, i + 2, n2 / d2);
                put(j, i + 3, n3 / d3);
            }
            for (; i < w; ++i) {
                const double c = own[i];
                double num = 0.0, den = 0.0;
                int t = 0;
                for (int dy = 0; dy < side; ++dy) {
                    const double* row = rows[dy];
                    const long long* col = colAt + i;
                    for (int dx = 0; dx < side; ++dx, ++t) {
                        const double v = row[col[dx]];
                        const double weight = sp[t] * range(v - c);
                        num = std::fma(weight, v, num);
                        den += weight;
                    }
                }
                put(j, i, num / den);
            }
        }
    }
};

double shift_of(VexotDataType t) { return t == VexotDataType::I8 ? 128.0 : 0.0; }

}  // namespace

VexoStatus vexot_bilateral_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                  VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                  Vexo32f* stdDevSpaceTensor, Vexo32f* stdDevRangeTensor,
                                  Vexo32u kernelSize, VexotImageBorderType borderType,
                                  VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                  vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_filter(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                                borderType, kernelSize, &h, uses);
    if (s == VEXO_SUCCESS) s = check_sigmas(*h, stdDevSpaceTensor, *srcDescPtr, uses);
    if (s == VEXO_SUCCESS) s = check_sigmas(*h, stdDevRangeTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const int k = static_cast<int>(kernelSize);
    const bool integral = !is_float_type(srcDescPtr->dataType);
    return submit_window("vexot_bilateral_filter", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         roiTensorPtrSrc, roiType, k, false, [=](size_t n) -> std::optional<Bilateral> {
                             const float ss = stdDevSpaceTensor[n], sr = stdDevRangeTensor[n];
                             if (!positive_finite(ss) || !positive_finite(sr)) {
                                 diagnose("vexot_bilateral_filter", "standard deviation not positive; image skipped");
                                 return std::nullopt;
                             }
                             const double spaceDen = 2.0 * double(ss) * double(ss);
                             const double rangeDen = 2.0 * double(sr) * double(sr);
                             const int r = k / 2;
                             std::vector<double> space;
                             for (int dy = -r; dy <= r; ++dy)
                                 for (int dx = -r; dx <= r; ++dx)
                                     space.push_back(std::exp(-double(dx * dx + dy * dy) / spaceDen));
                             // 8-bit differences are whole numbers up to 255.
                             std::vector<double> range8;
                             if (integral)
                                 for (int d = 0; d < 256; ++d) range8.push_back(std::exp(-double(d) * d / rangeDen));
                             return Bilateral{std::move(space), std::move(range8), rangeDen, integral,
                                              RangeFactors(rangeDen)};
                         });
}

VexoStatus vexot_box_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                            VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                            Vexo32u kernelSize, VexotImageBorderType borderType,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                            vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_filter(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                                borderType, kernelSize, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_window("vexot_box_filter", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                         roiType, static_cast<int>(kernelSize), false,
                         [](size_t) { return std::optional<WindowMean>(WindowMean{}); });
}

VexoStatus vexot_gaussian_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                 VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                 Vexo32f* stdDevTensor, Vexo32u kernelSize,
                                 VexotImageBorderType borderType,
                                 VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                 vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_filter(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                                borderType, kernelSize, &h, uses);
    if (s == VEXO_SUCCESS) s = check_sigmas(*h, stdDevTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const int k = static_cast<int>(kernelSize);
    return submit_window("vexot_gaussian_filter", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         roiTensorPtrSrc, roiType, k, false, [=](size_t n) -> std::optional<WeightedSum> {
                             const float sigma = stdDevTensor[n];
                             if (!positive_finite(sigma)) {
                                 diagnose("vexot_gaussian_filter", "standard deviation not positive; image skipped");
                                 return std::nullopt;
                             }
                             const double den = 2.0 * double(sigma) * double(sigma);
                             const int r = k / 2;
                             std::vector<double> weights;
                             double total = 0.0;
                             for (int dy = -r; dy <= r; ++dy)
                                 for (int dx = -r; dx <= r; ++dx) {
                                     weights.push_back(std::exp(-double(dx * dx + dy * dy) / den));
                                     total += weights.back();
                                 }
                             for (double& w : weights) w /= total;
                             return WeightedSum{std::move(weights), 0.0};
                         });
}

VexoStatus vexot_median_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                               VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                               Vexo32u kernelSize, VexotImageBorderType borderType,
                               VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                               vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_filter(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                                borderType, kernelSize, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    return submit_window("vexot_median_filter", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         roiTensorPtrSrc, roiType, static_cast<int>(kernelSize), true,
                         [](size_t) { return std::optional<WindowMedian>(WindowMedian{}); });
}

VexoStatus vexot_emboss(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                        VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                        Vexo32f* strengthTensor, Vexo32u kernelSize,
                        VexotImageBorderType borderType,
                        VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                        vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_filter(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                                borderType, kernelSize, &h, uses);
    if (s == VEXO_SUCCESS)
        s = check_per_image(*h, strengthTensor, *srcDescPtr, uses);
    if (s != VEXO_SUCCESS) return s;
    const int k = static_cast<int>(kernelSize);
    const double shift = shift_of(srcDescPtr->dataType);
    return submit_window("vexot_emboss", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                         roiType, k, false, [=](size_t n) {
                             const double scale = std::min(static_cast<double>(strengthTensor[n]), 2.0);
                             std::vector<double> taps = emboss_taps(k);
                             for (double& t : taps) t *= scale;
                             return std::optional<WeightedSum>(WeightedSum{std::move(taps), shift});
                         });
}

VexoStatus vexot_prewitt_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                                VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                                Vexo32u prewittType, VexotImageBorderType borderType,
                                VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                                vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_filter(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                                borderType, 3, &h, uses);
    if (s == VEXO_SUCCESS && prewittType > 2) s = VEXO_ERROR_INVALID_ARGUMENTS;
    if (s != VEXO_SUCCESS) return s;
    const double shift = shift_of(srcDescPtr->dataType);
    return submit_window("vexot_prewitt_filter", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                         roiTensorPtrSrc, roiType, 3, false,
                         [=](size_t) { return std::optional<Gradient>(Gradient{1.0, prewittType, shift}); });
}

VexoStatus vexot_sobel_filter(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                              VexoPtr_t dstPtr, VexotDescPtr dstDescPtr,
                              Vexo32u sobelType, Vexo32u kernelSize,
                              VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType,
                              vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    Handle* h = nullptr;
    Uses uses;
    VexoStatus s = check_filter(handle, backend, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc, roiType,
                                VexotImageBorderType::REPLICATE, kernelSize, &h, uses);
    if (s == VEXO_SUCCESS && kernelSize != 3) s = VEXO_ERROR_INVALID_ARGUMENTS;
    if (s != VEXO_SUCCESS) return s;
    const double shift = shift_of(srcDescPtr->dataType);
    return submit_window("vexot_sobel_filter", *h, uses, srcPtr, srcDescPtr, dstPtr, dstDescPtr, roiTensorPtrSrc,
                         roiType, 3, false,
                         [=](size_t) { return std::optional<Gradient>(Gradient{2.0, sobelType, shift}); });
}
