// Compile check: framework/voxel_config_param.hpp builds on its own, included first and alone.
#include "framework/voxel_config_param.hpp"
