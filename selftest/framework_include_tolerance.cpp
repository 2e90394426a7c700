// Compile check: framework/tolerance.hpp builds on its own, included first and alone.
#include "framework/tolerance.hpp"
