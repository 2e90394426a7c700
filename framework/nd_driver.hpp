// The driver of the N-d suites. The objects of one N-d element-wise case,
// built in the order the case flow needs them: first the host side (shapes,
// dense descriptors, host buffers), which the suite fills and hands to its
// reference, then the device side (region tensors, operand buffers with the
// inputs uploaded, an unwritten output buffer, the handle). The suite binds
// the names its own call and comparison are written with (call_operands),
// calls the library, reads back and compares.
//
// Every descriptor of an N-d case is an NdDescriptor: the library is handed
// its record, the references and comparisons read the case's own copy.
//
// Also the case list shared by the two-operand broadcasting suites, the
// input fill that keeps zeros out of an operand, and what the further calls
// of the one-source suites hand to the further-call step
// (framework/further_call.hpp): their descriptors and region tensor afresh,
// and the whole output tensor as the target.
#ifndef VEXOTEST_FRAMEWORK_ND_DRIVER_HPP
#define VEXOTEST_FRAMEWORK_ND_DRIVER_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The descriptor of one operand of an N-d case: the record the library is
// handed (get(), pinned host memory on the Tavu backend) and the case's own
// copy of it (*desc), taken when the descriptor is built, before any call
// could change what the library is handed. The references and comparisons
// read the case's copy; restore() hands the library the case's values again.
class NdDescriptor {
public:
    NdDescriptor(VexoBackend backend, const NdDims& dims, DType dt, VexotLayout layout, int padAxis)
        : handed_(backend, dims, dt, layout, padAxis), own_(*handed_) {}

    NdDescriptor(const NdDescriptor&) = delete;
    NdDescriptor& operator=(const NdDescriptor&) = delete;

    VexotGenericDescPtr get() const { return handed_.get(); }
    const VexotGenericDesc& operator*() const { return own_; }
    void restore() { *handed_.get() = own_; }

private:
    GenericDescriptor handed_;
    const VexotGenericDesc own_;
};

// Every two-operand broadcasting case over `dtypes` (each to itself): both
// backends > type > ranks 2, 3, 4 > both shapes > None, Src1, Src2.
inline std::vector<NdWithParams<BroadcastParams>> nd_broadcast_cases(const std::vector<DType>& dtypes) {
    return nd_with_params(make_nd_configs(dtypes, {2, 3, 4}, {VectorAligned, Tail}),
                          std::vector<BroadcastParams>{{None}, {Src1}, {Src2}});
}

// Host side of a two-operand case: operand 1 or 2 has innermost extent 1 as
// `broadcast` says, the output has the full shape; every descriptor is dense
// and of the input type.
template <class T>
struct NdBinaryHost {
    NdBinaryHost(const NdConfig& cfg, Broadcast broadcast)
        : dims1(nd_operand_dims(cfg, broadcast, 1)),
          dims2(nd_operand_dims(cfg, broadcast, 2)),
          outDims(nd_broadcast_dims(dims1, dims2)),
          desc1(cfg.backend, dims1, cfg.dtypeIn, VexotLayout::NCHW, -1),
          desc2(cfg.backend, dims2, cfg.dtypeIn, VexotLayout::NCHW, -1),
          descOut(cfg.backend, outDims, cfg.dtypeIn, VexotLayout::NCHW, -1),
          count1(generic_element_count(*desc1)),
          count2(generic_element_count(*desc2)),
          countOut(generic_element_count(*descOut)),
          input1(count1),
          input2(count2),
          golden(countOut),
          actual(countOut) {}

    const NdDims dims1, dims2, outDims;
    NdDescriptor desc1, desc2, descOut;
    const std::size_t count1, count2, countOut;
    std::vector<T> input1, input2, golden, actual;
};

