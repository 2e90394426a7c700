// Concat: two N-d tensors that agree in every extent but one, joined along one
// sample axis, compared exactly with the CPU reference on both backends.
//
// The case body is the common road of an N-d case: dense descriptors, the
// N-d input pattern (salt 0 and 1), whole-sample region tensors, the golden
// buffer started at zero and an output buffer not written before the call.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/nd_driver.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/concat_ref.hpp"

namespace {

using namespace vexotest;

// Which sample axis a case joins along.
enum class AxisKind : int { First = 0, Middle = 1, Last = 2 };

struct ConcatParams {
    AxisKind kind;
    std::string name() const {
        switch (kind) {
            case AxisKind::First:
                return "AxisFirst";
            case AxisKind::Middle:
                return "AxisMiddle";
            case AxisKind::Last:
                return "AxisLast";
        }
        return "UNK";
    }
};

Vexo32u concat_axis(AxisKind kind, Vexo32u nDim) {
    if (kind == AxisKind::Last) return nDim - 1;
    if (kind == AxisKind::Middle) return nDim / 2;
    return 0;
}

// The first operand's extents with the axis extent e made e/2 + 1 (e + 1
// below 3).
NdDims concat_src2_dims(const NdDims& dims1, Vexo32u axis) {
    NdDims dims2 = dims1;
    const Vexo32u e1 = dims1[axis + 1];
    dims2[axis + 1] = e1 >= 3 ? e1 / 2 + 1 : e1 + 1;
    return dims2;
}

NdDims concat_dst_dims(const NdDims& dims1, const NdDims& dims2, Vexo32u axis) {
    NdDims out = dims1;
    out[axis + 1] = dims1[axis + 1] + dims2[axis + 1];
    return out;
}

// What a concat call is handed through pointers: the three descriptors (each
// with the case's own copy) and the two region tensors, beside the case's
// own region tensors.
struct ConcatArguments : Handed {
    ConcatArguments(NdDescriptor& first, NdDescriptor& second, NdDescriptor& out, PinnedArray<Vexo32u>& regions1,
                    PinnedArray<Vexo32u>& regions2, std::vector<Vexo32u> own1, std::vector<Vexo32u> own2)
        : desc1(first), desc2(second), descOut(out), roi1(regions1), roi2(regions2), roiVec1(std::move(own1)),
          roiVec2(std::move(own2)) {
        restore();
    }

    void restore() override {
        desc1.restore();
        desc2.restore();
        descOut.restore();
        for (std::size_t i = 0; i < roiVec1.size(); ++i) roi1[i] = roiVec1[i];
        for (std::size_t i = 0; i < roiVec2.size(); ++i) roi2[i] = roiVec2[i];
    }

