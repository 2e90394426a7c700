// The tensor model: image descriptors and regions of interest, the walks over
// regions, the input pattern, generic (N-d and voxel) descriptors with their
// owner, N-d region tensors and walks, and the voxel helpers.
//
// Element positions count elements, not bytes, and are computed in 64-bit
// arithmetic from the 32-bit fields; offsetInBytes (always 0) is never added.
// Image element (n, c, y, x) sits at n*nStride + c*cStride + y*hStride +
// x*wStride; an N-d element at the sum of coordinate times stride.
//
// Placement rule shared by references, walks and comparators: an operation
// reads each image's (sample's) region where it lies in the source, and the
// region-sized result lies at the origin of the destination image (volume).
#ifndef VEXOTEST_FRAMEWORK_TENSOR_SETUP_HPP
#define VEXOTEST_FRAMEWORK_TENSOR_SETUP_HPP

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include <half.hpp>
#include <tavu_runtime.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/nd_config_param.hpp"
#include "framework/status_param.hpp"
#include "framework/voxel_config_param.hpp"

namespace vexotest {

// ===========================================================================
// Image descriptors and regions of interest
// ===========================================================================

// Full shape of an image batch, channel count included.
struct TensorShape {
    Vexo32u n;
    Vexo32u c;
    Vexo32u h;
    Vexo32u w;
};

// One image's region as a rectangle: columns x0 .. x0+w-1, rows y0 .. y0+h-1.
struct RoiBounds {
    Vexo32u x0;
    Vexo32u y0;
    Vexo32u w;
    Vexo32u h;
};

// Builds the descriptor of an image batch. With `pad` every row is widened to
// the next multiple of 8 strictly above the width (48 -> 56, 55 -> 56, 0 -> 8),
// so every row carries 1 to 8 columns of slack. The channel count comes from
// the shape, never from the layout.
inline VexotDesc make_descriptor(const TensorShape& s, DType dt, Layout layout, bool pad) {
    const Vexo32u pw = pad ? (s.w / 8u + 1u) * 8u : s.w;
    VexotDesc d{};
    d.numDims = 4;
    d.offsetInBytes = 0;
    d.dataType = to_vexo_dtype(dt);
    d.n = s.n;
    d.c = s.c;
    d.h = s.h;
    d.w = s.w;
    if (layout == Layout::PKD3) {
        d.layout = VexotLayout::NHWC;
        d.strides.wStride = s.c;
        d.strides.cStride = 1;
        d.strides.hStride = s.c * pw;
        d.strides.nStride = s.c * s.h * pw;
    } else {
        d.layout = VexotLayout::NCHW;
        d.strides.wStride = 1;
        d.strides.hStride = pw;
        d.strides.cStride = s.h * pw;
        d.strides.nStride = s.c * s.h * pw;
    }
    return d;
}

inline VexotDesc make_src_descriptor(const TestConfig& c, bool pad) {
    return make_descriptor(
        TensorShape{c.size.n, static_cast<Vexo32u>(channels_of(c.layoutIn)), c.size.h, c.size.w}, c.dtype,
        c.layoutIn, pad);
}

inline VexotDesc make_dst_descriptor(const TestConfig& c, bool pad) {
    return make_descriptor(
        TensorShape{c.size.n, static_cast<Vexo32u>(channels_of(c.layoutOut)), c.size.h, c.size.w}, c.dtype,
        c.layoutOut, pad);
}

// Element slots a buffer for `d` needs, row slack included.
inline std::size_t element_count(const VexotDesc& d) {
    return static_cast<std::size_t>(d.n) * static_cast<std::size_t>(d.strides.nStride);
}

inline std::size_t byte_size(const VexotDesc& d, DType dt) { return element_count(d) * dtype_size(dt); }

// One XYWH region per image, all alike: the whole image, or for Partial the
// region {w/4, h/4, w/2, h/2} (integer division; an odd remainder falls to the
// right and bottom margins).
inline std::vector<VexotROI> make_roi(const VexotDesc& d, Roi mode) {
    std::vector<VexotROI> rois(d.n);
    for (Vexo32u i = 0; i < d.n; ++i) {
        VexotRoiXywh& r = rois[i].xywhROI;
        if (mode == Roi::Full) {
            r.xy.x = 0;
            r.xy.y = 0;
            r.roiWidth = static_cast<int>(d.w);
            r.roiHeight = static_cast<int>(d.h);
        } else {
            r.xy.x = static_cast<int>(d.w / 4u);
            r.xy.y = static_cast<int>(d.h / 4u);
            r.roiWidth = static_cast<int>(d.w / 2u);
            r.roiHeight = static_cast<int>(d.h / 2u);
        }
    }
    return rois;
}

// Reads one region in either view; the LTRB bottom-right corner is inclusive.
inline RoiBounds roi_bounds(const VexotROI& r, VexotRoiType type) {
    if (type == VexotRoiType::XYWH) {
        return RoiBounds{static_cast<Vexo32u>(r.xywhROI.xy.x), static_cast<Vexo32u>(r.xywhROI.xy.y),
                         static_cast<Vexo32u>(r.xywhROI.roiWidth), static_cast<Vexo32u>(r.xywhROI.roiHeight)};
    }
    const VexotRoiLtrb& b = r.ltrbROI;
    return RoiBounds{static_cast<Vexo32u>(b.lt.x), static_cast<Vexo32u>(b.lt.y),
                     static_cast<Vexo32u>(b.rb.x) - static_cast<Vexo32u>(b.lt.x) + 1u,
                     static_cast<Vexo32u>(b.rb.y) - static_cast<Vexo32u>(b.lt.y) + 1u};
}

// Position of row 0, column 0 of channel plane c of image n.
inline std::size_t plane_base(const VexotDesc& d, Vexo32u n, Vexo32u c) {
    return static_cast<std::size_t>(n) * d.strides.nStride + static_cast<std::size_t>(c) * d.strides.cStride;
}

inline std::size_t plane_index(const VexotDesc& d, std::size_t base, std::size_t y, std::size_t x) {
    return base + y * d.strides.hStride + x * d.strides.wStride;
}

// Channel c of the pixel whose channel 0 sits at `pixel`.
inline std::size_t channel_index(const VexotDesc& d, std::size_t pixel, Vexo32u c) {
    return pixel + static_cast<std::size_t>(c) * d.strides.cStride;
}

// ===========================================================================
// Image walks and the input pattern
// ===========================================================================

// Every channel of every region pixel: fn(n, c, y, x, srcIdx, dstIdx), with
// (y, x) relative to the region, srcIdx at the region's place in the source
// and dstIdx at the same offset from the destination plane's origin. Order:
// image, channel, row, column (column fastest).
template <class Fn>
void for_each_roi_io(const VexotDesc& sd, const VexotDesc& dd, const VexotROI* roi, VexotRoiType type, Fn fn) {
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], type);
        for (Vexo32u c = 0; c < sd.c; ++c) {
            const std::size_t srcBase = plane_base(sd, n, c);
            const std::size_t dstBase = plane_base(dd, n, c);
            for (Vexo32u y = 0; y < b.h; ++y)
                for (Vexo32u x = 0; x < b.w; ++x)
                    fn(n, c, y, x, plane_index(sd, srcBase, b.y0 + y, b.x0 + x), plane_index(dd, dstBase, y, x));
        }
    }
}

