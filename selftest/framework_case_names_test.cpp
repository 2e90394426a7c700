// Case lists and case names of the image, N-d and voxel suites. The names are
// what --gtest_filter and the skip list match, so they are checked to the
// character.
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_param.hpp"
#include "framework/config_param.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/voxel_config_param.hpp"
#include "selftest/run_program.hpp"

namespace {

using namespace vexotest;

// Stands in for an operation's parameter record: name() joins one token per field, so {1.75, 50}
// gives "a1p75_b50". The letters and "_" are its own, and num_token supplies the characters that
// replace a point or a minus sign.
struct BrightnessLike {
    float alpha;
    float beta;
    std::string name() const { return "a" + num_token(alpha) + "_b" + num_token(beta); }
};

// A record whose name is empty, for checking that the case name then ends without a trailing "_".
// The value v never reaches the name, so cases that differ in v alone share one name; the product
// test reads v directly instead.
struct Unnamed {
    int v;
    std::string name() const { return ""; }
};

// Returns its string unchanged as the token, so a table row can state the token it expects to find
// in the case name.
struct Tagged {
    std::string tag;
    std::string name() const { return tag; }
};

// Names a whole list through op_config_name, wrapping each record in the TestParamInfo that
// GoogleTest hands to a name generator. Names come back in list order, so names[i] belongs to
// list[i].
template <class Record>
std::vector<std::string> image_names(const std::vector<WithParams<Record>>& list) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i)
        names.push_back(op_config_name<Record>(testing::TestParamInfo<WithParams<Record>>(list[i], i)));
    return names;
}

// Compares the records field by field, input and output layout separately. Callers wrap it in
// EXPECT_TRUE, which prints no field values on failure, so the loops that use it stream the index
// or use fixed positions.
bool same_config(const TestConfig& a, const TestConfig& b) {
    return a.backend == b.backend && a.dtype == b.dtype && a.layoutIn == b.layoutIn && a.layoutOut == b.layoutOut &&
           a.roi == b.roi && a.size.n == b.size.n && a.size.h == b.size.h && a.size.w == b.size.w;
}

// ---- backends and presets ----------------------------------------------------

TEST(FrameworkCaseLists, BackendsAndPresets) {
    // The order matters as well as the content: the host comes first, and the index checks in the
    // tests below count on the host half of each list preceding the TAVU half.
    EXPECT_EQ(available_backends(), (std::vector<VexoBackend>{VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND}));
    EXPECT_EQ(backend_name(VEXO_HOST_BACKEND), "HOST");
    EXPECT_EQ(backend_name(VEXO_TAVU_BACKEND), "TAVU");
    // A value outside the enum is named like the host rather than "UNK", unlike the data type and
    // layout names.
    EXPECT_EQ(backend_name(static_cast<VexoBackend>(99)), "HOST");

    // List order is case order: U8, I8, F16, F32; no I16.
    EXPECT_EQ(presets::kDefaultDTypes, (std::vector<DType>{DType::U8, DType::I8, DType::F16, DType::F32}));
    EXPECT_EQ(presets::kLayoutsFull, (std::vector<Layout>{Layout::PKD3, Layout::PLN3, Layout::PLN1}));
    EXPECT_EQ(presets::kLayouts3Ch, (std::vector<Layout>{Layout::PKD3, Layout::PLN3}));
    // Flattens a conversion list to text so that one comparison covers both content and order.
    // Each pair is followed by a space, which is why the expected strings end in one.
    auto pairs = [](const std::vector<LayoutConv>& v) {
        std::string s;
        for (const LayoutConv& lc : v) s += layout_name(lc.in) + ">" + layout_name(lc.out) + " ";
        return s;
    };
    // The pairs that keep their layout come first, then the two conversions. The three-channel
    // list is the same sequence without PLN1>PLN1.
    EXPECT_EQ(pairs(presets::kLayoutsFullConv), "PKD3>PKD3 PLN3>PLN3 PLN1>PLN1 PKD3>PLN3 PLN3>PKD3 ");
    EXPECT_EQ(pairs(presets::kLayouts3ChConv), "PKD3>PKD3 PLN3>PLN3 PKD3>PLN3 PLN3>PKD3 ");
    EXPECT_EQ(size_name(presets::kDefaultSize), "2x36x48");
    EXPECT_EQ(size_name(presets::kTailWidthSize), "2x36x55");
}

// ---- image case lists --------------------------------------------------------

