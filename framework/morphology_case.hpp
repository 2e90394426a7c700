// The case flow shared by the dilate and erode suites: the source image lies
// behind a byte offset of 12 * (kernelSize / 2) in a buffer with a margin of
// that size on either side, all of it filled with the flat pattern; the
// destination and the expected output start as a copy of the source image;
// the Tavu backend is called through the entry point with a backend argument,
// every other backend through the host entry point; the result is compared
// exactly.
#pragma once

#include <cstddef>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/filter_case.hpp"
#include "framework/image_case.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// reference(src, srcDesc, dst, dstDesc, dtype, roi, XYWH, kernelSize);
// tavuCall(src, srcDesc, dst, dstDesc, kernelSize, roi, XYWH, handle, backend);
// hostCall: the same without the backend.
template <typename T, typename Reference, typename TavuCall, typename HostCall>
void run_morphology(const TestConfig& cfg, Vexo32u kernelSize, Reference reference, TavuCall tavuCall,
                    HostCall hostCall) {
    constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
    // The source behind 12 * (kernelSize / 2) bytes, the destination and the
    // expected output a copy of the source images. Layout pairs keep the
    // channel count: one count serves both images.
    ImageCase<T> c(cfg, window_offset_bytes(kernelSize), DstStart::CopyOfSource);
    reference(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, kernelSize);
    auto call = [&] {
        if (cfg.backend == VEXO_TAVU_BACKEND) {
            return tavuCall(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, kernelSize, c.roi.data(), XYWH,
                            c.handle.get(), VEXO_TAVU_BACKEND);
        }
        return hostCall(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, kernelSize, c.roi.data(), XYWH,
                        c.handle.get());
    };
    const VexoStatus status = call();
    ASSERT_EQ(status, VEXO_SUCCESS);
    c.finish();
    // The call gets the descriptors and regions through pointers: the
    // comparison reads the case's own copies.
    EXPECT_TRUE(compare_roi<T>(c.actual.data(), c.golden.data(), c.goldenDesc, c.roiVec.data(), XYWH, 0.0));

    // One kernel size serves the batch: only partial regions can differ.
    window_further_call_per_image(
        c, cfg, false, {}, 0.0,
        [&](const SingleImage<T>& im) {
            reference(im.src, im.sd, im.dst, im.dd, cfg.dtype, im.roi, XYWH, kernelSize);
        },
        call);
}

}  // namespace vexotest
