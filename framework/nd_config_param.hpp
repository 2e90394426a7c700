// N-d case records: the fixed shapes of each rank, the operand shapes of the
// broadcasting suites, the case-list builders and the case names.
#ifndef VEXOTEST_FRAMEWORK_ND_CONFIG_PARAM_HPP
#define VEXOTEST_FRAMEWORK_ND_CONFIG_PARAM_HPP

#include <algorithm>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_param.hpp"
#include "framework/config_param.hpp"
#include "framework/status_param.hpp"

namespace vexotest {

// Extents of an N-d tensor, or one coordinate, outermost (batch) axis first.
using NdDims = std::vector<Vexo32u>;

// Input and output element types of an N-d case.
struct DTypeConv {
    DType in;
    DType out;
};

// Which of the two fixed shapes of a rank a case uses. Only the innermost
// extent differs: a multiple of 4 (VectorAligned) or not (Tail).
enum NdShape : int { VectorAligned = 0, Tail = 1 };

// One N-d case. nDim counts the sample axes, not the batch axis.
struct NdConfig {
    VexoBackend backend;
    DType dtypeIn;
    DType dtypeOut;
    Vexo32u nDim;
    NdShape shape;
};

// Which operand of a two-operand case has extent 1 on its innermost axis.
enum Broadcast : int { None = 0, Src1 = 1, Src2 = 2 };

inline std::string broadcast_name(Broadcast b) {
    switch (b) {
        case None: return "NoBroadcast";
        case Src1: return "BroadcastSrc1";
        case Src2: return "BroadcastSrc2";
    }
    return "UNK";
}

// Parameter record of the two-operand N-d suites.
struct BroadcastParams {
    Broadcast mode;
    std::string name() const { return broadcast_name(mode); }
};

// An N-d case together with the operation's parameter record (P has
// `std::string name() const`).
template <class P>
struct NdWithParams {
    NdConfig cfg;
    P op;
};

// Number of sample axes of a list of extents.
inline Vexo32u nd_rank(const NdDims& dims) { return static_cast<Vexo32u>(dims.size()) - 1u; }

// The fixed shape of a rank: 3 and 4 have their own; every other rank gets
// the rank-2 shape.
inline NdDims nd_extents(Vexo32u nDim, NdShape shape) {
    const bool tail = shape == Tail;
    if (nDim == 4) return {2, 2, 4, 10, tail ? 13u : 12u};
    if (nDim == 3) return {2, 5, 12, tail ? 19u : 16u};
    return {2, 24, tail ? 35u : 32u};
}

inline NdDims nd_extents(const NdConfig& c) { return nd_extents(c.nDim, c.shape); }

// Shape of operand 1 or 2 of a two-operand case: the broadcast operand has
// innermost extent 1.
inline NdDims nd_operand_dims(const NdConfig& c, Broadcast broadcast, int operand) {
    NdDims dims = nd_extents(c);
    if ((broadcast == Src1 && operand == 1) || (broadcast == Src2 && operand == 2)) dims.back() = 1;
    return dims;
}

// Output extents of a broadcasting operation: the element-wise maximum. The
// two lists have the same length.
inline NdDims nd_broadcast_dims(const NdDims& a, const NdDims& b) {
    NdDims out(a.size());
    for (std::size_t i = 0; i < a.size(); ++i) out[i] = std::max(a[i], b[i]);
    return out;
}

// The library tells Src1 from Src2 by the operands' descriptors only.
inline VexotBroadcastMode to_vexo_broadcast(Broadcast b) {
    return b == None ? VEXO_BROADCAST_DISABLE : VEXO_BROADCAST_ENABLE;
}

// Every combination, nested backend > type pair > rank > shape (shape
// fastest). Nothing is filtered or deduplicated.
inline std::vector<NdConfig> make_nd_configs(const std::vector<DTypeConv>& convs, const std::vector<Vexo32u>& ranks,
                                             const std::vector<NdShape>& shapes) {
    std::vector<NdConfig> out;
    const std::vector<VexoBackend> backends = available_backends();
    out.reserve(backends.size() * convs.size() * ranks.size() * shapes.size());
    for (VexoBackend backend : backends)
        for (const DTypeConv& conv : convs)
            for (Vexo32u rank : ranks)
                for (NdShape shape : shapes) out.push_back(NdConfig{backend, conv.in, conv.out, rank, shape});
    return out;
}

// The same with input type = output type.
inline std::vector<NdConfig> make_nd_configs(const std::vector<DType>& dtypes, const std::vector<Vexo32u>& ranks,
                                             const std::vector<NdShape>& shapes) {
    std::vector<DTypeConv> convs;
    convs.reserve(dtypes.size());
    for (DType d : dtypes) convs.push_back(DTypeConv{d, d});
    return make_nd_configs(convs, ranks, shapes);
}

// Every configuration with every parameter record, configurations outer.
template <class P>
std::vector<NdWithParams<P>> nd_with_params(const std::vector<NdConfig>& base, const std::vector<P>& params) {
    std::vector<NdWithParams<P>> out;
    out.reserve(base.size() * params.size());
    for (const NdConfig& c : base)
        for (const P& p : params) out.push_back(NdWithParams<P>{c, p});
    return out;
}

// BACKEND_INtoOUT_<nDim>D_[TOKEN_]EXTENTS, e.g. TAVU_F32toF32_3D_BroadcastSrc1_2x5x12x19.
inline std::string nd_label(const NdConfig& c, const std::string& opToken) {
    const NdDims dims = nd_extents(c);
    std::string extents = std::to_string(dims[0]);
    for (std::size_t i = 1; i < dims.size(); ++i) extents += "x" + std::to_string(dims[i]);
    std::string name = backend_name(c.backend) + "_" + dtype_name(c.dtypeIn) + "to" + dtype_name(c.dtypeOut) + "_" +
                       std::to_string(c.nDim) + "D_";
    if (!opToken.empty()) name += opToken + "_";
    return name + extents;
}

inline std::string nd_config_name(const NdConfig& c) { return nd_label(c, ""); }

template <class P>
std::string nd_config_name(const NdWithParams<P>& p) {
    return nd_label(p.cfg, p.op.name());
}

// Name generator of the suites over a bare NdConfig.
inline std::string nd_config_param_name(const testing::TestParamInfo<NdConfig>& info) {
    return nd_config_name(info.param);
}

// Name generator of the suites over NdWithParams<P>.
template <class P>
std::string nd_op_config_name(const testing::TestParamInfo<NdWithParams<P>>& info) {
    return nd_config_name<P>(info.param);
}

}  // namespace vexotest

// ===========================================================================
// Printing of the N-d case records
// ===========================================================================

namespace vexotest {

// An N-d record prints as its case name (see PrintTo in
// framework/config_param.hpp).
inline void PrintTo(const NdConfig& c, std::ostream* os) { *os << nd_config_name(c); }

template <class P>
void PrintTo(const NdWithParams<P>& p, std::ostream* os) {
    *os << nd_config_name(p);
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_ND_CONFIG_PARAM_HPP
