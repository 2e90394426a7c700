// Backends a case can run on, and their names in case names.
#ifndef VEXOTEST_FRAMEWORK_BACKEND_PARAM_HPP
#define VEXOTEST_FRAMEWORK_BACKEND_PARAM_HPP

#include <string>
#include <vector>

#include <vexo.h>

#include "framework/status_param.hpp"

namespace vexotest {

// Every case list runs the host backend first, then the Tavu backend. Both are
// always listed; nothing is probed.
inline std::vector<VexoBackend> available_backends() {
    return {VEXO_HOST_BACKEND, VEXO_TAVU_BACKEND};
}

// "TAVU" for the Tavu backend, "HOST" for every other value.
inline std::string backend_name(VexoBackend backend) {
    return backend == VEXO_TAVU_BACKEND ? "TAVU" : "HOST";
}

}  // namespace vexotest

#endif  // VEXOTEST_FRAMEWORK_BACKEND_PARAM_HPP
