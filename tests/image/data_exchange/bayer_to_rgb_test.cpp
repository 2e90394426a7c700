// Bayer-to-RGB demosaicing: one-channel mosaics of the four patterns turned
// into three-channel images, each region demosaiced as an image of its own
// (phase at the region's corner, mirrored borders), checked on both backends
// within the rounding tolerance; and the refusal of out-of-contract arguments.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/effects_driver.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"
#include "reference/bayer_to_rgb_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr VexotRoiType LTRB = VexotRoiType::LTRB;

const char* pattern_name(VexotBayerPattern p) {
    static const char* const kNames[4] = {"RGGB", "BGGR", "GRBG", "GBRG"};
    return kNames[static_cast<int>(p)];
}

const std::vector<VexotBayerPattern> kPatterns{VexotBayerPattern_RGGB, VexotBayerPattern_BGGR,
                                               VexotBayerPattern_GRBG, VexotBayerPattern_GBRG};

// phaseX, phaseY: added to the origin of every partial region; minLtrb: every
// region replaced by the 2 x 2 LTRB block at the image origin.
struct BayerToRgbParams {
    VexotBayerPattern pattern;
    int phaseX;
    int phaseY;
    bool minLtrb;
    std::string name() const {
        return std::string(pattern_name(pattern)) + "_ph" + std::to_string(phaseX) + std::to_string(phaseY) +
               (minLtrb ? "_ltrb2x2" : "");
    }
};

constexpr Tolerance kBayerToRgbTolerance{1, 1, 1, 0.005, 0.002};

// Partial regions start at w/4 and h/4 rounded down to even, moved by the
// phase; every further image starts one row lower, so the images of a batch
// see the mosaic at different row parities.
std::vector<VexotROI> bayer_roi(const VexotDesc& d, Roi mode, int phaseX, int phaseY) {
    std::vector<VexotROI> rois = make_roi(d, mode);
    if (mode == Roi::Partial)
        for (std::size_t n = 0; n < rois.size(); ++n) {
            rois[n].xywhROI.xy.x = static_cast<int>(2 * (d.w / 8)) + phaseX;
            rois[n].xywhROI.xy.y = static_cast<int>(2 * (d.h / 8)) + phaseY + static_cast<int>(n);
        }
    return rois;
}

// The regions of the further call of the LTRB cases: LTRB regions that end
// at the image's last column and last row (the right-bottom corner
// inclusive, so rb is (w - 1, h - 1)), even images from (w/3, h/2), odd ones
// from (1, 3). The call must succeed: a library that reads the inclusive
// corner as one past the region, and so refuses a region that reaches the
// edge, fails.
std::vector<VexotROI> ltrb_to_last_column_and_row(const VexotDesc& d) {
    const int w = static_cast<int>(d.w), h = static_cast<int>(d.h);
    std::vector<VexotROI> rois(d.n);
    for (Vexo32u i = 0; i < d.n; ++i) {
        const VexotRoiLtrb even{{w / 3, h / 2}, {w - 1, h - 1}}, odd{{1, 3}, {w - 1, h - 1}};
        rois[i].ltrbROI = i % 2 == 0 ? even : odd;
    }
    return rois;
}

