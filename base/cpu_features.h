#pragma once
// What the processor offers beyond baseline x86-64, for code built twice
// (plain and for AVX2) that picks its copy at run time.

// True when the CPU runs AVX2 code. Safe during static initialisation, which
// may run before the compiler's own feature probe: the probe is started here
// first (starting it again costs nothing).
inline bool synth_cpu_has_avx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}
