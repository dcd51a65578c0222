#pragma once
// Small helpers shared by the physical-model oscillators (brass model, reed
// model, drawbar organ).
#include "base/dsp_math.h"
#include "base/tables.h"

#include <cstdint>

inline float synth_dsp_clamp(float x, float lo, float hi)
{
    return x < lo ? lo : x > hi ? hi : x;
}

// Shared sine table at phase 0..1 (wrapped by the caller; at most 1), linearly
// interpolated.
inline float synth_dsp_sine_at(float phase)
{
    const float x = phase * 1024.0f;
    const int i = (int) x;
    return synth_dsp_sine_table[i] + (synth_dsp_sine_table[i + 1] - synth_dsp_sine_table[i]) * (x - (float) i);
}

// The value written `len` samples before the write index of a ring of Size
// floats (a power of two), with 4-point cubic interpolation. A length of a
// whole ring or more, or one that is not a number, reads 0; every index is
// masked to the ring, so no read leaves it.
template <uint32_t Size>
inline float synth_dsp_ring_read(const float* ring, uint32_t write, float len)
{
    static_assert((Size & (Size - 1)) == 0, "the ring size is a power of two");
    if (!(len < (float) Size))
        return 0.0f;
    float pos = (float) write - len;
    if (pos < 0.0f)
        pos += (float) Size;
    if (!(pos >= 0.0f))
        pos = 0.0f;
    const uint32_t i = (uint32_t) pos;
    const float fr = pos - (float) i;
    constexpr uint32_t mask = Size - 1;
    const float xm = ring[(i - 1) & mask], x0 = ring[i & mask], x1 = ring[(i + 1) & mask], x2 = ring[(i + 2) & mask];
    const float c = (x1 - xm) * 0.5f;
    const float v = x0 - x1;
    const float w = c + v;
    const float a = w + v + (x2 - x0) * 0.5f;
    return ((a * fr - (w + a)) * fr + c) * fr + x0;
}

// Output guard of a model without a bound of its own: transparent up to
// +-3, then a soft knee (slope 1 at the knee) that never passes +-3.34.
inline float synth_dsp_output_guard(float x)
{
    if (x > 3.0f)
        return 3.0f + synth_dsp_soft_clip(3.0f * (x - 3.0f)) * (1.0f / 3.0f);
    if (x < -3.0f)
        return -3.0f - synth_dsp_soft_clip(3.0f * (-x - 3.0f)) * (1.0f / 3.0f);
    return x;
}
