// Tests of the smoothing, edge and morphological filter references
// (bilateral, box, Gaussian, median, emboss, Prewitt, Sobel, dilate, erode):
// hand-worked windows, the
// bilateral reference's and the window drivers' shortcuts against the plain
// per-tap forms bit for bit, and the arguments they refuse rather than reading outside their
// tables and buffers or dividing by zero.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/bilateral_filter_ref.hpp"
#include "reference/box_filter_ref.hpp"
#include "reference/dilate_ref.hpp"
#include "reference/emboss_ref.hpp"
#include "reference/erode_ref.hpp"
#include "reference/filter_common.hpp"
#include "reference/gaussian_filter_ref.hpp"
#include "reference/median_filter_ref.hpp"
#include "reference/prewitt_filter_ref.hpp"
#include "reference/sobel_filter_ref.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// One 3 x 3 plane holding 10 20 30 / 40 50 60 / 70 80 90 (minus `offset`).
template <typename T>
struct Plane3 {
    VexotDesc d = make_descriptor({1, 1, 3, 3}, DType::U8, Layout::PLN1, false);
    std::vector<T> src, dst;
    VexotROI roi = selftest::xywh(0, 0, 3, 3);
    explicit Plane3(int offset = 0) : dst(9) {
        for (int v = 10; v <= 90; v += 10) src.push_back(static_cast<T>(v - offset));
    }
    std::vector<int> result() const { return std::vector<int>(dst.begin(), dst.end()); }
};

TEST(BilateralFilterReference, WorkedPlane) {
    Plane3<unsigned char> p;
    const float ss = 1, sr = 25;
    bilateral_filter_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, 3, &ss, &sr);
    EXPECT_EQ(p.result(), (std::vector<int>{17, 24, 33, 41, 50, 59, 67, 76, 83}));
}

// The plain form of the filter: space factors per plane, a gathered window per
// pixel, one exponential per tap.
template <typename T>
void plain_bilateral(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, DType dt, const VexotROI* roi,
                     Vexo32u k, const float* ss, const float* sr) {
    const int r = static_cast<int>(k / 2);
    const int kk = static_cast<int>(k * k);
    std::vector<double> window(kk), spatial(kk);
    for_each_roi_plane(sd, dd, roi, XYWH, [&](Vexo32u n, const RoiBounds& b, Vexo32u, std::size_t sb, std::size_t db) {
        const double sigmaS = ss[n], sigmaR = sr[n];
        int t = 0;
        for (int dy = -r; dy <= r; ++dy)
            for (int dx = -r; dx <= r; ++dx) spatial[t++] = std::exp(-static_cast<double>(dx * dx + dy * dy) / (2 * sigmaS * sigmaS));
        const double twoSigmaRSq = 2 * sigmaR * sigmaR;
        for (int j = 0; j < static_cast<int>(b.h); ++j)
            for (int i = 0; i < static_cast<int>(b.w); ++i) {
                gather_roi_window(src, sd, b, sb, j, i, r, window.data());
                const double centre = window[kk / 2];
                double num = 0, den = 0;
                for (int q = 0; q < kk; ++q) {
                    const double d = window[q] - centre;
                    const double w = spatial[q] * std::exp((-d * d) / twoSigmaRSq);
                    num = std::fma(w, window[q], num);
                    den = den + w;
                }
                dst[plane_index(dd, db, j, i)] = from_double<T>(quantize_stored(num / den, dt));
            }
    });
}

