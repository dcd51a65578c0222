#include "dsp/osc/osc_block.h"

#include "base/cpu_features.h"
#include "base/tables.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SYNTH_OSC_BLOCK_GATHER 1
#endif

// The eight-float values of osc_block.h live inside inlined block loops and
// never cross a call, so the note about their ABI without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace synth_osc_block
{
namespace
{
// The plain loop: the compiler vectorises the arithmetic, the table reads
// stay scalar.
void sine_products_plain(float* __restrict x, const float* __restrict a, int count)
{
    const float* table = synth_dsp_sine_table;
    for (int m = 0; m < count; ++m)
    {
        const float v = x[m] * 1024.0f;
        const int i = (int) v;
        x[m] = (table[i] + (table[i + 1] - table[i]) * (v - (float) i)) * a[m];
    }
}

// Phases and amplitudes of the bank step side by side, then the reads.
template <bool Gliding>
void sine_bank_plain(sine_bank_t* __restrict L, float c, float (*__restrict out)[N])
{
    alignas(32) float ph[N][kBankLanes], am[N][kBankLanes];
    v8f p[2], inc[2], a[2], t[2];
    std::memcpy(p, L->phase, sizeof p);
    std::memcpy(inc, L->increment, sizeof inc);
    std::memcpy(a, L->amplitude, sizeof a);
    std::memcpy(t, L->target, sizeof t);
    for (int n = 0; n < N; ++n)
        for (int h = 0; h < 2; ++h)
        {
            const v8f s = p[h] + inc[h];
            p[h] = s > 1.0f ? s - 1.0f : s;
            std::memcpy(&ph[n][8 * h], &p[h], sizeof p[h]);
            if constexpr (Gliding)
                a[h] = (a[h] - t[h]) * c + t[h];
            std::memcpy(&am[n][8 * h], &a[h], sizeof a[h]);
        }
    std::memcpy(L->phase, p, sizeof p);
    std::memcpy(L->amplitude, a, sizeof a);
    sine_products_plain(&ph[0][0], &am[0][0], N * kBankLanes);
    for (int k = 0; k < kBankLanes; ++k)
        for (int n = 0; n < N; ++n)
            out[k][n] = ph[n][k];
}

#ifdef SYNTH_OSC_BLOCK_GATHER
// The same operations eight at a time, the table read by gathers.
__attribute__((target("avx2"))) void sine_products_avx2(float* __restrict x, const float* __restrict a, int count)
{
    const float* table = synth_dsp_sine_table;
    const __m256 scale = _mm256_set1_ps(1024.0f);
    int m = 0;
    for (; m + 8 <= count; m += 8)
    {
        const __m256 v = _mm256_mul_ps(_mm256_loadu_ps(x + m), scale);
        const __m256i i = _mm256_cvttps_epi32(v);
        const __m256 t0 = _mm256_i32gather_ps(table, i, 4);
        const __m256 t1 = _mm256_i32gather_ps(table + 1, i, 4);
        const __m256 f = _mm256_sub_ps(v, _mm256_cvtepi32_ps(i));
        const __m256 s = _mm256_add_ps(t0, _mm256_mul_ps(_mm256_sub_ps(t1, t0), f));
        _mm256_storeu_ps(x + m, _mm256_mul_ps(s, _mm256_loadu_ps(a + m)));
    }
    sine_products_plain(x + m, a + m, count - m);
}

// r[j] (lanes of sample j) becomes r[k] (samples of lane k).
__attribute__((target("avx2"))) inline void transpose8(__m256* r)
{
    __m256 t[8], u[8];
    for (int j = 0; j < 8; j += 2)
    {
        t[j] = _mm256_unpacklo_ps(r[j], r[j + 1]);
        t[j + 1] = _mm256_unpackhi_ps(r[j], r[j + 1]);
    }
    for (int j = 0; j < 8; j += 4)
    {
        u[j] = _mm256_shuffle_ps(t[j], t[j + 2], _MM_SHUFFLE(1, 0, 1, 0));
        u[j + 1] = _mm256_shuffle_ps(t[j], t[j + 2], _MM_SHUFFLE(3, 2, 3, 2));
        u[j + 2] = _mm256_shuffle_ps(t[j + 1], t[j + 3], _MM_SHUFFLE(1, 0, 1, 0));
        u[j + 3] = _mm256_shuffle_ps(t[j + 1], t[j + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    for (int k = 0; k < 4; ++k)
    {
        r[k] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x20);
        r[k + 4] = _mm256_permute2f128_ps(u[k], u[k + 4], 0x31);
    }
}

// One loop: the short phase recursions run ahead while the reads of the
// samples before them fill the gaps.
template <bool Gliding>
__attribute__((target("avx2"))) void sine_bank_avx2(sine_bank_t* __restrict L, float c,
                                                     float (*__restrict out)[N])
{
    const float* table = synth_dsp_sine_table;
    const __m256 scale = _mm256_set1_ps(1024.0f), one = _mm256_set1_ps(1.0f), cc = _mm256_set1_ps(c);
    __m256 p[2], inc[2], a[2], t[2];
    for (int h = 0; h < 2; ++h)
    {
        p[h] = _mm256_loadu_ps(L->phase + 8 * h);
        inc[h] = _mm256_loadu_ps(L->increment + 8 * h);
        a[h] = _mm256_loadu_ps(L->amplitude + 8 * h);
        t[h] = _mm256_loadu_ps(L->target + 8 * h);
    }
    for (int n0 = 0; n0 < N; n0 += 8)
    {
        __m256 r[2][8];
        for (int j = 0; j < 8; ++j)
            for (int h = 0; h < 2; ++h)
            {
            const __m256 s = _mm256_add_ps(p[h], inc[h]);
            p[h] = _mm256_blendv_ps(s, _mm256_sub_ps(s, one), _mm256_cmp_ps(s, one, _CMP_GT_OQ));
            if constexpr (Gliding)
                a[h] = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(a[h], t[h]), cc), t[h]);
            const __m256 v = _mm256_mul_ps(p[h], scale);
            const __m256i i = _mm256_cvttps_epi32(v);
            const __m256 t0 = _mm256_i32gather_ps(table, i, 4);
            const __m256 t1 = _mm256_i32gather_ps(table + 1, i, 4);
            const __m256 f = _mm256_sub_ps(v, _mm256_cvtepi32_ps(i));
            const __m256 sine = _mm256_add_ps(t0, _mm256_mul_ps(_mm256_sub_ps(t1, t0), f));
            r[h][j] = _mm256_mul_ps(sine, a[h]);
            }
        for (int h = 0; h < 2; ++h)
        {
            transpose8(r[h]);
            for (int k = 0; k < 8; ++k)
                _mm256_storeu_ps(&out[8 * h + k][n0], r[h][k]);
        }
    }
    for (int h = 0; h < 2; ++h)
    {
        _mm256_storeu_ps(L->phase + 8 * h, p[h]);
        _mm256_storeu_ps(L->amplitude + 8 * h, a[h]);
    }
}

// Asked once, while the program starts.
const bool has_avx2 = synth_cpu_has_avx2();
#endif
std::atomic<bool> gathers_allowed{true};
} // namespace

void allow_gathers(bool allowed)
{
    gathers_allowed.store(allowed, std::memory_order_relaxed);
}

void sine_products(float* __restrict x, const float* __restrict a, int count)
{
#ifdef SYNTH_OSC_BLOCK_GATHER
    if (has_avx2 && gathers_allowed.load(std::memory_order_relaxed))
    {
        sine_products_avx2(x, a, count);
        return;
    }
#endif
    sine_products_plain(x, a, count);
}

void sine_bank(sine_bank_t* __restrict bank, float c, float (*__restrict out)[N])
{
    bool gliding = false;
    for (int k = 0; k < kBankLanes; ++k)
        gliding = gliding || !smoother_holds(bank->amplitude[k], bank->target[k], c);
#ifdef SYNTH_OSC_BLOCK_GATHER
    if (has_avx2 && gathers_allowed.load(std::memory_order_relaxed))
    {
        if (gliding)
            sine_bank_avx2<true>(bank, c, out);
        else
            sine_bank_avx2<false>(bank, c, out);
        return;
    }
#endif
    if (gliding)
        sine_bank_plain<true>(bank, c, out);
    else
        sine_bank_plain<false>(bank, c, out);
}
} // namespace synth_osc_block