// Device side of a two-operand case: both operands' region tensors (each
// operand whole, with its own innermost extent), their pinned copies, the
// operand buffers holding the inputs, the output buffer, not written, and
// the handle for the batch.
struct NdBinaryDevice {
    template <class T>
    NdBinaryDevice(const NdConfig& cfg, const NdBinaryHost<T>& host)
        : roiVec1(make_nd_roi_tensor(host.dims1)),
          roiVec2(make_nd_roi_tensor(host.dims2)),
          roi1(cfg.backend, roiVec1.size()),
          roi2(cfg.backend, roiVec2.size()),
          bytes1(generic_byte_size(*host.desc1, cfg.dtypeIn)),
          bytes2(generic_byte_size(*host.desc2, cfg.dtypeIn)),
          bytesOut(generic_byte_size(*host.descOut, cfg.dtypeIn)),
          src1(cfg.backend, bytes1),
          src2(cfg.backend, bytes2),
          dst(cfg.backend, bytesOut),
          handle(cfg.backend, host.outDims[0]) {
        for (std::size_t i = 0; i < roiVec1.size(); ++i) roi1[i] = roiVec1[i];
        for (std::size_t i = 0; i < roiVec2.size(); ++i) roi2[i] = roiVec2[i];
        src1.write(host.input1.data(), bytes1);
        src2.write(host.input2.data(), bytes2);
    }

    const std::vector<uint32_t> roiVec1, roiVec2;
    PinnedArray<uint32_t> roi1, roi2;
    const std::size_t bytes1, bytes2, bytesOut;
    DeviceTensor src1, src2, dst;
    VexoHandle handle;
};

// The names a two-operand case's own call and comparison are written with:
// const auto [src1, src2, desc1, desc2, dst, descOut, roi1, roi2, handle, actual, golden] =
//     call_operands(host, dev);
template <class T>
struct NdBinaryNames {
    DeviceTensor& src1;
    DeviceTensor& src2;
    NdDescriptor& desc1;
    NdDescriptor& desc2;
    DeviceTensor& dst;
    NdDescriptor& descOut;
    PinnedArray<uint32_t>& roi1;
    PinnedArray<uint32_t>& roi2;
    VexoHandle& handle;
    std::vector<T>& actual;
    const std::vector<T>& golden;
};

template <class T>
NdBinaryNames<T> call_operands(NdBinaryHost<T>& host, NdBinaryDevice& dev) {
    return NdBinaryNames<T>{dev.src1, dev.src2, host.desc1, host.desc2,  dev.dst,    host.descOut,
                            dev.roi1, dev.roi2, dev.handle, host.actual, host.golden};
}

// Host side of a one-operand case: source and destination share the full
// shape, each dense and of its own element type.
template <class Tin, class Tout>
struct NdUnaryHost {
    explicit NdUnaryHost(const NdConfig& cfg)
        : dims(nd_extents(cfg)),
          srcDesc(cfg.backend, dims, cfg.dtypeIn, VexotLayout::NCHW, -1),
          dstDesc(cfg.backend, dims, cfg.dtypeOut, VexotLayout::NCHW, -1),
          count(generic_element_count(*srcDesc)),
          srcBytes(count * sizeof(Tin)),
          dstBytes(generic_byte_size(*dstDesc, cfg.dtypeOut)),
          input(count),
          golden(count),
          actual(count) {}

    const NdDims dims;
    NdDescriptor srcDesc, dstDesc;
    const std::size_t count, srcBytes, dstBytes;
    std::vector<Tin> input;
    std::vector<Tout> golden, actual;
};

// Device side of a one-operand case: the region tensor (the tensor whole),
// its pinned copy, the source holding the input, the unwritten output and
// the handle for the batch.
struct NdUnaryDevice {
    template <class Tin, class Tout>
    NdUnaryDevice(const NdConfig& cfg, const NdUnaryHost<Tin, Tout>& host)
        : roiVec(make_nd_roi_tensor(host.dims)),
          roi(cfg.backend, roiVec.size()),
          src(cfg.backend, host.srcBytes),
          dst(cfg.backend, host.dstBytes),
          handle(cfg.backend, host.dims[0]) {
        for (std::size_t i = 0; i < roiVec.size(); ++i) roi[i] = roiVec[i];
        src.write(host.input.data(), host.srcBytes);
    }

    const std::vector<uint32_t> roiVec;
    PinnedArray<uint32_t> roi;
    DeviceTensor src, dst;
    VexoHandle handle;
};

// The names a one-operand case's own call and comparison are written with:
// const auto [src, srcDesc, dst, dstDesc, roi, handle, actual, golden] = call_operands(host, dev);
template <class Tout>
struct NdUnaryNames {
    DeviceTensor& src;
    NdDescriptor& srcDesc;
    DeviceTensor& dst;
    NdDescriptor& dstDesc;
    PinnedArray<uint32_t>& roi;
    VexoHandle& handle;
    std::vector<Tout>& actual;
    const std::vector<Tout>& golden;
};

