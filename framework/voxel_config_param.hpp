// Voxel case records: layouts, region forms, the case-list builder and the
// case names.
#ifndef VEXOTEST_FRAMEWORK_VOXEL_CONFIG_PARAM_HPP
#define VEXOTEST_FRAMEWORK_VOXEL_CONFIG_PARAM_HPP

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <vexo.h>

#include "framework/backend_param.hpp"
#include "framework/config_param.hpp"
#include "framework/status_param.hpp"

namespace vexotest {

// Memory layout and channel count of a voxel tensor.
enum class VoxelLayout : int {
    NCDHW1 = 0,  // planar, one channel (library NCDHW)
    NCDHW3 = 1,  // planar, three channels (library NCDHW)
    NDHWC3 = 2   // packed, three channels (library NDHWC)
};

// Which view of VexotROI3D a case fills. Numbered the other way round from
// the library's VexotRoi3DType; to_vexo_roi3d_type translates.
enum class Roi3D : int { XYZWHD = 0, LTFRBB = 1 };

// Batch shape of a voxel case; the channel count follows from the layout.
struct VoxelSize {
    Vexo32u n;
    Vexo32u d;
    Vexo32u h;
    Vexo32u w;
};

// One voxel case.
struct VoxelConfig {
    VexoBackend backend;
    DType dtype;
    VoxelLayout layout;
    Roi roi;
    Roi3D roiType;
    VoxelSize size;
};

// A voxel case with the operation's parameter record (P has
// `std::string name() const`, possibly empty).
template <class P>
struct VoxelWithParams {
    VoxelConfig cfg;
    P op;
};

inline std::string voxel_layout_name(VoxelLayout l) {
    switch (l) {
        case VoxelLayout::NCDHW1: return "NCDHW1";
        case VoxelLayout::NCDHW3: return "NCDHW3";
        case VoxelLayout::NDHWC3: return "NDHWC3";
    }
    return "UNK";
}

inline std::string roi3d_name(Roi3D t) { return t == Roi3D::XYZWHD ? "XYZWHD" : "LTFRBB"; }

// n x d x h x w.
inline std::string voxel_size_name(VoxelSize s) {
    return std::to_string(s.n) + "x" + std::to_string(s.d) + "x" + std::to_string(s.h) + "x" + std::to_string(s.w);
}

// BACKEND_TYPEtoTYPE_LAYOUT_ROI_ROITYPE_NxDxHxW
inline std::string voxel_config_name(const VoxelConfig& c) {
    return backend_name(c.backend) + "_" + dtype_name(c.dtype) + "to" + dtype_name(c.dtype) + "_" +
           voxel_layout_name(c.layout) + "_" + roi_name(c.roi) + "_" + roi3d_name(c.roiType) + "_" +
           voxel_size_name(c.size);
}

// Every combination, nested backend > element type > layout > region mode >
// region form > size (size fastest). Nothing is filtered or deduplicated.
inline std::vector<VoxelConfig> make_voxel_configs(const std::vector<DType>& dtypes,
                                                   const std::vector<VoxelLayout>& layouts,
                                                   const std::vector<Roi>& rois, const std::vector<Roi3D>& roiTypes,
                                                   const std::vector<VoxelSize>& sizes) {
    std::vector<VoxelConfig> out;
    const std::vector<VexoBackend> backends = available_backends();
    out.reserve(backends.size() * dtypes.size() * layouts.size() * rois.size() * roiTypes.size() * sizes.size());
    for (VexoBackend backend : backends)
        for (DType dtype : dtypes)
            for (VoxelLayout layout : layouts)
                for (Roi roi : rois)
                    for (Roi3D roiType : roiTypes)
                        for (const VoxelSize& size : sizes)
                            out.push_back(VoxelConfig{backend, dtype, layout, roi, roiType, size});
    return out;
}

// Name generator of the suites over VoxelConfig.
inline std::string voxel_config_param_name(const testing::TestParamInfo<VoxelConfig>& info) {
    return voxel_config_name(info.param);
}

// Every configuration with every parameter record, configurations outer.
template <class P>
std::vector<VoxelWithParams<P>> voxel_with_params(const std::vector<VoxelConfig>& base,
                                                  const std::vector<P>& params) {
    std::vector<VoxelWithParams<P>> out;
    out.reserve(base.size() * params.size());
    for (const VoxelConfig& c : base)
        for (const P& p : params) out.push_back(VoxelWithParams<P>{c, p});
    return out;
}

// The case name of a voxel case with a parameter record: the configuration
// name, then "_" and the parameter token when that is not empty.
template <class P>
std::string voxel_config_name(const VoxelWithParams<P>& p) {
    const std::string suffix = p.op.name();
    if (suffix.empty()) return voxel_config_name(p.cfg);
    return voxel_config_name(p.cfg) + "_" + suffix;
}

// Name generator of the suites over VoxelWithParams<P>.
template <class P>
std::string voxel_op_config_name(const testing::TestParamInfo<VoxelWithParams<P>>& info) {
    return voxel_config_name(info.param);
}

// A voxel record prints as its case name (see PrintTo in
// framework/config_param.hpp).
inline void PrintTo(const VoxelConfig& c, std::ostream* os) { *os << voxel_config_name(c); }

template <class P>
void PrintTo(const VoxelWithParams<P>& p, std::ostream* os) {
    *os << voxel_config_name(p);
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_VOXEL_CONFIG_PARAM_HPP
