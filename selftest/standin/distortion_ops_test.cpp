// Tests of the stand-in library's perspective warp, fisheye, lens correction,
// JPEG and phase entry points beyond what the suites' cases show: their own
// refusals at call time, parameter arrays read when the work runs, and a
// source point that is not finite.
#include <cmath>
#include <cstddef>
#include <functional>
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
constexpr Vexo32u kN = 2, kH = 8, kW = 12;

// One U8 PLN1 batch of 2x8x12 on a backend, with every parameter array of the
// five entry points valid.
class DistortionOpsTest : public testing::TestWithParam<VexoBackend> {
protected:
    VexoBackend b_ = GetParam();
    VexotDesc desc_ = make_descriptor(TensorShape{kN, 1, kH, kW}, DType::U8, Layout::PLN1, true);
    std::size_t bytes_ = byte_size(desc_, DType::U8);
    VexotDesc td_ = table_desc();
    DeviceTensor src_{b_, bytes_}, dst_{b_, bytes_};
    PinnedArray<VexotROI> roi_{b_, kN};
    PinnedArray<float> persp_{b_, 9 * kN}, cam_{b_, 9 * kN}, coeff_{b_, 8 * kN};
    PinnedArray<float> rowT_{b_, kN * kH * kW}, colT_{b_, kN * kH * kW};
    PinnedArray<int> quality_{b_, kN};
    VexoHandle handle_{b_, kN};

    void SetUp() override {
        std::vector<unsigned char> in(element_count(desc_));
        fill_input<unsigned char>(in.data(), in.size(), DType::U8, 0);
        src_.write(in.data(), bytes_);
        reset_dst();
        const std::vector<VexotROI> full = make_roi(desc_, Roi::Full);
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (Vexo32u i = 0; i < kN; ++i) {
            roi_[i] = full[i];
            quality_[i] = 50;
            for (int k = 0; k < 9; ++k) persp_[i * 9 + k] = cam_[i * 9 + k] = identity[k];
            for (int k = 0; k < 8; ++k) coeff_[i * 8 + k] = 0.0f;
        }
    }

    static VexotDesc table_desc() {
        VexotDesc td = make_descriptor(TensorShape{kN, 1, kH, kW}, DType::F32, Layout::PLN1, false);
        return td;
    }

    void reset_dst() {
        const std::vector<unsigned char> z(bytes_, 3);
        dst_.write(z.data(), bytes_);
    }

    std::vector<unsigned char> result() {
        handle_.sync();
        std::vector<unsigned char> out(bytes_);
        dst_.read(out.data(), bytes_);
        return out;
    }

    unsigned char at(const std::vector<unsigned char>& v, Vexo32u n, Vexo32u y, Vexo32u x) const {
        return v[plane_index(desc_, plane_base(desc_, n, 0), y, x)];
    }

    VexoStatus warp(VexotInterpolationType interp, float* persp) {
        return vexot_warp_perspective(src_.ptr(), &desc_, dst_.ptr(), &desc_, persp, interp, roi_.data(), XYWH,
                                      handle_.get(), b_);
    }
    VexoStatus lens(float* row, float* col, VexotDesc* td, float* cam, float* coeff) {
        return vexot_lens_correction(src_.ptr(), &desc_, dst_.ptr(), &desc_, row, col, td, cam, coeff, roi_.data(),
                                     XYWH, handle_.get(), b_);
    }
    VexoStatus jpeg(int* quality) {
        return vexot_jpeg_compression_distortion(src_.ptr(), &desc_, dst_.ptr(), &desc_, quality, roi_.data(), XYWH,
                                                 handle_.get(), b_);
    }
};

