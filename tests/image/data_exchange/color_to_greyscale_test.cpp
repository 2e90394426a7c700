// Colour to greyscale: three-channel images, red or blue first, to one grey
// channel with the weights 0.299, 0.587 and 0.114, checked on both backends
// within the rounding tolerance.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/color_to_greyscale_ref.hpp"

namespace {

using namespace vexotest;

// Each case runs one conversion and judges it against a host-side reference. The configurations
// are crossed with both channel orders, and the test body turns the case's runtime element type
// into the template type T. The runner then fills host buffers, computes the expected grey image,
// uploads source and destination, calls the library, waits, reads back and compares. Source and
// destination keep separate descriptors and sizes throughout, because three channels go in and one
// comes out.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// subpixel: the channel order of the source, one value for the batch.
struct ColorToGreyscaleParams {
    VexotSubpixelLayout subpixel;
    // Everything but BGRtype is named RGBtype, so a third layout added to the suite would share
    // that name.
    std::string name() const { return subpixel == VexotSubpixelLayout::BGRtype ? "BGRtype" : "RGBtype"; }
};

constexpr Tolerance kColorToGreyscaleTolerance{1, 1, 1, 0.005, 0.002};

template <typename T>
void run_color_to_greyscale(const TestConfig& cfg, const ColorToGreyscaleParams& op) {
    VexotDesc srcDesc = make_src_descriptor(cfg, true);
    VexotDesc dstDesc = make_dst_descriptor(cfg, true);
    // For two 36 by 48 images this is 10368 source values against 3456 grey ones, before any row
    // padding, so neither count can stand in for the other.
    const std::size_t srcCount = element_count(srcDesc), dstCount = element_count(dstDesc);
    const std::size_t srcBytes = byte_size(srcDesc, cfg.dtype), dstBytes = byte_size(dstDesc, cfg.dtype);
    const std::vector<VexotROI> roi = make_roi(srcDesc, cfg.roi);

    std::vector<T> input(srcCount), dstInit(dstCount), golden(dstCount), actual(dstCount);
    fill_input<T>(input.data(), srcCount, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), dstCount, cfg.dtype, 1);
    // The expected buffer starts from the same pattern the device destination gets, so elements
    // the reference does not write keep their initial value.
    golden = dstInit;
    color_to_greyscale_reference<T>(input.data(), srcDesc, golden.data(), dstDesc, cfg.dtype, roi.data(), XYWH,
                                    op.subpixel);
    // The call is given the address of dstDesc; the copy keeps the comparison independent of
    // anything done to it there.
    const VexotDesc goldenDesc = dstDesc;

    DeviceTensor src(cfg.backend, srcBytes);
    DeviceTensor dst(cfg.backend, dstBytes);
    src.write(input.data(), srcBytes);
    dst.write(dstInit.data(), dstBytes);

    VexoHandle handle(cfg.backend, cfg.size.n);
    // A failed status leaves this function at once, so stale output is never compared.
    ASSERT_EQ(vexot_color_to_greyscale(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.subpixel, handle.get(),
                                       cfg.backend),
              VEXO_SUCCESS);
    // The wait must precede the read, or work still pending on the handle could be missed.
    handle.sync();
    dst.read(actual.data(), dstBytes);

    {
        // The comparison reads the case's own descriptor copy, taken before
        // the call.
        const VexotDesc& dstDesc = goldenDesc;
        const std::vector<VexotROI> dstRoi = make_roi(dstDesc, Roi::Full);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, dstRoi.data(), XYWH,
                                   kColorToGreyscaleTolerance(cfg.dtype)));
    }
}

std::vector<TestConfig> color_to_greyscale_configs() {
    using namespace presets;
    const std::vector<LayoutConv> layouts{{Layout::PKD3, Layout::PLN1}, {Layout::PLN3, Layout::PLN1}};
    // The widths 48, 55 and 13 cover a multiple of 16, a remainder of 7 after three sixteens, and
    // a row shorter than 16.
    return make_configs(kDefaultDTypes, layouts, {Roi::Full}, {Size{2, 36, 48}, Size{2, 36, 55}, Size{1, 45, 13}});
}

class ColorToGreyscaleTest : public SkipListTest<WithParams<ColorToGreyscaleParams>> {};

TEST_P(ColorToGreyscaleTest, Correctness) {
    const WithParams<ColorToGreyscaleParams>& p = GetParam();
    // An element type added to the configurations must also be listed here.
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_color_to_greyscale<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_DataExchange, ColorToGreyscaleTest,
                         testing::ValuesIn(with_params(color_to_greyscale_configs(),
                                                       std::vector<ColorToGreyscaleParams>{
                                                           {VexotSubpixelLayout::RGBtype},
                                                           {VexotSubpixelLayout::BGRtype}})),
                         op_config_name<ColorToGreyscaleParams>);

}  // namespace
