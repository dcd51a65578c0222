#include "dsp/osc/basic.h"

#include "dsp/conventions.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "engine/block_ops.h"

namespace
{
// The interpolated table reading of a block of phases (0..1), apart from the
// phase recursion so that it runs as vector lanes (gathers in the AVX2 copy).
SYNTH_VECTOR_CLONES void sine_lookup(const float* __restrict phases, float* __restrict out)
{
    const float* table = synth_dsp_sine_table;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        // phases[n] <= 1, so i <= 1024 and i + 1 stays inside the 1281 entries.
        const float x = phases[n] * 1024.0f;
        const int i = (int) x;
        out[n] = table[i] + (table[i + 1] - table[i]) * (x - (float) i);
    }
}
} // namespace

void synth_dsp_osc_sine::render(synth_dsp_osc_context_t* context)
{
    const float target = synth_dsp_osc_pitch_increment(context);
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);
    alignas(32) float phases[SYNTH_BLOCK_SIZE];
    float ph = phase;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        ph += synth_dsp_block_ramp_at(ramp, n);
        if (ph > 1.0f)
            ph -= 1.0f;
        phases[n] = ph;
    }
    sine_lookup(phases, context->out);
    phase = ph;
    previous_increment = target;
}

void synth_dsp_osc_triangle::render(synth_dsp_osc_context_t* context)
{
    const float target = synth_dsp_osc_pitch_increment(context);
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);
    float* out = context->out;
    float ph = phase, next = next_value;
    bool up = rising;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        out[n] = synth_dsp_osc_triangle_step(ph, next, up, synth_dsp_block_ramp_at(ramp, n));
    phase = ph;
    next_value = next;
    rising = up;
    previous_increment = target;
}

void synth_dsp_osc_square::render(synth_dsp_osc_context_t* context)
{
    const float target = synth_dsp_osc_pitch_increment(context);
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);

    const float w = synth_dsp_param_unipolar(context->record, PULSE_WIDTH_BYTE, context->slots);
    smoothed_width = synth_dsp_osc_smooth(context, smoothed_width, w, SYNTH_DSP_SMOOTH_BLOCK);
    // Keep both edges at least two samples' phase from the wrap; above an
    // increment of 0.25 the bounds cross and the upper one wins.
    float width = smoothed_width;
    if (width < 2.0f * target)
        width = 2.0f * target;
    if (width > 1.0f - 2.0f * target)
        width = 1.0f - 2.0f * target;
    const synth_dsp_block_ramp_t width_ramp = synth_dsp_block_ramp(previous_width, width);

    float* out = context->out;
    float ph = phase, next = next_value;
    bool hi = high;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float inc = synth_dsp_block_ramp_at(ramp, n);
        const float pw = synth_dsp_block_ramp_at(width_ramp, n);
        out[n] = synth_dsp_osc_square_step(ph, next, hi, inc, pw);
    }
    phase = ph;
    next_value = next;
    high = hi;
    previous_increment = target;
    previous_width = width;
}

void synth_dsp_osc_sawtooth::render(synth_dsp_osc_context_t* context)
{
    const float target = synth_dsp_osc_pitch_increment(context);
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);
    float* out = context->out;
    float ph = phase, next = next_value;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        out[n] = 2.0f * synth_dsp_osc_saw_step(ph, next, synth_dsp_block_ramp_at(ramp, n)) - 1.0f;
    phase = ph;
    next_value = next;
    previous_increment = target;
}

void synth_dsp_osc_noise::render(synth_dsp_osc_context_t* context)
{
    float* out = context->out;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        out[n] = synth_random_bipolar();
}
