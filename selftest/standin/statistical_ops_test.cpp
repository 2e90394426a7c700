// Tests of the stand-in library's statistics and threshold entry points
// beyond what the suites' cases show: their own refusals at call time, and
// results and means that belong to the queued work on the Tavu backend.
#include <cstddef>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/config_param.hpp"
#include "framework/tensor_setup.hpp"

namespace {

using namespace vexotest;

constexpr VexotRoiType XYWH = VexotRoiType::XYWH;
constexpr Vexo32u kN = 2, kH = 4, kW = 6;

// Each test gets a fresh fixture whose buffers, regions and handle all belong to the backend under
// test. The helpers pass these shared members on and vary only the arguments a test wants to
// spoil, so a changed status can be traced to that argument.
class StatisticalOpsTest : public testing::TestWithParam<VexoBackend> {
protected:
    // Declared first because members are initialised in declaration order and the buffers, arrays
    // and handle below take b_ in their own initialisers.
    VexoBackend b_ = GetParam();
    VexotDesc desc_ = make_descriptor(TensorShape{kN, 3, kH, kW}, DType::U8, Layout::PKD3, true);
    std::size_t bytes_ = byte_size(desc_, DType::U8);
    DeviceTensor src_{b_, bytes_}, dst_{b_, bytes_};
    PinnedArray<VexotROI> roi_{b_, kN};
    // Results need 8 slots: 2 images times 4, three channels plus one for all channels together.
    // Threshold bounds have no all-channels slot, so 2 times 3 gives 6.
    PinnedArray<float> out_{b_, 8}, mean_{b_, 8}, lo_{b_, 6}, hi_{b_, 6};
    PinnedArray<unsigned long long> sum_{b_, 8};
    VexoHandle handle_{b_, kN};

    void SetUp() override {
        // Every value 10: means 10, deviations about 10 are 0.
        const std::vector<unsigned char> in(element_count(desc_), 10);
        src_.write(in.data(), bytes_);
        dst_.write(in.data(), bytes_);
        const std::vector<VexotROI> full = make_roi(desc_, Roi::Full);
        for (Vexo32u i = 0; i < kN; ++i) roi_[i] = full[i];
        // The zeros in out_ also serve as a marker: a later non-zero deviation shows that the
        // queued work has written it.
        for (std::size_t i = 0; i < 8; ++i) {
            out_[i] = 0.0f;
            mean_[i] = 10.0f;
            sum_[i] = 0;
        }
        for (std::size_t i = 0; i < 6; ++i) {
            lo_[i] = 0.0f;
            hi_[i] = 255.0f;
        }
    }