template <class Fn>
void for_each_roi_io(const VexotDesc& d, const VexotROI* roi, VexotRoiType type, Fn fn) {
    for_each_roi_io(d, d, roi, type, fn);
}

// Every region pixel once: fn(n, y, x, srcPix, dstPix) with the positions of
// channel 0 (reach channel c with channel_index).
template <class Fn>
void for_each_roi_pixel(const VexotDesc& sd, const VexotDesc& dd, const VexotROI* roi, VexotRoiType type, Fn fn) {
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], type);
        const std::size_t srcBase = plane_base(sd, n, 0);
        const std::size_t dstBase = plane_base(dd, n, 0);
        for (Vexo32u y = 0; y < b.h; ++y)
            for (Vexo32u x = 0; x < b.w; ++x)
                fn(n, y, x, plane_index(sd, srcBase, b.y0 + y, b.x0 + x), plane_index(dd, dstBase, y, x));
    }
}

template <class Fn>
void for_each_roi_pixel(const VexotDesc& d, const VexotROI* roi, VexotRoiType type, Fn fn) {
    for_each_roi_pixel(d, d, roi, type, fn);
}

// Every channel plane once: fn(n, bounds, c, srcBase, dstBase); the callback
// walks the region itself.
template <class Fn>
void for_each_roi_plane(const VexotDesc& sd, const VexotDesc& dd, const VexotROI* roi, VexotRoiType type, Fn fn) {
    for (Vexo32u n = 0; n < sd.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], type);
        for (Vexo32u c = 0; c < sd.c; ++c) fn(n, b, c, plane_base(sd, n, c), plane_base(dd, n, c));
    }
}