// manyValues: on the float types, image 1 holds values all apart from each
// other, more than a call keeps the pairs of, after image 0's few.
template <typename T>
void expect_bilateral_matches_plain(DType dt, bool manyValues) {
    const VexotDesc d = make_descriptor({2, 3, 12, 13}, dt, Layout::PKD3, true);
    std::vector<T> src(element_count(d));
    fill_input(src.data(), src.size(), dt, 0);
    if (manyValues) {
        for (std::size_t e = d.strides.nStride; e < src.size(); ++e)
            src[e] = from_double<T>(std::fmod(0.1 + 0.6180339887 * static_cast<double>(e), 1.0));
    }
    const VexotROI rois[2] = {selftest::xywh(0, 0, 13, 12), selftest::xywh(3, 2, 6, 7)};
    const float range = (dt == DType::F16 || dt == DType::F32) ? 1.0f / 255.0f : 1.0f;
    const struct { Vexo32u k; float ss, sr; } params[] = {
        {5, 1.0f, 25.0f}, {9, 5.0f, 0.1f}, {5, 1e-20f, 25.0f}, {5, 1.0f, 1e-20f}, {3, 1.0f, 10000.0f}};
    for (const auto& p : params) {
        const float ss[2] = {p.ss, p.ss * 1.5f};
        const float sr[2] = {p.sr * range, p.sr * 1.5f * range};
        std::vector<T> fast(src.size()), plain(src.size());
        bilateral_filter_reference(src.data(), d, fast.data(), d, dt, rois, XYWH, p.k, ss, sr);
        plain_bilateral(src.data(), d, plain.data(), d, dt, rois, p.k, ss, sr);
        EXPECT_EQ(std::memcmp(fast.data(), plain.data(), src.size() * sizeof(T)), 0)
            << dtype_name(dt) << " k" << p.k << " ss " << p.ss << " sr " << p.sr
            << (manyValues ? " many values" : "");
    }
}

// The weights formed once per image, the 8-bit range table, the float types'
// range factors kept per pair of values for an image (across its channels,
// not into the next image's sigmas), and the plane converted once and read in
// place change no result bit.
TEST(BilateralFilterReference, ShortcutsMatchPlainFormBitForBit) {
    expect_bilateral_matches_plain<unsigned char>(DType::U8, false);
    expect_bilateral_matches_plain<signed char>(DType::I8, false);
    expect_bilateral_matches_plain<half_float::half>(DType::F16, false);
    expect_bilateral_matches_plain<float>(DType::F32, false);
    expect_bilateral_matches_plain<half_float::half>(DType::F16, true);
    expect_bilateral_matches_plain<float>(DType::F32, true);
}

// The plain form of the window drivers: a window gathered tap by tap with
// gather_roi_window for every pixel, reduced whole.
template <typename T, typename Reduce>
void plain_window_filter(const T* src, const VexotDesc& sd, T* dst, const VexotDesc& dd, const VexotROI* roi,
                         Vexo32u k, Reduce reduce) {
    const int r = static_cast<int>(k / 2);
    const int kk = static_cast<int>(k * k);
    std::vector<double> window(kk);
    for_each_roi_plane(sd, dd, roi, XYWH, [&](Vexo32u, const RoiBounds& b, Vexo32u, std::size_t sb, std::size_t db) {
        for (int j = 0; j < static_cast<int>(b.h); ++j)
            for (int i = 0; i < static_cast<int>(b.w); ++i) {
                gather_roi_window(src, sd, b, sb, j, i, r, window.data());
                dst[plane_index(dd, db, j, i)] = from_double<T>(reduce(window.data(), kk));
            }
    });
}

