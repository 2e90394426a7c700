// What the geometric suites (crop, flip, crop-and-patch,
// crop-mirror-normalize, the resize suites, rotate, the warps, remap, lens
// correction, fisheye, phase, JPEG distortion) share:
// - the interpolation's case-name token and tolerance rule, and the
//   configurations of the resampling suites;
// - the first other value of a further call whose case is not listed;
// - the image taller than wide of the further calls of the warps, the lens
//   correction and the fisheye;
// - the case owners RegionCase (the region-sized block at the top-left corner
//   of each destination image) and ResizeCase (the block of each image's
//   destination size): they build what a case's own call is handed and what
//   its own comparison reads, and make its further calls through the one
//   further-call step (further_call.hpp); the suite writes its own call and
//   comparison;
// - the values the resize suites, the warps, the rotation, the remap and the
//   JPEG distortion use in their cases and hand the images of their further
//   calls (self-tests read them and check that none of them puts a
//   nearest-neighbour sample or a quantisation quotient near a tie).
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_memory.hpp"
#include "framework/compare.hpp"
#include "framework/config_param.hpp"
#include "framework/dtype.hpp"
#include "framework/further_call.hpp"
#include "framework/tensor_setup.hpp"
#include "framework/tolerance.hpp"

namespace vexotest {

// ---- interpolation ----------------------------------------------------------

// "NN" for nearest neighbour, "BILINEAR" for every other value.
inline std::string interp_token(VexotInterpolationType i) {
    return i == VexotInterpolationType::NEAREST_NEIGHBOR ? "NN" : "BILINEAR";
}

// Nearest-neighbour results are compared exactly, every other interpolation
// within the shared rounding tolerance of the element type.
inline double interp_tolerance(DType dt, VexotInterpolationType interp) {
    return interp == VexotInterpolationType::NEAREST_NEIGHBOR ? 0.0 : kRoundingTolerance(dt);
}

// The configurations of the resampling suites (resize, resize-crop-mirror,
// resize-mirror-normalize, affine warp, remap): every layout pair, both region
// modes, 2x36x48 and 2x36x55.
inline std::vector<TestConfig> resampling_configs() {
    using namespace presets;
    return make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, kLayoutsFullConv, {Roi::Full, Roi::Partial},
                        {kDefaultSize, kTailWidthSize});
}

// ---- the cases a further call resembles -------------------------------------

// The first of `candidates` (parameter records of the running suite, none of
// them the running case's) whose case of configuration cfg the skip list
// does not list, or nullptr when every one is listed: the other value of a
// further call, chosen so that the skip list keeps its effect.
template <typename P>
const P* first_unlisted_case(const TestConfig& cfg, const std::vector<P>& candidates) {
    for (const P& p : candidates)
        if (!behaviour_listed(case_name_of(cfg, p))) return &p;
    return nullptr;
}
// The pointer points into candidates: a temporary list would leave it dangling.
template <typename P>
const P* first_unlisted_case(const TestConfig& cfg, std::vector<P>&& candidates) = delete;

// ---- the case owners ----------------------------------------------------------

// The expected output of a further call: `start` with reference(out) run into
// it, or, for a reference that takes an image index, image i's block from
// reference(i, out) run with image i's values and region given to every
// image (per_image_expected).
template <typename T, typename Reference>
std::vector<T> expected_from(const std::vector<T>& start, const VexotDesc& desc, Reference reference) {
    if constexpr (std::is_invocable_v<Reference&, Vexo32u, T*>) {
        return per_image_expected(start, desc, reference);
    } else {
        std::vector<T> out = start;
        reference(out.data());
        return out;
    }
}

// What the case owners of these suites share: the case's descriptors and
// regions (CallArguments), the source batch filled with the flat pattern
// (salt 0), the destination's start from a second fill (salt 1) unless the
// owner starts it otherwise, the expected output started from it, the
// read-back and both operands.
template <typename T>
struct GeometricBuffers : CallArguments {
    DType dtype;
    Roi mode;
    std::size_t srcCount, dstCount, srcBytes, dstBytes;
    std::vector<T> input, dstInit, golden, actual;
    DeviceTensor src, dst;

