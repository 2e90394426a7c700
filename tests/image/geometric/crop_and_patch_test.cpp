// Crop-and-patch: for each image, a block of the destination region's size at
// the image's top-left corner, filled from the second input at the
// destination region's place, with the first input's crop patched in at the
// patch position (relative to the block; the patch takes the crop's size).
// The whole of every image is compared exactly.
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
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "reference/crop_and_patch_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// patchW / patchH 0: the crop's width / height is passed; dstW 0: the whole
// image is the destination region (dstX, dstY and dstH are then not read).
struct CropAndPatchParams {
    Vexo32u cropX;
    Vexo32u cropY;
    Vexo32u w;
    Vexo32u h;
    Vexo32u patchX;
    Vexo32u patchY;
    std::string tag;
    Vexo32u patchW = 0;
    Vexo32u patchH = 0;
    Vexo32u dstX = 0;
    Vexo32u dstY = 0;
    Vexo32u dstW = 0;
    Vexo32u dstH = 0;
    std::string name() const { return tag; }
};

VexotROI xywh_roi(Vexo32u x, Vexo32u y, Vexo32u w, Vexo32u h) {
    VexotROI r{};
    r.xywhROI.xy.x = static_cast<int>(x);
    r.xywhROI.xy.y = static_cast<int>(y);
    r.xywhROI.roiWidth = static_cast<int>(w);
    r.xywhROI.roiHeight = static_cast<int>(h);
    return r;
}

// The three regions of one image for a record, as the case passes them.
struct PatchRegions {
    VexotROI dst, crop, patch;
};

PatchRegions patch_regions(const CropAndPatchParams& op, const VexotDesc& d) {
    const bool wholeImage = op.dstW == 0;
    return {wholeImage ? xywh_roi(0, 0, d.w, d.h) : xywh_roi(op.dstX, op.dstY, op.dstW, op.dstH),
            xywh_roi(op.cropX, op.cropY, op.w, op.h),
            xywh_roi(op.patchX, op.patchY, op.patchW != 0 ? op.patchW : op.w, op.patchH != 0 ? op.patchH : op.h)};
}

// The other regions of a further call, for every odd image: another crop
// patched at another place, over the whole image ("moved") or, in the cases
// with a destination region, inside another destination region ("dstroi").
// They fit the 48- and 55-column, 36-row images of the case list.
const CropAndPatchParams kOtherMoved{20, 14, 12, 10, 2, 20, "moved"};
const CropAndPatchParams kOtherDstRoi{20, 14, 12, 10, 2, 6, "dstroi", 0, 0, 4, 10, 40, 20};

// The record of the cases with a destination region smaller than the image.
const CropAndPatchParams kDstRoi{8, 6, 16, 12, 8, 6, "dstroi", 0, 0, 8, 6, 32, 24};