TEST(FrameworkCaseLists, BrightnessCompositionNamesAndNumbering) {
    using namespace presets;
    // Two products are joined. The first has 2 backends x 4 types x 5 layout pairs x 2 regions x 1
    // size = 80 cases, the second 2 x 4 x 3 layouts x 2 regions x 2 sizes = 96, and the single
    // parameter record leaves the total at 176.
    const auto list = with_params<BrightnessLike>(
        concat_configs({make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize}),
                        make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full, Roi::Partial},
                                     {kDefaultSize, Size{1, 45, 13}})}),
        {BrightnessLike{1.75f, 50.f}});
    const std::vector<std::string> names = image_names(list);
    // An ASSERT, because the fixed indices below, up to 175, would read past the end of a shorter
    // list.
    ASSERT_EQ(names.size(), 176u);
    // Case numbers count from 1.
    EXPECT_EQ(names[0], "HOST_U8toU8_PKD3_FullRoi_2x36x55_a1p75_b50");
    EXPECT_EQ(names[1], "HOST_U8toU8_PKD3_PartialRoi_2x36x55_a1p75_b50");
    EXPECT_EQ(names[2], "HOST_U8toU8_PLN3_FullRoi_2x36x55_a1p75_b50");
    // The last host case of the first product: type 3, pair 4, region 1 gives 3 * 10 + 4 * 2 + 1 =
    // 39. The TAVU half starts at the next index with the first type again.
    EXPECT_EQ(names[39], "HOST_F32toF32_PLN3toPKD3_PartialRoi_2x36x55_a1p75_b50");
    EXPECT_EQ(names[40], "TAVU_U8toU8_PKD3_FullRoi_2x36x55_a1p75_b50");
    // The second product starts here, after the 80 cases of the first, and begins with the host
    // again. Concatenation does not regroup the cases by backend.
    EXPECT_EQ(names[80], "HOST_U8toU8_PKD3_FullRoi_2x36x48_a1p75_b50");
    // In the second product the size changes before the region does, so neighbours 80 and 81
    // differ in size alone.
    EXPECT_EQ(names[81], "HOST_U8toU8_PKD3_FullRoi_1x45x13_a1p75_b50");
    EXPECT_EQ(names[175], "TAVU_F32toF32_PLN1_PartialRoi_1x45x13_a1p75_b50");

    // GoogleTest rejects duplicate or malformed names at registration.
    for (std::size_t i = 0; i < names.size(); ++i) {
        // The cast to unsigned char is needed because std::isalnum is undefined for negative
        // values other than EOF, which a plain char can hold.
        for (char ch : names[i]) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') << names[i];
        // Compares each name with the later ones, 176 * 175 / 2 = 15400 pairs. The two products
        // stay distinct because the tail width 55 appears in the first alone.
        for (std::size_t j = i + 1; j < names.size(); ++j) ASSERT_NE(names[i], names[j]);
    }
}

// Pins the nesting of the loops in make_configs. Reordering them would keep the same set of cases
// but move their positions, which these index checks would catch.
TEST(FrameworkCaseLists, MakeConfigsProductOrder) {
    using namespace presets;
    const auto list = make_configs(kDefaultDTypes, kLayoutsFullConv, {Roi::Full, Roi::Partial}, {kTailWidthSize});
    // 2 backends x 4 types x 5 pairs x 2 regions x 1 size.
    ASSERT_EQ(list.size(), 80u);
    EXPECT_TRUE(same_config(list[0], TestConfig{VEXO_HOST_BACKEND, DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full,
                                                {2, 36, 55}}));
    // With a single size in the list, the region is the next factor to vary, so records 0 and 1
    // differ in it alone.
    EXPECT_TRUE(same_config(list[1], TestConfig{VEXO_HOST_BACKEND, DType::U8, Layout::PKD3, Layout::PKD3,
                                                Roi::Partial, {2, 36, 55}}));
    EXPECT_EQ(list[39].backend, VEXO_HOST_BACKEND);
    EXPECT_EQ(list[40].backend, VEXO_TAVU_BACKEND);
    // Sizes vary fastest, then regions, layouts, types.
    const auto sizes = make_configs({DType::U8}, std::vector<Layout>{Layout::PKD3}, {Roi::Full},
                                    {Size{1, 2, 3}, Size{4, 5, 6}});
    // Two sizes for each of two backends: records 0 and 1 are the host with either size, and
    // record 2 is TAVU, back at the first size.
    ASSERT_EQ(sizes.size(), 4u);
    EXPECT_EQ(sizes[0].size.n, 1u);
    EXPECT_EQ(sizes[1].size.n, 4u);
    EXPECT_EQ(sizes[2].backend, VEXO_TAVU_BACKEND);

    // The layout form is the pair form over {l, l}.
    const auto a = make_configs({DType::F16, DType::I8}, std::vector<Layout>{Layout::PKD3, Layout::PLN1},
                                {Roi::Partial}, {kDefaultSize});
    // The same product written with explicit pairs of equal layouts. The types are given as F16
    // before I8, so the comparison also covers a list that is not in enum order.
    const auto b = make_configs({DType::F16, DType::I8},
                                std::vector<LayoutConv>{{Layout::PKD3, Layout::PKD3}, {Layout::PLN1, Layout::PLN1}},
                                {Roi::Partial}, {kDefaultSize});
    // Equal lengths must be certain before the loop, which indexes b with the positions of a.
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_TRUE(same_config(a[i], b[i])) << i;
}

