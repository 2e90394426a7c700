// Image case records: element types and layouts with their names, the case
// record and its parameterised form, the preset lists, the case-list builders
// and the case-name generators, and the records' printers.
//
// Case names are what --gtest_filter and the skip list match, so every name
// below is produced character for character.
#ifndef VEXOTEST_FRAMEWORK_CONFIG_PARAM_HPP
#define VEXOTEST_FRAMEWORK_CONFIG_PARAM_HPP

#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_param.hpp"
#include "framework/status_param.hpp"

namespace vexotest {

// ---- element types and layouts -------------------------------------------

// The suite's element types. The numbering is the suite's own (F16 before
// F32); the library's VexotDataType numbers them the other way round, so
// translations go by name (to_vexo_dtype in framework/dtype.hpp).
enum class DType : int {
    U8 = 0,   // unsigned char
    F16 = 1,  // half_float::half
    F32 = 2,  // float
    I8 = 3,   // signed char
    I16 = 4   // short
};

// Image layouts.
enum class Layout : int {
    PKD3 = 0,  // packed, three interleaved channels (library NHWC)
    PLN3 = 1,  // planar, three channel planes (library NCHW)
    PLN1 = 2   // planar, one channel (library NCHW)
};

inline std::string dtype_name(DType d) {
    switch (d) {
        case DType::U8: return "U8";
        case DType::F16: return "F16";
        case DType::F32: return "F32";
        case DType::I8: return "I8";
        case DType::I16: return "I16";
    }
    return "UNK";
}

inline std::string layout_name(Layout l) {
    switch (l) {
        case Layout::PKD3: return "PKD3";
        case Layout::PLN3: return "PLN3";
        case Layout::PLN1: return "PLN1";
    }
    return "UNK";
}

// ---- case records ----------------------------------------------------------

// Region-of-interest mode: the whole image, or a centred region of half the
// width and height (built by make_roi in framework/tensor_setup.hpp).
enum class Roi : int { Full = 0, Partial = 1 };

// Batch shape of an image case; the channel count follows from the layout.
struct Size {
    Vexo32u n;
    Vexo32u h;
    Vexo32u w;
};

// Source and destination layout of a case.
struct LayoutConv {
    Layout in;
    Layout out;
};

// One image case.
struct TestConfig {
    VexoBackend backend;
    DType dtype;
    Layout layoutIn;
    Layout layoutOut;
    Roi roi;
    Size size;
};

// An image case together with the operation's own parameter record. P is
// copyable and has `std::string name() const`, the parameter part of the
// case name (possibly empty).
template <class P>
struct WithParams {
    TestConfig cfg;
    P op;
};

// ---- presets ---------------------------------------------------------------

namespace presets {

inline constexpr Size kDefaultSize{2, 36, 48};
// A width that is not a multiple of 8.
inline constexpr Size kTailWidthSize{2, 36, 55};

inline const std::vector<LayoutConv> kLayoutsFullConv{
    {Layout::PKD3, Layout::PKD3}, {Layout::PLN3, Layout::PLN3}, {Layout::PLN1, Layout::PLN1},
    {Layout::PKD3, Layout::PLN3}, {Layout::PLN3, Layout::PKD3}};

inline const std::vector<Layout> kLayoutsFull{Layout::PKD3, Layout::PLN3, Layout::PLN1};

inline const std::vector<LayoutConv> kLayouts3ChConv{
    {Layout::PKD3, Layout::PKD3}, {Layout::PLN3, Layout::PLN3},
    {Layout::PKD3, Layout::PLN3}, {Layout::PLN3, Layout::PKD3}};

inline const std::vector<Layout> kLayouts3Ch{Layout::PKD3, Layout::PLN3};

// Not in enumeration order; list order is case order.
inline const std::vector<DType> kDefaultDTypes{DType::U8, DType::I8, DType::F16, DType::F32};

// The order most effect and geometry suites list their element types in.
inline const std::vector<DType> kImageDTypes{DType::U8, DType::F16, DType::F32, DType::I8};

}  // namespace presets

// ---- case lists ------------------------------------------------------------

// Every combination, nested backend > element type > layout pair > region
// mode > size (size fastest). Nothing is filtered or deduplicated.
inline std::vector<TestConfig> make_configs(const std::vector<DType>& dtypes,
                                            const std::vector<LayoutConv>& layouts,
                                            const std::vector<Roi>& rois,
                                            const std::vector<Size>& sizes) {
    std::vector<TestConfig> out;
    const std::vector<VexoBackend> backends = available_backends();
    out.reserve(backends.size() * dtypes.size() * layouts.size() * rois.size() * sizes.size());
    for (VexoBackend backend : backends)
        for (DType dtype : dtypes)
            for (const LayoutConv& lc : layouts)
                for (Roi roi : rois)
                    for (const Size& size : sizes)
                        out.push_back(TestConfig{backend, dtype, lc.in, lc.out, roi, size});
    return out;
}

// The same product with each layout l standing for the pair {l, l}.
inline std::vector<TestConfig> make_configs(const std::vector<DType>& dtypes,
                                            const std::vector<Layout>& layouts,
                                            const std::vector<Roi>& rois,
                                            const std::vector<Size>& sizes) {
    std::vector<LayoutConv> pairs;
    pairs.reserve(layouts.size());
    for (Layout l : layouts) pairs.push_back(LayoutConv{l, l});
    return make_configs(dtypes, pairs, rois, sizes);
}

// The lists joined in argument order; duplicates stay.
inline std::vector<TestConfig> concat_configs(std::initializer_list<std::vector<TestConfig>> sets) {
    std::size_t total = 0;
    for (const auto& s : sets) total += s.size();
    std::vector<TestConfig> out;
    out.reserve(total);
    for (const auto& s : sets) out.insert(out.end(), s.begin(), s.end());
    return out;
}

// The layout sweep many suites run: every layout pair at the tail width
// 2x36x55, then the plain layouts at 2x36x48 and 1x45x13, each with the whole
// image and the centred half-size region (176 configurations for four types).
inline std::vector<TestConfig> layout_sweep_configs(const std::vector<DType>& dtypes) {
    using namespace presets;
    return concat_configs({
        make_configs(dtypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
        make_configs(dtypes, kLayoutsFull, {Roi::Full, Roi::Partial}, {kDefaultSize, Size{1, 45, 13}}),
    });
}

// Every configuration with every parameter record, configurations outer.
template <class P>
std::vector<WithParams<P>> with_params(const std::vector<TestConfig>& base, const std::vector<P>& params) {
    std::vector<WithParams<P>> out;
    out.reserve(base.size() * params.size());
    for (const TestConfig& c : base)
        for (const P& p : params) out.push_back(WithParams<P>{c, p});
    return out;
}

// ---- case names ------------------------------------------------------------

inline std::string roi_name(Roi r) { return r == Roi::Full ? "FullRoi" : "PartialRoi"; }

inline std::string size_name(Size s) {
    return std::to_string(s.n) + "x" + std::to_string(s.h) + "x" + std::to_string(s.w);
}

// BACKEND_TYPEtoTYPE_LAYOUT[toLAYOUT]_ROI_NxHxW
inline std::string config_name(const TestConfig& c) {
    std::string layouts = layout_name(c.layoutIn);
    if (c.layoutIn != c.layoutOut) layouts += "to" + layout_name(c.layoutOut);
    return backend_name(c.backend) + "_" + dtype_name(c.dtype) + "to" + dtype_name(c.dtype) + "_" +
           layouts + "_" + roi_name(c.roi) + "_" + size_name(c.size);
}

// A float as a message gives it, with the digits of its case-name token: the
// "%f" text with trailing fractional zeros (and a bare point) dropped.
// 0.4f -> "0.4", 100 -> "100", -0.5 -> "-0.5".
inline std::string num_text(float v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
    std::string text = buf;
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

// A float as a case-name token: num_text with "." written "p" and "-"
// written "n". 1.75 -> "1p75", 100 -> "100", -0.5 -> "n0p5", -0.0 -> "n0".
inline std::string num_token(float v) {
    std::string text = num_text(v);
    for (char& ch : text) {
        if (ch == '.') ch = 'p';
        else if (ch == '-') ch = 'n';
    }
    return text;
}

// The case name of an image case with a parameter record: the configuration
// name, then "_" and the parameter token when that is not empty.
template <class P>
std::string config_name(const WithParams<P>& p) {
    const std::string suffix = p.op.name();
    if (suffix.empty()) return config_name(p.cfg);
    return config_name(p.cfg) + "_" + suffix;
}

// Name generator of the suites over TestConfig.
inline std::string config_param_name(const testing::TestParamInfo<TestConfig>& info) {
    return config_name(info.param);
}

// Name generator of the suites over WithParams<P>.
template <class P>
std::string op_config_name(const testing::TestParamInfo<WithParams<P>>& info) {
    return config_name(info.param);
}

// ---- printing --------------------------------------------------------------

// GoogleTest prints a case's record in --gtest_list_tests ("# GetParam() =")
// and as value_param in the XML and JSON reports. A record prints as its case
// name, built by the same function the name generator calls, so the two
// always agree and a listing reads the same in every run.
inline void PrintTo(const TestConfig& c, std::ostream* os) { *os << config_name(c); }

template <class P>
void PrintTo(const WithParams<P>& p, std::ostream* os) {
    *os << config_name(p);
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_CONFIG_PARAM_HPP