template <typename T>
void run_crop_and_patch(const TestConfig& cfg, const CropAndPatchParams& op) {
    const Vexo32u c = static_cast<Vexo32u>(channels_of(cfg.layoutIn));
    const TensorShape shape{cfg.size.n, c, cfg.size.h, cfg.size.w};
    const Vexo32u n = cfg.size.n;
    // One descriptor (handed as source and destination) and the destination
    // regions, beside the case's own copies (goldenDesc and dstVec); the
    // crop and patch regions are parameter arrays, handed afresh from the
    // case's own copies (cropVec and patchVec).
    const VexotDesc caseDesc = make_descriptor(shape, cfg.dtype, cfg.layoutIn, true);
    CallArguments args(cfg.backend, caseDesc, caseDesc, std::vector<VexotROI>(n));
    VexotDesc& desc = args.srcDesc;
    PinnedArray<VexotROI>& dstRoi = args.roi;
    const VexotDesc& goldenDesc = args.goldenDesc;
    const std::vector<VexotROI>& dstVec = args.roiVec;
    const std::size_t count = element_count(desc);
    const std::size_t bytes = byte_size(desc, cfg.dtype);

    const bool wholeImage = op.dstW == 0;
    const Vexo32u dstX = wholeImage ? 0 : op.dstX;
    const Vexo32u dstY = wholeImage ? 0 : op.dstY;
    const Vexo32u dstW = wholeImage ? desc.w : op.dstW;
    const Vexo32u dstH = wholeImage ? desc.h : op.dstH;
    const Vexo32u patchW = op.patchW != 0 ? op.patchW : op.w;
    const Vexo32u patchH = op.patchH != 0 ? op.patchH : op.h;
    ASSERT_LE(dstX + dstW, desc.w) << "dstRoi overruns image width";
    ASSERT_LE(dstY + dstH, desc.h) << "dstRoi overruns image height";

    args.set_regions(std::vector<VexotROI>(n, xywh_roi(dstX, dstY, dstW, dstH)));
    PinnedArray<VexotROI> cropRoi(cfg.backend, n);
    PinnedArray<VexotROI> patchRoi(cfg.backend, n);
    std::vector<VexotROI> cropVec(n), patchVec(n);
    for (Vexo32u i = 0; i < n; ++i) {
        cropRoi[i] = cropVec[i] = xywh_roi(op.cropX, op.cropY, op.w, op.h);
        patchRoi[i] = patchVec[i] = xywh_roi(op.patchX, op.patchY, patchW, patchH);
    }

    std::vector<T> in1(count), in2(count), golden(count), actual(count);
    fill_input<T>(in1.data(), count, cfg.dtype, 0);
    fill_input<T>(in2.data(), count, cfg.dtype, 1);
    golden = in2;
    crop_and_patch_reference<T>(in1.data(), in2.data(), golden.data(), goldenDesc, dstVec.data(), cropVec.data(),
                                patchVec.data(), XYWH);

    DeviceTensor s1(cfg.backend, bytes);
    DeviceTensor s2(cfg.backend, bytes);
    DeviceTensor dst(cfg.backend, bytes);
    s1.write(in1.data(), bytes);
    s2.write(in2.data(), bytes);
    dst.write(in2.data(), bytes);

    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_crop_and_patch(s1.ptr(), s2.ptr(), &desc, dst.ptr(), &desc, dstRoi.data(), cropRoi.data(),
                                   patchRoi.data(), XYWH, handle.get(), cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), bytes);

    // Every image whole, through the case's own descriptor.
    const std::vector<VexotROI> fullRoi = make_roi(goldenDesc, Roi::Full);
    {
        const VexotDesc& desc = goldenDesc;
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), desc, fullRoi.data(), XYWH, 0.0));
    }

    // A further call with the regions in dstVec, cropVec and patchVec, each
    // image's expected block in `blocks`: the second input with the patch.
    const auto further_patch = [&](const Resembled& resembled, const std::vector<VexotROI>& blocks,
                                   const CallName& what) {
        further_call<T>(
            resembled, image_blocks<T>(&args, dst, handle, cfg.dtype, goldenDesc, fullRoi, blocks, XYWH, {0.0}),
            [&] {
                std::vector<T> expected = in2;
                crop_and_patch_reference<T>(in1.data(), in2.data(), expected.data(), goldenDesc, dstVec.data(),
                                            cropVec.data(), patchVec.data(), XYWH);
                return expected;
            },
            [&] {
                for (Vexo32u i = 0; i < n; ++i) {
                    cropRoi[i] = cropVec[i];
                    patchRoi[i] = patchVec[i];
                }
                return vexot_crop_and_patch(s1.ptr(), s2.ptr(), &desc, dst.ptr(), &desc, dstRoi.data(),
                                            cropRoi.data(), patchRoi.data(), XYWH, handle.get(), cfg.backend);
            },
            what);
    };

    // Crops that start at the image's first column, then at its first row;
    // crops that end at its last column and last row; and the case's crop
    // patched at the output block's first column and row, then ending at its
    // last column and row. Every image is otherwise patched and filled as the
    // case's own call is: a library that refuses or shifts a crop or a patch
    // at x = 0 or y = 0, loses the image's last column or row from a crop, or
    // skips a patch that reaches the block's last column and row, fails.
    struct Placement {
        const char* name;
        VexotROI crop, patch;
    };
    const VexotROI ownCrop = xywh_roi(op.cropX, op.cropY, op.w, op.h);
    const VexotROI ownPatch = xywh_roi(op.patchX, op.patchY, patchW, patchH);
    const Placement placements[] = {
        {"crops at column 0", xywh_roi(0, op.cropY, op.w, op.h), ownPatch},
        {"crops at row 0", xywh_roi(op.cropX, 0, op.w, op.h), ownPatch},
        {"crops ending at the last column and the last row",
         xywh_roi(goldenDesc.w - op.w, goldenDesc.h - op.h, op.w, op.h), ownPatch},
        {"patches at column 0 and row 0", ownCrop, xywh_roi(0, 0, patchW, patchH)},
        {"patches ending at the block's last column and last row", ownCrop,
         xywh_roi(dstW - op.w, dstH - op.h, patchW, patchH)},
    };
    const std::vector<VexotROI> ownBlocks(n, xywh_roi(0, 0, dstW, dstH));
    for (const Placement& placement : placements) {
        cropVec.assign(n, placement.crop);
        patchVec.assign(n, placement.patch);
        further_patch(Resembled::no_case(), ownBlocks, placement.name);
        if (testing::Test::HasFatalFailure()) return;
    }

    // The case's crop patched across the right and bottom edges of a block
    // smaller than the image (the case's own destination region, or the
    // "dstroi" record's in a whole-image case), half the crop past either
    // edge: the patch is cut at the block's edges, and the image past them
    // keeps what it held, so a library that writes the patch past the block
    // fails. In a whole-image case the call resembles the "dstroi" case.
    {
        const CropAndPatchParams& withBlock = wholeImage ? kDstRoi : op;
        const VexotROI blockRegion = patch_regions(withBlock, goldenDesc).dst;
        const Vexo32u blockW = static_cast<Vexo32u>(blockRegion.xywhROI.roiWidth);
        const Vexo32u blockH = static_cast<Vexo32u>(blockRegion.xywhROI.roiHeight);
        cropVec.assign(n, ownCrop);
        patchVec.assign(n, xywh_roi(blockW - op.w / 2, blockH - op.h / 2, patchW, patchH));
        args.set_regions(std::vector<VexotROI>(n, blockRegion));
        further_patch(resembled_cases(cfg, op, std::vector<CropAndPatchParams>{withBlock}),
                      std::vector<VexotROI>(n, xywh_roi(0, 0, blockW, blockH)),
                      "a patch across the block's right and bottom edges");
        if (testing::Test::HasFatalFailure()) return;
        args.set_regions(std::vector<VexotROI>(n, xywh_roi(dstX, dstY, dstW, dstH)));
    }
    cropVec.assign(n, ownCrop);
    patchVec.assign(n, ownPatch);

    // Regions of their own for the images of a batch: every odd image takes
    // the other record's three regions. The library leaves the elements
    // outside each destination block as they were: they start as the second
    // input, and only the blocks start apart from their expected values.
    // The odd images' regions are of the kind of the case the other record
    // is named after: that case is resembled unless it is the running one.
    if (!has_image_pairs(cfg)) return;
    const CropAndPatchParams& other = op.dstW == 0 ? kOtherMoved : kOtherDstRoi;
    const std::vector<PatchRegions> regions =
        alternating(n, patch_regions(op, goldenDesc), patch_regions(other, goldenDesc));
    std::vector<VexotROI> dstRegions(n), blocks(n);
    for (Vexo32u i = 0; i < n; ++i) {
        dstRegions[i] = regions[i].dst;
        cropVec[i] = regions[i].crop;
        patchVec[i] = regions[i].patch;
        blocks[i] = xywh_roi(0, 0, static_cast<Vexo32u>(dstRegions[i].xywhROI.roiWidth),
                             static_cast<Vexo32u>(dstRegions[i].xywhROI.roiHeight));
    }
    args.set_regions(dstRegions);
    further_patch(other.tag != op.tag ? Resembled::cases({case_name_of(cfg, other)}) : Resembled::no_case(), blocks,
                  "the " + other.tag + " regions for odd images");
}

std::vector<CropAndPatchParams> crop_and_patch_variants() {
    std::vector<CropAndPatchParams> v;
    v.push_back({8, 6, 16, 12, 8, 6, "inplace"});
    v.push_back({8, 6, 16, 12, 24, 18, "moved"});
    v.push_back({8, 6, 16, 12, 8, 6, "patchextent", 4, 4});
    v.push_back(kDstRoi);
    return v;
}

std::vector<TestConfig> crop_and_patch_configs() {
    using namespace presets;
    return make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, kLayoutsFull, {Roi::Full},
                        {kDefaultSize, kTailWidthSize});
}

class CropAndPatchTest : public SkipListTest<WithParams<CropAndPatchParams>> {};

TEST_P(CropAndPatchTest, Correctness) {
    const WithParams<CropAndPatchParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_crop_and_patch<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Geometric, CropAndPatchTest,
                         testing::ValuesIn(with_params(crop_and_patch_configs(), crop_and_patch_variants())),
                         op_config_name<CropAndPatchParams>);

}  // namespace
