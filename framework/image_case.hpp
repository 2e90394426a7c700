// The buffers of one image case of the effect and window-filter suites: the
// source batch filled flat (row padding included) behind an optional byte
// offset, the expected output and the uploaded destination started either as
// a copy of the source images or from a separate salt-1 fill, the region
// array in a pinned copy for the library and a host copy for the comparison,
// the device operands and the handle.
#pragma once

#include <algorithm>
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
#include "framework/tensor_setup.hpp"

namespace vexotest {

// How the expected output and the destination operand start.
enum class DstStart {
    CopyOfSource,  // the source images themselves
    Salt1,         // a separate flat fill with salt 1
};

// desc with its byte offset set.
inline VexotDesc with_offset(VexotDesc desc, std::size_t offsetBytes) {
    desc.offsetInBytes = static_cast<Vexo32u>(offsetBytes);
    return desc;
}

// Steps of one case: the constructor builds the descriptors (the source one
// with offsetInBytes = offsetBytes), the regions, the host buffers with their
// fills, the golden start, the device operands (the whole source buffer,
// leading and trailing elements included, and the destination start) and the
// handle. The suite then runs its reference into golden, calls the library
// and calls finish(), which waits for the handle's stream and reads the
// destination back into actual. Every buffer is sized by the source
// descriptor: the case lists pair only layouts of equal element counts.
template <typename T>
struct ImageCase : CallArguments {
    ImageCase(const TestConfig& cfg, std::size_t offsetBytes, DstStart start)
        : CallArguments(cfg.backend, with_offset(make_src_descriptor(cfg, true), offsetBytes),
                        make_dst_descriptor(cfg, true), make_roi(make_src_descriptor(cfg, true), cfg.roi)),
          offsetElems(offsetBytes / dtype_size(cfg.dtype)),
          count(element_count(srcDesc)),
          imageBytes(count * dtype_size(cfg.dtype)),
          src(count + 2 * offsetElems),
          dstInit(count),
          actual(count),
          srcDev(cfg.backend, src.size() * sizeof(T)),
          dst(cfg.backend, imageBytes),
          handle(cfg.backend, cfg.size.n) {
        fill_input<T>(src.data(), src.size(), cfg.dtype, 0);
        image = src.data() + offsetElems;
        if (start == DstStart::Salt1) {
            fill_input<T>(dstInit.data(), count, cfg.dtype, 1);
        } else {
            dstInit.assign(image, image + count);
        }
        golden = dstInit;
        srcDev.write(src.data(), src.size() * sizeof(T));
        dst.write(dstInit.data(), imageBytes);
    }

    // Waits for the library's work and reads the destination back.
    void finish() {
        handle.sync();
        dst.read(actual.data(), imageBytes);
    }

    // Gives the descriptors and the region array the library is handed the
    // case's own values: at the start, and again before a further call
    // within the same case.
    void restore_arguments() { restore(); }

    // Before a further call whose expected output the suite computes into
    // golden: hands the library the case's arguments again; then
    // upload_apart() uploads a destination that differs from golden in every
    // compared element.
    void upload_apart(DType dt) {
        const std::vector<T> start = start_apart_from(golden, goldenDesc, roiVec.data(), VexotRoiType::XYWH, dt);
        dst.write(start.data(), imageBytes);
        restore();
    }

    // One further call of the case: the expected output from
    // reference(out), out started again from dstInit; a destination that
    // differs from it in every compared element; the library's call (call()
    // returns its status) handed the case's descriptors and regions afresh;
    // and the comparison of the case's own block within bound. `what` names
    // the call in a failure.
    template <typename Reference, typename Call>
    void further_call(DType dt, Bound bound, Reference reference, Call call, const std::string& what) {
        SCOPED_TRACE(what);
        golden = dstInit;
        reference(golden.data());
        upload_apart(dt);
        ASSERT_EQ(call(), VEXO_SUCCESS);
        finish();
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), goldenDesc, roiVec.data(), VexotRoiType::XYWH, bound))
            << what;
    }

    // The same for a call whose images have values (and regions) of their
    // own: reference(i, out) computes image i's block with image i's values
    // (and region, regions_of_image(roiVec, i)) given to every image.
    template <typename Reference, typename Call>
    void further_call_per_image(DType dt, Bound bound, Reference reference, Call call, const std::string& what) {
        further_call(
            dt, bound,
            [&](T* out) {
                const std::vector<T> expected = per_image_expected(dstInit, goldenDesc, reference);
                std::copy(expected.begin(), expected.end(), out);
            },
            call, what);
    }

    std::size_t offsetElems;
    std::size_t count;
    std::size_t imageBytes;
    std::vector<T> src;                  // leading elements, the batch, trailing elements
    const T* image = nullptr;            // first element of the batch inside src
    std::vector<T> dstInit;
    std::vector<T> golden;
    std::vector<T> actual;
    DeviceTensor srcDev;
    DeviceTensor dst;
    VexoHandle handle;
    // srcDesc, dstDesc and roi (handed to the library) and inputDesc,
    // goldenDesc and roiVec (the case's own, the source descriptor with its
    // byte offset) come from CallArguments.
};

// The buffers of a negative case: a U8 batch filled flat with salt 0,
// uploaded as the source and as the destination start, whole-image or
// partial regions in a pinned array, and the handle. Nothing is read back.
struct NegativeImageCase {
    explicit NegativeImageCase(const TestConfig& cfg)
        : srcDesc(make_src_descriptor(cfg, true)),
          dstDesc(srcDesc),
          bytes(byte_size(srcDesc, cfg.dtype)),
          roi(cfg.backend, cfg.size.n),
          src(cfg.backend, bytes),
          dst(cfg.backend, bytes),
          handle(cfg.backend, cfg.size.n) {
        const std::vector<VexotROI> roiVec = make_roi(srcDesc, cfg.roi);
        for (Vexo32u i = 0; i < cfg.size.n; ++i) roi[i] = roiVec[i];
        std::vector<unsigned char> input(element_count(srcDesc));
        fill_input(input.data(), input.size(), cfg.dtype, 0);
        src.write(input.data(), bytes);
        dst.write(input.data(), bytes);
    }

    VexotDesc srcDesc;
    VexotDesc dstDesc;  // the source descriptor unless the case replaces it
    std::size_t bytes;
    PinnedArray<VexotROI> roi;
    DeviceTensor src;
    DeviceTensor dst;
    VexoHandle handle;
};

// The per-image parameter array of a case: value in every entry.
template <typename V>
void fill_per_image(PinnedArray<V>& a, Vexo32u n, V value) {
    for (Vexo32u i = 0; i < n; ++i) a[i] = value;
}

}  // namespace vexotest