// One-descriptor form: fn(n, bounds, c, base).
template <class Fn>
void for_each_roi_plane(const VexotDesc& d, const VexotROI* roi, VexotRoiType type, Fn fn) {
    for (Vexo32u n = 0; n < d.n; ++n) {
        const RoiBounds b = roi_bounds(roi[n], type);
        for (Vexo32u c = 0; c < d.c; ++c) fn(n, b, c, plane_base(d, n, c));
    }
}

// Every logical element of a batch, in the order image, channel, row, column
// whatever the layout: fn(n, c, y, x, idx). Row slack is never visited.
template <class Fn>
void for_each_image_element(const VexotDesc& d, Fn fn) {
    for (Vexo32u n = 0; n < d.n; ++n)
        for (Vexo32u c = 0; c < d.c; ++c) {
            const std::size_t base = plane_base(d, n, c);
            for (Vexo32u y = 0; y < d.h; ++y)
                for (Vexo32u x = 0; x < d.w; ++x) fn(n, c, y, x, plane_index(d, base, y, x));
        }
}

// The input pattern: byte b(i) = (salt*101 + 11 + 37*i) mod 256, stored by
// `dt` as U8 b, I8 b-128, I16 b*256-32768, F16/F32 b/255 (through
// from_double). For any other `dt` the buffer is left unchanged.
template <class T>
void fill_input(T* buf, std::size_t count, DType dt, unsigned salt) {
    switch (dt) {
        case DType::U8:
        case DType::I8:
        case DType::I16:
        case DType::F16:
        case DType::F32: break;
        default: return;
    }
    // b(i + 256) = b(i): each of the 256 stored values is converted once and
    // the first 256 elements are repeated over the rest of the buffer.
    std::array<T, 256> stored;
    for (unsigned b = 0; b < 256u; ++b) {
        double v = 0.0;
        switch (dt) {
            case DType::U8: v = b; break;
            case DType::I8: v = static_cast<double>(b) - 128.0; break;
            case DType::I16: v = static_cast<double>(b) * 256.0 - 32768.0; break;
            default: v = static_cast<double>(b) / 255.0; break;
        }
        stored[b] = from_double<T>(v);
    }
    const std::size_t period = std::min<std::size_t>(count, 256u);
    for (std::size_t i = 0; i < period; ++i)
        buf[i] = stored[(static_cast<std::size_t>(salt) * 101u + 11u + 37u * i) & 0xFFu];
    for (std::size_t done = period; done < count;) {
        const std::size_t n = std::min(done, count - done);
        std::copy_n(buf, n, buf + done);
        done += n;
    }
}

// The pattern written into the logical elements of an image buffer: the k-th
// logical element (image, channel, row, column order) gets pattern value k.
// Row slack keeps whatever it held.
template <class T>
void fill_input_image(T* buf, const VexotDesc& d, DType dt, unsigned salt) {
    const std::size_t logical = static_cast<std::size_t>(d.n) * d.c * d.h * d.w;
    std::vector<T> pattern(logical);
    fill_input(pattern.data(), logical, dt, salt);
    std::size_t k = 0;
    for_each_image_element(d, [&](Vexo32u, Vexo32u, Vexo32u, Vexo32u, std::size_t idx) { buf[idx] = pattern[k++]; });
}