TEST(FrameworkCaseLists, EmptyInputsConcatenationAndParameterProducts) {
    using namespace presets;
    // One empty factor empties the whole product, whichever factor it is; the backends do not
    // leave a record behind. The four checks empty the types, layouts, regions and sizes in turn.
    EXPECT_TRUE(make_configs({}, kLayoutsFull, {Roi::Full}, {kDefaultSize}).empty());
    // The element type is spelled out because make_configs takes layouts as well as layout pairs,
    // and a bare {} would not say which of them is meant.
    EXPECT_TRUE(make_configs(kDefaultDTypes, std::vector<Layout>{}, {Roi::Full}, {kDefaultSize}).empty());
    EXPECT_TRUE(make_configs(kDefaultDTypes, kLayoutsFull, {}, {kDefaultSize}).empty());
    EXPECT_TRUE(make_configs(kDefaultDTypes, kLayoutsFull, {Roi::Full}, {}).empty());
    EXPECT_TRUE(concat_configs({}).empty());

    const auto base = make_configs({DType::U8}, std::vector<Layout>{Layout::PKD3}, {Roi::Full},
                                   {Size{1, 1, 1}, Size{2, 2, 2}});  // 4 records
    // Joining a list with itself keeps the duplicates: record i appears again at i + 4. Uniqueness
    // is not enforced here; two equal records would get equal names, which GoogleTest refuses at
    // registration.
    const auto twice = concat_configs({base, base});
    ASSERT_EQ(twice.size(), 8u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(same_config(twice[i], twice[i + 4]));

    // No parameter records means no cases, not one case without parameters.
    EXPECT_TRUE(with_params<Unnamed>(base, {}).empty());
    // Three records against two parameter records, so that the two nesting orders give different
    // lists and a swap of the loops cannot go unnoticed.
    const std::vector<TestConfig> three(base.begin(), base.begin() + 3);
    const auto six = with_params<Unnamed>(three, {Unnamed{1}, Unnamed{2}});
    ASSERT_EQ(six.size(), 6u);
    // The parameters vary fastest: case i has record i / 2 and parameter i % 2. Case 5, for
    // example, is the third record with v = 2.
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_TRUE(same_config(six[i].cfg, three[i / 2])) << i;
        EXPECT_EQ(six[i].op.v, static_cast<int>(i % 2) + 1) << i;
    }
}

