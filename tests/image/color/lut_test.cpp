// Table look-up on 8-bit images: every region element replaced by the entry of
// a 65536-entry table its value selects (an inverting ramp), checked exactly
// on both backends.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/lut_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr std::size_t kLutEntries = 65536;

// The inverting ramp 255 - j for the 256 selectable entries, 0 above them; I8
// entries 128 lower.
template <typename T>
void fill_lut(T* lut, DType dt) {
    for (std::size_t j = 0; j < kLutEntries; ++j) {
        int v = j < 256 ? 255 - static_cast<int>(j) : 0;
        if (dt == DType::I8) v -= 128;
        lut[j] = static_cast<T>(v);
    }
}

// The 256 selectable entries in a scrambled order (167 j + 89 mod 256, a
// permutation) that meets neither the complement nor the identity at any
// index, so a library that computes ~v or copies v without reading the table
// fails; 0 above them, I8 entries 128 lower as in the ramp.
template <typename T>
void fill_scrambled_lut(T* lut, DType dt) {
    for (std::size_t j = 0; j < kLutEntries; ++j) {
        int v = j < 256 ? static_cast<int>((167 * j + 89) % 256) : 0;
        if (dt == DType::I8) v -= 128;
        lut[j] = static_cast<T>(v);
    }
}

template <typename T>
void run_lut(const TestConfig& cfg, void (*fill)(T*, DType) = fill_lut<T>) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t count = element_count(srcDesc);
    const std::size_t bytes = byte_size(srcDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;
    PinnedArray<T> lut(cfg.backend, kLutEntries);
    fill(lut.data(), cfg.dtype);
    // The reference reads the case's own table, never one the library was given.
    std::vector<T> lutCopy(lut.data(), lut.data() + kLutEntries);
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < n; ++i) roi[i] = roiVec[i];

    std::vector<T> input(count), golden(count), actual(count);
    fill_input<T>(input.data(), count, cfg.dtype, 0);
    golden = input;
    lut_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, lutCopy.data());
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(input.data(), bytes);
    dst.write(input.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_lut(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, lut.data(), roi.data(), XYWH, handle.get(),
                        cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));
}

std::vector<TestConfig> lut_configs() {
    using namespace presets;
    const std::vector<DType> types{DType::U8, DType::I8};
    return concat_configs({
        make_configs(types, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(types, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

class LutTest : public SkipListTest<TestConfig> {};

TEST_P(LutTest, Correctness) {
    const TestConfig& cfg = GetParam();
    dispatch_dtype<DType::U8, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_lut<T>(cfg);
        // The ramp's entries are the complement of their index: a second call
        // with a table that is not tells a table that is read from one that is not.
        if (!HasFatalFailure()) run_lut<T>(cfg, fill_scrambled_lut<T>);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, LutTest, testing::ValuesIn(lut_configs()), config_param_name);

}  // namespace
