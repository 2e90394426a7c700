// Median filter: every region pixel replaced by the middle value of its
// k x k window, the window clamped into the region, compared exactly with
// the CPU reference on both backends with the source images behind a byte
// offset; the 8-bit types again with a stripe of the type's top value.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/intensity.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/further_call.hpp"
#include "framework/skip_list.hpp"
#include "framework/status_param.hpp"
#include "framework/tolerance.hpp"
#include "framework/window_filter_driver.hpp"
#include "reference/median_filter_ref.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;

struct MedianFilterParams {
    Vexo32u kernelSize;
    std::string name() const { return "k" + std::to_string(kernelSize); }
};

template <typename T>
void run_median_filter(const TestConfig& cfg, const MedianFilterParams& op) {
    // Input and output layouts agree: the destination descriptor is the
    // source one without its offset.
    ImageCase<T> c(cfg, window_offset_bytes(op.kernelSize), DstStart::CopyOfSource);
    median_filter_reference<T>(c.image, c.golden.data(), c.goldenDesc, cfg.dtype, c.roiVec.data(), XYWH, op.kernelSize);

    {
        auto [srcDev, srcDesc, dst, dstDesc, roi, handle] = call_operands(c);
        const VexoStatus status = vexot_median_filter(srcDev.ptr(), &srcDesc, dst.ptr(), &dstDesc, op.kernelSize,
                                                      VexotImageBorderType::REPLICATE, roi.data(), XYWH, handle.get(),
                                                      cfg.backend);
        ASSERT_EQ(status, VEXO_SUCCESS);
    }
    c.finish();
    {
        // The comparison reads the case's own descriptor copy and regions.
        const auto [actual, golden, dstDesc, roi] = own_copies(c);
        EXPECT_TRUE(compare_roi<T>(actual.data(), golden.data(), dstDesc, roi.data(), XYWH, 0.0));
    }

    const auto call = [&] {
        return vexot_median_filter(c.srcDev.ptr(), &c.srcDesc, c.dst.ptr(), &c.dstDesc, op.kernelSize,
                                   VexotImageBorderType::REPLICATE, c.roi.data(), XYWH, c.handle.get(), cfg.backend);
    };

    // The 8-bit types once more over the first 12 rows of every region, rows
    // 1 to 10 of them at the type's top value (255 in U8, 127 in I8): the
    // windows of the stripe's middle rows hold nothing else, so their middle
    // value is the top value, which a library whose value bins end one short
    // takes for the one below. The source and the regions are the case's own
    // again afterwards.
    if (cfg.dtype == DType::U8 || cfg.dtype == DType::I8) {
        std::vector<VexotROI> topRows = make_roi(c.inputDesc, cfg.roi);
        for (VexotROI& r : topRows) r.xywhROI.roiHeight = 12;
        std::vector<T> topped = c.src;
        const T top = from_double<T>(cfg.dtype == DType::U8 ? 255.0 : 127.0);
        for_each_roi_io(c.inputDesc, topRows.data(), XYWH,
                        [&](Vexo32u, Vexo32u, Vexo32u y, Vexo32u, std::size_t s, std::size_t) {
                            if (y >= 1 && y <= 10) topped[c.offsetElems + s] = top;
                        });
        c.srcDev.write(topped.data(), topped.size() * sizeof(T));
        c.set_regions(topRows);
        window_further_call(
            c, cfg, Resembled::no_case(), 0.0, kNoPerImageArrays,
            [&](T* out) {
                median_filter_reference<T>(topped.data() + c.offsetElems, out, c.goldenDesc, cfg.dtype,
                                           c.roiVec.data(), XYWH, op.kernelSize);
            },
            call, "12-row regions, rows 1 to 10 at the type's top value");
        c.set_regions(make_roi(c.inputDesc, cfg.roi));
        c.srcDev.write(c.src.data(), c.src.size() * sizeof(T));
        if (testing::Test::HasFatalFailure()) return;
    }

    // One kernel size serves the batch: only partial regions can differ.
    window_further_call_images_apart(
        c, cfg, ImagesApart::Regions, Resembled::no_case(), 0.0, kNoPerImageArrays,
        [&](Vexo32u, const VexotROI* rois, T* out) {
            median_filter_reference<T>(c.image, out, c.goldenDesc, cfg.dtype, rois, XYWH, op.kernelSize);
        },
        call);
}

class MedianFilterTest : public SkipListTest<WithParams<MedianFilterParams>> {};

TEST_P(MedianFilterTest, Correctness) {
    const WithParams<MedianFilterParams>& p = GetParam();
    dispatch_dtype<DType::U8, DType::F16, DType::F32, DType::I8>(p.cfg.dtype, [&](auto tag) {
        using T = typename decltype(tag)::type;
        run_median_filter<T>(p.cfg, p.op);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Image_Filter, MedianFilterTest,
    testing::ValuesIn(with_params(make_configs(presets::kDefaultDTypes, presets::kLayoutsFull,
                                               {Roi::Full, Roi::Partial},
                                               {presets::kDefaultSize, presets::kTailWidthSize, Size{1, 45, 13}}),
                                  std::vector<MedianFilterParams>{{3}, {5}, {7}, {9}})),
    op_config_name<MedianFilterParams>);

}  // namespace
