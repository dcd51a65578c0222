#pragma once
#include <cmath>
#include <cstdint>
#include <cstring>

// Fixed periods built at start-up from harmonics of fixed phases: the next
// phase (0..2 pi) of a sequence that starts from *lcg, and the harmonic k of
// a period of n samples at that phase added into sum (cos(2 pi k i / n +
// phase) for i in turn, by rotation).
inline double synth_dsp_next_fixed_phase(uint64_t* lcg)
{
    *lcg = *lcg * 6364136223846793005ull + 1442695040888963407ull;
    return 6.283185307179586 * (double) (*lcg >> 11) * (1.0 / 9007199254740992.0);
}

inline void synth_dsp_add_harmonic(double* sum, int n, int k, double phase)
{
    const double two_pi = 6.283185307179586;
    double re = std::cos(phase), im = std::sin(phase);
    const double c = std::cos(two_pi * k / n), s = std::sin(two_pi * k / n);
    for (int i = 0; i < n; ++i)
    {
        sum[i] += re;
        const double r = re * c - im * s;
        im = re * s + im * c;
        re = r;
    }
}

// The soft clipper's rational part, for a float or a vector of them: exactly
// 1 at 3 and -1 at -3, so a form that clamps to +-3 first gives what the
// branches below give.
#pragma GCC diagnostic push
// Always inlined: a vector T crosses no call.
#pragma GCC diagnostic ignored "-Wpsabi"
template <class T>
[[gnu::always_inline]] inline T synth_dsp_soft_clip_rational(T x)
{
    const T x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}
#pragma GCC diagnostic pop

// Soft clipper x (x^2 + 27) / (9 x^2 + 27) for |x| <= 3, the sign of x beyond:
// a cubic-like saturation that meets +-1 with zero slope at +-3.
inline float synth_dsp_soft_clip(float x)
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    return synth_dsp_soft_clip_rational(x);
}

// Fast approximation of 2^p: the float whose bit pattern is the integer part
// of 2^23 (p + 121.274055 + 27.7280235 / (4.84252548 - z) - 1.49012911 z),
// z the fractional part of p (taken in 0..1 also for negative p). p is
// limited to -126..127 so that the bit pattern stays a finite float.
inline float synth_dsp_fast_pow2(float p)
{
    const float offset = p < 0.0f ? 1.0f : 0.0f;
    float c = p < -126.0f ? -126.0f : p;
    if (!(c < 127.0f))
        c = c != c ? 0.0f : 127.0f; // NaN reads as 0
    const float z = c - (float) (int32_t) c + offset;
    const float v = 8388608.0f * (c + 121.274055f + 27.7280235f / (4.84252548f - z) - 1.49012911f * z);
    const uint32_t bits = (uint32_t) (int32_t) v;
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r;
}
