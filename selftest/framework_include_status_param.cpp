// Compile check: framework/status_param.hpp builds on its own, included first and alone.
#include "framework/status_param.hpp"
