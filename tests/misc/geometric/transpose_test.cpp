// Transpose: the sample axes of dense N-d tensors permuted (identity,
// reversal, rotation left by one), compared exactly with the CPU reference on
// both backends. The destination is not written before the call, so every
// destination element must come from the library.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/transpose_ref.hpp"

namespace {

using namespace vexotest;

// Turns each configuration and permutation kind into one library transpose and requires its output
// to equal the reference's. The kind becomes an axis list from which the destination extents, the
// expected result and the library's permutation argument are all taken. The test body picks the
// element type from the runtime dtype and hands over to the templated run, which computes the
// expected result first, then uploads, calls, syncs, reads back and compares.
enum PermKind : int { Identity = 0, Reverse = 1, RotateLeft = 2 };

struct TransposeParams {
    PermKind kind;
    std::string name() const {
        switch (kind) {
            case Identity:
                return "Identity";
            case Reverse:
                return "Reverse";
            case RotateLeft:
                return "RotateLeft";
        }
        return "UNK";
    }
};

// Entry k: the source sample axis that becomes destination sample axis k.
std::vector<Vexo32u> make_perm(PermKind kind, Vexo32u nDim) {
    std::vector<Vexo32u> perm(nDim, 0u);
    for (Vexo32u k = 0; k < nDim; ++k) {
        // With nDim 3, Reverse yields {2, 1, 0} and RotateLeft {1, 2, 0}, the modulo wrapping the
        // last entry back to axis 0. With nDim 2 both yield {1, 0}, so these two kinds exercise
        // the same permutation there.
        if (kind == Identity) perm[k] = k;
        if (kind == Reverse) perm[k] = nDim - 1 - k;
        if (kind == RotateLeft) perm[k] = (k + 1) % nDim;
    }
    return perm;
}

template <class T>
void run_transpose(const NdConfig& cfg, const TransposeParams& p) {
    const NdDims srcDims = nd_extents(cfg);
    const std::vector<Vexo32u> perm = make_perm(p.kind, cfg.nDim);
    // Sample extents 2, 3, 4 under RotateLeft become 3, 4, 2.
    const NdDims dstDims = transpose_dst_dims(srcDims, perm);
    NdDescriptor srcDesc(cfg.backend, srcDims, cfg.dtypeIn, VexotLayout::NCHW, -1);
    NdDescriptor dstDesc(cfg.backend, dstDims, cfg.dtypeIn, VexotLayout::NCHW, -1);
    const std::size_t count = generic_element_count(*srcDesc);
    const std::size_t srcBytes = generic_byte_size(*srcDesc, cfg.dtypeIn);
    const std::size_t dstBytes = generic_byte_size(*dstDesc, cfg.dtypeIn);

    // All three buffers take the source's element count, because permuting axes leaves the number
    // of elements unchanged. The read into actual copies dstBytes, so that size has to stay equal
    // to count elements of T.
    std::vector<T> input(count), golden(count), actual(count);
    fill_input_nd<T>(input.data(), *srcDesc, cfg.dtypeIn, 0);
    transpose_reference<T>(input.data(), golden.data(), *srcDesc, *dstDesc, perm.data());

    PinnedArray<Vexo32u> permTensor(cfg.backend, perm.size());
    for (std::size_t i = 0; i < perm.size(); ++i) permTensor[i] = perm[i];
    const std::vector<Vexo32u> roiVec = make_nd_roi_tensor(srcDims);
    PinnedArray<Vexo32u> roi(cfg.backend, roiVec.size());
    for (std::size_t i = 0; i < roiVec.size(); ++i) roi[i] = roiVec[i];

    DeviceTensor src(cfg.backend, srcBytes);
    DeviceTensor dst(cfg.backend, dstBytes);
    src.write(input.data(), srcBytes);

    VexoHandle handle(cfg.backend, srcDims[0]);
    ASSERT_EQ(vexot_transpose(src.ptr(), srcDesc.get(), dst.ptr(), dstDesc.get(), permTensor.data(), roi.data(),
                              handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), dstBytes);

    // A transpose moves elements without arithmetic, so zero tolerance fits the floating types
    // too.
    EXPECT_TRUE(compare_nd<T>(actual.data(), golden.data(), *dstDesc, 0.0));
}

class TransposeTest : public SkipListTest<NdWithParams<TransposeParams>> {};

TEST_P(TransposeTest, Correctness) {
    const NdConfig cfg = GetParam().cfg;
    const TransposeParams p = GetParam().op;
    // The tag carries the element type as its nested type, so the run is instantiated for the
    // listed types; a dtype added to the grid below has to be listed here too.
    dispatch_dtype<DType::U8, DType::I8, DType::F16, DType::F32>(cfg.dtypeIn, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_transpose<T>(cfg, p);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Misc_Geometric, TransposeTest,
    testing::ValuesIn(nd_with_params(make_nd_configs(std::vector<DType>{DType::U8, DType::F16, DType::F32, DType::I8},
                                                     {2, 3, 4}, {VectorAligned, Tail}),
                                     std::vector<TransposeParams>{{Identity}, {Reverse}, {RotateLeft}})),
    nd_op_config_name<TransposeParams>);

}  // namespace