TEST(FrameworkCaseNames, ImageConfigNames) {
    struct Row {
        TestConfig c;
        const char* name;
    };
    // The data type is printed on both sides of "to", while the layout is printed once when input
    // and output agree and as "PKD3toPLN3" when they differ. The last row feeds values outside the
    // enums: type and layout become "UNK", the region reads as partial, and zero extents are
    // printed as they are.
    const Row rows[] = {
        {{VEXO_TAVU_BACKEND, DType::U8, Layout::PKD3, Layout::PLN3, Roi::Full, {2, 36, 55}},
         "TAVU_U8toU8_PKD3toPLN3_FullRoi_2x36x55"},
        {{VEXO_TAVU_BACKEND, DType::U8, Layout::PLN3, Layout::PLN3, Roi::Full, {1, 45, 13}},
         "TAVU_U8toU8_PLN3_FullRoi_1x45x13"},
        {{VEXO_HOST_BACKEND, DType::F16, Layout::PKD3, Layout::PKD3, Roi::Partial, {2, 36, 55}},
         "HOST_F16toF16_PKD3_PartialRoi_2x36x55"},
        {{VEXO_HOST_BACKEND, DType::I8, Layout::PLN1, Layout::PLN1, Roi::Full, {1, 45, 13}},
         "HOST_I8toI8_PLN1_FullRoi_1x45x13"},
        {{VEXO_HOST_BACKEND, static_cast<DType>(9), Layout::PLN1, static_cast<Layout>(7), static_cast<Roi>(4),
          {0, 0, 0}},
         "HOST_UNKtoUNK_PLN1toUNK_PartialRoi_0x0x0"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(config_name(r.c), r.name);
        // The name generator must give the same text as config_name. The index 7 is arbitrary and
        // must leave no trace in the name.
        EXPECT_EQ(config_param_name(testing::TestParamInfo<TestConfig>(r.c, 7)), r.name);
    }

    const TestConfig cfg{VEXO_TAVU_BACKEND, DType::U8, Layout::PKD3, Layout::PKD3, Roi::Full, {2, 36, 48}};
    // The parameter token follows the configuration name after one "_".
    EXPECT_EQ(op_config_name<BrightnessLike>(
                  testing::TestParamInfo<WithParams<BrightnessLike>>({cfg, BrightnessLike{1.75f, 50.f}}, 0)),
              "TAVU_U8toU8_PKD3_FullRoi_2x36x48_a1p75_b50");
    // An empty parameter token adds nothing, not even the "_".
    EXPECT_EQ(op_config_name<Unnamed>(testing::TestParamInfo<WithParams<Unnamed>>({cfg, Unnamed{0}}, 0)),
              "TAVU_U8toU8_PKD3_FullRoi_2x36x48");
}

// Tokens may hold letters, digits and "_" alone, so the decimal point becomes "p" and the minus
// sign "n".
TEST(FrameworkCaseNames, NumToken) {
    struct Row {
        float v;
        const char* token;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // The rows fit a fixed notation with six decimals whose trailing zeros are then dropped.
    // 0.0000001 rounds to "0"; 1234.5678f is stored as about 1234.567749 and keeps all six; 50 and
    // 100 keep their zeros, which stand before the point. Negative zero keeps its sign as "n0",
    // and large values are written out without an exponent.
    const Row rows[] = {{1.75f, "1p75"},
                        {50.f, "50"},
                        {100.f, "100"},
                        {0.5f, "0p5"},
                        {2.2f, "2p2"},
                        {87.5f, "87p5"},
                        {0.005f, "0p005"},
                        {-1.f, "n1"},
                        {-0.5f, "n0p5"},
                        {0.f, "0"},
                        {-0.f, "n0"},
                        {0.0000001f, "0"},
                        {1234.5678f, "1234p567749"},
                        {10000000000.f, "10000000000"},
                        {inf, "inf"},
                        {-inf, "ninf"},
                        {std::numeric_limits<float>::quiet_NaN(), "nan"},
                        {10.f, "10"},
                        {0.1f, "0p1"}};
    for (const Row& r : rows) EXPECT_EQ(num_token(r.v), r.token) << r.token;
}

// A float in a message has the digits of its token, with its own point and sign.
TEST(FrameworkCaseNames, NumText) {
    const struct {
        float v;
        const char* text;
    } rows[] = {{0.4f, "0.4"}, {0.6f, "0.6"}, {100.f, "100"}, {-0.5f, "-0.5"}, {0.f, "0"}, {1.75f, "1.75"}};
    // The same digits as num_token, but for people to read: -0.5 is "-0.5" here and "n0p5" in a
    // case name.
    for (const auto& r : rows) EXPECT_EQ(num_text(r.v), r.text) << r.text;
}

// ---- N-d case lists and names -----------------------------------------------

TEST(FrameworkNdCases, FixedShapesAndOperandShapes) {
    struct Row {
        Vexo32u nDim;
        NdShape shape;
        NdDims dims;
    };
    // The extents include the leading batch, so rank 2 has three of them. The tail variant changes
    // the last extent alone: 32 to 35, 16 to 19, 12 to 13. Ranks 5 and 0 are not supported and
    // fall back to the extents of rank 2.
    const Row rows[] = {{2, VectorAligned, {2, 24, 32}},        {2, Tail, {2, 24, 35}},
                        {3, VectorAligned, {2, 5, 12, 16}},     {3, Tail, {2, 5, 12, 19}},
                        {4, VectorAligned, {2, 2, 4, 10, 12}},  {4, Tail, {2, 2, 4, 10, 13}},
                        {5, Tail, {2, 24, 35}},                 {0, VectorAligned, {2, 24, 32}}};
    for (const Row& r : rows) {
        EXPECT_EQ(nd_extents(r.nDim, r.shape), r.dims) << r.nDim << " " << r.shape;
        // For the fallback rows nd_rank would report 2, the rank of the extents, and not the
        // requested 5 or 0, so the round trip is checked for ranks 2 to 4.
        if (r.nDim >= 2 && r.nDim <= 4) {
            EXPECT_EQ(nd_rank(r.dims), r.nDim);
        }
    }

    const NdConfig c{VEXO_HOST_BACKEND, DType::F32, DType::F32, 3, Tail};
    EXPECT_EQ(nd_extents(c), (NdDims{2, 5, 12, 19}));
    EXPECT_EQ(nd_operand_dims(c, None, 1), (NdDims{2, 5, 12, 19}));
    EXPECT_EQ(nd_operand_dims(c, None, 2), (NdDims{2, 5, 12, 19}));
    // The operand that the mode names gets 1 as its last extent and the other keeps the full
    // shape: Src1 shrinks operand 1, Src2 operand 2, and None neither.
    EXPECT_EQ(nd_operand_dims(c, Src1, 1), (NdDims{2, 5, 12, 1}));
    EXPECT_EQ(nd_operand_dims(c, Src1, 2), (NdDims{2, 5, 12, 19}));
    EXPECT_EQ(nd_operand_dims(c, Src2, 1), (NdDims{2, 5, 12, 19}));
    EXPECT_EQ(nd_operand_dims(c, Src2, 2), (NdDims{2, 5, 12, 1}));
    // Combining the two operand shapes restores the full one from either side: 1 against 19 gives
    // 19, whichever operand holds the 1.
    EXPECT_EQ(nd_broadcast_dims({2, 5, 12, 1}, {2, 5, 12, 19}), (NdDims{2, 5, 12, 19}));
    EXPECT_EQ(nd_broadcast_dims({2, 5, 12, 19}, {2, 5, 12, 1}), (NdDims{2, 5, 12, 19}));

    EXPECT_EQ(to_vexo_broadcast(None), VEXO_BROADCAST_DISABLE);
    EXPECT_EQ(to_vexo_broadcast(Src1), VEXO_BROADCAST_ENABLE);
    EXPECT_EQ(to_vexo_broadcast(Src2), VEXO_BROADCAST_ENABLE);
    // Any value other than None switches broadcasting on, even one outside the enum, whose name is
    // "UNK".
    EXPECT_EQ(to_vexo_broadcast(static_cast<Broadcast>(7)), VEXO_BROADCAST_ENABLE);
    EXPECT_EQ(broadcast_name(None), "NoBroadcast");
    EXPECT_EQ(broadcast_name(Src1), "BroadcastSrc1");
    EXPECT_EQ(broadcast_name(Src2), "BroadcastSrc2");
    EXPECT_EQ(broadcast_name(static_cast<Broadcast>(7)), "UNK");
    EXPECT_EQ(BroadcastParams{Src2}.name(), "BroadcastSrc2");
}

TEST(FrameworkNdCases, ListsAndLabels) {
    const auto list = nd_with_params<BroadcastParams>(
        make_nd_configs({DType::U8, DType::I8, DType::F16, DType::F32}, {2, 3, 4}, {VectorAligned, Tail}),
        {BroadcastParams{None}, BroadcastParams{Src1}, BroadcastParams{Src2}});
    // 2 backends x 4 types x 3 ranks x 2 shapes = 48 configurations, each with 3 broadcast modes.
    ASSERT_EQ(list.size(), 144u);
    auto name = [&](std::size_t i) {
        return nd_op_config_name<BroadcastParams>(testing::TestParamInfo<NdWithParams<BroadcastParams>>(list[i], i));
    };
    EXPECT_EQ(name(0), "HOST_U8toU8_2D_NoBroadcast_2x24x32");
    // The last host case: 24 host configurations x 3 modes = 72, so indices 0 to 71 are the host's
    // and 72 starts again with the first type, rank and mode on TAVU.
    EXPECT_EQ(name(71), "HOST_F32toF32_4D_BroadcastSrc2_2x2x4x10x13");
    EXPECT_EQ(name(72), "TAVU_U8toU8_2D_NoBroadcast_2x24x32");

    struct Row {
        NdConfig c;
        std::string token;
        const char* label;
    };
    // The token stands between the rank and the extents, not at the end as in the image names. An
    // empty one leaves no doubled "_".
    const Row rows[] = {
        {{VEXO_HOST_BACKEND, DType::U8, DType::U8, 2, VectorAligned}, "NoBroadcast",
         "HOST_U8toU8_2D_NoBroadcast_2x24x32"},
        {{VEXO_TAVU_BACKEND, DType::F32, DType::F32, 3, Tail}, "BroadcastSrc1",
         "TAVU_F32toF32_3D_BroadcastSrc1_2x5x12x19"},
        {{VEXO_HOST_BACKEND, DType::I8, DType::I8, 4, Tail}, "NoBroadcast", "HOST_I8toI8_4D_NoBroadcast_2x2x4x10x13"},
        {{VEXO_TAVU_BACKEND, DType::I8, DType::F32, 2, Tail}, "", "TAVU_I8toF32_2D_2x24x35"},
        {{VEXO_TAVU_BACKEND, DType::F16, DType::F16, 3, Tail}, "axis4_cms1", "TAVU_F16toF16_3D_axis4_cms1_2x5x12x19"},
        // Rank 5 has no shape of its own: the rank-2 extents, but 5 printed.
        {{VEXO_HOST_BACKEND, DType::U8, DType::U8, 5, VectorAligned}, "", "HOST_U8toU8_5D_2x24x32"},
    };
    for (const Row& r : rows) EXPECT_EQ(nd_label(r.c, r.token), r.label);

    const NdConfig bare{VEXO_TAVU_BACKEND, DType::I8, DType::F32, 2, Tail};
    EXPECT_EQ(nd_config_name(bare), "TAVU_I8toF32_2D_2x24x35");
    EXPECT_EQ(nd_config_param_name(testing::TestParamInfo<NdConfig>(bare, 3)), "TAVU_I8toF32_2D_2x24x35");
    // Given a record with parameters, nd_config_name puts in their token as well; given a bare
    // configuration it leaves the token out.
    EXPECT_EQ(nd_config_name(NdWithParams<Tagged>{bare, Tagged{"t1"}}), "TAVU_I8toF32_2D_t1_2x24x35");
}

TEST(FrameworkNdCases, ProductOrderAndEmptyInputs) {
    const auto two = make_nd_configs({DType::U8}, {2}, {VectorAligned});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].backend, VEXO_HOST_BACKEND);
    EXPECT_EQ(two[1].backend, VEXO_TAVU_BACKEND);
    // The single-type form sets the input and output type to the same value.
    for (const NdConfig& c : two) {
        EXPECT_EQ(c.dtypeIn, DType::U8);
        EXPECT_EQ(c.dtypeOut, DType::U8);
        EXPECT_EQ(c.nDim, 2u);
        EXPECT_EQ(c.shape, VectorAligned);
    }

    // The caller's order of shape variants is kept.
    const auto order = make_nd_configs({DType::F32}, {3}, {Tail, VectorAligned});
    ASSERT_EQ(order.size(), 4u);
    EXPECT_EQ(order[0].shape, Tail);
    EXPECT_EQ(order[1].shape, VectorAligned);
    // Two shapes fill indices 0 and 1 for the host; index 2 is TAVU and begins the caller's order
    // again, with Tail first.
    EXPECT_EQ(order[2].backend, VEXO_TAVU_BACKEND);
    EXPECT_EQ(order[2].shape, Tail);

    const auto conv = make_nd_configs(std::vector<DTypeConv>{{DType::U8, DType::F32}, {DType::I8, DType::F32}}, {2, 4},
                                      {VectorAligned});
    // 2 backends x 2 type pairs x 2 ranks x 1 shape. Ranks vary faster than type pairs, so record
    // 1 is still U8 but has rank 4, and record 2 is the first with I8.
    ASSERT_EQ(conv.size(), 8u);
    EXPECT_EQ(conv[1].dtypeIn, DType::U8);
    EXPECT_EQ(conv[1].nDim, 4u);
    EXPECT_EQ(conv[2].dtypeIn, DType::I8);
    EXPECT_EQ(conv[2].dtypeOut, DType::F32);

    // The element type is named because make_nd_configs takes single types and type pairs; an
    // empty braced list would fit both.
    EXPECT_TRUE(make_nd_configs(std::vector<DType>{}, {2}, {Tail}).empty());
    EXPECT_TRUE(make_nd_configs({DType::U8}, {}, {Tail}).empty());
    EXPECT_TRUE(make_nd_configs({DType::U8}, {2}, {}).empty());
    EXPECT_TRUE(nd_with_params<BroadcastParams>(two, {}).empty());
    const auto withParams = nd_with_params<Tagged>(two, {Tagged{"a"}, Tagged{"b"}});
    ASSERT_EQ(withParams.size(), 4u);
    // Parameters vary fastest here too: cases 0 and 1 are the host with "a" and "b", and case 2
    // moves on to TAVU.
    EXPECT_EQ(withParams[1].op.tag, "b");
    EXPECT_EQ(withParams[1].cfg.backend, VEXO_HOST_BACKEND);
    EXPECT_EQ(withParams[2].cfg.backend, VEXO_TAVU_BACKEND);
}

