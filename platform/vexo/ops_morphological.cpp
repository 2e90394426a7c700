// Morphology: dilate and erode, the window maximum and minimum over a square
// kernel whose rows and columns are clamped into each image's region.

#include "elementwise.hpp"
#include "internal.hpp"

#include <algorithm>
#include <vector>

namespace {

using namespace vexo_impl;

// Takes the maximum or minimum around each pixel in two one-dimensional passes instead of one
// square one. The four entry points differ only in operation, reported name and backend, and all
// end in run_morph, which validates the arguments and then submits a closure that does the pixel
// work. For each region and channel the first pass leaves every row's windowed extreme in a
// scratch buffer, and the second takes the extreme of those down the columns and writes the
// destination. The scratch is reused from channel to channel, so the first pass has to finish a
// channel before the second starts on it.
enum class Morph { Dilate, Erode };

// Two passes cost 2k comparisons per element rather than k*k: a kernel of 5 looks at 10 values
// instead of 25.
VexoStatus run_morph(Morph op, const char* call, VexoPtr_t srcPtr, VexotDescPtr srcDescPtr,
                     VexoPtr_t dstPtr, VexotDescPtr dstDescPtr, Vexo32u kernelSize,
                     VexotROIPtr rois, VexotRoiType roiType, vexoHandle_t handle,
                     VexoBackend backend) {
    Handle* h = nullptr;
    Uses uses;
    const void* srcs[1] = {srcPtr};
    VexoStatus s = check_elementwise(handle, backend, srcs, 1, srcDescPtr, dstPtr, dstDescPtr, rois,
                                     roiType, &h, uses);
    if (s != VEXO_SUCCESS) return s;
    // An odd size gives the window a centre element. Size 1 is accepted and yields r = 0, which
    // copies the region.
    if (kernelSize == 0 || kernelSize % 2 == 0) return VEXO_ERROR_INVALID_ARGUMENTS;

    const VexotDesc sd = *srcDescPtr, dd = *dstDescPtr;
    // Kernel size 5 gives r = 2, offsets -2 to 2. The type is signed because -r and i + dx go
    // below zero.
    const long long r = kernelSize / 2;
    return submit(*h, uses, [=] {
        const unsigned char* in = image_base(srcPtr, sd);
        unsigned char* out = image_base(dstPtr, dd);
        const VexotDataType t = sd.dataType;
        // The window is the product of its clamped rows and clamped columns,
        // so its extreme is the extreme over rows of each row's extreme.
        auto better = [op](double v, double best) { return op == Morph::Dilate ? v > best : v < best; };
        std::vector<double> rowBest, line;
        for_each_region(call, rois, roiType, sd, dd, [&](size_t n, const Rect& rc) {
            // Sized for this region, row-major with stride rc.w. An empty region gives zero sizes
            // and the loops below do not run.
            rowBest.assign(static_cast<size_t>(rc.w * rc.h), 0.0);
            line.resize(static_cast<size_t>(rc.w));
            for (size_t c = 0; c < sd.c; ++c) {
                for (long long y = 0; y < rc.h; ++y) {
                    // The region's row, each element loaded once.
                    for (long long x = 0; x < rc.w; ++x)
                        line[static_cast<size_t>(x)] = load(
                            in, t, img_index(sd, n, c, static_cast<size_t>(rc.y + y), static_cast<size_t>(rc.x + x)));
                    for (long long i = 0; i < rc.w; ++i) {
                        double best = 0.0;
                        for (long long dx = -r; dx <= r; ++dx) {
                            // Clamping repeats the edge element: with width 4, r = 2 and i = 0 the
                            // columns read are 0, 0, 0, 1, 2. The edge is already in such a
                            // window, so the repeats cannot change the extreme.
                            const long long x = std::min(std::max(i + dx, 0LL), rc.w - 1);
                            const double v = line[static_cast<size_t>(x)];
                            // The first candidate is taken without comparing, so the initial 0.0
                            // never competes; otherwise dilating all-negative values or eroding
                            // all-positive ones would give 0.
                            if (dx == -r || better(v, best)) best = v;
                        }
                        rowBest[static_cast<size_t>(y * rc.w + i)] = best;
                    }
                }
                // Needs rowBest complete for the channel, since the window of row j reaches up to
                // r rows below it.
                for (long long j = 0; j < rc.h; ++j)
                    for (long long i = 0; i < rc.w; ++i) {
                        double best = 0.0;
                        for (long long dy = -r; dy <= r; ++dy) {
                            const long long y = std::min(std::max(j + dy, 0LL), rc.h - 1);
                            const double v = rowBest[static_cast<size_t>(y * rc.w + i)];
                            if (dy == -r || better(v, best)) best = v;
                        }
                        // Written at (j, i) without rc.x and rc.y, so the result starts at the
                        // destination image's origin. The value is one of those loaded and is
                        // stored with the source's type t.
                        store_raw(out, t, img_index(dd, n, c, static_cast<size_t>(j), static_cast<size_t>(i)), best);
                    }
            }
        });
    });
}

}  // namespace

VexoStatus vexot_dilate(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                        VexotDescPtr dstDescPtr, Vexo32u kernelSize, VexotROIPtr roiTensorPtrSrc,
                        VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    // Called here and not in run_morph because __func__ names the function it is written in.
    vexo_impl::name_call(__func__);
    return run_morph(Morph::Dilate, "vexot_dilate", srcPtr, srcDescPtr, dstPtr, dstDescPtr, kernelSize,
                     roiTensorPtrSrc, roiType, handle, backend);
}

VexoStatus vexot_erode(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                       VexotDescPtr dstDescPtr, Vexo32u kernelSize, VexotROIPtr roiTensorPtrSrc,
                       VexotRoiType roiType, vexoHandle_t handle, VexoBackend backend) {
    vexo_impl::name_call(__func__);
    return run_morph(Morph::Erode, "vexot_erode", srcPtr, srcDescPtr, dstPtr, dstDescPtr, kernelSize,
                     roiTensorPtrSrc, roiType, handle, backend);
}

// Has no backend parameter; it passes VEXO_HOST_BACKEND, which check_elementwise receives together
// with the handle.
VexoStatus vexot_dilate_host(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                             VexotDescPtr dstDescPtr, Vexo32u kernelSize,
                             VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle) {
    vexo_impl::name_call(__func__);
    return run_morph(Morph::Dilate, "vexot_dilate_host", srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                     kernelSize, roiTensorPtrSrc, roiType, handle, VEXO_HOST_BACKEND);
}

VexoStatus vexot_erode_host(VexoPtr_t srcPtr, VexotDescPtr srcDescPtr, VexoPtr_t dstPtr,
                            VexotDescPtr dstDescPtr, Vexo32u kernelSize,
                            VexotROIPtr roiTensorPtrSrc, VexotRoiType roiType, vexoHandle_t handle) {
    vexo_impl::name_call(__func__);
    return run_morph(Morph::Erode, "vexot_erode_host", srcPtr, srcDescPtr, dstPtr, dstDescPtr,
                     kernelSize, roiTensorPtrSrc, roiType, handle, VEXO_HOST_BACKEND);
}
