#pragma once
// Blocks of several instances set side by side, for recursions that run one
// instance per vector lane: 48-float rows in, lanes of SYNTH_LANES floats per
// sample, and back.
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

constexpr int SYNTH_LANES = 16;

// Rows of 48 floats (from[l], l < count; zeros past count) set side by
// side: to[j][l] is from[l][j], for the lanes below `width` (a multiple of 4
// from count up; the others are left as they are). to is aligned to 16 bytes.
inline void synth_to_lanes(float (*to)[SYNTH_LANES], const float* const* from, int count, int width = SYNTH_LANES)
{
#if defined(__SSE__)
    // Four rows and four columns at a time.
    for (int l0 = 0; l0 < width; l0 += 4)
    {
        if (l0 >= count)
        {
            for (int j = 0; j < 48; ++j)
                _mm_store_ps(&to[j][l0], _mm_setzero_ps());
            continue;
        }
        // Lanes past count read a row of zeros.
        alignas(16) static const float kZeros[48] = {};
        const float* r[4];
        for (int i = 0; i < 4; ++i)
            r[i] = l0 + i < count ? from[l0 + i] : kZeros;
        for (int j = 0; j < 48; j += 4)
        {
            __m128 a = _mm_loadu_ps(r[0] + j), b = _mm_loadu_ps(r[1] + j), c = _mm_loadu_ps(r[2] + j),
                   d = _mm_loadu_ps(r[3] + j);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_store_ps(&to[j][l0], a);
            _mm_store_ps(&to[j + 1][l0], b);
            _mm_store_ps(&to[j + 2][l0], c);
            _mm_store_ps(&to[j + 3][l0], d);
        }
    }
#else
    for (int l = 0; l < width; ++l)
        for (int j = 0; j < 48; ++j)
            to[j][l] = l < count ? from[l][j] : 0.0f;
#endif
}

// The reverse of synth_to_lanes() for the first `count` lanes (from aligned
// to 16 bytes).
inline void synth_from_lanes(float* const* to, const float (*from)[SYNTH_LANES], int count)
{
#if defined(__SSE__)
    int l0 = 0;
    for (; l0 + 4 <= count; l0 += 4)
        for (int j = 0; j < 48; j += 4)
        {
            __m128 a = _mm_load_ps(&from[j][l0]), b = _mm_load_ps(&from[j + 1][l0]),
                   c = _mm_load_ps(&from[j + 2][l0]), d = _mm_load_ps(&from[j + 3][l0]);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(to[l0] + j, a);
            _mm_storeu_ps(to[l0 + 1] + j, b);
            _mm_storeu_ps(to[l0 + 2] + j, c);
            _mm_storeu_ps(to[l0 + 3] + j, d);
        }
    // The last one to three lanes: whole columns of four turned round, the
    // rows of the live lanes kept.
    if (l0 < count)
        for (int j = 0; j < 48; j += 4)
        {
            __m128 a = _mm_load_ps(&from[j][l0]), b = _mm_load_ps(&from[j + 1][l0]),
                   c = _mm_load_ps(&from[j + 2][l0]), d = _mm_load_ps(&from[j + 3][l0]);
            _MM_TRANSPOSE4_PS(a, b, c, d);
            _mm_storeu_ps(to[l0] + j, a);
            if (l0 + 1 < count)
                _mm_storeu_ps(to[l0 + 1] + j, b);
            if (l0 + 2 < count)
                _mm_storeu_ps(to[l0 + 2] + j, c);
        }
#else
    for (int l = 0; l < count; ++l)
        for (int j = 0; j < 48; ++j)
            to[l][j] = from[j][l];
#endif
}