    GeometricBuffers(const TestConfig& cfg, const VexotDesc& srcD, const VexotDesc& dstD)
        : CallArguments(cfg.backend, srcD, dstD, make_roi(srcD, cfg.roi)),
          dtype(cfg.dtype),
          mode(cfg.roi),
          srcCount(element_count(srcD)),
          dstCount(element_count(dstD)),
          srcBytes(byte_size(srcD, cfg.dtype)),
          dstBytes(byte_size(dstD, cfg.dtype)),
          input(srcCount),
          dstInit(dstCount),
          golden(dstCount),
          actual(dstCount),
          src(cfg.backend, srcBytes),
          dst(cfg.backend, dstBytes) {
        fill_input<T>(input.data(), srcCount, cfg.dtype, 0);
        fill_input<T>(dstInit.data(), dstCount, cfg.dtype, 1);
        golden = dstInit;
    }

    // Both operands to the backend: the source, and the destination's start.
    void upload() {
        src.write(input.data(), srcBytes);
        dst.write(dstInit.data(), dstBytes);
    }

    void read_back() { dst.read(actual.data(), dstBytes); }

protected:
    // One further call of the case (the further-call step): the expected
    // output from the suite's reference (expected_from, started from
    // dstInit; the reference reads the case's own descriptors, regions and
    // sizes and the suite's own parameter vectors); call() hands the library
    // its parameter arrays afresh from those vectors and returns the status;
    // the blocks `blocks` at the top-left corner of every destination image
    // are compared within bound, or image i's within bounds[i].
    template <typename Reference, typename Call>
    void further_call_on_blocks(const Resembled& resembled, const std::vector<VexotROI>& blocks,
                                const std::vector<Bound>& bounds, VexoHandle& handle, Reference reference, Call call,
                                const CallName& what) {
        further_call<T>(resembled,
                        image_blocks<T>(this, dst, handle, dtype, goldenDesc, blocks, blocks, VexotRoiType::XYWH, bounds),
                        [&] { return expected_from(dstInit, goldenDesc, reference); }, call, what);
    }
};

// The buffers of one case of the suites whose result is a region-sized block
// at the top-left corner of each destination image (crop, flip,
// crop-mirror-normalize, rotate, the warps, remap, lens correction, fisheye,
// phase): padded source and destination descriptors of the case's layouts,
// one XYWH region per image, and the destination and the expected output
// started either from the second fill or from a copy of the source. Every
// layout pair of these suites keeps the channel count: one size serves both
// buffers. The suite's own comparison reads own_copies(k): the region-sized
// blocks through the case's own descriptor and regions.
template <typename T>
struct RegionCase : GeometricBuffers<T> {
    using B = GeometricBuffers<T>;

    RegionCase(const TestConfig& cfg, DstStart start)
        : B(cfg, make_src_descriptor(cfg, true), make_dst_descriptor(cfg, true)) {
        if (start == DstStart::CopyOfSource) B::golden = B::dstInit = B::input;
    }

    // One further call of the case, with the regions now in roiVec, its
    // region-sized blocks compared within bound, or image i's within
    // bounds[i].
    template <typename Reference, typename Call>
    void further_call(const Resembled& resembled, const std::vector<Bound>& bounds, VexoHandle& handle,
                      Reference reference, Call call, const CallName& what) {
        B::further_call_on_blocks(resembled, B::roiVec, bounds, handle, reference, call, what);
    }
    template <typename Reference, typename Call>
    void further_call(const Resembled& resembled, Bound bound, VexoHandle& handle, Reference reference, Call call,
                      const CallName& what) {
        further_call(resembled, std::vector<Bound>{bound}, handle, reference, call, what);
    }

    // The same with the regions `regions` (one per image); the case's
    // regions are back to those of its mode afterwards.
    template <typename Bounds, typename Reference, typename Call>
    void further_call_with_regions(const std::vector<VexotROI>& regions, const Resembled& resembled,
                                   const Bounds& bounds, VexoHandle& handle, Reference reference, Call call,
                                   const CallName& what) {
        B::set_regions(regions);
        further_call(resembled, bounds, handle, reference, call, what);
        B::set_regions(make_roi(B::inputDesc, B::mode));
    }

