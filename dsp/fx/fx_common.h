#pragma once
// What several effect families share beyond the conventions: input guards,
// the settling block smoother, and the mono input as a work buffer.
#include "engine/dsp_contract.h"

// ---------------------------------------------------------------------------
// Input guards: a bus sample that is not a number reads as silence and one
// beyond +-SYNTH_FX_GUARD_LIMIT is held there, so that no state (detector,
// filter, smoother) is poisoned and the dry path of a mix stays finite.
// ---------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------
// Block smoother of a control, y = (y - target) * c + target, that lands on
// its target: in float the plain form stalls a few steps short of it (the
// step rounds back once (y - target)(1 - c) is below half a float step),
// which would keep the ends of a control's range out of reach (1-bit depth,
// a 48-sample hold, an infinite ratio).
// ---------------------------------------------------------------------------
inline float synth_dsp_fx_settle(float y, float target, float c)
{
    const float v = (y - target) * c + target;
    const float d = v - target;
    return d < 1e-6f && d > -1e-6f ? target : v;
}

// ---------------------------------------------------------------------------
// The mono input buffer, which the noise gate, the compressor and the
// cross-modulation effects use as a work buffer (later effects that read it
// see what they left there). The voice hands out a buffer of its own stack.
inline float* synth_dsp_fx_mono_work(const synth_dsp_fx_context_t* c)
{
    return const_cast<float*>(c->input_mono);
}