template <typename T>
void expect_window_drivers_match_plain(DType dt) {
    // Rows of 13 and 6 pixels (not multiples of four) and a region one column
    // wide, narrower than every window but the 1 x 1.
    const VexotDesc sd = make_descriptor({3, 3, 12, 13}, dt, Layout::PKD3, true);
    const VexotDesc dd = make_descriptor({3, 3, 12, 13}, dt, Layout::PLN3, true);
    std::vector<T> src(element_count(sd)), start(element_count(dd));
    fill_input(src.data(), src.size(), dt, 0);
    fill_input(start.data(), start.size(), dt, 1);
    const VexotROI rois[3] = {selftest::xywh(0, 0, 13, 12), selftest::xywh(3, 2, 6, 7), selftest::xywh(11, 1, 1, 9)};
    const double shift = dt == DType::I8 ? 128.0 : 0.0;
    auto same = [&](const std::vector<T>& a, const std::vector<T>& b, const char* what, Vexo32u k) {
        EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(T)), 0)
            << dtype_name(dt) << " " << what << " k" << k;
    };
    for (Vexo32u k : {1u, 3u, 5u, 9u}) {
        std::vector<double> kernel(k * k);
        for (std::size_t t = 0; t < kernel.size(); ++t)
            kernel[t] = 0.37 * static_cast<double>(t % 7) / static_cast<double>(kernel.size()) - 0.05;
        std::vector<T> fast = start, plain = start;
        convolve_reference(src.data(), sd, fast.data(), dd, dt, rois, XYWH, k, kernel);
        plain_window_filter(src.data(), sd, plain.data(), dd, rois, k, [&](const double* w, int kk) {
            double acc = 0.0;
            for (int t = 0; t < kk; ++t) acc = std::fma(w[t], kernel[t], acc);
            return quantize_stored(acc, dt);
        });
        same(fast, plain, "convolve", k);

        fast = start, plain = start;
        median_filter_reference(src.data(), fast.data(), sd, dt, rois, XYWH, k);
        std::vector<T> plainMedian = start;
        plain_window_filter(src.data(), sd, plainMedian.data(), sd, rois, k, [](double* w, int kk) {
            std::sort(w, w + kk);
            return w[kk / 2];
        });
        same(fast, plainMedian, "median", k);

        if (k == 1) continue;  // emboss has no 1 x 1 taps
        const std::vector<double> taps = emboss_kernel(k, 1.5);
        fast = start, plain = start;
        emboss_reference(src.data(), sd, fast.data(), dd, dt, rois, XYWH, 1.5, k);
        plain_window_filter(src.data(), sd, plain.data(), dd, rois, k, [&](const double* w, int kk) {
            double acc = 0.0;
            for (int t = 0; t < kk; ++t) acc = std::fma(w[t] + shift, taps[t], acc);
            return quantize_stored(acc - shift, dt);
        });
        same(fast, plain, "emboss", k);
    }
}

// Each region plane converted once, the windows gathered from it, and the
// weighted sums of neighbouring pixels folded side by side change no result
// bit.
TEST(WindowFilterDriver, PlaneAndFoldedSumsMatchPlainFormBitForBit) {
    expect_window_drivers_match_plain<unsigned char>(DType::U8);
    expect_window_drivers_match_plain<signed char>(DType::I8);
    expect_window_drivers_match_plain<half_float::half>(DType::F16);
    expect_window_drivers_match_plain<float>(DType::F32);
}

// The sliding-histogram median of the 8-bit types against a selection over
// every gathered window, on values spread over all 256 levels (both ends
// included), regions narrower and wider than the window. The windows are
// such that the values one index below and above the middle differ from it
// in many pixels, so a selection off by one in either direction fails.
template <typename T>
void expect_histogram_median_matches_selection(DType dt, int lo) {
    const VexotDesc d = make_descriptor({2, 1, 17, 23}, dt, Layout::PLN1, true);
    std::vector<T> src(element_count(d));
    unsigned state = 12345u;
    for (std::size_t e = 0; e < src.size(); ++e) {
        state = state * 1103515245u + 12345u;
        const int v = e % 29 == 0 ? 0 : e % 31 == 0 ? 255 : static_cast<int>((state >> 16) % 256u);
        src[e] = static_cast<T>(v + lo);
    }
    const VexotROI rois[2] = {selftest::xywh(0, 0, 23, 17), selftest::xywh(5, 3, 2, 11)};
    for (Vexo32u k : {1u, 3u, 5u, 7u, 9u, 11u}) {
        std::vector<T> fast(src.size(), T(0)), plain(src.size(), T(0)), below(src.size(), T(0)),
            above(src.size(), T(0));
        histogram_median_reference(src.data(), d, fast.data(), d, rois, XYWH, k, lo);
        plain_window_filter(src.data(), d, plain.data(), d, rois, k, [](double* w, int kk) {
            std::nth_element(w, w + kk / 2, w + kk);
            return w[kk / 2];
        });
        EXPECT_EQ(std::memcmp(fast.data(), plain.data(), fast.size() * sizeof(T)), 0)
            << dtype_name(dt) << " k" << k;
        if (k == 1) continue;
        plain_window_filter(src.data(), d, below.data(), d, rois, k, [](double* w, int kk) {
            std::sort(w, w + kk);
            return w[kk / 2 - 1];
        });
        plain_window_filter(src.data(), d, above.data(), d, rois, k, [](double* w, int kk) {
            std::sort(w, w + kk);
            return w[kk / 2 + 1];
        });
        EXPECT_NE(std::memcmp(fast.data(), below.data(), fast.size() * sizeof(T)), 0) << dtype_name(dt) << " k" << k;
        EXPECT_NE(std::memcmp(fast.data(), above.data(), fast.size() * sizeof(T)), 0) << dtype_name(dt) << " k" << k;
    }
}

