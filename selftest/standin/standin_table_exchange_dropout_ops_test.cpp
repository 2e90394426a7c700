// Tests of the stand-in library's colour table, data exchange and dropout
// operations beyond what the suite's cases show: per-image arrays read when
// the queued work runs, the YUV planes addressed by their pitches alone, the
// cutout boxes laid back to back, and the refusals made at call time.
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/tensor_setup.hpp"
#include "selftest/support.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

const char* backend_tag(VexoBackend b) { return b == VEXO_TAVU_BACKEND ? "TAVU" : "HOST"; }

// One packed three-channel U8 pixel per image, in and out.
struct OnePixel {
    VexoBackend backend;
    VexotDesc desc = make_descriptor(TensorShape{1, 3, 1, 1}, DType::U8, Layout::PKD3, false);
    DeviceTensor src, dst;
    PinnedArray<VexotROI> roi;
    VexoHandle handle;
    explicit OnePixel(VexoBackend b, const unsigned char* rgb)
        : backend(b), src(b, 3), dst(b, 3), roi(b, 1), handle(b, 1) {
        src.write(rgb, 3);
        const unsigned char zero[3] = {0, 0, 0};
        dst.write(zero, 3);
        roi[0] = selftest::xywh(0, 0, 1, 1);
    }
    std::vector<int> result() {
        handle.sync();
        unsigned char out[3];
        dst.read(out, 3);
        return {out[0], out[1], out[2]};
    }
};

TEST(StandinTableExchangeDropoutOps, HueArrayReadWhenTheWorkRuns) {
    // On the Tavu backend the work runs at the stream synchronisation: an
    // angle changed after the call, before the synchronisation, is the one
    // applied.
    const unsigned char red[3] = {255, 0, 0};
    OnePixel px(VEXO_TAVU_BACKEND, red);
    PinnedArray<float> hue(VEXO_TAVU_BACKEND, 1);
    hue[0] = 0.0f;
    ASSERT_EQ(vexot_hue(px.src.ptr(), &px.desc, px.dst.ptr(), &px.desc, hue.data(), px.roi.data(), XYWH,
                        px.handle.get(), VEXO_TAVU_BACKEND),
              VEXO_SUCCESS);
    hue[0] = 90.0f;
    EXPECT_EQ(px.result(), (std::vector<int>{128, 255, 0}));
}

TEST(StandinTableExchangeDropoutOps, YuvPlanesAddressedByPitches) {
    // Buffers exactly as long as the pitches reach (no slack after the last
    // row), descriptors with padded strides that span more: accepted, and
    // nothing outside the colour bytes of the destination rows is written.
    for (VexoBackend b : available_backends()) {
        const Vexo32u w = 4, h = 4, yPitch = 6, uvPitch = 5, dstPitch = 14;
        const std::size_t yBytes = yPitch * (h - 1) + w, uvBytes = uvPitch * (h / 2 - 1) + w;
        const std::size_t dstBytes = dstPitch * (h - 1) + 3 * w;
        VexotDesc sd = make_descriptor(TensorShape{1, 1, h, w}, DType::U8, Layout::PLN1, true);
        VexotDesc dd = make_descriptor(TensorShape{1, 3, h, w}, DType::U8, Layout::PKD3, true);
        DeviceTensor y(b, yBytes), uv(b, uvBytes), dst(b, dstBytes);
        y.write(std::vector<Vexo8u>(yBytes, 235).data(), yBytes);
        uv.write(std::vector<Vexo8u>(uvBytes, 128).data(), uvBytes);
        dst.write(std::vector<Vexo8u>(dstBytes, 0xA5).data(), dstBytes);
        VexoHandle handle(b, 1);
        ASSERT_EQ(vexot_yuv_to_rgb(y.ptr(), uv.ptr(), &sd, dst.ptr(), &dd, yPitch, uvPitch, dstPitch, w, h,
                                   VexotColorStandard_BT601, VexotColorRange_STUDIO, handle.get(), b),
                  VEXO_SUCCESS)
            << backend_tag(b);
        handle.sync();
        std::vector<Vexo8u> out(dstBytes);
        dst.read(out.data(), dstBytes);
        for (std::size_t i = 0; i < dstBytes; ++i)
            EXPECT_EQ(out[i], (i % dstPitch) < 3 * w ? 255 : 0xA5) << backend_tag(b) << " byte " << i;

        // One byte too few in a plane (device memory, whose size the library
        // knows), an odd width, a pitch below the row, a descriptor of another
        // size: refused.
        DeviceTensor shortY(b, yBytes - 1);
        if (b == VEXO_TAVU_BACKEND) {
            EXPECT_NE(vexot_yuv_to_rgb_cubic_v(shortY.ptr(), uv.ptr(), &sd, dst.ptr(), &dd, yPitch, uvPitch, dstPitch,
                                               w, h, VexotColorStandard_BT601, VexotColorRange_STUDIO, handle.get(), b),
                      VEXO_SUCCESS);
        }
        EXPECT_NE(vexot_yuv_to_rgb_linear_v(y.ptr(), uv.ptr(), &sd, dst.ptr(), &dd, yPitch, uvPitch, dstPitch, w - 1,
                                            h, VexotColorStandard_BT601, VexotColorRange_STUDIO, handle.get(), b),
                  VEXO_SUCCESS);
        EXPECT_NE(vexot_yuv_to_rgb(y.ptr(), uv.ptr(), &sd, dst.ptr(), &dd, w - 1, uvPitch, dstPitch, w, h,
                                   VexotColorStandard_BT601, VexotColorRange_STUDIO, handle.get(), b),
                  VEXO_SUCCESS);
        VexotDesc other = sd;
        other.h = h + 2;
        EXPECT_NE(vexot_yuv_to_rgb(y.ptr(), uv.ptr(), &other, dst.ptr(), &dd, yPitch, uvPitch, dstPitch, w, h,
                                   VexotColorStandard_BT601, VexotColorRange_STUDIO, handle.get(), b),
                  VEXO_SUCCESS);
    }
}