template <typename T>
void run_bayer_to_rgb(const TestConfig& cfg, const BayerToRgbParams& op) {
    std::vector<VexotROI> caseRois = bayer_roi(make_src_descriptor(cfg, true), cfg.roi, op.phaseX, op.phaseY);
    VexotRoiType roiType = XYWH;
    if (op.minLtrb) {
        roiType = LTRB;
        for (VexotROI& r : caseRois) r.ltrbROI = VexotRoiLtrb{{0, 0}, {1, 1}};
    }
    // The descriptors and regions handed to the library, beside the case's
    // own copies (goldenDesc, roiVec), which the reference and the comparison
    // read.
    CallArguments args(cfg.backend, make_src_descriptor(cfg, true), make_dst_descriptor(cfg, true), caseRois);
    VexotDesc& srcDesc = args.srcDesc;
    VexotDesc& dstDesc = args.dstDesc;
    PinnedArray<VexotROI>& roi = args.roi;
    const VexotDesc& goldenDesc = args.goldenDesc;
    const std::vector<VexotROI>& roiVec = args.roiVec;
    const std::size_t srcCount = element_count(srcDesc), dstCount = element_count(dstDesc);
    const std::size_t srcBytes = byte_size(srcDesc, cfg.dtype), dstBytes = byte_size(dstDesc, cfg.dtype);
    const Vexo32u n = cfg.size.n;

    std::vector<T> input(srcCount), dstInit(dstCount), golden(dstCount), actual(dstCount);
    fill_input<T>(input.data(), srcCount, cfg.dtype, 0);
    fill_input<T>(dstInit.data(), dstCount, cfg.dtype, 1);
    golden = dstInit;
    bayer_to_rgb_reference<T>(input.data(), args.inputDesc, golden.data(), goldenDesc, cfg.dtype, roiVec.data(),
                              roiType, op.pattern);

    DeviceTensor src(cfg.backend, srcBytes);
    DeviceTensor dst(cfg.backend, dstBytes);
    src.write(input.data(), srcBytes);
    dst.write(dstInit.data(), dstBytes);
    VexoHandle handle(cfg.backend, n);
    ASSERT_EQ(vexot_bayer_to_rgb(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.pattern,
                                 VexotImageBorderType::REFLECT_NO_EDGE, roi.data(), roiType, handle.get(),
                                 cfg.backend),
              VEXO_SUCCESS);
    handle.sync();
    dst.read(actual.data(), dstBytes);

    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [dstDesc, roiVec] = own_copies(args);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), roiType,
                                   kBayerToRgbTolerance(cfg.dtype)));
    }

    // The LTRB cases once more with regions to the last column and row; the
    // partial cases of a batch with regions of their own for the images:
    // every odd image takes another origin and size, moved by the case's
    // phase. Either call exercises the case's own pattern, region type and
    // phase (the moved origins are even before the phase), no other case: it
    // resembles none.
    std::string what;
    if (op.minLtrb) {
        args.set_regions(ltrb_to_last_column_and_row(args.inputDesc));
        what = "LTRB regions to the last column and row";
    } else {
        if (cfg.roi != Roi::Partial || !has_image_pairs(cfg)) return;
        std::vector<VexotROI> rois = roiVec;
        const std::vector<VexotROI> varied = varied_roi(args.inputDesc, cfg.roi);
        for (Vexo32u i = 1; i < n; i += 2) {
            rois[i] = varied[i];
            rois[i].xywhROI.xy.x += op.phaseX;
            rois[i].xywhROI.xy.y += op.phaseY;
        }
        args.set_regions(rois);
        what = "regions of their own per image";
    }
    further_call<T>(
        Resembled::no_case(),
        image_blocks<T>(&args, dst, handle, cfg.dtype, goldenDesc, roiVec, roiVec, roiType,
                        {kBayerToRgbTolerance(cfg.dtype)}),
        [&] {
            std::vector<T> expected = dstInit;
            bayer_to_rgb_reference<T>(input.data(), args.inputDesc, expected.data(), goldenDesc, cfg.dtype,
                                      roiVec.data(), roiType, op.pattern);
            return expected;
        },
        [&] {
            return vexot_bayer_to_rgb(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.pattern,
                                      VexotImageBorderType::REFLECT_NO_EDGE, roi.data(), roiType, handle.get(),
                                      cfg.backend);
        },
        what);
}

