// Compile check: framework/reduction.hpp builds on its own, included first and alone.
#include "framework/reduction.hpp"
