// Compile check: framework/tensor_setup.hpp builds on its own, included first and alone.
#include "framework/tensor_setup.hpp"