    // The same with the regions of odd images moved (varied_roi of the case's
    // region mode: whole images stay whole), so that a library that reads
    // image 0's region for every image fails.
    template <typename Bounds, typename Reference, typename Call>
    void further_call_odd_regions_moved(const Resembled& resembled, const Bounds& bounds, VexoHandle& handle,
                                        Reference reference, Call call, const CallName& what) {
        further_call_with_regions(varied_roi(B::inputDesc, B::mode), resembled, bounds, handle, reference, call,
                                  what);
    }
};

// The image of the further call over regions taller than wide: one image 13
// columns wide and 45 rows high. The cases' images are 48 or 55 wide and 36
// high, so every row of their regions lies above the column of the region's
// right edge, and a sampler that tests or clamps a sample's row against that
// edge instead of the region's bottom passes them all. On this image the whole
// region {0, 0, 13, 45} and the partial one {3, 11, 6, 22} (make_roi) both have
// rows far below it: such a sampler takes them for outside.
inline constexpr Size kTallImageSize{1, 45, 13};

// The configuration cfg on kTallImageSize: its backend, element type,
// layouts and region mode on the taller image.
inline TestConfig on_tall_image(TestConfig cfg) {
    cfg.size = kTallImageSize;
    return cfg;
}

// Whether cfg's size is kDefaultSize.
inline bool has_default_size(const TestConfig& cfg) {
    return cfg.size.n == presets::kDefaultSize.n && cfg.size.h == presets::kDefaultSize.h &&
           cfg.size.w == presets::kDefaultSize.w;
}

// Whether the case of configuration cfg makes the further call on the taller
// image. The call takes nothing of the case's own size: of the cases that
// differ in their size alone, the one of kDefaultSize makes it, and the
// others would only repeat it.
inline bool makes_tall_image_call(const TestConfig& cfg) { return has_default_size(cfg); }

// The destination sizes of the resize suites' cases: scaled up and down
// (resize, resize-crop-mirror), at a ratio of no small whole numbers
// (resize), and resize-mirror-normalize's 18 rows at 24 or 27 columns.
inline constexpr VexotImagePatch kResizeUpSize{72, 54};
inline constexpr VexotImagePatch kResizeDownSize{24, 18};
inline constexpr VexotImagePatch kResizeOddRatioSize{37, 53};
inline constexpr Vexo32u kRmnDstH = 18;
inline constexpr VexotImagePatch kRmnSize{24, kRmnDstH};
inline constexpr VexotImagePatch kRmnWideSize{27, kRmnDstH};
inline constexpr std::array<VexotImagePatch, 5> kResizePresetSizes{kResizeUpSize, kResizeDownSize,
                                                                   kResizeOddRatioSize, kRmnSize, kRmnWideSize};

// The destination sizes of the n images in the further call of a resize
// case whose preset size is `preset`: even images the preset's own, which
// the destination descriptor has too, odd ones a size smaller in both
// directions, which only the size array tells the library. The smaller width
// is a multiple of 16 and the smaller height a multiple of 4: with the
// regions' widths (48, 55, 24, 27, and 28 and 31 of the odd images' own
// partial regions, varied_roi) and heights (36, 18, and 14), a
// nearest-neighbour sample point (k + 1/2) * region / size then never lies
// halfway between two texels, so the odd images' exact comparison does not
// hang on how a library rounds a tie.
inline std::vector<VexotImagePatch> resize_further_sizes(const VexotImagePatch& preset, Vexo32u n) {
    const VexotImagePatch smaller{(preset.width - 1) / 16 * 16, (preset.height - 1) / 4 * 4};
    return alternating(n, preset, smaller);
}

// The buffers of one case of the resize suites (resize, resize-crop-mirror,
// resize-mirror-normalize): the source batch in the case's input layout, a
// destination batch of its own size (dstW x dstH, the output layout's
// channels), one XYWH source region and one destination size per image, the
// source filled with the flat pattern (salt 0), the destination and the
// expected output started from a second fill (salt 1). The comparison covers
// the block of each image's destination size (compared_blocks): at the
// preset's size, the whole dstW x dstH image of every destination image.
template <typename T>
struct ResizeCase : GeometricBuffers<T> {
    using B = GeometricBuffers<T>;
    PinnedArray<VexotImagePatch> dstSizes;     // handed to the library
    std::vector<VexotImagePatch> dstSizesVec;  // the case's own copy of the sizes