// ===========================================================================
// Generic descriptors and N-d region tensors
// ===========================================================================

// The most axes a VexotGenericDesc holds.
inline constexpr std::size_t kMaxGenericDims = 5;

// The next multiple of 8 strictly above w (16 -> 24, 0 -> 8).
inline Vexo32u nd_padded_width(Vexo32u w) { return (w & ~7u) + 8u; }

// Row-major record for `dims` (batch axis first). Axis `padAxis` is stored
// with nd_padded_width of its extent; -1 (or any index that matches no axis)
// gives a dense record. The layout is stored as given and does not affect the
// strides. More than five extents do not fit the record and throw
// std::invalid_argument.
inline VexotGenericDesc make_generic_descriptor(const NdDims& dims, DType dt, VexotLayout layout, int padAxis) {
    if (dims.size() > kMaxGenericDims)
        throw std::invalid_argument("make_generic_descriptor: " + std::to_string(dims.size()) +
                                    " extents given, a generic descriptor holds at most " +
                                    std::to_string(kMaxGenericDims));
    VexotGenericDesc d{};
    d.numDims = dims.size();
    d.offsetInBytes = 0;
    d.dataType = to_vexo_dtype(dt);
    d.layout = layout;
    for (std::size_t i = 0; i < dims.size(); ++i) d.dims[i] = dims[i];
    Vexo32u v = 1;
    for (std::size_t k = dims.size(); k-- > 0;) {
        d.strides[k] = v;
        const bool padded = padAxis >= 0 && static_cast<std::size_t>(padAxis) == k;
        v *= padded ? nd_padded_width(dims[k]) : dims[k];
    }
    return d;
}

// Owns the VexotGenericDesc of one operand: pinned host memory on the Tavu
// backend, the heap on the host backend. get() is what the library calls
// take, *desc what the framework's own functions read.
class GenericDescriptor {
public:
    GenericDescriptor(VexoBackend backend, const NdDims& dims, DType dt, VexotLayout layout, int padAxis)
        : backend_(backend), desc_(nullptr) {
        // Built first so that a rejected shape leaves nothing allocated.
        const VexotGenericDesc record = make_generic_descriptor(dims, dt, layout, padAxis);
        if (backend_ == VEXO_TAVU_BACKEND) {
            void* p = nullptr;
            suite_tavu_call("tavuHostMalloc", [&p] { return tavuHostMalloc(&p, sizeof(VexotGenericDesc), 0); },
                            [] { return of_bytes(sizeof(VexotGenericDesc)); });
            desc_ = static_cast<VexotGenericDesc*>(p);
        } else {
            desc_ = new VexotGenericDesc();
        }
        *desc_ = record;
    }

    GenericDescriptor(const GenericDescriptor&) = delete;
    GenericDescriptor& operator=(const GenericDescriptor&) = delete;

    ~GenericDescriptor() {
        if (backend_ == VEXO_TAVU_BACKEND) {
            suite_tavu_release("tavuHostFree", [this] { return tavuHostFree(desc_); });
        } else {
            delete desc_;
        }
    }

    VexotGenericDescPtr get() const { return desc_; }
    const VexotGenericDesc& operator*() const { return *desc_; }

private:
    VexoBackend backend_;
    VexotGenericDesc* desc_;
};

// Element slots a buffer for `d` needs, slack included.
inline std::size_t generic_element_count(const VexotGenericDesc& d) {
    return static_cast<std::size_t>(d.dims[0]) * static_cast<std::size_t>(d.strides[0]);
}

inline std::size_t generic_byte_size(const VexotGenericDesc& d, DType dt) {
    return generic_element_count(d) * dtype_size(dt);
}

