// N-d operations with per-sample region tensors: the call-time checks, the
// region blocks read when the work runs, the element walk over them and the
// driver of the two-operand element-wise calls.
//
// A region tensor holds, per sample, numDims - 1 begins then numDims - 1
// lengths (Vexo32u), one of each per axis after the batch axis. A call reads
// each source's region where it lies and writes the result block at the
// origin of the output sample. With broadcasting a source whose length on an
// axis is 1 supplies its one element along that axis; the block has, per
// axis, the larger of the sources' lengths.
#ifndef VEXO_ND_REGION_HPP
#define VEXO_ND_REGION_HPP

#include "internal.hpp"

#include <cstddef>

namespace vexo_impl {

constexpr int kMaxNdSources = 2;
constexpr size_t kMaxNdRegionAxes = 4;  // a generic descriptor holds five axes, the batch axis first

// One source of an N-d region call, captured at call time; the region tensor
// itself is read when the work runs.
struct NdSource {
    const void* ptr;
    VexotGenericDesc desc;
    const Vexo32u* roi;
};

// One sample's block: where each source's region starts and how long it is,
// and the lengths of the result block.
struct NdBlock {
    size_t axes;
    unsigned long long begin[kMaxNdSources][kMaxNdRegionAxes];
    unsigned long long len[kMaxNdSources][kMaxNdRegionAxes];
    unsigned long long outLen[kMaxNdRegionAxes];
};

enum class NdRegionFault { None, OutsideSource, NoBroadcast, OutsideDestination };

// Reads sample n's regions of the nsrc sources and checks them against the
// sources and the output dd.
NdRegionFault nd_sample_block(const NdSource* srcs, int nsrc, const VexotGenericDesc& dd, bool broadcast, size_t n,
                              NdBlock* out);

// Call-time checks shared by the N-d region calls: handle, every descriptor
// and operand buffer, axis counts and batch extents, the region tensors (host
// arrays long enough for every sample) and every sample's block. The element
// types are the caller's to check. The memory named goes to `uses`.
VexoStatus check_nd_region_call(vexoHandle_t handle, VexoBackend backend, const void* const* srcPtrs,
                                const VexotGenericDesc* const* srcDescs, const Vexo32u* const* rois, int nsrc,
                                const void* dst, const VexotGenericDesc* dstDesc, bool broadcast, Handle** out,
                                Uses& uses);

inline const unsigned char* nd_base(const void* p, const VexotGenericDesc& d) {
    return static_cast<const unsigned char*>(p) + d.offsetInBytes;
}
inline unsigned char* nd_base(void* p, const VexotGenericDesc& d) {
    return static_cast<unsigned char*>(p) + d.offsetInBytes;
}

// Runs when the work runs: for every sample of the output whose block is
// valid, k(srcIndex, dstIndex) for every element of the result block, with
// srcIndex[i] the element of source i (broadcast where its length is 1) and
// dstIndex the element at the same place from the output sample's origin.
// A sample whose block is no longer valid is reported under `call` and
// skipped.
template <class K>
void for_each_nd_region_element(const char* call, const NdSource* srcs, int nsrc, const VexotGenericDesc& dd,
                                bool broadcast, K k) {
    for (size_t n = 0; n < dd.dims[0]; ++n) {
        NdBlock b;
        if (nd_sample_block(srcs, nsrc, dd, broadcast, n, &b) != NdRegionFault::None) {
            diagnose(call, "region no longer fits its tensors when the work ran; sample skipped");
            continue;
        }
        size_t total = 1;
        for (size_t a = 0; a < b.axes; ++a) total *= static_cast<size_t>(b.outLen[a]);
        unsigned long long c[kMaxNdRegionAxes] = {0, 0, 0, 0};
        size_t srcIndex[kMaxNdSources];
        for (size_t step = 0; step < total; ++step) {
            size_t dstIndex = n * static_cast<size_t>(dd.strides[0]);
            for (size_t a = 0; a < b.axes; ++a) dstIndex += static_cast<size_t>(c[a]) * dd.strides[a + 1];
            for (int i = 0; i < nsrc; ++i) {
                const VexotGenericDesc& sd = srcs[i].desc;
                size_t idx = n * static_cast<size_t>(sd.strides[0]);
                for (size_t a = 0; a < b.axes; ++a) {
                    const unsigned long long at = b.begin[i][a] + (b.len[i][a] == 1 ? 0 : c[a]);
                    idx += static_cast<size_t>(at) * sd.strides[a + 1];
                }
                srcIndex[i] = idx;
            }
            k(static_cast<const size_t*>(srcIndex), dstIndex);
            for (size_t a = b.axes; a-- > 0;) {
                if (++c[a] < b.outLen[a]) break;
                c[a] = 0;
            }
        }
    }
}

// A two-operand element-wise N-d call: checks everything at call time, then
// queues the walk. typeOk(t) tells whether the element type the three tensors
// share is one the operation takes; kernel(a, ia, b, ib, out, io, t) computes
// and stores one result element.
template <class TypeOk, class Kernel>
VexoStatus run_nd_binary(const char* call, VexoPtr_t src1, VexoPtr_t src2, VexotGenericDescPtr desc1,
                         VexotGenericDescPtr desc2, VexoPtr_t dst, VexotGenericDescPtr dstDesc, VexotBroadcastMode mode,
                         const Vexo32u* roi1, const Vexo32u* roi2, vexoHandle_t handle, VexoBackend backend,
                         TypeOk typeOk, Kernel kernel) {
    Handle* h = nullptr;
    Uses uses;
    const void* ptrs[2] = {src1, src2};
    const VexotGenericDesc* descs[2] = {desc1, desc2};
    const Vexo32u* rois[2] = {roi1, roi2};
    const bool broadcast = mode == VEXO_BROADCAST_ENABLE;
    VexoStatus s = check_nd_region_call(handle, backend, ptrs, descs, rois, 2, dst, dstDesc, broadcast, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    if (mode != VEXO_BROADCAST_ENABLE && mode != VEXO_BROADCAST_DISABLE) return VEXO_ERROR_INVALID_ARGUMENTS;
    const VexotDataType t = dstDesc->dataType;
    if (desc1->dataType != t || desc2->dataType != t || !typeOk(t)) return VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE;

    const NdSource srcs[2] = {{src1, *desc1, roi1}, {src2, *desc2, roi2}};
    const VexotGenericDesc dd = *dstDesc;
    return submit(*h, uses, [=] {
        const unsigned char* a = nd_base(srcs[0].ptr, srcs[0].desc);
        const unsigned char* b = nd_base(srcs[1].ptr, srcs[1].desc);
        unsigned char* out = nd_base(dst, dd);
        for_each_nd_region_element(call, srcs, 2, dd, broadcast,
                                   [&](const size_t* si, size_t di) { kernel(a, si[0], b, si[1], out, di, t); });
    });
}

}  // namespace vexo_impl

#endif