    ResizeCase(const TestConfig& cfg, Vexo32u dstW, Vexo32u dstH)
        : B(cfg, resize_src_descriptor(cfg), resize_dst_descriptor(cfg, dstW, dstH)),
          dstSizes(cfg.backend, cfg.size.n),
          dstSizesVec(cfg.size.n, VexotImagePatch{dstW, dstH}) {
        restore();
    }

    // The case's descriptors, regions and sizes into what the library is
    // handed.
    void restore() override {
        B::restore();
        for (std::size_t i = 0; i < dstSizesVec.size(); ++i) dstSizes[i] = dstSizesVec[i];
    }

    // One further call of the case in which the images have sizes of their
    // own (resize_further_sizes: odd images a smaller size, even ones the
    // preset's), values of their own (the suite's call and reference give
    // them) and, in a partial-region case, regions of their own (varied_roi):
    // the resize references take one region, one size and one value set per
    // image. Every image's block of its own size is compared within
    // tolerance. The case's sizes and regions are back to its own afterwards.
    template <typename Reference, typename Call>
    void further_call_odd_sizes_and_regions_moved(const Resembled& resembled, double tolerance, VexoHandle& handle,
                                                  Reference reference, Call call, const CallName& what) {
        const std::vector<VexotImagePatch> own = dstSizesVec;
        dstSizesVec = resize_further_sizes(preset_size(), B::goldenDesc.n);
        B::set_regions(varied_roi(B::inputDesc, B::mode));
        B::further_call_on_blocks(resembled, compared_blocks(), {tolerance}, handle, reference, call, what);
        dstSizesVec = own;
        B::set_regions(make_roi(B::inputDesc, B::mode));
    }

    // Whether the call of further_call_odd_sizes_and_regions_moved scales the
    // region of some odd image up along some axis (up), and down along some
    // axis (down): what it exercises beyond the case's own scaling, which
    // the even images keep.
    struct Directions {
        bool up;
        bool down;
    };
    Directions odd_image_directions() const {
        const std::vector<VexotImagePatch> sizes = resize_further_sizes(preset_size(), B::goldenDesc.n);
        const std::vector<VexotROI> rois = varied_roi(B::inputDesc, B::mode);
        Directions d{false, false};
        for (std::size_t i = 1; i < rois.size(); i += 2) {
            const Vexo32u w = static_cast<Vexo32u>(rois[i].xywhROI.roiWidth);
            const Vexo32u h = static_cast<Vexo32u>(rois[i].xywhROI.roiHeight);
            d.up = d.up || sizes[i].width > w || sizes[i].height > h;
            d.down = d.down || sizes[i].width < w || sizes[i].height < h;
        }
        return d;
    }

    // The block of each image's destination size at the top-left corner of
    // its destination image, as XYWH regions.
    std::vector<VexotROI> compared_blocks() const {
        std::vector<VexotROI> dstRoiVec = make_roi(B::goldenDesc, Roi::Full);
        for (std::size_t i = 0; i < dstRoiVec.size(); ++i) {
            dstRoiVec[i].xywhROI.roiWidth = static_cast<int>(dstSizesVec[i].width);
            dstRoiVec[i].xywhROI.roiHeight = static_cast<int>(dstSizesVec[i].height);
        }
        return dstRoiVec;
    }

private:
    // The preset's size, which the destination descriptor holds.
    VexotImagePatch preset_size() const { return VexotImagePatch{B::goldenDesc.w, B::goldenDesc.h}; }

    static VexotDesc resize_src_descriptor(const TestConfig& cfg) {
        return make_descriptor({cfg.size.n, static_cast<Vexo32u>(channels_of(cfg.layoutIn)), cfg.size.h, cfg.size.w},
                               cfg.dtype, cfg.layoutIn, true);
    }
    static VexotDesc resize_dst_descriptor(const TestConfig& cfg, Vexo32u dstW, Vexo32u dstH) {
        return make_descriptor({cfg.size.n, static_cast<Vexo32u>(channels_of(cfg.layoutOut)), dstH, dstW}, cfg.dtype,
                               cfg.layoutOut, true);
    }
};