// Whole-image cases with and without the 2 x 2 region, then partial regions
// in the four phases, for every pattern.
std::vector<WithParams<BayerToRgbParams>> bayer_to_rgb_cases() {
    const std::vector<LayoutConv> layouts{{Layout::PLN1, Layout::PKD3}, {Layout::PLN1, Layout::PLN3}};
    const std::vector<Size> sizes{{2, 36, 48}, {2, 36, 55}, {1, 45, 13}};
    std::vector<BayerToRgbParams> full, partial;
    for (VexotBayerPattern p : kPatterns) {
        full.push_back({p, 0, 0, false});
        full.push_back({p, 0, 0, true});
        for (int phaseY = 0; phaseY < 2; ++phaseY)
            for (int phaseX = 0; phaseX < 2; ++phaseX) partial.push_back({p, phaseX, phaseY, false});
    }
    std::vector<WithParams<BayerToRgbParams>> cases =
        with_params(make_configs(presets::kDefaultDTypes, layouts, {Roi::Full}, sizes), full);
    const std::vector<WithParams<BayerToRgbParams>> partialCases =
        with_params(make_configs(presets::kDefaultDTypes, layouts, {Roi::Partial}, sizes), partial);
    cases.insert(cases.end(), partialCases.begin(), partialCases.end());
    return cases;
}

class BayerToRgbTest : public SkipListTest<WithParams<BayerToRgbParams>> {};

TEST_P(BayerToRgbTest, Correctness) {
    const WithParams<BayerToRgbParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_bayer_to_rgb<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_DataExchange, BayerToRgbTest, testing::ValuesIn(bayer_to_rgb_cases()),
                         op_config_name<BayerToRgbParams>);

// ---- refusals ----

// The one argument of an otherwise valid call that leaves the contract.
enum class BayerFault : int {
    Pattern = 0,       // pattern 4, one past the last
    Border = 1,        // REPLICATE instead of REFLECT_NO_EDGE
    SrcChannels = 2,   // a three-channel source
    DstChannels = 3,   // a one-channel destination
    RoiWidth = 4,      // regions one pixel wide
    RoiHeight = 5,     // regions one pixel high
    LtrbWidth = 6,     // LTRB regions one column wide
    ClippedWidth = 7,  // regions running past the right edge
};

struct BayerToRgbNegativeParams {
    BayerFault fault;
    std::string name() const {
        switch (fault) {
        case BayerFault::Pattern: return "pattern4";
        case BayerFault::Border: return "replicate";
        case BayerFault::SrcChannels: return "src3ch";
        case BayerFault::DstChannels: return "dst1ch";
        case BayerFault::RoiWidth: return "roiw1";
        case BayerFault::RoiHeight: return "roih1";
        case BayerFault::LtrbWidth: return "ltrbw1";
        case BayerFault::ClippedWidth: return "clippedw1";
        }
        return "unknown";
    }
};

// The faults that lie in a region, each image's own.
bool region_fault(BayerFault fault) {
    return fault == BayerFault::RoiWidth || fault == BayerFault::RoiHeight || fault == BayerFault::LtrbWidth ||
           fault == BayerFault::ClippedWidth;
}

// Corrupts one region in place; returns the region type to pass.
VexotRoiType apply_roi_fault(VexotROI& r, const VexotDesc& d, BayerFault fault) {
    const int w = static_cast<int>(d.w), h = static_cast<int>(d.h);
    switch (fault) {
    case BayerFault::RoiWidth: r.xywhROI.roiWidth = 1; return XYWH;
    case BayerFault::RoiHeight: r.xywhROI.roiHeight = 1; return XYWH;
    case BayerFault::LtrbWidth: r.ltrbROI = VexotRoiLtrb{{w / 2, 0}, {w / 2, h - 1}}; return LTRB;
    case BayerFault::ClippedWidth: r.xywhROI.xy.x = w - 1; return XYWH;
    default: return XYWH;
    }
}