    VexoStatus mean(void* out, Vexo32u len) {
        return vexot_tensor_mean(src_.ptr(), &desc_, out, len, roi_.data(), XYWH, handle_.get(), b_);
    }
    VexoStatus stddev(void* out, Vexo32u len, float* means) {
        return vexot_tensor_stddev(src_.ptr(), &desc_, out, len, means, roi_.data(), XYWH, handle_.get(), b_);
    }
    VexoStatus threshold(float* lo, float* hi) {
        return vexot_threshold(src_.ptr(), &desc_, dst_.ptr(), &desc_, lo, hi, roi_.data(), XYWH, handle_.get(), b_);
    }
};

TEST_P(StatisticalOpsTest, RefusesItsOwnArgumentsAtCallTime) {
    // Allocated on the Tavu backend whichever backend is under test, so both are handed device
    // memory where they expect a host-accessible array.
    DeviceTensor device(VEXO_TAVU_BACKEND, 256);
    // The unspoiled call has to succeed first; otherwise the refusals below could come from the
    // shared setup.
    ASSERT_EQ(mean(out_.data(), 8), VEXO_SUCCESS);
    // One slot short of the 8 that two three-channel images need.
    EXPECT_EQ(mean(out_.data(), 7), VEXO_ERROR_INSUFFICIENT_DST_BUFFER_LENGTH);
    EXPECT_EQ(mean(nullptr, 8), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(mean(device.ptr(), 8), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(stddev(out_.data(), 8, nullptr), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(stddev(out_.data(), 8, static_cast<float*>(device.ptr())), VEXO_ERROR_INVALID_ARGUMENTS);
    // 64-bit sums need twice the bytes of a float array of the same length.
    PinnedArray<float> shortSum(b_, 8);
    // Eight floats take 32 bytes, while eight 64-bit sums take 64.
    if (b_ == VEXO_TAVU_BACKEND) {
        EXPECT_EQ(vexot_tensor_sum(src_.ptr(), &desc_, shortSum.data(), 8, roi_.data(), XYWH, handle_.get(), b_),
                  VEXO_ERROR_INVALID_ARGUMENTS);
    }
    EXPECT_EQ(vexot_tensor_sum(src_.ptr(), &desc_, sum_.data(), 8, roi_.data(), XYWH, handle_.get(), b_),
              VEXO_SUCCESS);
    VexotDesc twoChannels = make_descriptor(TensorShape{kN, 2, kH, kW}, DType::U8, Layout::PLN3, true);
    EXPECT_EQ(vexot_tensor_max(src_.ptr(), &twoChannels, out_.data(), 8, roi_.data(), XYWH, handle_.get(), b_),
              VEXO_ERROR_INVALID_SRC_CHANNELS);
    VexotDesc i16 = make_descriptor(TensorShape{kN, 3, kH, kW}, DType::I16, Layout::PKD3, true);
    DeviceTensor wide(b_, byte_size(i16, DType::I16));
    EXPECT_EQ(vexot_tensor_min(wide.ptr(), &i16, out_.data(), 8, roi_.data(), XYWH, handle_.get(), b_),
              VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE);
    // Only the second image's region is spoiled, 7 columns in an image 6 wide, so a check of the
    // first region alone would miss it. The width is put back because the threshold calls below
    // use the same regions.
    roi_[1].xywhROI.roiWidth = kW + 1;
    EXPECT_EQ(mean(out_.data(), 8), VEXO_ERROR_OUT_OF_BOUND_SRC_ROI);
    roi_[1].xywhROI.roiWidth = kW;
    ASSERT_EQ(threshold(lo_.data(), hi_.data()), VEXO_SUCCESS);
    EXPECT_EQ(threshold(nullptr, hi_.data()), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(threshold(lo_.data(), static_cast<float*>(device.ptr())), VEXO_ERROR_INVALID_ARGUMENTS);
    // Lets the accepted calls finish while the arrays they use still exist.
    handle_.sync();
}

// On the Tavu backend the results are written, and the means read, when the
// stream is synchronised, not at the call.
TEST_P(StatisticalOpsTest, ResultsAndMeansBelongToTheQueuedWork) {
    ASSERT_EQ(stddev(out_.data(), 8, mean_.data()), VEXO_SUCCESS);
    // Changing the means after the call shows when they are read. Read at the call they are 10 and
    // the deviation is 0; read at synchronisation they are 13, and every pixel of 10 gives
    // sqrt((10 - 13)^2) = 3.
    for (std::size_t i = 0; i < 8; ++i) mean_[i] = 13.0f;
    if (b_ == VEXO_TAVU_BACKEND) {
        EXPECT_EQ(out_[0], 0.0f) << "written before the synchronisation";
    }
    handle_.sync();
    const float expected = b_ == VEXO_TAVU_BACKEND ? 3.0f : 0.0f;
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(out_[i], expected) << "slot " << i;
    ASSERT_EQ(vexot_tensor_sum(src_.ptr(), &desc_, sum_.data(), 8, roi_.data(), XYWH, handle_.get(), b_),
              VEXO_SUCCESS);
    handle_.sync();
    // One channel of one image has 4 x 6 = 24 pixels of 10, hence 240; slot 3 adds the three
    // channels, hence 720.
    EXPECT_EQ(sum_[0], 240u);
    EXPECT_EQ(sum_[3], 720u);
}

// GoogleTest accepts only unique names of letters, digits and underscores here.
std::string backend_name(const testing::TestParamInfo<VexoBackend>& info) {
    return info.param == VEXO_TAVU_BACKEND ? "TAVU" : "HOST";
}

INSTANTIATE_TEST_SUITE_P(Backends, StatisticalOpsTest, testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND),
                         backend_name);

}  // namespace
