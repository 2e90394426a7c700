// Compile check: framework/intensity.hpp builds on its own, included first and alone.
#include "framework/intensity.hpp"
