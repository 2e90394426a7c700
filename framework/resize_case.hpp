// The buffers of one case of the resize suites (resize, resize-crop-mirror,
// resize-mirror-normalize): the source batch in the case's input layout, a
// destination batch of its own size (dstW x dstH, the output layout's
// channels), one XYWH source region and one destination size per image, the
// source filled with the flat pattern (salt 0), the destination and the
// expected output started from a second fill (salt 1). The comparison covers
// the block of each image's destination size: at the preset's size, the whole
// dstW x dstH image of every destination image.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/region_case.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// The destination sizes of a resize case: the preset's own, which the
// destination descriptor has too, then one smaller in both directions, which
// only the size array tells the library (the odd images of the further call
// get it). The smaller width
// is a multiple of 16 and the smaller height a multiple of 4: with the
// regions' widths (48, 55, 24, 27, and 28 and 31 of the odd images' own
// partial regions, varied_roi) and heights (36, 18, and 14), a
// nearest-neighbour sample point (k + 1/2) * region / size then never lies
// halfway between two texels, so the second call's exact comparison does not
// hang on how a library rounds a tie.
inline std::vector<VexotImagePatch> resize_case_sizes(Vexo32u dstW, Vexo32u dstH) {
    return {VexotImagePatch{dstW, dstH}, VexotImagePatch{(dstW - 1) / 16 * 16, (dstH - 1) / 4 * 4}};
}

template <typename T>
struct ResizeCase : CallArguments {
    std::size_t srcCount, dstCount, srcBytes, dstBytes;
    PinnedArray<VexotImagePatch> dstSizes;     // handed to the library
    std::vector<VexotImagePatch> dstSizesVec;  // the case's own copy of the sizes
    std::vector<T> input, dstInit, golden, actual;
    DeviceTensor src, dst;

    ResizeCase(const TestConfig& cfg, Vexo32u dstW, Vexo32u dstH)
        : CallArguments(cfg.backend, resize_src_descriptor(cfg), resize_dst_descriptor(cfg, dstW, dstH),
                        make_roi(resize_src_descriptor(cfg), cfg.roi)),
          srcCount(element_count(srcDesc)),
          dstCount(element_count(dstDesc)),
          srcBytes(byte_size(srcDesc, cfg.dtype)),
          dstBytes(byte_size(dstDesc, cfg.dtype)),
          dstSizes(cfg.backend, cfg.size.n),
          dstSizesVec(cfg.size.n, VexotImagePatch{dstW, dstH}),
          input(srcCount),
          dstInit(dstCount),
          golden(dstCount),
          actual(dstCount),
          src(cfg.backend, srcBytes),
          dst(cfg.backend, dstBytes) {
        restore();
        fill_input<T>(input.data(), srcCount, cfg.dtype, 0);
        fill_input<T>(dstInit.data(), dstCount, cfg.dtype, 1);
        golden = dstInit;
    }

    // The case's descriptors, regions and sizes into what the library is
    // handed: before every call.
    void restore() {
        CallArguments::restore();
        for (std::size_t i = 0; i < dstSizesVec.size(); ++i) dstSizes[i] = dstSizesVec[i];
    }

    // Both operands to the backend: the source, and the destination's start.
    void upload() {
        src.write(input.data(), srcBytes);
        dst.write(dstInit.data(), dstBytes);
    }

    // The source, and a destination that differs from golden in every
    // compared element.
    void upload_apart(DType dt) {
        src.write(input.data(), srcBytes);
        const std::vector<VexotROI> block = compared_blocks();
        const std::vector<T> start = start_apart_from(golden, goldenDesc, block.data(), VexotRoiType::XYWH, dt);
        dst.write(start.data(), dstBytes);
    }

    void read_back() { dst.read(actual.data(), dstBytes); }

    // Every image's destination size for the next call (it must fit the
    // destination descriptor), handed at once, and the expected output
    // started again from the destination's start. Call it only when the
    // previous call's work has finished.
    void set_size(VexotImagePatch size) {
        for (std::size_t i = 0; i < dstSizesVec.size(); ++i) dstSizesVec[i] = size;
        restore();
        golden = dstInit;
    }

    // One destination size per image for the next call (each must fit the
    // destination descriptor), handed at once, and the expected output
    // started again from the destination's start.
    void set_sizes(const std::vector<VexotImagePatch>& sizes) {
        dstSizesVec = sizes;
        restore();
        golden = dstInit;
    }

