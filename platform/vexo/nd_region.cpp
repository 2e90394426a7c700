// Region blocks and call-time checks of the N-d region operations.

#include "nd_region.hpp"

namespace vexo_impl {

NdRegionFault nd_sample_block(const NdSource* srcs, int nsrc, const VexotGenericDesc& dd, bool broadcast, size_t n,
                              NdBlock* out) {
    const size_t axes = dd.numDims - 1;
    out->axes = axes;
    for (int i = 0; i < nsrc; ++i) {
        // Each sample owns 2 * axes entries, begins first. With three sample axes, sample 2 starts
        // at entry 12: begins at 12 to 14, lengths at 15 to 17.
        const Vexo32u* r = srcs[i].roi + n * 2 * axes;
        for (size_t a = 0; a < axes; ++a) {
            out->begin[i][a] = r[a];
            out->len[i][a] = r[axes + a];
            // The sum is formed in 64 bits, so a large begin plus a length cannot wrap round and
            // pass. A region ending exactly at the extent is accepted. The a + 1 steps over the
            // batch axis.
            if (out->begin[i][a] + out->len[i][a] > srcs[i].desc.dims[a + 1]) return NdRegionFault::OutsideSource;
        }
    }
    for (size_t a = 0; a < axes; ++a) {
        unsigned long long l = 0;
        for (int i = 0; i < nsrc; ++i) l = out->len[i][a] > l ? out->len[i][a] : l;
        for (int i = 0; i < nsrc; ++i) {
            const unsigned long long li = out->len[i][a];
            // With broadcasting, lengths 1 and 5 give 5, while 3 and 5 fail. Lengths 0 and 1 fail
            // too: the larger is 1, and 0 is neither that nor a length to repeat.
            if (li != l && !(broadcast && li == 1)) return NdRegionFault::NoBroadcast;
        }
        if (l > dd.dims[a + 1]) return NdRegionFault::OutsideDestination;
        out->outLen[a] = l;
    }
    return NdRegionFault::None;
}

VexoStatus check_nd_region_call(vexoHandle_t handle, VexoBackend backend, const void* const* srcPtrs,
                                const VexotGenericDesc* const* srcDescs, const Vexo32u* const* rois, int nsrc,
                                const void* dst, const VexotGenericDesc* dstDesc, bool broadcast, Handle** out,
                                Uses& uses) {
    Handle* h = nullptr;
    VexoStatus s = check_handle(handle, backend, &h);
    if (s != VEXO_SUCCESS) return s;
    for (int i = 0; i < nsrc; ++i) {
        s = check_generic(*h, srcPtrs[i], srcDescs[i], uses);
        if (s != VEXO_SUCCESS) return s;
    }
    s = check_generic(*h, dst, dstDesc, uses);
    if (s != VEXO_SUCCESS) return s;
    // A batch axis and at least one sample axis, alike in every tensor.
    if (dstDesc->numDims < 2) return VEXO_ERROR_INVALID_DIM_LENGTHS;
    for (int i = 0; i < nsrc; ++i)
        if (srcDescs[i]->numDims != dstDesc->numDims || srcDescs[i]->dims[0] != dstDesc->dims[0])
            return VEXO_ERROR_INVALID_DIM_LENGTHS;
    // numDims is at least 2 by now, so this cannot wrap below zero, and the value holds for every
    // source as well.
    const size_t axes = dstDesc->numDims - 1;
    for (int i = 0; i < nsrc; ++i) {
        s = check_host_array(*h, rois[i], static_cast<size_t>(srcDescs[i]->dims[0]) * 2 * axes * sizeof(Vexo32u), uses);
        if (s != VEXO_SUCCESS) return s;
    }
    NdSource srcs[kMaxNdSources];
    for (int i = 0; i < nsrc; ++i) srcs[i] = NdSource{srcPtrs[i], *srcDescs[i], rois[i]};
    // A trial run of the block check that the queued walk repeats. Here a bad region becomes a
    // status before anything is queued; there it can only be diagnosed and its sample skipped.
    for (size_t n = 0; n < dstDesc->dims[0]; ++n) {
        NdBlock b;
        switch (nd_sample_block(srcs, nsrc, *dstDesc, broadcast, n, &b)) {
        case NdRegionFault::None: break;
        case NdRegionFault::OutsideSource: return VEXO_ERROR_OUT_OF_BOUND_SRC_ROI;
        case NdRegionFault::NoBroadcast: return VEXO_ERROR_INVALID_SRC_DIMS;
        case NdRegionFault::OutsideDestination: return VEXO_ERROR_INVALID_DST_DIMS;
        }
    }
    *out = h;
    return VEXO_SUCCESS;
}

}  // namespace vexo_impl
