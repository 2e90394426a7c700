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
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"

namespace vexotest {

// reference(image, srcDesc, golden, dstDesc, dtype, roi, XYWH, kernelSize);
// tavuCall(src, srcDesc, dst, dstDesc, kernelSize, roi, XYWH, handle, backend);
// hostCall: the same without the backend.
template <typename T, typename Reference, typename TavuCall, typename HostCall>
void run_morphology(const TestConfig& cfg, Vexo32u kernelSize, Reference reference, TavuCall tavuCall,
                    HostCall hostCall) {
    constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    const std::size_t offsetBytes = 12 * (kernelSize / 2);
    const std::size_t offsetElems = offsetBytes / dtype_size(cfg.dtype);
    srcDesc.offsetInBytes = static_cast<Vexo32u>(offsetBytes);
    // Layout pairs keep the channel count: one count serves both images.
    const std::size_t count = element_count(srcDesc);
    const std::size_t imageBytes = count * dtype_size(cfg.dtype);
    PinnedArray<VexotROI> roi(cfg.backend, cfg.size.n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
    for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];

    std::vector<T> src(count + 2 * offsetElems), golden(count), actual(count);
    fill_input<T>(src.data(), src.size(), cfg.dtype, 0);
    const T* image = src.data() + offsetElems;
    golden.assign(image, image + count);
    reference(image, srcDesc, golden.data(), dstDesc, cfg.dtype, roiVec.data(), XYWH, kernelSize);
    // The call gets the descriptors through pointers: the comparison reads the
    // case's own copy.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor srcDev(cfg.backend, src.size() * dtype_size(cfg.dtype));
    DeviceTensor dst(cfg.backend, imageBytes);
    srcDev.write(src.data(), src.size() * dtype_size(cfg.dtype));
    dst.write(image, imageBytes);

    VexoHandle handle(cfg.backend, cfg.size.n);
    VexoStatus status;
    if (cfg.backend == VEXO_TAVU_BACKEND) {
        status = tavuCall(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize, roi.data(), XYWH, handle.get(),
                          VEXO_TAVU_BACKEND);
    } else {
        status = hostCall(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, kernelSize, roi.data(), XYWH, handle.get());
    }
    ASSERT_EQ(status, VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), imageBytes);

    EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), XYWH, 0.0));
}

}  // namespace vexotest
