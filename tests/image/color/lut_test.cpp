// Table look-up on 8-bit images: every region element replaced by the entry of
// a 65536-entry table its value selects (an inverting ramp), checked exactly
// on both backends.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/point_op_driver.hpp"
#include "framework/skip_list.hpp"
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

// The table of a call: one for the whole batch (the entry point takes a
// single table), so the images of a batch differ only by their regions; a
// case is its configuration alone, the only one of it.
enum class LutTable { Ramp, Scrambled };
struct LutParams {
    LutTable table;
    std::string name() const { return table == LutTable::Ramp ? "" : "scrambled"; }
};

// The case's own copy of a table.
template <typename T>
std::vector<T> lut_table(LutTable table, DType dt) {
    std::vector<T> lut(kLutEntries);
    if (table == LutTable::Ramp) {
        fill_lut<T>(lut.data(), dt);
    } else {
        fill_scrambled_lut<T>(lut.data(), dt);
    }
    return lut;
}

template <typename T>
void run_lut(const TestConfig& cfg) {
    PointOpCase<T> c(cfg);
    PinnedArray<T> lut(cfg.backend, kLutEntries);
    // The case's own copies of the two tables.
    const std::vector<T> ramp = lut_table<T>(LutTable::Ramp, cfg.dtype);
    const std::vector<T> scrambled = lut_table<T>(LutTable::Scrambled, cfg.dtype);
    auto own = [&](const LutParams& v) -> const std::vector<T>& {
        return v.table == LutTable::Ramp ? ramp : scrambled;
    };
    const PointOp<T, LutParams> ops{
        [&](const std::vector<LutParams>& v) { std::copy(own(v[0]).begin(), own(v[0]).end(), lut.data()); },
        // The reference reads the case's own table, never one the library was given.
        [&](const LutParams& v, const VexotROI* roi, T* out) {
            lut_reference<T>(c.input.data(), c.inputDesc, out, c.goldenDesc, cfg.dtype, roi, XYWH, own(v).data());
        },
        [&](DeviceTensor& src, VexotDesc& srcDesc, DeviceTensor& dst, VexotDesc& dstDesc, PinnedArray<VexotROI>& roi,
            VexoHandle& handle) {
            return vexot_lut(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, lut.data(), roi.data(), XYWH,
                             handle.get(), cfg.backend);
        },
        0.0,
        resembles_no_other_case<LutParams>()};
    // The case's own call, every image given the ramp, and its comparison.
    point_case_start(c, ops, LutParams{LutTable::Ramp});
    {
        auto [src, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        ASSERT_EQ(vexot_lut(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, lut.data(), roi.data(), XYWH, handle.get(),
                            cfg.backend),
                  VEXO_SUCCESS);
    }
    c.finish();
    {
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }
    // The ramp's entries are the complement of their index: a further call
    // with a table that is not tells a table that is read from one that is not.
    point_further_calls(c, ops, LutParams{LutTable::Ramp}, {LutParams{LutTable::Scrambled}}, LutParams{LutTable::Ramp});
}

std::vector<TestConfig> lut_configs() {
    return point_op_configs({DType::U8, DType::I8});
}

class LutTest : public SkipListTest<TestConfig> {};

TEST_P(LutTest, Correctness) {
    const TestConfig& cfg = GetParam();
    dispatch_dtype<DType::U8, DType::I8>(cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_lut<T>(cfg);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Color, LutTest, testing::ValuesIn(lut_configs()), config_param_name);

}  // namespace
