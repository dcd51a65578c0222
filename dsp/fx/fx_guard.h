#pragma once
// Input guards of the effects: a bus sample that is not a number reads as
// silence and one beyond +-SYNTH_FX_GUARD_LIMIT is held there, so that no
// state (detector, filter, smoother) is poisoned and the dry path of a mix
// stays finite.
#include "engine/dsp_contract.h"

constexpr float SYNTH_FX_GUARD_LIMIT = 10000.0f;

inline float synth_dsp_fx_guard(float x)
{
    if (x >= -SYNTH_FX_GUARD_LIMIT && x <= SYNTH_FX_GUARD_LIMIT)
        return x;
    if (x > SYNTH_FX_GUARD_LIMIT)
        return SYNTH_FX_GUARD_LIMIT;
    return x < -SYNTH_FX_GUARD_LIMIT ? -SYNTH_FX_GUARD_LIMIT : 0.0f; // NaN reads 0
}

// In place on a bus the effect overwrites anyway.
inline void synth_dsp_fx_guard_block(float* bus)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        bus[n] = synth_dsp_fx_guard(bus[n]);
}

// Guarded copy of a bus the effect only reads.
inline void synth_dsp_fx_guard_copy(const float* bus, float* out)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        out[n] = synth_dsp_fx_guard(bus[n]);
}

// The mono input buffer, which the noise gate, the compressor and the
// cross-modulation effects use as a work buffer (later effects that read it
// see what they left there). The voice hands out a buffer of its own stack.
inline float* synth_dsp_fx_mono_work(const synth_dsp_fx_context_t* c)
{
    return const_cast<float*>(c->input_mono);
}
