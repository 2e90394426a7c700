// Prewitt filter: the 3 x 3 Prewitt gradient in x, in y, or its magnitude
// of every region pixel, the window clamped into the region, checked against
// the CPU reference on both backends with the source images 12 bytes into
// their buffer; and the negative suite, which expects an unknown type, a
// constant border and a one-channel destination of a three-channel source to
// be refused.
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
#include "framework/tolerance.hpp"
#include "framework/window_filter_driver.hpp"
#include "reference/prewitt_filter_ref.hpp"

namespace {

using namespace vexotest;

// Two parameterised suites drive the same library call. The correctness path has the CPU reference
// fill the golden buffer, makes the call, finishes the case and compares the regions, then hands a
// reference and a call lambda to the further-call driver for regions that differ between images.
// The negative path makes a single call with one bad argument and judges only the returned status,
// not pixels.
constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

// Any value other than 0 and 1 maps to "gradXY", so 3 would read like type 2; the negative records
// print the number instead.
std::string gradient_name(Vexo32u type) { return type == 0 ? "gradX" : (type == 1 ? "gradY" : "gradXY"); }

struct PrewittFilterParams {
    Vexo32u prewittType;
    std::string name() const { return gradient_name(prewittType); }
};

constexpr Tolerance kPrewittFilterTolerance{1, 1, 1, 0.01, 0.001};

template <typename T>
void run_prewitt_filter(const TestConfig& cfg, const PrewittFilterParams& op) {
    // The record carries no kernel size because the window is 3 x 3 for every type, hence the
    // literal 3.
    ImageCase<T> c(cfg, window_offset_bytes(3), DstStart::Salt1);
    prewitt_filter_reference<T>(c.image, c.inputDesc, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH,
                                op.prewittType);

    {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        // A failed ASSERT returns from this function, so neither the comparison nor the further
        // call runs on output of a refused call.
        ASSERT_EQ(vexot_prewitt_filter(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.prewittType,
                                       VexotImageBorderType::REPLICATE, roi.data(), XYWH, handle.get(), cfg.backend),
                  VEXO_SUCCESS);
    }
    // Has to stay between the call and own_copies, whose output buffer is compared next.
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roiVec] = own_copies(c);
        // EXPECT records a mismatch without returning, so the further call still runs after a
        // failed comparison.
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roiVec.data(), XYWH,
                                   kPrewittFilterTolerance(cfg.dtype)));
    }

    // The type serves the batch: only partial regions can differ.
    window_further_call_images_apart(
        c, cfg, ImagesApart::Regions, Resembled::no_case(), kPrewittFilterTolerance(cfg.dtype), kNoPerImageArrays,
        [&](Vexo32u, const VexotROI* rois, T* out) {
            // The image index is ignored since one type holds for the whole batch; only the
            // regions passed in vary.
            prewitt_filter_reference<T>(c.image, c.inputDesc, out, c.goldenDesc, cfg.dtype, rois, XYWH, op.prewittType);
        },
        [&] {
            // The operands are read from the case when the lambda runs, not when it is created, so
            // regions set in between are the ones used.
            return vexot_prewitt_filter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, op.prewittType,
                                        VexotImageBorderType::REPLICATE, c.roi.data(), XYWH, c.handle.get(),
                                        cfg.backend);
        });
}

class PrewittFilterTest : public SkipListTest<WithParams<PrewittFilterParams>> {};

TEST_P(PrewittFilterTest, Correctness) {
    const WithParams<PrewittFilterParams>& p = GetParam();
    // Turns the runtime dtype into the element type T; a dtype added to the sweep has to be listed
    // here as well.
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_prewitt_filter<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(Image_Filter, PrewittFilterTest,
                         testing::ValuesIn(with_params(layout_sweep_configs(presets::kDefaultDTypes),
                                                       std::vector<PrewittFilterParams>{{0}, {1}, {2}})),
                         op_config_name<PrewittFilterParams>);

// ---- negative suite --------------------------------------------------------

struct PrewittFilterNegativeParams {
    Vexo32u prewittType;
    VexotImageBorderType borderType;
    bool singleChannelDst;
    std::string name() const {
        // Suffixes appear only for the unusual settings, which keeps the names distinct: {3,
        // REPLICATE, false} gives "type3", {0, CONSTANT, false} "type0_constant" and {0,
        // REPLICATE, true} "type0_dstC1".
        return "type" + std::to_string(prewittType) +
               (borderType != VexotImageBorderType::REPLICATE ? "_constant" : "") + (singleChannelDst ? "_dstC1" : "");
    }
};

void run_prewitt_filter_negative(const TestConfig& cfg, const PrewittFilterNegativeParams& op) {
    NegativeImageCase c(cfg);
    if (op.singleChannelDst) {
        // Only the descriptor is replaced, keeping batch, height, width and dtype, so the channel
        // count and layout are what disagree with the PKD3 source.
        c.dstDesc = make_descriptor({cfg.size.n, 1, cfg.size.h, cfg.size.w}, cfg.dtype, Layout::PLN1, true);
    }
    const VexoStatus status = vexot_prewitt_filter(c.src.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, op.prewittType,
                                                   op.borderType, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    // Syncs before the status is checked and before the case goes out of scope, whether or not the
    // call was accepted.
    c.handle.sync();
    // Any status other than success passes; the particular error code is not pinned.
    EXPECT_NE(status, VEXO_SUCCESS) << "prewitt_filter accepted out-of-contract arguments (" << op.name() << ")";
}

class PrewittFilterNegativeTest : public SkipListTest<WithParams<PrewittFilterNegativeParams>> {};

TEST_P(PrewittFilterNegativeTest, Negative) {
    const WithParams<PrewittFilterNegativeParams>& p = GetParam();
    run_prewitt_filter_negative(p.cfg, p.op);
}

// Each record breaks one argument and keeps the others valid (type 0, REPLICATE, matching
// channels), so an accepted call points at the check that did not fire. PKD3 supplies the
// three-channel source the last record needs.
INSTANTIATE_TEST_SUITE_P(
    Image_Filter, PrewittFilterNegativeTest,
    testing::ValuesIn(with_params(make_configs({DType::U8}, {Layout::PKD3}, {Roi::Full}, {presets::kDefaultSize}),
                                  std::vector<PrewittFilterNegativeParams>{
                                      {3, VexotImageBorderType::REPLICATE, false},
                                      {0, VexotImageBorderType::CONSTANT, false},
                                      {0, VexotImageBorderType::REPLICATE, true}})),
    op_config_name<PrewittFilterNegativeParams>);

}  // namespace
