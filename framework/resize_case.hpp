// The buffers of one case of the resize suites (resize, resize-crop-mirror,
// resize-mirror-normalize): the source batch in the case's input layout, a
// destination batch of its own size (dstW x dstH, the output layout's
// channels), one XYWH source region and one destination size per image, the
// source filled with the flat pattern (salt 0), the destination and the
// expected output started from a second fill (salt 1). The comparison covers
// the whole dstW x dstH image of every destination image.
#pragma once

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
struct ResizeCase {
    VexotDesc srcDesc;
    VexotDesc dstDesc;
    std::size_t srcCount, dstCount, srcBytes, dstBytes;
    PinnedArray<VexotROI> roi;
    PinnedArray<VexotImagePatch> dstSizes;
    std::vector<VexotROI> roiVec;              // the case's own copy of the regions
    std::vector<VexotImagePatch> dstSizesVec;  // and of the sizes
    std::vector<T> input, dstInit, golden, actual;
    DeviceTensor src, dst;

    ResizeCase(const TestConfig& cfg, Vexo32u dstW, Vexo32u dstH)
        : srcDesc(make_descriptor({cfg.size.n, static_cast<Vexo32u>(channels_of(cfg.layoutIn)), cfg.size.h, cfg.size.w},
                                  cfg.dtype, cfg.layoutIn, true)),
          dstDesc(make_descriptor({cfg.size.n, static_cast<Vexo32u>(channels_of(cfg.layoutOut)), dstH, dstW}, cfg.dtype,
                                  cfg.layoutOut, true)),
          srcCount(element_count(srcDesc)),
          dstCount(element_count(dstDesc)),
          srcBytes(byte_size(srcDesc, cfg.dtype)),
          dstBytes(byte_size(dstDesc, cfg.dtype)),
          roi(cfg.backend, cfg.size.n),
          dstSizes(cfg.backend, cfg.size.n),
          roiVec(make_roi(srcDesc, cfg.roi)),
          dstSizesVec(cfg.size.n, VexotImagePatch{dstW, dstH}),
          input(srcCount),
          dstInit(dstCount),
          golden(dstCount),
          actual(dstCount),
          src(cfg.backend, srcBytes),
          dst(cfg.backend, dstBytes) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) {
            roi[i] = roiVec[i];
            dstSizes[i] = dstSizesVec[i];
        }
        fill_input<T>(input.data(), srcCount, cfg.dtype, 0);
        fill_input<T>(dstInit.data(), dstCount, cfg.dtype, 1);
        golden = dstInit;
        goldenDesc_ = dstDesc;
    }

    // Both operands to the backend: the source, and the destination's start.
    void upload() {
        src.write(input.data(), srcBytes);
        dst.write(dstInit.data(), dstBytes);
    }

    void read_back() { dst.read(actual.data(), dstBytes); }

    // Every channel of the whole destination image of every image, through
    // the descriptor as it was before the call.
    testing::AssertionResult compare(double tolerance) const {
        const std::vector<VexotROI> dstRoiVec = make_roi(goldenDesc_, Roi::Full);
        return compare_roi<T>(actual.data(), golden.data(), goldenDesc_, dstRoiVec.data(), VexotRoiType::XYWH,
                              tolerance);
    }

private:
    VexotDesc goldenDesc_;
};

}  // namespace vexotest
