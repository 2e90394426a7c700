// Compile check: framework/backend_memory.hpp builds on its own, included first and alone.
#include "framework/backend_memory.hpp"