// Product of the extents (1 for a record without axes).
inline std::size_t generic_logical_count(const VexotGenericDesc& d) {
    std::size_t p = 1;
    for (std::size_t i = 0; i < d.numDims; ++i) p *= d.dims[i];
    return p;
}

inline NdDims nd_dims(const VexotGenericDesc& d) { return NdDims(d.dims, d.dims + d.numDims); }

// Per-sample region tensor of an N-d call: for each sample, k begins (all 0)
// then the k sample extents, k = number of extents - 1. Every region covers
// its sample whole. Empty for no extents, a single extent or no samples.
inline std::vector<Vexo32u> make_nd_roi_tensor(const NdDims& dims) {
    if (dims.size() < 2) return {};
    const std::size_t k = dims.size() - 1;
    std::vector<Vexo32u> out(static_cast<std::size_t>(dims[0]) * 2 * k, 0u);
    for (std::size_t s = 0; s < dims[0]; ++s)
        for (std::size_t a = 0; a < k; ++a) out[s * 2 * k + k + a] = dims[a + 1];
    return out;
}

// ===========================================================================
// N-d walks and the N-d input pattern
// ===========================================================================

// Offset of `coord` in `d`. An axis of extent 1 ignores its coordinate: the
// suite's broadcasting rule.
inline std::size_t nd_offset(const VexotGenericDesc& d, const NdDims& coord) {
    std::size_t off = 0;
    for (std::size_t a = 0; a < d.numDims; ++a)
        if (d.dims[a] != 1) off += static_cast<std::size_t>(coord[a]) * d.strides[a];
    return off;
}

// Every coordinate inside `extents`, row-major (last axis fastest):
// fn(const NdDims& coord). An empty list gives one call with an empty
// coordinate; an extent of 0 gives none.
template <class Fn>
void for_each_coord(const NdDims& extents, Fn fn) {
    std::size_t total = 1;
    for (Vexo32u e : extents) total *= e;
    NdDims coord(extents.size(), 0u);
    for (std::size_t step = 0; step < total; ++step) {
        fn(static_cast<const NdDims&>(coord));
        for (std::size_t a = coord.size(); a-- > 0;) {
            if (++coord[a] < extents[a]) break;
            coord[a] = 0;
        }
    }
}

template <class Fn>
void for_each_nd_coord(const VexotGenericDesc& d, Fn fn) {
    for_each_coord(nd_dims(d), fn);
}

// Every coordinate c of `out`: fn(offOut, offS1, offS2, c), the sources read
// through nd_offset (extent-1 axes broadcast).
template <class Fn>
void for_each_nd_element(const VexotGenericDesc& out, const VexotGenericDesc& s1, const VexotGenericDesc& s2, Fn fn) {
    for_each_coord(nd_dims(out), [&](const NdDims& c) { fn(nd_offset(out, c), nd_offset(s1, c), nd_offset(s2, c), c); });
}

// Value marking slots no logical element occupies.
template <class T>
T nd_slack_poison(DType dt) {
    switch (dt) {
        case DType::U8: return from_double<T>(165.0);
        case DType::I8: return from_double<T>(-91.0);
        case DType::I16: return from_double<T>(-21931.0);
        case DType::F16:
        case DType::F32: return from_double<T>(-1.0);
    }
    return from_double<T>(165.0);
}

// Fills an N-d input: every slot with the poison when the record has slack,
// then the k-th logical element (row-major) with pattern value k.
template <class T>
void fill_input_nd(T* buf, const VexotGenericDesc& d, DType dt, unsigned salt) {
    const std::size_t slots = generic_element_count(d);
    const std::size_t logical = generic_logical_count(d);
    if (slots != logical) std::fill(buf, buf + slots, nd_slack_poison<T>(dt));
    std::vector<T> pattern(logical);
    fill_input(pattern.data(), logical, dt, salt);
    std::size_t k = 0;
    for_each_nd_coord(d, [&](const NdDims& c) { buf[nd_offset(d, c)] = pattern[k++]; });
}

// ===========================================================================
// Voxel helpers
// ===========================================================================