// ---- voxel case lists and names ---------------------------------------------

TEST(FrameworkVoxelCases, NamesOfTheSuiteRecords) {
    struct Row {
        VoxelConfig c;
        std::string token;
        const char* name;
    };
    // A voxel name ends with the token, after the extents. It has one layout, with no "to" form,
    // and adds the region form (XYZWHD or LTFRBB) after the region mode.
    const Row rows[] = {
        {{VEXO_HOST_BACKEND, DType::F32, VoxelLayout::NCDHW1, Roi::Full, Roi3D::XYZWHD, {2, 4, 12, 16}}, "add40",
         "HOST_F32toF32_NCDHW1_FullRoi_XYZWHD_2x4x12x16_add40"},
        {{VEXO_TAVU_BACKEND, DType::F32, VoxelLayout::NDHWC3, Roi::Partial, Roi3D::LTFRBB, {2, 3, 10, 19}},
         "mul80_add5", "TAVU_F32toF32_NDHWC3_PartialRoi_LTFRBB_2x3x10x19_mul80_add5"},
        {{VEXO_TAVU_BACKEND, DType::U8, VoxelLayout::NCDHW3, Roi::Partial, Roi3D::LTFRBB, {2, 3, 10, 19}}, "",
         "TAVU_U8toU8_NCDHW3_PartialRoi_LTFRBB_2x3x10x19"},
        {{VEXO_TAVU_BACKEND, DType::F32, VoxelLayout::NDHWC3, Roi::Full, Roi3D::XYZWHD, {2, 3, 10, 19}}, "h1_v0_d1",
         "TAVU_F32toF32_NDHWC3_FullRoi_XYZWHD_2x3x10x19_h1_v0_d1"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(voxel_op_config_name<Tagged>(
                      testing::TestParamInfo<VoxelWithParams<Tagged>>({r.c, Tagged{r.token}}, 0)),
                  r.name);
    EXPECT_EQ(voxel_config_param_name(testing::TestParamInfo<VoxelConfig>(rows[2].c, 5)),
              "TAVU_U8toU8_NCDHW3_PartialRoi_LTFRBB_2x3x10x19");

    EXPECT_EQ(voxel_size_name({2, 3, 10, 19}), "2x3x10x19");
    EXPECT_EQ(voxel_layout_name(VoxelLayout::NCDHW1), "NCDHW1");
    EXPECT_EQ(voxel_layout_name(static_cast<VoxelLayout>(3)), "UNK");
    EXPECT_EQ(roi3d_name(Roi3D::XYZWHD), "XYZWHD");
    // An unknown region form reads as "LTFRBB", whereas an unknown layout reads as "UNK".
    EXPECT_EQ(roi3d_name(static_cast<Roi3D>(5)), "LTFRBB");
}

TEST(FrameworkVoxelCases, ProductOrder) {
    const auto all = make_voxel_configs({DType::F32}, {VoxelLayout::NCDHW1, VoxelLayout::NCDHW3, VoxelLayout::NDHWC3},
                                        {Roi::Full, Roi::Partial}, {Roi3D::XYZWHD, Roi3D::LTFRBB},
                                        {VoxelSize{2, 4, 12, 16}, VoxelSize{2, 3, 10, 19}});
    // 2 backends x 1 type x 3 layouts x 2 region modes x 2 region forms x 2 sizes. The index is
    // backend * 24 + layout * 8 + mode * 4 + form * 2 + size, which is where the positions checked
    // below come from.
    ASSERT_EQ(all.size(), 48u);
    // Sizes fastest, then region forms, region modes, layouts; backend outermost.
    EXPECT_EQ(all[0].size.d, 4u);
    EXPECT_EQ(all[1].size.d, 3u);
    EXPECT_EQ(all[1].roiType, Roi3D::XYZWHD);
    EXPECT_EQ(all[2].roiType, Roi3D::LTFRBB);
    EXPECT_EQ(all[3].roi, Roi::Full);
    EXPECT_EQ(all[4].roi, Roi::Partial);
    EXPECT_EQ(all[7].layout, VoxelLayout::NCDHW1);
    // Each layout spans 2 x 2 x 2 = 8 records, so 7 is the last of the first layout and 8 the
    // first of the second.
    EXPECT_EQ(all[8].layout, VoxelLayout::NCDHW3);
    EXPECT_EQ(all[23].backend, VEXO_HOST_BACKEND);
    EXPECT_EQ(all[24].backend, VEXO_TAVU_BACKEND);

    const auto two = make_voxel_configs({DType::U8}, {VoxelLayout::NCDHW3}, {Roi::Full}, {Roi3D::LTFRBB},
                                        {VoxelSize{1, 1, 1, 1}});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].backend, VEXO_HOST_BACKEND);
    EXPECT_TRUE(make_voxel_configs({DType::U8}, {VoxelLayout::NCDHW3}, {Roi::Full}, {Roi3D::LTFRBB}, {}).empty());

    const std::vector<VoxelConfig> three(all.begin(), all.begin() + 3);
    const auto six = voxel_with_params<Tagged>(three, {Tagged{"p1"}, Tagged{"p2"}});
    ASSERT_EQ(six.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(six[i].op.tag, i % 2 == 0 ? "p1" : "p2");
        // The configurations are compared through their names. That is enough here, since the
        // three source records differ in size or region form and both are part of the name.
        EXPECT_EQ(voxel_config_name(six[i].cfg), voxel_config_name(three[i / 2]));
    }
}

