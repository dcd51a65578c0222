#pragma once
// Whole-block arithmetic of the voice's audio path, written as plain loops
// over restrict-qualified 48-sample buffers so that the compiler vectorises
// them. Every loop keeps the per-sample operation order of the scalar code it
// replaces, so the samples stay bit-identical to a per-sample render.
#include "engine/dsp_contract.h"

#include <cmath>
#include <cstdint>
#include <cstring>

// An AVX2 copy of a hot function beside the baseline x86-64 one, chosen when
// the program loads, so it still starts on any x86-64 machine. Both copies
// give the same samples: AVX2 brings wider vectors, no fused multiply-add.
// Sanitizer and clang builds keep the one copy.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && !defined(__SANITIZE_ADDRESS__) && \
    !defined(__SANITIZE_THREAD__)
#define SYNTH_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define SYNTH_VECTOR_CLONES
#endif

namespace synth_block
{
constexpr int N = SYNTH_BLOCK_SIZE;

// One smoother y = (y - target) * c + target run over a block: `state`
// keeps the last value. A smoother whose next step would leave it where it is
// stays there for the whole block, so that block is the constant `level`
// (`still`) and `out` is left unwritten until `values` asks for it; the others
// write their 48 values to `out`, stepping exactly as the per-sample recursion
// does, all of them in one loop so that their chains overlap instead of
// queueing.
struct smoother_t
{
    float* state;
    float target;
    float c;
    float* out;     // 48 values: written by smooth_all unless still
    bool silent;    // set by smooth_all: every value is 0
    bool still;     // set by smooth_all: every value is `level`
    float level;
};

// Eight lanes of plain lane-wise arithmetic: each lane rounds as the scalar
// code does. Only used inside always-inlined code, so no vector crosses a
// call whatever the target (the ABI note GCC gives for them is moot, and
// would come at every use).
#pragma GCC diagnostic ignored "-Wpsabi"
typedef float lanes8_t __attribute__((vector_size(32)));
typedef int32_t lanes8i_t __attribute__((vector_size(32)));
typedef float lanes4_t __attribute__((vector_size(16)));
typedef int32_t lanes4i_t __attribute__((vector_size(16)));

[[gnu::always_inline]] inline lanes8_t load8(const float* p)
{
    lanes8_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

[[gnu::always_inline]] inline void store8(float* p, lanes8_t v) { std::memcpy(p, &v, sizeof v); }

// Lanes L of a and b (lanes 8.. are b's); the selections used here are each
// one instruction on AVX.
template <int... L>
[[gnu::always_inline]] inline lanes8_t pick(lanes8_t a, lanes8_t b)
{
#if defined(__clang__)
    return __builtin_shufflevector(a, b, L...);
#else
    return __builtin_shuffle(a, b, lanes8i_t{L...});
#endif
}

[[gnu::always_inline]] inline lanes8_t reversed(lanes8_t v) { return pick<7, 6, 5, 4, 3, 2, 1, 0>(v, v); }

// r[k][m] -> r[m][k].
[[gnu::always_inline]] inline void transpose(lanes8_t* r)
{
    const lanes8_t t0 = pick<0, 8, 1, 9, 4, 12, 5, 13>(r[0], r[1]), t1 = pick<2, 10, 3, 11, 6, 14, 7, 15>(r[0], r[1]);
    const lanes8_t t2 = pick<0, 8, 1, 9, 4, 12, 5, 13>(r[2], r[3]), t3 = pick<2, 10, 3, 11, 6, 14, 7, 15>(r[2], r[3]);
    const lanes8_t t4 = pick<0, 8, 1, 9, 4, 12, 5, 13>(r[4], r[5]), t5 = pick<2, 10, 3, 11, 6, 14, 7, 15>(r[4], r[5]);
    const lanes8_t t6 = pick<0, 8, 1, 9, 4, 12, 5, 13>(r[6], r[7]), t7 = pick<2, 10, 3, 11, 6, 14, 7, 15>(r[6], r[7]);
    const lanes8_t s0 = pick<0, 1, 8, 9, 4, 5, 12, 13>(t0, t2), s1 = pick<2, 3, 10, 11, 6, 7, 14, 15>(t0, t2);
    const lanes8_t s2 = pick<0, 1, 8, 9, 4, 5, 12, 13>(t1, t3), s3 = pick<2, 3, 10, 11, 6, 7, 14, 15>(t1, t3);
    const lanes8_t s4 = pick<0, 1, 8, 9, 4, 5, 12, 13>(t4, t6), s5 = pick<2, 3, 10, 11, 6, 7, 14, 15>(t4, t6);
    const lanes8_t s6 = pick<0, 1, 8, 9, 4, 5, 12, 13>(t5, t7), s7 = pick<2, 3, 10, 11, 6, 7, 14, 15>(t5, t7);
    r[0] = pick<0, 1, 2, 3, 8, 9, 10, 11>(s0, s4);
    r[1] = pick<0, 1, 2, 3, 8, 9, 10, 11>(s1, s5);
    r[2] = pick<0, 1, 2, 3, 8, 9, 10, 11>(s2, s6);
    r[3] = pick<0, 1, 2, 3, 8, 9, 10, 11>(s3, s7);
    r[4] = pick<4, 5, 6, 7, 12, 13, 14, 15>(s0, s4);
    r[5] = pick<4, 5, 6, 7, 12, 13, 14, 15>(s1, s5);
    r[6] = pick<4, 5, 6, 7, 12, 13, 14, 15>(s2, s6);
    r[7] = pick<4, 5, 6, 7, 12, 13, 14, 15>(s3, s7);
}

// The moving smoothers' recursions as vector lanes (a ninth to sixteenth in
// a second vector beside the first), eight steps at a time turned round into
// the smoothers' buffers. Lanes past m run on zeros.
template <int V>
[[gnu::always_inline]] inline void smooth_lanes(float* const* out, int m, float* y0, const float* t0, const float* c0)
{
    lanes8_t y[V], t[V], c[V];
    for (int g = 0; g < V; ++g)
    {
        y[g] = load8(y0 + 8 * g);
        t[g] = load8(t0 + 8 * g);
        c[g] = load8(c0 + 8 * g);
    }
    for (int i = 0; i < N; i += 8)
        for (int g = 0; g < V; ++g)
        {
            lanes8_t r[8];
            for (int q = 0; q < 8; ++q)
            {
                y[g] = (y[g] - t[g]) * c[g] + t[g];
                r[q] = y[g];
            }
            transpose(r);
            for (int k = 0; k < 8 && 8 * g + k < m; ++k)
                store8(out[8 * g + k] + i, r[k]);
        }
    for (int g = 0; g < V; ++g)
        store8(y0 + 8 * g, y[g]);
}

// One or two moving smoothers: their recursions kept in registers, each step
// stored straight to its buffer (cheaper than turning vectors round).
template <int M>
[[gnu::always_inline]] inline void smooth_few(float* const* out, float* y0, const float* t0, const float* c0)
{
    float y[M], t[M], c[M];
    float* o[M];
    for (int k = 0; k < M; ++k)
    {
        y[k] = y0[k];
        t[k] = t0[k];
        c[k] = c0[k];
        o[k] = out[k];
    }
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < M; ++k)
        {
            y[k] = (y[k] - t[k]) * c[k] + t[k];
            o[k][i] = y[k];
        }
    for (int k = 0; k < M; ++k)
        y0[k] = y[k];
}

[[gnu::always_inline]] inline void smooth_all(smoother_t* s, int n)
{
    constexpr int kMax = 16;
    alignas(32) float y[kMax] = {}, t[kMax] = {}, c[kMax] = {};
    float* out[kMax];
    int moving[kMax];
    int m = 0;
    for (int j = 0; j < n; ++j)
    {
        const float y0 = std::isfinite(*s[j].state) ? *s[j].state : 0.0f;
        const float target = s[j].target;
        if ((y0 - target) * s[j].c + target == y0)
        {
            *s[j].state = y0;
            s[j].level = y0;
            s[j].still = true;
            s[j].silent = y0 == 0.0f;
        }
        else
        {
            y[m] = y0;
            t[m] = target;
            c[m] = s[j].c;
            out[m] = s[j].out;
            moving[m++] = j;
            s[j].still = false;
            s[j].silent = false;
        }
    }
    if (m == 0)
        return;
    if (m == 1)
        smooth_few<1>(out, y, t, c);
    else if (m == 2)
        smooth_few<2>(out, y, t, c);
    else if (m <= 8)
        smooth_lanes<1>(out, m, y, t, c);
    else
        smooth_lanes<2>(out, m, y, t, c);
    for (int k = 0; k < m; ++k)
        *s[moving[k]].state = y[k];
}

// The 48 values of a smoother after smooth_all, written out if it was still.
inline const float* values(smoother_t& s)
{
    if (s.still)
    {
        for (int i = 0; i < N; ++i)
            s.out[i] = s.level;
        s.still = false;
    }
    return s.out;
}

// dst += src * g
inline void mix(float* __restrict dst, const float* __restrict src, const float* __restrict g)
{
    for (int i = 0; i < N; ++i)
        dst[i] += src[i] * g[i];
}

// x = 0 with plain vector stores: a zero the compiler cannot see keeps it
// from turning the loop into a memset (a `rep stos`, slow to start).
inline void clear(float* __restrict x)
{
    float zero = 0.0f;
#if defined(__x86_64__) && defined(__GNUC__)
    asm("" : "+x"(zero));
#endif
    for (int i = 0; i < N; ++i)
        x[i] = zero;
}

// x *= g
inline void scale(float* __restrict x, const float* __restrict g)
{
    for (int i = 0; i < N; ++i)
        x[i] *= g[i];
}

// x *= g for a constant g
inline void scale(float* __restrict x, float g)
{
    for (int i = 0; i < N; ++i)
        x[i] *= g;
}

// dst += src * (the smoother's values); x *= (the smoother's values): a still
// smoother is read as its constant, the same products.
inline void mix(float* __restrict dst, const float* __restrict src, const smoother_t& g)
{
    if (!g.still)
    {
        mix(dst, src, g.out);
        return;
    }
    const float k = g.level;
    for (int i = 0; i < N; ++i)
        dst[i] += src[i] * k;
}

inline void scale(float* __restrict x, const smoother_t& g)
{
    if (g.still)
        scale(x, g.level);
    else
        scale(x, g.out);
}

// True when the block holds an infinity or a NaN: the largest magnitude's
// bits reach the all-ones exponent (an integer maximum, which vectorises).
inline bool has_non_finite(const float* __restrict x)
{
    uint32_t largest = 0;
    for (int i = 0; i < N; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        bits &= 0x7FFFFFFFu;
        largest = bits > largest ? bits : largest;
    }
    return largest >= 0x7F800000u;
}

// bytes (a multiple of 32) from src to dst, a vector at a time. The compiler
// turns a plain copy of a few hundred bytes into a string move, a step per
// eight bytes.
template <size_t Bytes>
[[gnu::always_inline]] inline void copy_vectors(void* __restrict dst, const void* __restrict src)
{
    static_assert(Bytes % sizeof(lanes8_t) == 0, "whole vectors");
    auto* d = static_cast<unsigned char*>(dst);
    const auto* s = static_cast<const unsigned char*>(src);
#pragma GCC unroll 32
    for (size_t i = 0; i < Bytes; i += sizeof(lanes8_t))
    {
        lanes8_t v;
        std::memcpy(&v, s + i, sizeof v);
        std::memcpy(d + i, &v, sizeof v);
    }
}

// True when every sample of the block is +0 or -0 (an OR of the magnitudes'
// bits, which vectorises).
inline bool silent(const float* __restrict x)
{
    uint32_t any = 0;
    for (int i = 0; i < N; ++i)
    {
        uint32_t bits;
        std::memcpy(&bits, &x[i], sizeof bits);
        any |= bits & 0x7FFFFFFFu;
    }
    return any == 0;
}

// Up to 32 peak followers e = (e - |x|) * SYNTH_SMOOTH_SLOW + |x| over one
// block, one lane each, so that the recursions run as vector lanes instead of
// one after another.
constexpr int kMaxLanes = 32;

inline void follow_lanes(float* e, const float* const* x, int n)
{
    // Lanes in whole groups of eight (a vector's worth); the few past n run
    // on zeros and are dropped.
    n = n < 0 ? 0 : n > kMaxLanes ? kMaxLanes : n;
    const int lanes = (n + 7) & ~7;
    alignas(32) static const float kSilent[N] = {};
    alignas(32) float a[N][kMaxLanes];
    alignas(32) float y[kMaxLanes] = {};
    const lanes8i_t magnitude = { 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF,
                                  0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF };
    // |x| (the sign bit cleared, as fabs does), turned round eight samples of
    // eight inputs at a time.
    for (int g = 0; g < lanes; g += 8)
        for (int i = 0; i < N; i += 8)
        {
            lanes8_t r[8];
            for (int k = 0; k < 8; ++k)
                r[k] = (lanes8_t) ((lanes8i_t) load8((g + k < n ? x[g + k] : kSilent) + i) & magnitude);
            transpose(r);
            for (int q = 0; q < 8; ++q)
                store8(&a[i + q][g], r[q]);
        }
    for (int k = 0; k < n; ++k)
        y[k] = e[k];
    for (int i = 0; i < N; ++i)
        for (int k = 0; k < lanes; ++k)
            y[k] = (y[k] - a[i][k]) * SYNTH_SMOOTH_SLOW + a[i][k];
    for (int k = 0; k < n; ++k)
        e[k] = y[k];
}
} // namespace synth_block
