// The suite's entry point with no case registered: the run selects nothing even without a
// filter.
#include "main.cpp"