template <class Tin, class Tout>
NdUnaryNames<Tout> call_operands(NdUnaryHost<Tin, Tout>& host, NdUnaryDevice& dev) {
    return NdUnaryNames<Tout>{dev.src, host.srcDesc, dev.dst,     host.dstDesc,
                              dev.roi, dev.handle,   host.actual, host.golden};
}

// Overwrites every logical element of `buf` that equals 0 (either sign) with
// `replacement` in the storage type; nothing else changes.
template <class T>
void replace_zeros_nd(T* buf, const VexotGenericDesc& d, double replacement) {
    const T value = from_double<T>(replacement);
    for_each_nd_coord(d, [&](const NdDims& c) {
        T& v = buf[nd_offset(d, c)];
        if (to_double(v) == 0.0) v = value;
    });
}

// The input pattern with every zero replaced by the smallest step of the
// type: 1 for the 8-bit integer types, 1/255 otherwise.
template <class T>
void fill_input_nd_nonzero(T* buf, const VexotGenericDesc& d, DType dt, unsigned salt) {
    fill_input_nd<T>(buf, d, dt, salt);
    replace_zeros_nd<T>(buf, d, (dt == DType::U8 || dt == DType::I8) ? 1.0 : 1.0 / 255.0);
}

// ---- further calls -------------------------------------------------------------

// The descriptors and the region tensor an N-d call with one source and one
// destination is handed through pointers, and the case's own region tensor
// (the descriptors keep their own copies). The library may write to what it
// is handed; the references and comparisons read the case's copies, and
// restore() hands the library the case's values again.
struct NdCallArguments : Handed {
    NdCallArguments(NdDescriptor& src, NdDescriptor& dst, PinnedArray<Vexo32u>& regions,
                    std::vector<Vexo32u> ownRegions)
        : srcDesc(src), dstDesc(dst), roi(regions), roiVec(std::move(ownRegions)) {
        restore();
    }

    // The case's descriptors and region tensor into what the library is handed.
    void restore() override {
        srcDesc.restore();
        dstDesc.restore();
        for (std::size_t i = 0; i < roiVec.size(); ++i) roi[i] = roiVec[i];
    }

    // A new region tensor of the case, handed at once.
    void set_regions(const std::vector<Vexo32u>& regions) {
        roiVec = regions;
        restore();
    }

    NdDescriptor& srcDesc;        // handed to the library, with the case's own copy
    NdDescriptor& dstDesc;        // handed to the library, with the case's own copy
    PinnedArray<Vexo32u>& roi;    // handed to the library
    std::vector<Vexo32u> roiVec;  // the case's own region tensor
};

// The target of an N-d further call: every logical element of the
// destination tensor, compared within bound through `desc` (compare_nd),
// which the target keeps a copy of; every element of the destination, slack
// included, starts apart from its expected value (value_apart_from). The
// destination and the handle are the case's own owners.
template <class T>
CallTarget<T> nd_tensor(DeviceTensor& dst, VexoHandle& handle, const VexotGenericDesc& desc, DType dt, Bound bound) {
    return CallTarget<T>{
        nullptr, dst, handle,
        [dt](const std::vector<T>& expected) {
            std::vector<T> start(expected.size());
            for (std::size_t i = 0; i < expected.size(); ++i) start[i] = value_apart_from(expected[i], dt);
            return start;
        },
        [desc, bound](const std::vector<T>& actual, const std::vector<T>& expected) {
            return compare_nd<T>(actual.data(), expected.data(), desc, bound);
        }};
}

// A further call of an N-d case with one source and one destination, through
// the further-call step: left out while the skip list lists a case it
// resembles; expected() gives the expected output (from the case's own
// copies); the destination `dst` starts apart from it; the case's
// descriptors and region tensor (`arguments`) are handed afresh right before
// call(), which makes the library call (handing the suite's values of this
// call); the whole tensor is compared within bound through the case's own
// destination descriptor. `what` names the call in a failure.
template <class T, class Expected, class Call>
void further_call_nd(const Resembled& resembled, NdCallArguments& arguments, DeviceTensor& dst, VexoHandle& handle,
                     DType dt, Bound bound, Expected expected, Call call, const CallName& what) {
    CallTarget<T> target = nd_tensor<T>(dst, handle, *arguments.dstDesc, dt, bound);
    target.arguments = &arguments;
    further_call<T>(resembled, target, expected, call, what);
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_ND_DRIVER_HPP
