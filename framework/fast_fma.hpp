// The processor's fused multiply-add unit for the references' hot loops.
#pragma once

namespace vexotest {

// Runs body() compiled for the processor's fused multiply-add unit when it
// has one, otherwise as it is. std::fma rounds once either way, and no other
// operation is contracted (-ffp-contract=off), so the results are the same
// bits; only the library call per multiply-add is saved.
#if defined(__GNUC__) && defined(__x86_64__)
template <typename Body>
__attribute__((target("fma"), flatten)) void run_with_fma_unit(Body& body) {
    body();
}
#endif

template <typename Body>
void with_fast_fma(Body&& body) {
#if defined(__GNUC__) && defined(__x86_64__)
    static const bool hasFma = __builtin_cpu_supports("fma");
    if (hasFma) {
        run_with_fma_unit(body);
        return;
    }
#endif
    body();
}

}  // namespace vexotest
