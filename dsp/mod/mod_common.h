#pragma once
// Helpers every modulator family shares: safe reads of value inputs and
// audio samples, a finite output, the pulse display of trigger outputs and
// the 1,000-block ring position of the delays.
#include "dsp/conventions.h"

#include <cmath>

// Largest magnitude a value input is taken at. Sources are normally within
// -1..1; a runaway chain of modulators must not push a state to infinity.
constexpr float SYNTH_MOD_VALUE_LIMIT = 1048576.0f;
// Largest magnitude an audio sample is taken at.
constexpr float SYNTH_MOD_AUDIO_LIMIT = 65536.0f;

// A value limited to +-limit; not a number reads 0.
inline float synth_dsp_mod_sane(float x, float limit)
{
    if (!(x == x))
        return 0.0f;
    return x > limit ? limit : x < -limit ? -limit : x;
}

// value_source byte k, limited and never NaN.
inline float synth_dsp_mod_value(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_mod_sane(synth_dsp_mod_source(c, k), SYNTH_MOD_VALUE_LIMIT);
}

inline float synth_dsp_mod_sample(float x)
{
    return synth_dsp_mod_sane(x, SYNTH_MOD_AUDIO_LIMIT);
}

inline float synth_dsp_mod_limit(float x, float lo, float hi)
{
    if (!(x > lo)) // NaN too
        return lo;
    return x < hi ? x : hi;
}

// Writes the block's value; a value that is not finite writes 0.
inline float synth_dsp_mod_output(synth_dsp_mod_context_t* c, float v)
{
    c->out = std::isfinite(v) ? v : 0.0f;
    return c->out;
}

inline float synth_dsp_mod_unipolar(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_unipolar(synth_dsp_mod_param(c, k));
}

inline float synth_dsp_mod_bipolar(const synth_dsp_mod_context_t* c, int k)
{
    return synth_dsp_bipolar(synth_dsp_mod_param(c, k));
}

// Per-block coefficient of the glide table for a 0..127 time value, read at
// 0.9921875 v (127 at 127), interpolated.
inline float synth_dsp_mod_glide_coef(float v)
{
    const float x = v >= 127.0f ? 127.0f : 0.9921875f * v;
    return synth_dsp_table_lerp(synth_dsp_glide_coef_table, x);
}

// A trigger shows as 1.0 in its block, then decays block by block.
constexpr float SYNTH_MOD_PULSE_DECAY = 0.9727385f;

inline float synth_dsp_mod_pulse(float previous, bool fired)
{
    return fired ? 1.0f : previous * SYNTH_MOD_PULSE_DECAY;
}

// The delays' ring: 1,000 blocks. Delay in blocks for a 0..127 time value:
// 7.8125 v below 127, 1000 at 127, limited to 1..1000.
constexpr int SYNTH_MOD_RING = 1000;

inline float synth_dsp_mod_delay_blocks(float v)
{
    const float d = v >= 127.0f ? 1000.0f : 7.8125f * v;
    return d < 1.0f ? 1.0f : d > 1000.0f ? 1000.0f : d;
}

// Read position write - d, brought into 0..1000.
inline float synth_dsp_mod_ring_read_position(uint64_t write, float d)
{
    float f = (float) write - d;
    if (f < 0.0f)
        f += (float) SYNTH_MOD_RING;
    return f < 0.0f ? 0.0f : f;
}

// A stored step count of the step sequencer or the lookup table (any byte,
// from a file too) as 1..16.
inline int synth_dsp_mod_step_count(uint8_t b)
{
    return b < 1 ? 1 : b > 16 ? 16 : (int) b;
}
