#pragma once
#include <cstdint>
#include <cstring>

// Soft clipper x (x^2 + 27) / (9 x^2 + 27) for |x| <= 3, the sign of x beyond:
// a cubic-like saturation that meets +-1 with zero slope at +-3.
inline float synth_dsp_soft_clip(float x)
{
    if (x > 3.0f)
        return 1.0f;
    if (x < -3.0f)
        return -1.0f;
    const float x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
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
