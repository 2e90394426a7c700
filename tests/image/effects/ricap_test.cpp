// RICAP: every output image of a batch of four is a mosaic of four crops, crop
// k taken from the image the permutation table names and placed in quadrant k.
// The destination of the case's own call is never uploaded, those of the
// further calls (a second table, crops to the image's last column and row,
// crop 1 shorter than crop 0, then crops 1 to 3 smaller than their quadrants)
// start apart from their expected images,
// and whole images (what the patches cover, where they leave rows uncovered)
// are compared exactly, so the library must write every element it owns.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dropout_driver.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/ricap_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// w0, h0: width of the left quadrants and height of the top ones; crop k starts
// at (cropX[k], cropY[k]); distinctSources: patch k of image n comes from
// image (n + k) mod N, otherwise every patch from image 0.
struct RicapParams {
    Vexo32u w0;
    Vexo32u h0;
    Vexo32u cropX[4];
    Vexo32u cropY[4];
    bool distinctSources;
    std::string tag;
    std::string name() const { return tag; }
};

const std::vector<RicapParams> kRicapParams = {
    {20, 16, {2, 10, 6, 14}, {3, 5, 12, 8}, true, "quad"},
    {24, 18, {0, 0, 0, 0}, {0, 0, 0, 0}, false, "single"},
    {24, 16, {2, 10, 6, 14}, {3, 5, 12, 8}, true, "quad8"},
    {20, 16, {0, 0, 0, 0}, {0, 0, 0, 0}, false, "bound"},
};

// The other cases of configuration cfg whose behaviour a call with a table of
// distinct sources over op's quadrants and crops exercises besides op's own:
// the record with op's quadrant sizes whose patches come from distinct
// images ("bound" has "quad"'s quadrants; "quad" and "quad8" are such records
// themselves, and no record shares "single"'s quadrants).
Resembled distinct_sources_siblings(const TestConfig& cfg, const RicapParams& op) {
    std::vector<RicapParams> siblings;
    for (const RicapParams& p : kRicapParams)
        if (p.distinctSources && p.w0 == op.w0 && p.h0 == op.h0) siblings.push_back(p);
    return resembled_cases(cfg, op, siblings);
}