// What a case's own call is handed, under the names it is written with
// (the handle is the suite's own):
// auto [src, srcDesc, dst, dstDesc, roi] = call_operands(k) for a RegionCase,
// auto [src, srcDesc, dst, dstDesc, dstSizes, roi] = call_operands(k) for a
// ResizeCase.
struct RegionOperands {
    DeviceTensor& src;
    VexotDesc& srcDesc;
    DeviceTensor& dst;
    VexotDesc& dstDesc;
    PinnedArray<VexotROI>& roi;
};
template <typename T>
RegionOperands call_operands(RegionCase<T>& k) {
    return RegionOperands{k.src, k.srcDesc, k.dst, k.dstDesc, k.roi};
}
struct ResizeOperands {
    DeviceTensor& src;
    VexotDesc& srcDesc;
    DeviceTensor& dst;
    VexotDesc& dstDesc;
    PinnedArray<VexotImagePatch>& dstSizes;
    PinnedArray<VexotROI>& roi;
};
template <typename T>
ResizeOperands call_operands(ResizeCase<T>& k) {
    return ResizeOperands{k.src, k.srcDesc, k.dst, k.dstDesc, k.dstSizes, k.roi};
}

// ---- the values of the further calls ------------------------------------------

// The distance of a sample coordinate from the nearest half texel (k + 1/2),
// where nearest-neighbour sampling changes texel. The edges of a region,
// x0 - 1/2 and x1 - 1/2, are half texels too: a coordinate this far from
// every half texel also names the same texel, inside or outside, for every
// library that computes it to within less than this distance.
inline double half_texel_distance(double x) { return std::fabs(x - std::floor(x) - 0.5); }

// A matrix of a warp's second call (K coefficients, row by row), and the tags
// of the cases whose behaviour it exercises.
template <std::size_t K>
struct WarpMatrix {
    std::array<float, K> m;
    std::vector<std::string> tags;
};

// The affine warp's general matrix: the even images of each case's second
// call take it. Every preset's 2x2 coefficients have equal diagonals, and
// every translation comes with the identity: a library that swaps m0 and m4,
// or that translates before it applies the 2x2 coefficients, passes them
// all; this matrix's six coefficients all differ. They are multiples of
// 1/16, so every source position is exact in single and double precision; the
// 2x2 coefficients are multiples of 1/8 and the translations odd sixteenths,
// so every coordinate lies 1/16 of a texel or more from a half texel. It
// turns, scales and translates by fractions of a pixel: it exercises what the
// rot30, scale2, shift and halfshift cases exercise.
inline constexpr std::array<float, 6> kAffineGeneralMatrix{0.75f, 0.25f, 3.0625f, -0.125f, 1.25f, -2.0625f};
inline const WarpMatrix<6> kAffineGeneral{kAffineGeneralMatrix, {"rot30", "scale2", "shift", "halfshift"}};

// The matrix of the odd images in the affine warp's second call: one of the
// preset's kind (whole-pixel positions stay whole, half pixels stay half, the
// turn stays a turn). Identity has no second matrix of its kind: its odd
// images are shifted; the scale's odd images are scaled and shifted.
inline WarpMatrix<6> affine_second_matrix(const std::string& tag) {
    if (tag == "identity" || tag == "shift") return {{1, 0, -4, 0, 1, 2}, {"shift"}};
    if (tag == "halfshift") return {{1, 0, -3.5f, 0, 1, 1.5f}, {"halfshift"}};
    if (tag == "scale2") return {{2, 0, 1, 0, 2, -1}, {"scale2", "shift"}};
    // A turn the other way, scaled by 0.9 and translated by a sixteenth: as
    // the general matrix, exact in single precision and 1/16 of a texel or
    // more from every half texel.
    return {{0.75f, 0.5f, 0.0625f, -0.5f, 0.75f, -0.0625f}, {"rot30"}};
}

