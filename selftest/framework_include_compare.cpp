// Compile check: framework/compare.hpp builds on its own, included first and alone.
#include "framework/compare.hpp"