// Positions of the channel and spatial axes in a 5-d voxel descriptor.
struct VoxelAxes {
    std::size_t c;
    std::size_t z;
    std::size_t y;
    std::size_t x;
};

// One sample's region: origin and extents.
struct VoxelBox {
    Vexo32u x0;
    Vexo32u y0;
    Vexo32u z0;
    Vexo32u w;
    Vexo32u h;
    Vexo32u d;
};

inline Vexo32u voxel_channels(VoxelLayout l) { return l == VoxelLayout::NCDHW1 ? 1u : 3u; }

inline bool voxel_is_packed(VoxelLayout l) { return l == VoxelLayout::NDHWC3; }

inline VexotLayout to_vexo_layout_3d(VoxelLayout l) {
    return voxel_is_packed(l) ? VexotLayout::NDHWC : VexotLayout::NCDHW;
}

// [n, c, d, h, w] planar, [n, d, h, w, c] packed.
inline VoxelAxes voxel_axes(bool packed) { return packed ? VoxelAxes{4, 1, 2, 3} : VoxelAxes{1, 2, 3, 4}; }

inline NdDims voxel_dims(const VoxelSize& s, VoxelLayout l) {
    NdDims dims(5, s.n);
    const VoxelAxes a = voxel_axes(voxel_is_packed(l));
    dims[a.c] = voxel_channels(l);
    dims[a.z] = s.d;
    dims[a.y] = s.h;
    dims[a.x] = s.w;
    return dims;
}

inline bool voxel_is_packed(const VexotGenericDesc& d) { return d.layout == VexotLayout::NDHWC; }

inline Vexo32u voxel_channels(const VexotGenericDesc& d) { return d.dims[voxel_axes(voxel_is_packed(d)).c]; }

// Offset of voxel (0, 0, 0) of sample n, channel c.
inline std::size_t voxel_plane_base(const VexotGenericDesc& d, Vexo32u n, Vexo32u c) {
    const VoxelAxes a = voxel_axes(voxel_is_packed(d));
    return static_cast<std::size_t>(n) * d.strides[0] + static_cast<std::size_t>(c) * d.strides[a.c];
}

inline std::size_t voxel_plane_index(const VexotGenericDesc& d, std::size_t base, Vexo32u z, Vexo32u y, Vexo32u x) {
    const VoxelAxes a = voxel_axes(voxel_is_packed(d));
    return base + static_cast<std::size_t>(z) * d.strides[a.z] + static_cast<std::size_t>(y) * d.strides[a.y] +
           static_cast<std::size_t>(x) * d.strides[a.x];
}

// Reads one region in the view `type` names; the LTFRBB far corner is
// inclusive.
inline VoxelBox voxel_box(const VexotROI3D& r, Roi3D type) {
    if (type == Roi3D::XYZWHD) {
        const VexotRoiXyzwhd& b = r.xyzwhdROI;
        return VoxelBox{static_cast<Vexo32u>(b.xyz.x),    static_cast<Vexo32u>(b.xyz.y),
                        static_cast<Vexo32u>(b.xyz.z),    static_cast<Vexo32u>(b.roiWidth),
                        static_cast<Vexo32u>(b.roiHeight), static_cast<Vexo32u>(b.roiDepth)};
    }
    const VexotRoiLtfrbb& b = r.ltfrbbROI;
    return VoxelBox{static_cast<Vexo32u>(b.ltf.x),
                    static_cast<Vexo32u>(b.ltf.y),
                    static_cast<Vexo32u>(b.ltf.z),
                    static_cast<Vexo32u>(b.rbb.x) - static_cast<Vexo32u>(b.ltf.x) + 1u,
                    static_cast<Vexo32u>(b.rbb.y) - static_cast<Vexo32u>(b.ltf.y) + 1u,
                    static_cast<Vexo32u>(b.rbb.z) - static_cast<Vexo32u>(b.ltf.z) + 1u};
}