// The projective warp's general matrix: the even images of each case's
// second call take it. Every matrix of the case list is a translation with
// the third row (0, 0, 1); this one, its four 2x2 coefficients distinct and a
// third row that varies over the block, fails a library that drops the third
// row, swaps or transposes the 2x2 coefficients, or turns about another
// centre than the region's. Its entries are multiples of 1/256, and the third
// row's make 256 w odd at every pixel of the cases' blocks (from 157 to 405):
// a source coordinate is then a whole number plus a ratio of whole numbers
// over an odd denominator below 512, never a half texel, and more than 2^-10
// of a texel from every one (256 units in the last place of a
// single-precision coordinate below 64). A library that computes the map in
// single precision, or divides through a reciprocal, names the same nearest
// texel as the exact map. It translates by fractions of a pixel, as the shift
// and halfshift cases do: a superset of what every second matrix exercises.
inline constexpr std::array<float, 9> kProjectiveMatrix{
    0.875f,     0.25f,      1.5f,         // 224, 64, 384 256ths
    -0.125f,    1.0625f,    -0.75f,       // -32, 272, -192 256ths
    0.0078125f, -0.015625f, 1.08984375f,  // 2, -4, 279 256ths
};
inline const WarpMatrix<9> kProjectiveGeneral{kProjectiveMatrix, {"shift", "halfshift"}};

// The matrix of the odd images in the projective warp's second call: one of
// the preset's kind (whole-pixel translations stay whole, half pixels stay
// half). Identity has no second matrix of its kind: its odd images are
// shifted.
inline WarpMatrix<9> projective_second_matrix(const std::string& tag) {
    if (tag == "halfshift") return {{1, 0, -3.5f, 0, 1, 1.5f, 0, 0, 1}, {"halfshift"}};
    return {{1, 0, -4, 0, 1, 2, 0, 0, 1}, {"shift"}};
}

// The matrices of a warp's second call for case op (its matrix op.m, its
// interpolation op.interp) of configuration cfg: every odd image takes
// `second`, every even one `general` (the warp's matrix named `name`) where
// no case whose behaviour it exercises is listed, else the case's own
// matrix. The call resembles the cases of second's tags; `what` names it. A
// tag names the case of that tag and the case's interpolation; the
// half-pixel shift has a bilinear case only.
struct WarpSecondCall {
    std::vector<float> matrices;  // K per image
    Resembled resembled;
    std::string what;
};
template <std::size_t K, typename P>
WarpSecondCall warp_second_call(const TestConfig& cfg, const P& op, const WarpMatrix<K>& second,
                                const WarpMatrix<K>& general, const std::string& name) {
    const auto tokens = [&](const std::vector<std::string>& tags) {
        std::vector<std::string> out;
        for (const std::string& tag : tags)
            out.push_back(tag == "halfshift" ? tag + "_BILINEAR" : tag + "_" + interp_token(op.interp));
        return out;
    };
    const bool useGeneral = !any_behaviour_listed(resembled_cases(cfg, op, tokens(general.tags)).case_names());
    std::vector<float> matrices(static_cast<std::size_t>(cfg.size.n) * K);
    for (std::size_t e = 0; e < matrices.size(); ++e) {
        const bool odd = (e / K) % 2 == 1;
        matrices[e] = odd ? second.m[e % K] : useGeneral ? general.m[e % K] : op.m[e % K];
    }
    return {matrices, resembled_cases(cfg, op, tokens(second.tags)),
            useGeneral ? "even images with the " + name + " matrix, odd ones with a matrix of their own"
                       : "odd images with a matrix of their own"};
}

// The angles of the rotation's cases, in degrees: the right angles and 45.
inline constexpr std::array<float, 5> kRotateAngles{0.0f, 90.0f, 180.0f, 270.0f, 45.0f};
// The angle of the rotation's further call that puts nearest-neighbour source
// positions just below a half texel.
inline constexpr float kRotateNearHalfAngle = 10.0f;

// The fisheye suite's configurations: U8, F16 and F32 with every layout
// pair, whole and partial regions, 2x36x48 and the tail width 2x36x55.
inline std::vector<TestConfig> fisheye_configs() {
    return make_configs({DType::U8, DType::F16, DType::F32}, presets::kLayoutsFullConv, {Roi::Full, Roi::Partial},
                        {presets::kDefaultSize, presets::kTailWidthSize});
}

// The angle of the odd images in the rotation's second call: a right angle
// turns a right angle further, 45 degrees turns to 135 (an angle off the
// right angles, as 45 is: what the a45 case exercises).
inline float rotate_second_angle(float angle) {
    return angle == 45.0f ? 135.0f : angle == 270.0f ? 0.0f : angle + 90.0f;
}

