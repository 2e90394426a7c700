// Compile check: framework/config_param.hpp builds on its own, included first and alone.
#include "framework/config_param.hpp"