inline VexotRoi3DType to_vexo_roi3d_type(Roi3D t) {
    return t == Roi3D::XYZWHD ? VexotRoi3DType::XYZWHD : VexotRoi3DType::LTFRBB;
}

// One 3-D region with origin (x0, y0, z0) and extents w, h, d, stored in the
// view of `type` (LTFRBB corners inclusive).
inline void set_voxel_box(VexotROI3D& r, Roi3D type, int x0, int y0, int z0, int w, int h, int d) {
    if (type == Roi3D::XYZWHD) {
        r.xyzwhdROI.xyz = VexotPoint3D{x0, y0, z0};
        r.xyzwhdROI.roiWidth = w;
        r.xyzwhdROI.roiHeight = h;
        r.xyzwhdROI.roiDepth = d;
    } else {
        r.ltfrbbROI.ltf = VexotPoint3D{x0, y0, z0};
        r.ltfrbbROI.rbb = VexotPoint3D{x0 + w - 1, y0 + h - 1, z0 + d - 1};
    }
}

// One region per sample, all alike: the whole volume, or for Partial origin
// E/4 and extent max(1, E/2) on each axis.
inline std::vector<VexotROI3D> make_voxel_roi(const VoxelSize& s, Roi mode, Roi3D type) {
    auto origin = [&](Vexo32u e) { return mode == Roi::Full ? 0u : e / 4u; };
    auto extent = [&](Vexo32u e) { return mode == Roi::Full ? e : std::max(1u, e / 2u); };
    const int x0 = static_cast<int>(origin(s.w)), y0 = static_cast<int>(origin(s.h)), z0 = static_cast<int>(origin(s.d));
    const int w = static_cast<int>(extent(s.w)), h = static_cast<int>(extent(s.h)), d = static_cast<int>(extent(s.d));
    std::vector<VexotROI3D> rois(s.n);
    for (VexotROI3D& r : rois) set_voxel_box(r, type, x0, y0, z0, w, h, d);
    return rois;
}

// Once per sample and channel, also for an empty box: fn(n, c, box, base).
// The sample count comes from the descriptor.
template <class F>
void for_each_voxel_roi_plane(const VexotGenericDesc& desc, const VexotROI3D* roi, Roi3D type, F fn) {
    const Vexo32u channels = voxel_channels(desc);
    for (Vexo32u n = 0; n < desc.dims[0]; ++n) {
        const VoxelBox box = voxel_box(roi[n], type);
        for (Vexo32u c = 0; c < channels; ++c) fn(n, c, box, voxel_plane_base(desc, n, c));
    }
}

// Every region voxel: fn(n, c, z, y, x, srcIdx, dstIdx) with (z, y, x)
// relative to the region, srcIdx where the voxel lies in the source and
// dstIdx at the same offset from the volume's origin. x fastest.
template <class F>
void for_each_voxel_roi_io(const VexotGenericDesc& desc, const VexotROI3D* roi, Roi3D type, F fn) {
    for_each_voxel_roi_plane(desc, roi, type, [&](Vexo32u n, Vexo32u c, const VoxelBox& b, std::size_t base) {
        for (Vexo32u z = 0; z < b.d; ++z)
            for (Vexo32u y = 0; y < b.h; ++y)
                for (Vexo32u x = 0; x < b.w; ++x)
                    fn(n, c, z, y, x, voxel_plane_index(desc, base, b.z0 + z, b.y0 + y, b.x0 + x),
                       voxel_plane_index(desc, base, z, y, x));
    });
}

}  // namespace vexotest

// ===========================================================================
// One-source N-d walk
// ===========================================================================

namespace vexotest {

// Every coordinate c of `out`: fn(offOut, offSrc, c), the source read through
// nd_offset (extent-1 axes broadcast). The output alone decides the index
// space and the order (row-major).
template <class Fn>
void for_each_nd_unary_element(const VexotGenericDesc& out, const VexotGenericDesc& src, Fn fn) {
    for_each_coord(nd_dims(out), [&](const NdDims& c) { fn(nd_offset(out, c), nd_offset(src, c), c); });
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_TENSOR_SETUP_HPP