void run_bayer_to_rgb_negative(const TestConfig& cfg, const BayerToRgbNegativeParams& op) {
    TestConfig srcCfg = cfg, dstCfg = cfg;
    if (op.fault == BayerFault::SrcChannels) srcCfg.layoutIn = Layout::PLN3;
    if (op.fault == BayerFault::DstChannels) dstCfg.layoutOut = Layout::PLN1;
    VexotDesc srcDesc = make_src_descriptor(srcCfg, true);
    VexotDesc dstDesc = make_dst_descriptor(dstCfg, true);
    const VexotBayerPattern pattern =
        op.fault == BayerFault::Pattern ? static_cast<VexotBayerPattern>(4) : VexotBayerPattern_RGGB;
    const VexotImageBorderType border = op.fault == BayerFault::Border ? VexotImageBorderType::REPLICATE
                                                                       : VexotImageBorderType::REFLECT_NO_EDGE;
    const Vexo32u n = cfg.size.n;
    PinnedArray<VexotROI> roi(cfg.backend, n);
    const std::vector<VexotROI> roiVec = make_roi(srcDesc, Roi::Full);
    VexotRoiType roiType = XYWH;
    for (Vexo32u i = 0; i < n; ++i) {
        roi[i] = roiVec[i];
        roiType = apply_roi_fault(roi[i], srcDesc, op.fault);
    }

    std::vector<unsigned char> input(element_count(srcDesc));
    fill_input<unsigned char>(input.data(), input.size(), cfg.dtype, 0);
    DeviceTensor src(cfg.backend, byte_size(srcDesc, cfg.dtype));
    DeviceTensor dst(cfg.backend, byte_size(dstDesc, cfg.dtype));
    src.write(input.data(), input.size());

    VexoHandle handle(cfg.backend, n);
    const VexoStatus status = vexot_bayer_to_rgb(src.ptr(), &srcDesc, dst.ptr(), &dstDesc, pattern, border,
                                                 roi.data(), roiType, handle.get(), cfg.backend);
    handle.sync();
    EXPECT_NE(status, VEXO_SUCCESS) << "bayer_to_rgb accepted an illegal argument (" << op.name() << ")";

    // A region fault once more in the last image alone and once more in the
    // first image alone, every other image with its whole image as region (in
    // the fault's region type), so that a library that checks only image 0's
    // region, or only the last image's, accepts one of them.
    // The descriptors are built afresh: the case's call was handed its own.
    if (!region_fault(op.fault) || !has_image_pairs(cfg)) return;
    const VexotDesc srcOwn = make_src_descriptor(srcCfg, true), dstOwn = make_dst_descriptor(dstCfg, true);
    for (const AloneAt& alone : either_end_alone(n)) {
        std::vector<VexotROI> regions = roiVec;
        if (roiType == LTRB)
            for (VexotROI& r : regions)
                r.ltrbROI = VexotRoiLtrb{{0, 0}, {static_cast<int>(srcOwn.w) - 1, static_cast<int>(srcOwn.h) - 1}};
        apply_roi_fault(regions[alone.index], srcOwn, op.fault);
        CallArguments args(cfg.backend, srcOwn, dstOwn, regions);
        refused_further_call(
            Resembled::no_case(), args, handle,
            [&] {
                return vexot_bayer_to_rgb(src.ptr(), &args.srcDesc, dst.ptr(), &args.dstDesc, pattern, border,
                                          args.roi.data(), roiType, handle.get(), cfg.backend);
            },
            "bayer_to_rgb accepted an illegal argument (" + op.name() + ") in the " + alone.where + " image alone");
    }
}

class BayerToRgbNegativeTest : public SkipListTest<WithParams<BayerToRgbNegativeParams>> {};

TEST_P(BayerToRgbNegativeTest, Negative) {
    const WithParams<BayerToRgbNegativeParams>& p = GetParam();
    run_bayer_to_rgb_negative(p.cfg, p.op);
}

std::vector<WithParams<BayerToRgbNegativeParams>> bayer_to_rgb_negative_cases() {
    std::vector<BayerToRgbNegativeParams> faults;
    for (int f = 0; f <= static_cast<int>(BayerFault::ClippedWidth); ++f) faults.push_back({static_cast<BayerFault>(f)});
    return with_params(make_configs({DType::U8}, std::vector<LayoutConv>{{Layout::PLN1, Layout::PKD3}},
                                    {Roi::Full}, {presets::kDefaultSize}),
                       faults);
}

INSTANTIATE_TEST_SUITE_P(Image_DataExchange, BayerToRgbNegativeTest,
                         testing::ValuesIn(bayer_to_rgb_negative_cases()),
                         op_config_name<BayerToRgbNegativeParams>);

}  // namespace