TEST(WindowFilterDriver, HistogramMedianMatchesSelectionBitForBit) {
    expect_histogram_median_matches_selection<unsigned char>(DType::U8, 0);
    expect_histogram_median_matches_selection<signed char>(DType::I8, -128);
}

// An even or oversized kernel would overrun the window, a zero or infinite
// sigma divide by zero: refused, naming the argument.
TEST(BilateralFilterReference, RefusesKernelsAndSigmasOutsideContract) {
    Plane3<unsigned char> p;
    const float one = 1, zero = 0, inf = INFINITY;
    auto message = [&](Vexo32u k, const float* ss, const float* sr) {
        try {
            bilateral_filter_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, k, ss, sr);
        } catch (const std::invalid_argument& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_NE(message(4, &one, &one).find("kernelSize 4"), std::string::npos);
    EXPECT_NE(message(kMaxWindowKernelSize + 2, &one, &one).find("kernelSize"), std::string::npos);
    EXPECT_NE(message(3, &zero, &one).find("stdDevSpaceTensor[0]"), std::string::npos);
    EXPECT_NE(message(3, &one, &inf).find("stdDevRangeTensor[0]"), std::string::npos);
    EXPECT_EQ(p.result(), std::vector<int>(9, 0));  // nothing written
}

TEST(BoxFilterReference, WorkedPlane) {
    Plane3<unsigned char> p;
    box_filter_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, 3);
    EXPECT_EQ(p.result(), (std::vector<int>{23, 30, 37, 43, 50, 57, 63, 70, 77}));
    EXPECT_THROW(box_filter_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, 4),
                 std::invalid_argument);
}

TEST(GaussianFilterReference, NearIdentityAndRefusals) {
    Plane3<unsigned char> p;
    gaussian_filter_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, 5, 0.25);
    EXPECT_EQ(p.result(), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    for (double sd : {0.0, static_cast<double>(INFINITY)}) {
        try {
            gaussian_filter_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, 3, sd);
            ADD_FAILURE() << "accepted stdDev " << sd;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("stdDev"), std::string::npos);
        }
    }
    EXPECT_THROW(gaussian_filter_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, 6, 1.0),
                 std::invalid_argument);
}

// Clamped taps count as often as they occur: the corner window of kernel 3
// holds 10 four times, 20 and 40 twice, 50 once, so its fifth value is 20;
// the top middle window's is 30. I8 values, 50 lower, order as signed.
TEST(MedianFilterReference, WorkedPlane) {
    Plane3<signed char> p(50);
    median_filter_reference(p.src.data(), p.dst.data(), p.d, DType::I8, &p.roi, XYWH, 3);
    EXPECT_EQ(p.result(), (std::vector<int>{-30, -20, -20, -10, 0, 10, 20, 20, 30}));
}

TEST(EmbossReference, KernelsAndRefusals) {
    EXPECT_EQ(emboss_kernel(3, 2.0), (std::vector<double>{4, 2, 0, 2, 2, -2, 0, -2, -4}));
    EXPECT_EQ(emboss_kernel(3, 5.0), emboss_kernel(3, 2.0));
    for (Vexo32u k : {3u, 5u, 7u, 9u}) {
        double sum = 0;
        for (double t : emboss_kernel(k, 1.0)) sum += t;
        EXPECT_EQ(sum, 1.0) << k;
    }
    for (Vexo32u k : {0u, 1u, 4u, 11u}) {
        try {
            emboss_kernel(k, 1.0);
            ADD_FAILURE() << "accepted " << k;
        } catch (const std::invalid_argument& e) {
            EXPECT_EQ(std::string(e.what()), "emboss_reference has no tap table for kernelSize " + std::to_string(k));
        }
    }
    // A flat I8 region: its value at strength 1, 2v + 128 clamped at strength 2.
    Plane3<signed char> p;
    p.src.assign(9, -64);
    emboss_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::I8, &p.roi, XYWH, 2.0, 3);
    EXPECT_EQ(p.result(), std::vector<int>(9, 0));
}