// The remap's tables off whole pixels: columns and rows this far beyond the
// whole-pixel tables, a quarter of a texel from every half texel.
inline constexpr float kRemapColumnOffset = 0.75f;
inline constexpr float kRemapRowOffset = 0.25f;

// The JPEG distortion's configurations (every plain layout, both region
// modes, 2x36x48 and 2x36x55), qualities, and the salts of its input and of
// its destination's start: a case's descriptor, padded, of its input layout
// describes source and destination.
inline std::vector<TestConfig> jpeg_configs() {
    using namespace presets;
    return make_configs({DType::U8, DType::F16, DType::F32, DType::I8}, kLayoutsFull, {Roi::Full, Roi::Partial},
                        {kDefaultSize, kTailWidthSize});
}
inline constexpr std::array<int, 3> kJpegQualities{50, 10, 90};
inline constexpr int kJpegInputSalt = 1;
inline constexpr int kJpegDstSalt = 3;
inline VexotDesc jpeg_descriptor(const TestConfig& cfg) {
    return make_descriptor({cfg.size.n, static_cast<Vexo32u>(channels_of(cfg.layoutIn)), cfg.size.h, cfg.size.w},
                           cfg.dtype, cfg.layoutIn, true);
}

// The regions of the JPEG distortion's further call: whole images stay whole;
// odd images of a partial case take varied_roi's region two columns further
// left, {w/3 - 2, h/8, w/2 + w/12, h/2 - h/9}. With the suite's inputs no
// quantisation quotient of those regions lies within 1e-4 of a rounding tie
// at any of the suite's qualities (varied_roi's own region comes within 1e-5
// at quality 90), so a library whose transform rounds otherwise passes.
inline std::vector<VexotROI> jpeg_varied_roi(const VexotDesc& d, Roi mode) {
    std::vector<VexotROI> rois = varied_roi(d, mode);
    if (mode == Roi::Full) return rois;
    for (Vexo32u i = 1; i < d.n; i += 2) rois[i].xywhROI.xy.x -= 2;
    return rois;
}

// The regions of the JPEG distortion's further call of 16k + 1 rows, whose
// chroma planes end in a 16-row unit of one pixel row: 17 rows, from row 15
// in even images and from row 10 in odd ones, at the columns of the case's
// region mode. With the suite's input no quantisation quotient of them lies
// within 1e-4 of a tie at quality 50 (33 rows from any row would come
// within 7e-5).
inline std::vector<VexotROI> jpeg_odd_height_roi(const VexotDesc& d, Roi mode) {
    std::vector<VexotROI> rois = make_roi(d, mode);
    for (Vexo32u i = 0; i < d.n; ++i) {
        rois[i].xywhROI.xy.y = i % 2 == 0 ? 15 : 10;
        rois[i].xywhROI.roiHeight = 17;
    }
    return rois;
}

// The quality of the JPEG distortion's further call at the top of the range,
// where every entry of both tables is 1, and its regions: the 16 x 16 block
// at column 4, row 4 of every image (four luminance blocks, one block of
// each chroma plane). Every coefficient is then quantised to a whole number;
// with the suite's inputs no quotient of those regions lies within 1e-4 of a
// rounding tie (the cases' own regions come within 2e-5), so a library that
// transforms in single precision or in another order rounds as the reference
// does. The call takes nothing of the case's region mode or size: the cases
// of the whole-image mode and of kDefaultSize make it.
inline constexpr int kJpegTopQuality = 100;
inline std::vector<VexotROI> jpeg_top_quality_roi(const VexotDesc& d) {
    std::vector<VexotROI> rois = make_roi(d, Roi::Full);
    for (VexotROI& r : rois) r.xywhROI = {{4, 4}, 16, 16};
    return rois;
}
inline bool makes_jpeg_top_quality_call(const TestConfig& cfg) {
    return cfg.roi == Roi::Full && has_default_size(cfg);
}

// The quality of the JPEG distortion's further call below the suite's
// lowest: it scales as 10 does (5000 / q), to coarser tables (scale 714
// against 500). Its regions are those of the call at the top of the range,
// made by the same cases (jpeg_top_quality_roi, makes_jpeg_top_quality_call):
// with the suite's inputs no quotient of them lies within 1e-4 of a rounding
// tie at this quality either.
inline constexpr int kJpegLowQuality = 7;

}  // namespace vexotest
