#pragma once
// The audio callback runs with flush-to-zero and denormals-are-zero; so do
// the module benchmarks, or decaying states would time denormal arithmetic.
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace norva::bench {

struct FlushDenormals
{
#if defined(__SSE__)
    unsigned saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr(saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved); }
#endif
};

} // namespace norva::bench
