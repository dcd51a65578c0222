#pragma once
// Helpers of the filter, delay and modulation effects.
//
// Input guards: a bus sample that is not a number would poison a filter state
// or a delay line for good, and a huge one would overflow a fixed-point
// conversion or a feedback loop.
#include "engine/dsp_contract.h"

#include <cstdint>

// Bus samples beyond this are limited on entry (no ordinary signal comes near).
constexpr float SYNTH_FX_INPUT_LIMIT = 64.0f;
// What a feedback line may hold: loops at or near unity gain stay bounded.
constexpr float SYNTH_FX_LINE_LIMIT = 8.0f;

inline float synth_dsp_fx_limit(float x, float limit)
{
    if (!(x > -limit)) // also NaN
        return x != x ? 0.0f : -limit;
    return x < limit ? x : limit;
}

// In place on both buses: non-finite samples become 0, others are limited to
// the input limit.
inline void synth_dsp_fx_guard(const synth_dsp_fx_context_t* c)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        c->main[n] = synth_dsp_fx_limit(c->main[n], SYNTH_FX_INPUT_LIMIT);
        c->aux[n] = synth_dsp_fx_limit(c->aux[n], SYNTH_FX_INPUT_LIMIT);
    }
}

// Linear read of a ring of `length` floats at position r (0..length): entry
// int r toward the next one by the fraction, where entry `length` reads entry
// 0 and the entry after the last is entry 0.
inline float synth_dsp_fx_ring_read(const float* ring, uint32_t length, float r)
{
    const uint32_t i = (uint32_t) r;
    const float frac = r - (float) i;
    const uint32_t i0 = i >= length ? 0 : i;
    const uint32_t i1 = i0 + 1 >= length ? 0 : i0 + 1;
    return ring[i0] + (ring[i1] - ring[i0]) * frac;
}

// Target length in samples of a delay of `seconds`: from just above 48
// samples to `longest`.
inline float synth_dsp_fx_delay_target(float seconds, float longest)
{
    const float D = seconds * 48000.0f;
    if (!(D >= 48.0000038f))
        return 48.0000038f;
    return D > longest ? longest : D;
}
