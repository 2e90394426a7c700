// Normalize: (x - mean) / stdDev * scale + shift over the slots of an axis
// mask, each statistic computed from the data or supplied, on dense batches of
// two samples on both backends. U8 and I8 must match the reference exactly,
// F16 and F32 within a bound of the output type. The output buffer is not
// written before the call, so every element must come from the library.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <half.hpp>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/normalize_ref.hpp"

namespace {

using namespace vexotest;

struct NormalizeParams {
    Vexo32u axisMask;
    Vexo8u computeMode;  // bit 0: compute the mean, bit 1: the standard deviation
    std::string name() const {
        return "axis" + std::to_string(axisMask) + "_cms" + std::to_string(static_cast<unsigned>(computeMode));
    }
};

constexpr Vexo32f kScale = 1.5f;
constexpr Vexo32f kShift = 0.25f;

float supplied_mean(std::size_t i) { return static_cast<float>(i % 7) * 0.25f; }
float supplied_stddev(std::size_t i) { return 1.0f + static_cast<float>(i % 3) * 0.5f; }

// Below 1 for every 8-bit value, so U8 and I8 must be exact.
Bound normalize_tolerance(DType dt) { return dt == DType::F16 ? Bound{0.02, 0.004} : Bound{1e-4, 1e-5}; }

// The bound of the call with another input: the case's own, but one level
// for the 8-bit outputs. Their values are rounded to integers, and with
// statistics computed from the data a value can lie within the rounding
// error of a half-way point, where a library that computes in single
// precision rounds the other way; statistics kept from the first call's
// input move the output by many levels.
Bound further_input_tolerance(DType dt) {
    return (dt == DType::U8 || dt == DType::I8) ? Bound{1.0, 0.0} : normalize_tolerance(dt);
}

std::vector<Vexo32u> masks_for(Vexo32u nDim) {
    switch (nDim) {
        case 2:
            return {2, 3, 1};
        case 3:
            return {4, 7, 6};
        case 4:
            return {8, 15, 12};
    }
    return {1};
}

// Rank outermost, then backend, type pair, shape, mask and mode.
std::vector<NdWithParams<NormalizeParams>> normalize_grid() {
    const std::vector<DTypeConv> convs = {
        {DType::U8, DType::U8}, {DType::I8, DType::I8}, {DType::F16, DType::F16}, {DType::F32, DType::F32}};
    std::vector<NdWithParams<NormalizeParams>> out;
    for (Vexo32u nDim : {2u, 3u, 4u})
        for (const NdConfig& cfg : make_nd_configs(convs, {nDim}, {VectorAligned, Tail}))
            for (Vexo32u mask : masks_for(nDim))
                for (unsigned mode = 0; mode < 4; ++mode) out.push_back({cfg, {mask, static_cast<Vexo8u>(mode)}});
    return out;
}

template <class Tin, class Tout>
void run_normalize(const NdConfig& cfg, const NormalizeParams& p) {
    const NdDims dims = nd_extents(cfg);
    NdDescriptor srcDesc(cfg.backend, dims, cfg.dtypeIn, VexotLayout::NCHW, -1);
    NdDescriptor dstDesc(cfg.backend, dims, cfg.dtypeOut, VexotLayout::NCHW, -1);
    const std::size_t count = generic_element_count(*srcDesc);
    const std::size_t srcBytes = count * sizeof(Tin);
    const std::size_t dstBytes = generic_byte_size(*dstDesc, cfg.dtypeOut);

    const std::vector<unsigned int> paramDims = normalize_param_dims(dims, p.axisMask);
    const Vexo32u paramSize = normalize_param_size(paramDims);
    const std::size_t paramCount = static_cast<std::size_t>(dims[0]) * paramSize;
    PinnedArray<float> mean(cfg.backend, paramCount);
    PinnedArray<float> stdDev(cfg.backend, paramCount);
    for (std::size_t i = 0; i < paramCount; ++i) {
        mean[i] = supplied_mean(i);
        stdDev[i] = supplied_stddev(i);
    }
    const std::vector<unsigned int> roiVec = make_nd_roi_tensor(dims);
    PinnedArray<unsigned int> roi(cfg.backend, roiVec.size());

    std::vector<Tin> input(count);
    std::vector<Tout> golden(count), actual(count);
    fill_input_nd<Tin>(input.data(), *srcDesc, cfg.dtypeIn, 0);
    normalize_reference<Tin, Tout>(input.data(), golden.data(), *srcDesc, *dstDesc, cfg.dtypeOut, p.axisMask,
                                   mean.data(), stdDev.data(), p.computeMode, kScale, kShift);
    NdCallArguments args(srcDesc, dstDesc, roi, roiVec);

    DeviceTensor src(cfg.backend, srcBytes);
    DeviceTensor dst(cfg.backend, dstBytes);
    src.write(input.data(), srcBytes);

    VexoHandle handle(cfg.backend, dims[0]);
    ASSERT_EQ(vexot_normalize(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), p.axisMask, mean.data(),
                              stdDev.data(), p.computeMode, kScale, kShift, roi.data(), handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), dstBytes);

