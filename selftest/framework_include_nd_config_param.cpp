// Compile check: framework/nd_config_param.hpp builds on its own, included first and alone.
#include "framework/nd_config_param.hpp"
