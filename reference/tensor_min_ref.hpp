// Tensor minimum reference: the smallest value of each channel of every
// image's region, and of all three channels together.
#pragma once

#include <limits>
#include <vector>

#include <vexo.h>

#include "reference/tensor_max_ref.hpp"

namespace vexotest {

// A slot that no region value reaches holds positive infinity.
template <typename T>
std::vector<double> tensor_min_reference(const T* src, const VexotDesc& d, const VexotROI* roi,
                                         VexotRoiType type) {
    return reduction_detail::extreme_reference(src, d, roi, type,
                                               std::numeric_limits<double>::infinity(),
                                               [](double v, double slot) { return v < slot; });
}

}  // namespace vexotest
