// Worked examples of the N-d concat, slice, transpose and normalize
// references: where elements come from, what is never written, and the
// normalize store rules (ties to even, saturation, the half conversion).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/concat_ref.hpp"
#include "reference/normalize_ref.hpp"
#include "reference/slice_ref.hpp"
#include "reference/transpose_ref.hpp"

namespace {

using namespace vexotest;

constexpr float kUnwritten = -7.0f;

// Every element its own index, plus `base`.
std::vector<float> indexed(const VexotGenericDesc& d, float base) {
    std::vector<float> v(generic_element_count(d));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = base + static_cast<float>(i);
    return v;
}

VexotGenericDesc desc_of(const NdDims& dims, int padAxis) {
    return make_generic_descriptor(dims, DType::F32, VexotLayout::NCHW, padAxis);
}

TEST(NdLayoutReferences, ConcatTakesTheSecondOperandPastTheSplit) {
    struct Case {
        int pad;
        std::size_t outIndex, src2Index;
    };
    // Dense, then every row padded (24, 16 and 32 wide).
    for (const Case& k : {Case{-1, 929, 329}, Case{3, 958, 474}}) {
        const VexotGenericDesc s1 = desc_of({2, 3, 5, 20}, k.pad), s2 = desc_of({2, 3, 5, 11}, k.pad),
                               out = desc_of({2, 3, 5, 31}, k.pad);
        const std::vector<float> a = indexed(s1, 0.0f), b = indexed(s2, 10000.0f);
        std::vector<float> dst(generic_element_count(out), kUnwritten);
        concat_reference<float>(a.data(), b.data(), dst.data(), out, s1, s2, 2);
        EXPECT_EQ(dst[k.outIndex], 10000.0f + static_cast<float>(k.src2Index)) << "pad " << k.pad;
        EXPECT_EQ(dst[nd_offset(out, {1, 2, 4, 19})], a[nd_offset(s1, {1, 2, 4, 19})]);
        EXPECT_EQ(dst[nd_offset(out, {1, 2, 4, 20})], b[nd_offset(s2, {1, 2, 4, 0})]);
        if (k.pad > 0) {
            EXPECT_EQ(dst[31], kUnwritten);  // row slack
        }
    }
}

TEST(NdLayoutReferences, TransposeReadsThePermutedCoordinate) {
    const std::vector<unsigned int> perm = {2, 1, 0};
    const NdDims srcDims = {2, 3, 5, 20};
    const NdDims dstDims = transpose_dst_dims(srcDims, perm);
    EXPECT_EQ(dstDims, (NdDims{2, 20, 5, 3}));
    EXPECT_EQ(transpose_dst_dims(srcDims, {1, 2, 0}), (NdDims{2, 5, 20, 3}));
    struct Case {
        int srcPad, dstPad;
        std::size_t dstIndex, srcIndex;
    };
    for (const Case& k : {Case{-1, -1, 419, 587}, Case{3, -1, 419, 703}, Case{-1, 3, 1114, 587}}) {
        const VexotGenericDesc sd = desc_of(srcDims, k.srcPad), dd = desc_of(dstDims, k.dstPad);
        const std::vector<float> src = indexed(sd, 0.0f);
        std::vector<float> dst(generic_element_count(dd), kUnwritten);
        transpose_reference<float>(src.data(), dst.data(), sd, dd, perm.data());
        EXPECT_EQ(dst[k.dstIndex], static_cast<float>(k.srcIndex)) << k.srcPad << " " << k.dstPad;
        if (k.dstPad > 0) {
            for (std::size_t i = 3; i < 8; ++i) EXPECT_EQ(dst[i], kUnwritten);
        }
    }
}

TEST(NdLayoutReferences, SliceFillsOutsideTheRegionAndWritesOnlyTheBox) {
    // Two samples of six elements; the destination holds six per sample.
    const VexotGenericDesc sd = desc_of({2, 6}, -1), dd = desc_of({2, 6}, -1);
    const std::vector<float> src = indexed(sd, 0.0f);
    const Vexo32s anchor[] = {-2, 1};
    const Vexo32s shape[] = {5, 4};
    const Vexo32u roi[] = {0, 6, 2, 3};  // sample 0 whole, sample 1 positions 2..4
    std::vector<float> dst(12, kUnwritten);
    slice_reference<float>(src.data(), dst.data(), sd, dd, anchor, shape, roi, 7.5);
    const std::vector<float> want = {7.5f, 7.5f, 0, 1, 2, kUnwritten, 7.5f, 8, 9, 10, kUnwritten, kUnwritten};
    EXPECT_EQ(dst, want);

    // The byte instance truncates the fill value.
    const VexotGenericDesc sb = make_generic_descriptor({1, 2}, DType::U8, VexotLayout::NCHW, -1);
    const unsigned char in[] = {1, 2};
    unsigned char out[] = {0, 0};
    const Vexo32s a1[] = {1}, s1[] = {2};
    const Vexo32u r1[] = {0, 2};
    slice_reference<unsigned char>(in, out, sb, sb, a1, s1, r1, 200.7);
    EXPECT_EQ(out[0], 2);
    EXPECT_EQ(out[1], 200);
}

TEST(NdLayoutReferences, NormalizeParameterShape) {
    EXPECT_EQ(normalize_param_dims({2, 5, 12, 19}, 6), (std::vector<Vexo32u>{5, 1, 1}));
    EXPECT_EQ(normalize_param_dims({2, 24, 35}, 1), (std::vector<Vexo32u>{1, 35}));
    EXPECT_EQ(normalize_param_strides({2, 4, 10, 1}), (std::vector<Vexo32u>{40, 10, 1, 1}));
    EXPECT_EQ(normalize_param_size({2, 4, 10, 1}), 80u);
    EXPECT_EQ(normalize_param_size({}), 1u);
}

// One sample of signed bytes along one axis, every axis reduced.
std::vector<signed char> normalize_i8(const std::vector<signed char>& in, Vexo8u mode, float mean, float dev) {
    const VexotGenericDesc d =
        make_generic_descriptor({1, static_cast<Vexo32u>(in.size())}, DType::I8, VexotLayout::NCHW, -1);
    std::vector<signed char> out(in.size());
    normalize_reference<signed char, signed char>(in.data(), out.data(), d, d, DType::I8, 1, &mean, &dev, mode, 1.5f,
                                                  0.25f);
    return out;
}

TEST(NdLayoutReferences, NormalizeSignedBytes) {
    // Computed statistics: mean 1, deviation sqrt(5).
    EXPECT_EQ(normalize_i8({-2, 0, 2, 4}, 3, 0, 0), (std::vector<signed char>{-2, 0, 1, 2}));
    // 2.5, -0.5 and -3.5 round to even.
    EXPECT_EQ(normalize_i8({2, 0, -2}, 0, 0.5f, 1.0f), (std::vector<signed char>{2, 0, -4}));
    // 150.25 and -149.75 saturate.
    EXPECT_EQ(normalize_i8({100, -100}, 0, 0.0f, 1.0f), (std::vector<signed char>{127, -128}));
    // Deviation about the supplied mean 0: 1, so every element is 1.75 -> 2.
    EXPECT_EQ(normalize_i8({1, 1, 1, 1}, 2, 0.0f, 9.0f), (std::vector<signed char>{2, 2, 2, 2}));
    // Equal elements: deviation 0, inverse 0, every element the stored shift.
    EXPECT_EQ(normalize_i8({5, 5, 5}, 3, 0, 0), (std::vector<signed char>{0, 0, 0}));
}

TEST(NdLayoutReferences, NormalizeHalfDropsSurplusBits) {
    const VexotGenericDesc d = make_generic_descriptor({1, 1}, DType::F16, VexotLayout::NCHW, -1);
    const half_float::half in[] = {half_float::half(0.0f)};
    half_float::half out[1];
    const float mean = 0.0f, dev = 1.0f;
    normalize_reference<half_float::half, half_float::half>(in, out, d, d, DType::F16, 1, &mean, &dev, 0, 1.0f, 0.3f);
    EXPECT_EQ(static_cast<float>(out[0]), 0.2998046875f);
}

TEST(NdLayoutReferences, NormalizeStatisticsStayWithinTheirSample) {
    // Two samples with different data: each gets its own mean and deviation.
    const VexotGenericDesc d = make_generic_descriptor({2, 2}, DType::F32, VexotLayout::NCHW, -1);
    const float in[] = {0, 2, 10, 30};
    float out[4];
    normalize_reference<float, float>(in, out, d, d, DType::F32, 1, nullptr, nullptr, 3, 1.0f, 0.0f);
    for (float v : out) EXPECT_EQ(std::fabs(v), 1.0f);
}

// The normalize suite's further call with supplied statistics of its own
// (scale 1.5, shift 0.25): every 8-bit input, in every slot of the call's
// means and deviations (their combinations recur within 24 slots), lies at
// least 0.05 from a half-way point where its result is in range, and the
// reference stores the exact result rounded; the deviation 1e-4 puts every
// input, 8-bit or in [0, 1], at least 5000 levels from the shift.
TEST(NdLayoutReferences, NormalizeFurtherStatisticsKeepEightBitResultsOffHalfLevels) {
    for (const DType dt : {DType::U8, DType::I8}) {
        const int lo = dt == DType::U8 ? 0 : -128;
        std::vector<unsigned char> inU8(256);
        std::vector<signed char> inI8(256);
        for (int k = 0; k < 256; ++k) {
            inU8[static_cast<std::size_t>(k)] = static_cast<unsigned char>(k);
            inI8[static_cast<std::size_t>(k)] = static_cast<signed char>(k - 128);
        }
        const VexotGenericDesc d = make_generic_descriptor({1, 256}, dt, VexotLayout::NCHW, -1);
        for (std::size_t i = 1; i < 24; i += 2) {
            const bool small = normalize_small_deviation_slot(i);
            const float mean = small ? kNormalizeSmallDeviationMean : normalize_further_mean(i);
            const float dev = small ? kNormalizeSmallDeviation : normalize_further_stddev(i);
            std::vector<double> stored(256);
            if (dt == DType::U8) {
                std::vector<unsigned char> out(256);
                normalize_reference<unsigned char, unsigned char>(inU8.data(), out.data(), d, d, dt, 1, &mean, &dev, 0,
                                                                  1.5f, 0.25f);
                for (int k = 0; k < 256; ++k) stored[static_cast<std::size_t>(k)] = out[static_cast<std::size_t>(k)];
            } else {
                std::vector<signed char> out(256);
                normalize_reference<signed char, signed char>(inI8.data(), out.data(), d, d, dt, 1, &mean, &dev, 0,
                                                              1.5f, 0.25f);
                for (int k = 0; k < 256; ++k) stored[static_cast<std::size_t>(k)] = out[static_cast<std::size_t>(k)];
            }
            double nearest = 1.0;
            for (int k = 0; k < 256; ++k) {
                const long double x = lo + k;
                const long double v = (x - mean) / dev * 1.5L + 0.25L;
                if (small) {
                    EXPECT_GE(std::fabs(static_cast<double>(v - 0.25L)), 5000.0) << "slot " << i << " input " << lo + k;
                    continue;
                }
                if (v < lo - 0.5L || v > lo + 255.5L) continue;
                nearest = std::min(nearest, static_cast<double>(std::fabs(v - std::floor(v) - 0.5L)));
                EXPECT_EQ(stored[static_cast<std::size_t>(k)], static_cast<double>(std::nearbyint(v)))
                    << "slot " << i << " input " << lo + k;
            }
            if (!small) {
                EXPECT_GE(nearest, 0.05 - 1e-9) << "slot " << i << " mean " << mean << " deviation " << dev;
            }
        }
    }
    // Inputs in [0, 1] (the floating cases) with the mean 0.375: at least
    // 0.375 from it, so 5625 levels.
    EXPECT_GE(kNormalizeSmallDeviationMean / kNormalizeSmallDeviation * 1.5f, 5000.0f);
    EXPECT_GE((1.0f - kNormalizeSmallDeviationMean) / kNormalizeSmallDeviation * 1.5f, 5000.0f);
}

}  // namespace