// ---- printed case records ------------------------------------------------------

// GoogleTest prints every case's record in the listing ("# GetParam() = ")
// and as value_param in the XML and JSON reports. Every record prints as the
// case name it was registered under (the part after the last '/'), never as
// GoogleTest's raw bytes, whose padding and pointers differ from run to run.
// The handle suite, the one suite registered without an instantiation prefix,
// is parameterised by a bare VexoBackend, which GoogleTest prints as its
// integer: there the integer is checked to be the backend the name says.
TEST(FrameworkCaseNames, EveryListedRecordPrintsItsCaseName) {
    const std::set<std::string> kBackendSuites{"HandleTest"};
    // With --gtest_list_tests the program prints its cases and runs none of them, so this test
    // depends on neither their results nor a device.
    const vexotest_selftest::ProgramRun run = vexotest_selftest::run_program(VEXOTEST_BINARY, {"--gtest_list_tests"});
    ASSERT_EQ(run.status, 0) << run.err;

    // A parameterised case is listed as "  Test/Case  # GetParam() = value". The two leading
    // spaces belong to the marker, so the text before it ends exactly with the case name.
    const std::string marker = "  # GetParam() = ";
    // Collects the suites that printed at least one record, for the check of the expected kinds
    // after the loop.
    std::set<std::string> suites;
    std::vector<std::string> wrong;
    std::string suite;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty()) continue;
        // A line that is not indented opens a suite, and the name holds for the indented lines
        // that follow. GoogleTest ends it with a ".", which is cut off: "Misc_Arithmetic/LogTest."
        // becomes "Misc_Arithmetic/LogTest".
        if (line[0] != ' ') {
            suite = line.substr(0, line.size() - 1);
            continue;
        }
        const std::size_t at = line.find(marker);
        // Skips the indent of two spaces; the length is at - 2 because at counts from the start of
        // the line. Without a marker the rest of the line is taken.
        const std::string test = line.substr(2, at == std::string::npos ? std::string::npos : at - 2);
        const std::size_t slash = test.rfind('/');
        // A plain test has neither a "/" nor a record and is passed over. A "/" without a record
        // means that a parameterised case printed nothing.
        if (at == std::string::npos) {
            if (slash != std::string::npos) wrong.push_back(suite + "." + test + " prints no record");
            continue;
        }
        suites.insert(suite);
        // GoogleTest's fallback for a type it cannot print is a dump such as "8-byte object
        // <...>".
        if (line.find("-byte object") != std::string::npos) {
            wrong.push_back(suite + "." + test + " prints raw bytes");
            continue;
        }
        const std::string caseName = test.substr(slash + 1);
        const std::string printed = line.substr(at + marker.size());
        if (kBackendSuites.count(suite) != 0) {
            // Checks that the text is all digits before std::stoi sees it; the || below stops at a
            // non-number, for which std::stoi would throw and end the test without the list of
            // wrong cases.
            const bool integer = !printed.empty() && printed.find_first_not_of("0123456789") == std::string::npos;
            if (!integer || backend_name(static_cast<VexoBackend>(std::stoi(printed))) != caseName)
                wrong.push_back(suite + "." + test + " prints \"" + printed + "\", not its backend's number");
        } else if (printed != caseName) {
            wrong.push_back(suite + "." + test + " prints \"" + printed + "\"");
        }
    }

    // One suite of every kind of record, so that a listing the loop cannot
    // read does not pass unread.
    for (const char* kind : {"Image_Effects/FogTest", "Image_Color/BrightnessTest", "Image_DataExchange/YuvToRgbTest",
                             "Image_Effects/FogC1LayoutTest", "Misc_Arithmetic/LogTest", "Misc_Geometric/SliceTest",
                             "Voxel_Effects/GaussianNoiseVoxelTest", "Voxel_Geometric/FlipVoxelTest", "HandleTest"})
        EXPECT_EQ(suites.count(kind), 1u) << kind << " is not in the listing";

    // Shows at most ten cases, while the message still gives the full count.
    std::string shown;
    for (std::size_t i = 0; i < wrong.size() && i < 10; ++i) shown += "\n  " + wrong[i];
    EXPECT_TRUE(wrong.empty()) << wrong.size() << " listed cases print a record other than their case name:" << shown;
}

}  // namespace
