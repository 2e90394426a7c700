// The buffers of one case of the suites whose result is a region-sized block
// at the top-left corner of each destination image (crop, flip,
// crop-mirror-normalize, rotate, affine warp, remap): padded source and
// destination descriptors of the case's layouts, one XYWH region per image
// (pinned for the library, a host copy for the reference and the comparison),
// the source filled with the flat pattern (salt 0), and the destination and
// the expected output started either from a second fill (salt 1) or from a
// copy of the source.
#pragma once

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/image_case.hpp"
#include "framework/tolerance.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
struct RegionCase {
    VexotDesc srcDesc;
    VexotDesc dstDesc;
    // Every layout pair of these suites keeps the channel count: one size
    // serves both buffers.
    std::size_t count, bytes;
    PinnedArray<VexotROI> roi;
    std::vector<VexotROI> roiVec;
    std::vector<T> input, dstInit, golden, actual;
    DeviceTensor src, dst;

    RegionCase(const TestConfig& cfg, DstStart start)
        : srcDesc(make_src_descriptor(cfg, true)),
          dstDesc(make_dst_descriptor(cfg, true)),
          count(element_count(srcDesc)),
          bytes(byte_size(srcDesc, cfg.dtype)),
          roi(cfg.backend, cfg.size.n),
          roiVec(make_roi(srcDesc, cfg.roi)),
          input(count),
          dstInit(count),
          golden(count),
          actual(count),
          src(cfg.backend, bytes),
          dst(cfg.backend, bytes) {
        for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];
        fill_input<T>(input.data(), count, cfg.dtype, 0);
        if (start == DstStart::Salt1) fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
        else dstInit = input;
        golden = dstInit;
        goldenDesc_ = dstDesc;
    }

    void upload() {
        src.write(input.data(), bytes);
        dst.write(dstInit.data(), bytes);
    }

    void read_back() { dst.read(actual.data(), bytes); }

    // The region-sized block at the top-left corner of every destination
    // image, through the descriptor and regions as they were before the call.
    testing::AssertionResult compare(Bound bound) const {
        return compare_roi<T>(actual.data(), golden.data(), goldenDesc_, roiVec.data(), VexotRoiType::XYWH, bound);
    }

private:
    VexotDesc goldenDesc_;
};

}  // namespace vexotest