// The centre pixel of the worked window: x and y gradients and magnitude,
// and the same window 128 lower in I8.
TEST(GradientReferences, WorkedCentrePixel) {
    const struct { const char* name; bool sobel; int u8[3]; int i8[3]; } rows[] = {
        {"prewitt", false, {60, 180, 190}, {-68, 52, 62}}, {"sobel", true, {80, 240, 253}, {-48, 112, 125}}};
    for (const auto& row : rows)
        for (Vexo32u type = 0; type < 3; ++type) {
            Plane3<unsigned char> u;
            Plane3<signed char> s(128);
            if (row.sobel) {
                sobel_filter_reference(u.src.data(), u.dst.data(), u.d, DType::U8, &u.roi, XYWH, type, 3);
                sobel_filter_reference(s.src.data(), s.dst.data(), s.d, DType::I8, &s.roi, XYWH, type, 3);
            } else {
                prewitt_filter_reference(u.src.data(), u.d, u.dst.data(), u.d, DType::U8, &u.roi, XYWH, type);
                prewitt_filter_reference(s.src.data(), s.d, s.dst.data(), s.d, DType::I8, &s.roi, XYWH, type);
            }
            EXPECT_EQ(u.result()[4], row.u8[type]) << row.name << " type " << type;
            EXPECT_EQ(s.result()[4], row.i8[type]) << row.name << " type " << type;
        }
}

// Sobel taps exist for kernel 3 only: any other size would read past them.
TEST(SobelFilterReference, RefusesKernelWithoutTaps) {
    Plane3<unsigned char> p;
    try {
        sobel_filter_reference(p.src.data(), p.dst.data(), p.d, DType::U8, &p.roi, XYWH, 0, 5);
        ADD_FAILURE() << "accepted kernelSize 5";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("kernelSize 5"), std::string::npos);
    }
}

// The largest and smallest value of each clamped 3 x 3 window; a kernel the
// shared window driver cannot gather (even, or one whose tap count overflows
// an int and would overrun the window) is refused naming the argument, with
// nothing written.
TEST(MorphologyReferences, WorkedPlaneAndRefusedKernels) {
    Plane3<unsigned char> d, e;
    dilate_reference(d.src.data(), d.d, d.dst.data(), d.d, DType::U8, &d.roi, XYWH, 3);
    erode_reference(e.src.data(), e.d, e.dst.data(), e.d, DType::U8, &e.roi, XYWH, 3);
    EXPECT_EQ(d.result(), (std::vector<int>{50, 60, 60, 80, 90, 90, 80, 90, 90}));
    EXPECT_EQ(e.result(), (std::vector<int>{10, 10, 20, 10, 10, 20, 40, 40, 50}));
    for (Vexo32u k : {4u, kMaxWindowKernelSize + 2, 65537u}) {
        for (bool dilate : {true, false}) {
            Plane3<unsigned char> p;
            try {
                if (dilate)
                    dilate_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, k);
                else
                    erode_reference(p.src.data(), p.d, p.dst.data(), p.d, DType::U8, &p.roi, XYWH, k);
                ADD_FAILURE() << (dilate ? "dilate" : "erode") << " accepted kernelSize " << k;
            } catch (const std::invalid_argument& ex) {
                EXPECT_NE(std::string(ex.what()).find("kernelSize " + std::to_string(k)), std::string::npos)
                    << ex.what();
            }
            EXPECT_EQ(p.result(), std::vector<int>(9, 0)) << k;
        }
    }
}

}  // namespace
