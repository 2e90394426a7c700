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
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/image_case.hpp"
#include "framework/tolerance.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

template <typename T>
struct RegionCase : CallArguments {
    // Every layout pair of these suites keeps the channel count: one size
    // serves both buffers.
    std::size_t count, bytes;
    std::vector<T> input, dstInit, golden, actual;
    DeviceTensor src, dst;

    RegionCase(const TestConfig& cfg, DstStart start)
        : CallArguments(cfg.backend, make_src_descriptor(cfg, true), make_dst_descriptor(cfg, true),
                        make_roi(make_src_descriptor(cfg, true), cfg.roi)),
          count(element_count(srcDesc)),
          bytes(byte_size(srcDesc, cfg.dtype)),
          input(count),
          dstInit(count),
          golden(count),
          actual(count),
          src(cfg.backend, bytes),
          dst(cfg.backend, bytes) {
        fill_input<T>(input.data(), count, cfg.dtype, 0);
        if (start == DstStart::Salt1) fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
        else dstInit = input;
        golden = dstInit;
    }

    // Before every call: the case's descriptors and regions handed again, and
    // the expected output started again from the destination's start (a
    // reference that writes nothing leaves no earlier call's block in it).
    void restart() {
        restore();
        golden = dstInit;
    }

    void upload() {
        src.write(input.data(), bytes);
        dst.write(dstInit.data(), bytes);
    }

    // The source, and a destination that differs from golden in every
    // compared element: for a further call whose expected block the
    // destination's start could already hold.
    void upload_apart(DType dt) {
        src.write(input.data(), bytes);
        const std::vector<T> start = start_apart_from(golden, goldenDesc, roiVec.data(), VexotRoiType::XYWH, dt);
        dst.write(start.data(), bytes);
    }

    void read_back() { dst.read(actual.data(), bytes); }

    // The region-sized block at the top-left corner of every destination
    // image, through the case's own descriptor and regions.
    testing::AssertionResult compare(Bound bound) const {
        return compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), VexotRoiType::XYWH, bound);
    }

    // One further call of the case, with the regions now in roiVec: the
    // expected output from reference(out), out started again from dstInit
    // (the reference reads the case's own inputDesc, goldenDesc and roiVec
    // and parameter vectors); a destination that differs from it in every
    // compared element; the library's call (call() hands its parameter
    // arrays afresh from the suite's own vectors and returns the status)
    // handed the case's descriptors and regions afresh; and the comparison of
    // the case's own block within bound. `what` names the call in a failure.
    template <typename Reference, typename Call>
    void further_call(DType dt, Bound bound, VexoHandle& handle, Reference reference, Call call,
                      const std::string& what) {
        case_further_call(*this, dt, bound, handle, reference, call, what);
    }

    // The further call in which the images have values of their own (the
    // suite's call and reference give them) and, in a partial-region case,
    // regions of their own (varied_roi): the references of these suites take
    // one region and one value set per image, so they compute every image's
    // block with its own values directly. The case's regions are back to
    // those of its mode afterwards.
    template <typename Reference, typename Call>
    void further_call_per_image(DType dt, Bound bound, VexoHandle& handle, Roi mode, Reference reference,
                                Call call, const std::string& what) {
        set_regions(varied_roi(inputDesc, mode));
        further_call(dt, bound, handle, reference, call, what);
        set_regions(make_roi(inputDesc, mode));
    }
};

}  // namespace vexotest