TEST_P(DistortionOpsTest, RefusesItsOwnArgumentsAtCallTime) {
    DeviceTensor device(VEXO_TAVU_BACKEND, 4096);
    float* devF = static_cast<float*>(device.ptr());
    ASSERT_EQ(warp(VexotInterpolationType::BILINEAR, persp_.data()), VEXO_SUCCESS);
    EXPECT_EQ(warp(VexotInterpolationType::BICUBIC, persp_.data()), VEXO_ERROR_NOT_IMPLEMENTED);
    EXPECT_EQ(warp(VexotInterpolationType::NEAREST_NEIGHBOR, nullptr), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(warp(VexotInterpolationType::NEAREST_NEIGHBOR, devF), VEXO_ERROR_INVALID_ARGUMENTS);

    ASSERT_EQ(lens(rowT_.data(), colT_.data(), &td_, cam_.data(), coeff_.data()), VEXO_SUCCESS);
    EXPECT_EQ(lens(nullptr, colT_.data(), &td_, cam_.data(), coeff_.data()), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(lens(rowT_.data(), colT_.data(), nullptr, cam_.data(), coeff_.data()), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(lens(rowT_.data(), colT_.data(), &td_, devF, coeff_.data()), VEXO_ERROR_INVALID_ARGUMENTS);
    EXPECT_EQ(lens(rowT_.data(), colT_.data(), &td_, cam_.data(), nullptr), VEXO_ERROR_INVALID_ARGUMENTS);
    VexotDesc u8Table = td_;
    u8Table.dataType = VexotDataType::U8;
    EXPECT_EQ(lens(rowT_.data(), colT_.data(), &u8Table, cam_.data(), coeff_.data()),
              VEXO_ERROR_INVALID_PARAMETER_DATATYPE);
    VexotDesc narrowTable = td_;
    narrowTable.w = kW - 1;
    EXPECT_EQ(lens(rowT_.data(), colT_.data(), &narrowTable, cam_.data(), coeff_.data()),
              VEXO_ERROR_INVALID_DIM_LENGTHS);

    ASSERT_EQ(jpeg(quality_.data()), VEXO_SUCCESS);
    EXPECT_EQ(jpeg(nullptr), VEXO_ERROR_INVALID_ARGUMENTS);

    // An element type the operations do not take.
    VexotDesc i16 = make_descriptor(TensorShape{kN, 1, kH, kW}, DType::I16, Layout::PLN1, true);
    DeviceTensor wide(b_, byte_size(i16, DType::I16)), wideDst(b_, byte_size(i16, DType::I16));
    EXPECT_EQ(vexot_fisheye(wide.ptr(), &i16, wideDst.ptr(), &i16, roi_.data(), XYWH, handle_.get(), b_),
              VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE);
    EXPECT_EQ(vexot_phase(wide.ptr(), wide.ptr(), &i16, wideDst.ptr(), &i16, roi_.data(), XYWH, handle_.get(), b_),
              VEXO_ERROR_INVALID_SRC_OR_DST_DATATYPE);
    result();
}

// The matrices and qualities are read when the work runs: on the Tavu backend
// a change made after the call and before the synchronisation is what counts.
TEST_P(DistortionOpsTest, ParameterArraysAreReadWhenTheWorkRuns) {
    ASSERT_EQ(warp(VexotInterpolationType::NEAREST_NEIGHBOR, persp_.data()), VEXO_SUCCESS);
    persp_[2] = 1.0f;  // image 0 shifted one column to the right
    const std::vector<unsigned char> shifted = result();
    reset_dst();
    persp_[2] = 0.0f;
    ASSERT_EQ(warp(VexotInterpolationType::NEAREST_NEIGHBOR, persp_.data()), VEXO_SUCCESS);
    const std::vector<unsigned char> plain = result();
    if (b_ == VEXO_TAVU_BACKEND) {
        EXPECT_EQ(at(shifted, 0, 3, 4), at(plain, 0, 3, 5));
        EXPECT_EQ(at(shifted, 0, 3, kW - 1), 0);  // past the region: black
    } else {
        EXPECT_EQ(shifted, plain);
    }
    EXPECT_EQ(at(shifted, 1, 3, 4), at(plain, 1, 3, 4));  // image 1 keeps its own matrix
}

// A matrix whose denominator is zero makes every source point non-finite:
// the output is black, and nothing is read outside the image.
TEST_P(DistortionOpsTest, NonFiniteSourcePointsAreBlack) {
    for (int k = 6; k < 9; ++k) persp_[k] = 0.0f;
    for (auto interp : {VexotInterpolationType::NEAREST_NEIGHBOR, VexotInterpolationType::BILINEAR}) {
        reset_dst();
        ASSERT_EQ(warp(interp, persp_.data()), VEXO_SUCCESS);
        const std::vector<unsigned char> out = result();
        for (Vexo32u y = 0; y < kH; ++y)
            for (Vexo32u x = 0; x < kW; ++x) EXPECT_EQ(at(out, 0, y, x), 0) << x << "," << y;
    }
    // A zero focal length in the lens model alike.
    cam_[0] = 0.0f;
    reset_dst();
    ASSERT_EQ(lens(rowT_.data(), colT_.data(), &td_, cam_.data(), coeff_.data()), VEXO_SUCCESS);
    const std::vector<unsigned char> out = result();
    for (Vexo32u y = 0; y < kH; ++y)
        for (Vexo32u x = 0; x < kW; ++x) EXPECT_EQ(at(out, 0, y, x), 0) << x << "," << y;
}

std::string backend_name(const testing::TestParamInfo<VexoBackend>& info) {
    return info.param == VEXO_TAVU_BACKEND ? "TAVU" : "HOST";
}

INSTANTIATE_TEST_SUITE_P(Backends, DistortionOpsTest, testing::Values(VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND),
                         backend_name);

}  // namespace