template <typename T>
void run_ricap(const TestConfig& cfg, const RicapParams& op) {
    // The descriptors and the four crop rectangles the library is handed,
    // beside the case's own copies that the references and comparisons read.
    CallArguments args(cfg.backend, make_src_descriptor(cfg, true), make_dst_descriptor(cfg, true),
                       std::vector<VexotROI>(4));
    VexotDesc& srcDesc = args.srcDesc;
    VexotDesc& dstDesc = args.dstDesc;
    PinnedArray<VexotROI>& cropRegion = args.roi;
    const std::size_t count = element_count(args.inputDesc);
    const std::size_t bytes = byte_size(args.inputDesc, cfg.dtype);
    const Vexo32u N = cfg.size.n;

    const Vexo32u regionW[4] = {op.w0, srcDesc.w - op.w0, op.w0, srcDesc.w - op.w0};
    const Vexo32u regionH[4] = {op.h0, op.h0, srcDesc.h - op.h0, srcDesc.h - op.h0};
    std::vector<VexotROI> cropVec(4);
    for (int k = 0; k < 4; ++k) {
        cropVec[k].xywhROI.xy.x = static_cast<int>(op.cropX[k]);
        cropVec[k].xywhROI.xy.y = static_cast<int>(op.cropY[k]);
        cropVec[k].xywhROI.roiWidth = static_cast<int>(regionW[k]);
        cropVec[k].xywhROI.roiHeight = static_cast<int>(regionH[k]);
        cropRegion[k] = cropVec[k];
        ASSERT_LE(op.cropX[k] + regionW[k], srcDesc.w) << "crop " << k << " overruns image width";
        ASSERT_LE(op.cropY[k] + regionH[k], srcDesc.h) << "crop " << k << " overruns image height";
    }
    args.set_regions(cropVec);
    PinnedArray<Vexo32u> permutation(cfg.backend, static_cast<std::size_t>(N) * 4);
    std::vector<Vexo32u> permVec(static_cast<std::size_t>(N) * 4);
    std::vector<T> in(count), golden(count), actual(count);
    fill_input<T>(in.data(), count, cfg.dtype, 0);
    DeviceTensor src(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    src.write(in.data(), bytes);
    VexoHandle handle(cfg.backend, N);
    const std::vector<VexotROI> fullRoi = make_roi(args.goldenDesc, Roi::Full);

    // The case's own table.
    const auto own_table = [&] {
        for (Vexo32u n = 0; n < N; ++n)
            for (Vexo32u k = 0; k < 4; ++k) permVec[n * 4 + k] = op.distinctSources ? (n + k) % N : 0;
    };
    own_table();
    HandedArrays handed;
    handed.add(permutation, permVec).hand_over();
    auto reference = [&](T* out) {
        ricap_reference(in.data(), args.inputDesc, out, args.goldenDesc, permVec.data(), args.roiVec.data(), XYWH);
    };
    reference(golden.data());
    args.restore();

    ASSERT_EQ(vexot_ricap(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, permutation.data(), cropRegion.data(), XYWH,
                          handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    {
        // The comparison reads the case's own descriptor copy and whole-image
        // regions.
        const VexotDesc& dstDesc = args.goldenDesc;
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, fullRoi.data(), XYWH, 0.0))
            << "the case's permutation table";
    }

    // A second table over the same crops: (n + k) mod N is the same read by
    // image or by patch, so the second, (n + 2k + 1) mod N, differs from its
    // transpose in every entry off the diagonal, and from a table read as
    // image n's own patches. The destination starts apart from its expected
    // images; the call is left out while a case it resembles is listed.
    const auto call = [&] {
        return vexot_ricap(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, permutation.data(), cropRegion.data(), XYWH,
                           handle.get(), cfg.backend);
    };
    for (Vexo32u n = 0; n < N; ++n)
        for (Vexo32u k = 0; k < 4; ++k) permVec[n * 4 + k] = (n + 2 * k + 1) % N;
    call_over_whole_images<T>(args, dst, handle, cfg.dtype, handed, distinct_sources_siblings(cfg, op), 0.0, reference,
                              call, "second permutation table");

    // The case's table once more over crops of the same sizes moved to the
    // image's edges: the right-hand crops (1, 3) end at its last column and
    // the lower ones (2, 3) at its last row, crop 3 at the bottom-right
    // corner; no record's own crops reach either. A library that refuses such
    // a crop, or stops one column or row short of the image's end, fails.
    std::vector<VexotROI> edgeCrops = cropVec;
    for (int k = 0; k < 4; ++k) {
        if (k % 2 == 1) edgeCrops[k].xywhROI.xy.x = static_cast<int>(args.inputDesc.w - regionW[k]);
        if (k >= 2) edgeCrops[k].xywhROI.xy.y = static_cast<int>(args.inputDesc.h - regionH[k]);
    }
    own_table();
    args.set_regions(edgeCrops);
    call_over_whole_images<T>(args, dst, handle, cfg.dtype, handed, Resembled::no_case(), 0.0, reference, call,
                              "the case's table over crops to the last column and row");

    // The case's table and crops once more with crop 1 four rows shorter
    // than crop 0: the lower patches still start at crop 0's height, so a
    // library that places them by crop 1's fails. The four rows of the right
    // quadrants that no patch then covers are not compared
    // (call_over_written_elements); no record's crops differ so.
    std::vector<VexotROI> shortCrops = cropVec;
    shortCrops[1].xywhROI.roiHeight -= 4;
    args.set_regions(shortCrops);
    call_over_written_elements<T>(args, dst, handle, cfg.dtype, handed, Resembled::no_case(), 0.0, reference, call,
                                  "crop 1 four rows shorter than crop 0");

    // Once more with crops 1 to 3 narrower than their quadrants and crops 2
    // and 3 shorter, each by its own count: the right patches still start at
    // crop 0's width and the lower ones at crop 0's height, so a library that
    // places the right patches (or the lower-right one) by crop 2's width,
    // or sets the right patches flush with the image's right edge or the
    // lower ones flush with its bottom, fails. What no patch then covers is
    // not compared.
    std::vector<VexotROI> smallCrops = cropVec;
    smallCrops[1].xywhROI.roiWidth -= 3;
    smallCrops[2].xywhROI.roiWidth -= 2;
    smallCrops[2].xywhROI.roiHeight -= 4;
    smallCrops[3].xywhROI.roiWidth -= 5;
    smallCrops[3].xywhROI.roiHeight -= 2;
    args.set_regions(smallCrops);
    call_over_written_elements<T>(args, dst, handle, cfg.dtype, handed, Resembled::no_case(), 0.0, reference, call,
                                  "crops 1 to 3 narrower than their quadrants, crops 2 and 3 shorter");
}

std::vector<WithParams<RicapParams>> ricap_configs() {
    const std::vector<LayoutConv> layouts = {{Layout::PKD3, Layout::PKD3}, {Layout::PLN3, Layout::PLN3},
                                             {Layout::PLN1, Layout::PLN1}, {Layout::PKD3, Layout::PLN3},
                                             {Layout::PLN3, Layout::PKD3}};
    return with_params(make_configs(presets::kImageDTypes, layouts, {Roi::Full}, {Size{4, 36, 48}}), kRicapParams);
}

class RicapTest : public SkipListTest<WithParams<RicapParams>> {};

TEST_P(RicapTest, Correctness) {
    const WithParams<RicapParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_ricap<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Effects, RicapTest, testing::ValuesIn(ricap_configs()), op_config_name<RicapParams>);

}  // namespace