    NdDescriptor& desc1;
    NdDescriptor& desc2;
    NdDescriptor& descOut;
    PinnedArray<Vexo32u>& roi1;
    PinnedArray<Vexo32u>& roi2;
    const std::vector<Vexo32u> roiVec1;
    const std::vector<Vexo32u> roiVec2;
};

template <class T>
void run_concat(const NdConfig& cfg, AxisKind kind) {
    const Vexo32u axis = concat_axis(kind, cfg.nDim);
    const NdDims dims1 = nd_extents(cfg);
    const NdDims dims2 = concat_src2_dims(dims1, axis);
    const NdDims outDims = concat_dst_dims(dims1, dims2, axis);
    NdDescriptor desc1(cfg.backend, dims1, cfg.dtypeIn, VexotLayout::NCHW, -1);
    NdDescriptor desc2(cfg.backend, dims2, cfg.dtypeIn, VexotLayout::NCHW, -1);
    NdDescriptor descOut(cfg.backend, outDims, cfg.dtypeIn, VexotLayout::NCHW, -1);
    const std::size_t count1 = generic_element_count(*desc1);
    const std::size_t count2 = generic_element_count(*desc2);
    const std::size_t countOut = generic_element_count(*descOut);

    std::vector<T> input1(count1), input2(count2), golden(countOut), actual(countOut);
    fill_input_nd<T>(input1.data(), *desc1, cfg.dtypeIn, 0);
    fill_input_nd<T>(input2.data(), *desc2, cfg.dtypeIn, 1);
    concat_reference<T>(input1.data(), input2.data(), golden.data(), *descOut, *desc1, *desc2, axis);

    const std::vector<Vexo32u> roiVec1 = make_nd_roi_tensor(dims1);
    const std::vector<Vexo32u> roiVec2 = make_nd_roi_tensor(dims2);
    PinnedArray<Vexo32u> roi1(cfg.backend, roiVec1.size());
    PinnedArray<Vexo32u> roi2(cfg.backend, roiVec2.size());
    for (std::size_t i = 0; i < roiVec1.size(); ++i) roi1[i] = roiVec1[i];
    for (std::size_t i = 0; i < roiVec2.size(); ++i) roi2[i] = roiVec2[i];

    const std::size_t bytes1 = generic_byte_size(*desc1, cfg.dtypeIn);
    const std::size_t bytes2 = generic_byte_size(*desc2, cfg.dtypeIn);
    const std::size_t bytesOut = generic_byte_size(*descOut, cfg.dtypeIn);
    DeviceTensor src1(cfg.backend, bytes1);
    DeviceTensor src2(cfg.backend, bytes2);
    DeviceTensor dst(cfg.backend, bytesOut);
    src1.write(input1.data(), bytes1);
    src2.write(input2.data(), bytes2);

    VexoHandle handle(cfg.backend, outDims[0]);
    ASSERT_EQ(vexot_concat(src1.ptr(), src2.ptr(), desc1.get(), desc2.get(), dst.ptr(), descOut.get(), axis,
                           roi1.data(), roi2.data(), handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytesOut);

    EXPECT_TRUE(compare_nd<T>(actual.data(), golden.data(), *descOut, 0.0));

    // The case joins along sample axis 0 with more sample axes behind it; the
    // smallest tensors of the operation have that axis alone. Once more with
    // two-axis operands, the batch and the case's innermost extent ([2, 32]
    // and [2, 17], or [2, 35] and [2, 18]), joined along sample axis 0.
    if (cfg.nDim != 2 || kind != AxisKind::First) return;
    const NdDims flat1{dims1.front(), dims1.back()};
    const NdDims flat2 = concat_src2_dims(flat1, 0);
    const NdDims flatOut = concat_dst_dims(flat1, flat2, 0);
    NdDescriptor flatDesc1(cfg.backend, flat1, cfg.dtypeIn, VexotLayout::NCHW, -1);
    NdDescriptor flatDesc2(cfg.backend, flat2, cfg.dtypeIn, VexotLayout::NCHW, -1);
    NdDescriptor flatDescOut(cfg.backend, flatOut, cfg.dtypeIn, VexotLayout::NCHW, -1);
    std::vector<T> flatInput1(generic_element_count(*flatDesc1)), flatInput2(generic_element_count(*flatDesc2));
    fill_input_nd<T>(flatInput1.data(), *flatDesc1, cfg.dtypeIn, 0);
    fill_input_nd<T>(flatInput2.data(), *flatDesc2, cfg.dtypeIn, 1);
    src1.write(flatInput1.data(), generic_byte_size(*flatDesc1, cfg.dtypeIn));
    src2.write(flatInput2.data(), generic_byte_size(*flatDesc2, cfg.dtypeIn));
    const std::vector<Vexo32u> flatRoiVec1 = make_nd_roi_tensor(flat1);
    const std::vector<Vexo32u> flatRoiVec2 = make_nd_roi_tensor(flat2);
    PinnedArray<Vexo32u> flatRoi1(cfg.backend, flatRoiVec1.size());
    PinnedArray<Vexo32u> flatRoi2(cfg.backend, flatRoiVec2.size());
    ConcatArguments flatArgs(flatDesc1, flatDesc2, flatDescOut, flatRoi1, flatRoi2, flatRoiVec1, flatRoiVec2);
    CallTarget<T> flatOutput = nd_tensor<T>(dst, handle, *flatDescOut, cfg.dtypeIn, 0.0);
    flatOutput.arguments = &flatArgs;
    further_call<T>(
        Resembled::no_case(), flatOutput,
        [&] {
            std::vector<T> expected(generic_element_count(*flatDescOut), T(0));
            concat_reference<T>(flatInput1.data(), flatInput2.data(), expected.data(), *flatDescOut, *flatDesc1,
                                *flatDesc2, 0);
            return expected;
        },
        [&] {
            return vexot_concat(src1.ptr(), src2.ptr(), flatDesc1.get(), flatDesc2.get(), dst.ptr(),
                                flatDescOut.get(), 0, flatRoi1.data(), flatRoi2.data(), handle.get(), cfg.backend);
        },
        "two-axis tensors, the batch and the one sample axis they are joined along");
}

class ConcatTest : public SkipListTest<NdWithParams<ConcatParams>> {};

TEST_P(ConcatTest, Correctness) {
    const NdConfig cfg = GetParam().cfg;
    const AxisKind kind = GetParam().op.kind;
    dispatch_dtype<DType::U8, DType::I8, DType::F16, DType::F32>(cfg.dtypeIn, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_concat<T>(cfg, kind);
    });
}

INSTANTIATE_TEST_SUITE_P(Misc_Geometric, ConcatTest,
                         testing::ValuesIn(nd_with_params(
                             make_nd_configs(std::vector<DType>{DType::U8, DType::F16, DType::F32, DType::I8},
                                             {2, 3, 4}, {VectorAligned, Tail}),
                             std::vector<ConcatParams>{{AxisKind::First}, {AxisKind::Middle}, {AxisKind::Last}})),
                         nd_op_config_name<ConcatParams>);

}  // namespace
