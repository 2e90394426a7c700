// Compile check: framework/dtype.hpp builds on its own, included first and alone.
#include "framework/dtype.hpp"
