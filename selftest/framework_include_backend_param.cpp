// Compile check: framework/backend_param.hpp builds on its own, included first and alone.
#include "framework/backend_param.hpp"