    EXPECT_TRUE(compare_nd<Tout>(actual.data(), golden.data(), *dstDesc, normalize_tolerance(cfg.dtypeOut)));

    // Slots of zero deviation, whose every element becomes shift: every
    // other slot of the parameter tensor (sample-major, the first included)
    // with its deviation supplied as 0 where the deviation is supplied, or
    // with its elements all 0 where it is computed (the supplied mean of the
    // slot 0 as well), whose mean and deviation every way of computing them
    // gets exactly. The other slots keep the case's values where a statistic
    // is computed (their results are the case's own), so a library that
    // divides by a zero deviation fails where the slot's elements lie off its
    // mean (infinities) or, in a floating output, on it (NaN). Where both are
    // supplied, the other slots take the call's own (normalize_further_mean,
    // normalize_further_stddev), which keep every 8-bit result off a
    // half-way point, and half of them the deviation 1e-4, which a library
    // that takes a deviation below some threshold for 0 maps to shift.
    {
        const bool suppliedDeviation = (p.computeMode & 2u) == 0;
        const bool bothSupplied = p.computeMode == 0;
        const std::vector<unsigned int> paramStrides = normalize_param_strides(paramDims);
        const auto zeroSlot = [](std::size_t i) { return i % 2 == 0; };
        std::vector<Tin> zeroInput = input;
        if (!suppliedDeviation) {
            for_each_nd_coord(*srcDesc, [&](const NdDims& c) {
                std::size_t slot = 0;
                for (std::size_t a = 0; a + 1 < c.size(); ++a)
                    if (((p.axisMask >> a) & 1u) == 0) slot += static_cast<std::size_t>(c[a + 1]) * paramStrides[a];
                if (zeroSlot(c[0] * static_cast<std::size_t>(paramSize) + slot))
                    zeroInput[nd_offset(*srcDesc, c)] = from_double<Tin>(0.0);
            });
        }
        std::vector<float> meanVec(paramCount), stdDevVec(paramCount);
        for (std::size_t i = 0; i < paramCount; ++i) {
            meanVec[i] = zeroSlot(i) && !suppliedDeviation ? 0.0f : supplied_mean(i);
            stdDevVec[i] = zeroSlot(i) && suppliedDeviation ? 0.0f : supplied_stddev(i);
            if (!bothSupplied || zeroSlot(i)) continue;
            const bool small = normalize_small_deviation_slot(i);
            meanVec[i] = small ? kNormalizeSmallDeviationMean : normalize_further_mean(i);
            stdDevVec[i] = small ? kNormalizeSmallDeviation : normalize_further_stddev(i);
        }
        further_call_nd<Tout>(
            Resembled::no_case(), args, dst, handle, cfg.dtypeOut, normalize_tolerance(cfg.dtypeOut),
            [&] {
                std::vector<Tout> expected(count);
                normalize_reference<Tin, Tout>(zeroInput.data(), expected.data(), *srcDesc, *dstDesc, cfg.dtypeOut,
                                               p.axisMask, meanVec.data(), stdDevVec.data(), p.computeMode, kScale,
                                               kShift);
                return expected;
            },
            [&] {
                src.write(zeroInput.data(), srcBytes);
                for (std::size_t i = 0; i < paramCount; ++i) {
                    mean[i] = meanVec[i];
                    stdDev[i] = stdDevVec[i];
                }
                return vexot_normalize(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), p.axisMask, mean.data(),
                                       stdDev.data(), p.computeMode, kScale, kShift, roi.data(), handle.get(),
                                       cfg.backend);
            },
            bothSupplied ? "slots of deviation 0 and 1e-4" : "slots of zero deviation");
    }

    // A statistic computed from the data: once more on the same descriptors
    // with another input, the pattern of salt 1 at half its unit-scale value,
    // which moves every slot's mean and deviation, so that a library that
    // keeps what it computed for the first call fails. The supplied tensors
    // are filled again from the case's values, which the reference reads.
    if (p.computeMode == 0 || testing::Test::HasFatalFailure()) return;
    std::vector<Tin> other(count);
    fill_input_nd<Tin>(other.data(), *srcDesc, cfg.dtypeIn, 1);
    for (Tin& v : other) v = from_double<Tin>(from_unit(to_unit(to_double(v), cfg.dtypeIn) / 2.0, cfg.dtypeIn));
    std::vector<float> meanVec(paramCount), stdDevVec(paramCount);
    for (std::size_t i = 0; i < paramCount; ++i) {
        meanVec[i] = supplied_mean(i);
        stdDevVec[i] = supplied_stddev(i);
    }
    further_call_nd<Tout>(
        Resembled::no_case(), args, dst, handle, cfg.dtypeOut, further_input_tolerance(cfg.dtypeOut),
        [&] {
            std::vector<Tout> expected(count);
            normalize_reference<Tin, Tout>(other.data(), expected.data(), *srcDesc, *dstDesc, cfg.dtypeOut, p.axisMask,
                                           meanVec.data(), stdDevVec.data(), p.computeMode, kScale, kShift);
            return expected;
        },
        [&] {
            src.write(other.data(), srcBytes);
            for (std::size_t i = 0; i < paramCount; ++i) {
                mean[i] = meanVec[i];
                stdDev[i] = stdDevVec[i];
            }
            return vexot_normalize(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), p.axisMask, mean.data(),
                                   stdDev.data(), p.computeMode, kScale, kShift, roi.data(), handle.get(), cfg.backend);
        },
        "computed statistics of another input on the same descriptors");
}

class NormalizeTest : public SkipListTest<NdWithParams<NormalizeParams>> {};

TEST_P(NormalizeTest, Correctness) {
    const NdConfig cfg = GetParam().cfg;
    const NormalizeParams p = GetParam().op;
    if (cfg.dtypeIn == DType::U8 && cfg.dtypeOut == DType::U8) {
        run_normalize<unsigned char, unsigned char>(cfg, p);
    } else if (cfg.dtypeIn == DType::I8 && cfg.dtypeOut == DType::I8) {
        run_normalize<signed char, signed char>(cfg, p);
    } else if (cfg.dtypeIn == DType::F16 && cfg.dtypeOut == DType::F16) {
        run_normalize<half_float::half, half_float::half>(cfg, p);
    } else if (cfg.dtypeIn == DType::F32 && cfg.dtypeOut == DType::F32) {
        run_normalize<float, float>(cfg, p);
    } else {
        FAIL() << "unsupported dtype conversion for normalize";
    }
}

INSTANTIATE_TEST_SUITE_P(Misc_Statistical, NormalizeTest, testing::ValuesIn(normalize_grid()),
                         nd_op_config_name<NormalizeParams>);

}  // namespace