TEST(StandinTableExchangeDropoutOps, CutoutBoxesBackToBack) {
    // Image 0 has one box, image 1 two: image 1's boxes are entries 1 and 2
    // of the box array and its colours entries 1 and 2 of the colour array.
    for (VexoBackend b : available_backends()) {
        const VexotDesc d = make_descriptor(TensorShape{2, 1, 1, 3}, DType::U8, Layout::PLN1, false);
        VexotDesc desc = d;
        DeviceTensor src(b, 6), dst(b, 6);
        const unsigned char in[6] = {1, 2, 3, 4, 5, 6};
        src.write(in, 6);
        dst.write(in, 6);
        PinnedArray<VexotROI> roi(b, 2);
        roi[0] = roi[1] = selftest::xywh(0, 0, 3, 1);
        PinnedArray<VexotRoiLtrb> boxes(b, 3);
        boxes[0] = VexotRoiLtrb{{0, 0}, {0, 0}};
        boxes[1] = VexotRoiLtrb{{1, 0}, {1, 0}};
        boxes[2] = VexotRoiLtrb{{2, 0}, {2, 0}};
        PinnedArray<Vexo32u> counts(b, 2);
        counts[0] = 1;
        counts[1] = 2;
        PinnedArray<unsigned char> colours(b, 3);
        colours[0] = 100;
        colours[1] = 110;
        colours[2] = 120;
        VexoHandle handle(b, 2);
        ASSERT_EQ(vexot_cutout_dropout(src.ptr(), &desc, dst.ptr(), &desc, boxes.data(), colours.data(), counts.data(),
                                       roi.data(), XYWH, handle.get(), b),
                  VEXO_SUCCESS);
        handle.sync();
        unsigned char out[6];
        dst.read(out, 6);
        EXPECT_EQ(std::vector<int>(out, out + 6), (std::vector<int>{100, 2, 3, 4, 110, 120})) << backend_tag(b);
    }
}

// A call that must be refused, on both backends.
struct Refusal {
    const char* what;
    std::function<VexoStatus(VexoBackend)> call;
};

