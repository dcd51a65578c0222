#include "dsp/fx/lerp_reads.h"

#include "base/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define SYNTH_LERP_READS_AVX2 1
#include <immintrin.h>
#endif

namespace
{
void lerp_reads(const float* table, const int32_t* cells, const float* fractions, float* out, int begin, int count)
{
    for (int n = begin; n < count; ++n)
    {
        const float a = table[cells[n]], b = table[cells[n] + 1];
        out[n] = a + (b - a) * fractions[n];
    }
}

#ifdef SYNTH_LERP_READS_AVX2
__attribute__((target("avx2"))) void lerp_reads_avx2(const float* table, const int32_t* cells,
                                                     const float* fractions, float* out, int count)
{
    int n = 0;
    for (; n + 8 <= count; n += 8)
    {
        const __m256i j = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cells + n));
        const __m256 a = _mm256_i32gather_ps(table, j, 4);
        const __m256 b = _mm256_i32gather_ps(table + 1, j, 4);
        const __m256 f = _mm256_loadu_ps(fractions + n);
        _mm256_storeu_ps(out + n, _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)));
    }
    lerp_reads(table, cells, fractions, out, n, count);
}

// Asked once, while the program starts.
const bool has_avx2 = synth_cpu_has_avx2();
#endif
} // namespace

void synth_dsp_lerp_reads(const float* table, const int32_t* cells, const float* fractions, float* out, int count)
{
#ifdef SYNTH_LERP_READS_AVX2
    if (has_avx2)
    {
        lerp_reads_avx2(table, cells, fractions, out, count);
        return;
    }
#endif
    lerp_reads(table, cells, fractions, out, 0, count);
}
