#pragma once
// Input guards of the effects with memory: a bus sample that is not a number
// would poison a filter state or a delay line for good, and a huge one would
// overflow a fixed-point conversion or a feedback loop.
#include "engine/dsp_contract.h"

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