TEST(StandinTableExchangeDropoutOps, RefusedAtCallTime) {
    const std::vector<Refusal> refusals{
        {"hue on one channel",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 1, 2, 2}, DType::U8, Layout::PLN1, false);
             DeviceTensor s(b, 4), t(b, 4);
             PinnedArray<float> hue(b, 1);
             PinnedArray<VexotROI> roi(b, 1);
             hue[0] = 90.0f;
             roi[0] = selftest::xywh(0, 0, 2, 2);
             VexoHandle h(b, 1);
             return vexot_hue(s.ptr(), &d, t.ptr(), &d, hue.data(), roi.data(), XYWH, h.get(), b);
         }},
        {"histogram equalisation of F32",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 1, 2, 2}, DType::F32, Layout::PLN1, false);
             DeviceTensor s(b, 16), t(b, 16);
             PinnedArray<VexotROI> roi(b, 1);
             roi[0] = selftest::xywh(0, 0, 2, 2);
             VexoHandle h(b, 1);
             return vexot_histogram_equalize(s.ptr(), &d, t.ptr(), &d, roi.data(), XYWH, h.get(), b);
         }},
        {"look-up table in device memory",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 1, 2, 2}, DType::U8, Layout::PLN1, false);
             DeviceTensor s(b, 4), t(b, 4);
             DeviceTensor table(VEXO_TAVU_BACKEND, 65536);
             PinnedArray<VexotROI> roi(b, 1);
             roi[0] = selftest::xywh(0, 0, 2, 2);
             VexoHandle h(b, 1);
             return vexot_lut(s.ptr(), &d, t.ptr(), &d, table.ptr(), roi.data(), XYWH, h.get(), b);
         }},
        {"greyscale into three channels",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 3, 2, 2}, DType::U8, Layout::PKD3, false);
             DeviceTensor s(b, 12), t(b, 12);
             VexoHandle h(b, 1);
             return vexot_color_to_greyscale(s.ptr(), &d, t.ptr(), &d, VexotSubpixelLayout::RGBtype, h.get(), b);
         }},
        {"permutation entry 3",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 3, 2, 2}, DType::U8, Layout::PKD3, false);
             DeviceTensor s(b, 12), t(b, 12);
             PinnedArray<Vexo32u> perm(b, 3);
             perm[0] = 0;
             perm[1] = 3;
             perm[2] = 1;
             VexoHandle h(b, 1);
             return vexot_channel_permute(s.ptr(), &d, t.ptr(), &d, perm.data(), h.get(), b);
         }},
        {"copy between channel counts",
         [](VexoBackend b) {
             VexotDesc d3 = make_descriptor(TensorShape{1, 3, 2, 2}, DType::U8, Layout::PLN3, false);
             VexotDesc d1 = make_descriptor(TensorShape{1, 1, 2, 2}, DType::U8, Layout::PLN1, false);
             DeviceTensor s(b, 12), t(b, 12);
             VexoHandle h(b, 1);
             return vexot_copy(s.ptr(), &d3, t.ptr(), &d1, h.get(), b);
         }},
        {"coarse box count above the slots",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 1, 2, 2}, DType::U8, Layout::PLN1, false);
             DeviceTensor s(b, 4), t(b, 4);
             PinnedArray<VexotRoiLtrb> boxes(b, 2);
             PinnedArray<Vexo32u> counts(b, 1);
             PinnedArray<VexotROI> roi(b, 1);
             boxes[0] = boxes[1] = VexotRoiLtrb{{0, 0}, {0, 0}};
             counts[0] = 3;
             roi[0] = selftest::xywh(0, 0, 2, 2);
             VexoHandle h(b, 1);
             return vexot_coarse_dropout(s.ptr(), &d, t.ptr(), &d, boxes.data(), counts.data(), 2, roi.data(), XYWH,
                                         h.get(), b);
         }},
        {"grid dropout hole width 0",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 1, 2, 2}, DType::U8, Layout::PLN1, false);
             DeviceTensor s(b, 4), t(b, 4);
             PinnedArray<VexotRoiLtrb> boxes(b, 1);
             PinnedArray<VexotROI> roi(b, 1);
             boxes[0] = VexotRoiLtrb{{0, 0}, {0, 0}};
             roi[0] = selftest::xywh(0, 0, 2, 2);
             VexoHandle h(b, 1);
             return vexot_grid_dropout(s.ptr(), &d, t.ptr(), &d, boxes.data(), 1, 0, 1, roi.data(), XYWH, h.get(), b);
         }},
        {"gridmask on I16",
         [](VexoBackend b) {
             VexotDesc d = make_descriptor(TensorShape{1, 1, 2, 2}, DType::I16, Layout::PLN1, false);
             DeviceTensor s(b, 8), t(b, 8);
             PinnedArray<VexotROI> roi(b, 1);
             roi[0] = selftest::xywh(0, 0, 2, 2);
             VexoHandle h(b, 1);
             return vexot_gridmask(s.ptr(), &d, t.ptr(), &d, 4, 0.5f, 0.0f, VexotUintVector2D{0, 0}, roi.data(), XYWH,
                                   h.get(), b);
         }},
    };
    for (VexoBackend b : available_backends())
        for (const Refusal& r : refusals) EXPECT_NE(r.call(b), VEXO_SUCCESS) << backend_tag(b) << ": " << r.what;
}

}  // namespace