    // One further call of the case, with the sizes now in dstSizesVec and
    // the regions now in roiVec: the expected output from reference(out), out
    // started again from dstInit (the reference reads the case's own
    // inputDesc, goldenDesc, roiVec, dstSizesVec and parameter vectors); a
    // destination that differs from it in every compared element; the
    // library's call (call() hands its parameter arrays afresh from the
    // suite's own vectors and returns the status) handed the case's
    // descriptors, regions and sizes afresh; and the comparison of every
    // image's block of its own size within tolerance. `what` names the call
    // in a failure.
    template <typename Reference, typename Call>
    void further_call(DType dt, double tolerance, VexoHandle& handle, Reference reference, Call call,
                      const std::string& what) {
        case_further_call(*this, dt, tolerance, handle, reference, call, what);
    }

    // The further call in which the images have sizes of their own (odd
    // images the smaller size of resize_case_sizes, even ones the preset's),
    // values of their own (the suite's call and reference give them) and, in
    // a partial-region case, regions of their own (varied_roi). The resize
    // references take one region, one size and one value set per image, so
    // they compute every image's block with its own values directly.
    template <typename Reference, typename Call>
    void further_call_per_image(DType dt, double tolerance, VexoHandle& handle, Roi mode, Reference reference,
                                Call call, const std::string& what) {
        const VexotImagePatch preset{goldenDesc.w, goldenDesc.h};
        const VexotImagePatch smaller = resize_case_sizes(preset.width, preset.height)[1];
        std::vector<VexotImagePatch> sizes(dstSizesVec.size(), preset);
        for (std::size_t i = 1; i < sizes.size(); i += 2) sizes[i] = smaller;
        set_sizes(sizes);
        set_regions(varied_roi(inputDesc, mode));
        further_call(dt, tolerance, handle, reference, call, what);
    }

    // Whether the call of further_call_per_image in region mode `mode`
    // scales the region of some odd image up along some axis (up), and
    // down along some axis (down): what it exercises beyond the case's own
    // scaling, which the even images keep.
    struct Directions {
        bool up;
        bool down;
    };
    Directions per_image_directions(Roi mode) const {
        const VexotImagePatch smaller = resize_case_sizes(goldenDesc.w, goldenDesc.h)[1];
        const std::vector<VexotROI> rois = varied_roi(inputDesc, mode);
        Directions d{false, false};
        for (std::size_t i = 1; i < rois.size(); i += 2) {
            const Vexo32u w = static_cast<Vexo32u>(rois[i].xywhROI.roiWidth);
            const Vexo32u h = static_cast<Vexo32u>(rois[i].xywhROI.roiHeight);
            d.up = d.up || smaller.width > w || smaller.height > h;
            d.down = d.down || smaller.width < w || smaller.height < h;
        }
        return d;
    }

    // The block of each image's destination size at the top-left corner of
    // its destination image, as XYWH regions.
    std::vector<VexotROI> compared_blocks() const {
        std::vector<VexotROI> dstRoiVec = make_roi(goldenDesc, Roi::Full);
        for (std::size_t i = 0; i < dstRoiVec.size(); ++i) {
            dstRoiVec[i].xywhROI.roiWidth = static_cast<int>(dstSizesVec[i].width);
            dstRoiVec[i].xywhROI.roiHeight = static_cast<int>(dstSizesVec[i].height);
        }
        return dstRoiVec;
    }

    // Every channel of the block of each image's destination size at the
    // top-left corner of its destination image (at the preset's size the
    // whole destination image), through the case's own descriptor.
    testing::AssertionResult compare(double tolerance) const {
        const std::vector<VexotROI> block = compared_blocks();
        return compare_roi<T>(actual.data(), golden.data(), goldenDesc, block.data(), VexotRoiType::XYWH, tolerance);
    }

private:
    static VexotDesc resize_src_descriptor(const TestConfig& cfg) {
        return make_descriptor({cfg.size.n, static_cast<Vexo32u>(channels_of(cfg.layoutIn)), cfg.size.h, cfg.size.w},
                               cfg.dtype, cfg.layoutIn, true);
    }
    static VexotDesc resize_dst_descriptor(const TestConfig& cfg, Vexo32u dstW, Vexo32u dstH) {
        return make_descriptor({cfg.size.n, static_cast<Vexo32u>(channels_of(cfg.layoutOut)), dstH, dstW}, cfg.dtype,
                               cfg.layoutOut, true);
    }
};

}  // namespace vexotest
