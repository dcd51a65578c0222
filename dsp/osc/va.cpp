#include "dsp/osc/va.h"

#include "base/tables.h"
#include "dsp/conventions.h"

namespace {

constexpr float kWaveformSmooth = 0.998561442f;
constexpr float kIncrementSmooth = 0.930550277f;
constexpr float kControlSmooth = 0.997124970f;

} // namespace

void synth_dsp_osc_va::render(synth_dsp_osc_context_t* context)
{
    float target = synth_dsp_osc_pitch_increment(context);
    target = target < 0.0f ? 0.0f : target > 1.0f ? 1.0f : target;
    const synth_dsp_block_ramp_t ramp = synth_dsp_block_ramp(previous_increment, target);
    const float w = synth_dsp_param_unipolar(context->record, WAVEFORM_BYTE, context->slots);
    const float* table = synth_dsp_sine_table;
    float* out = context->out;

    float ph = phase, wave = synth_dsp_osc_settled(context, waveform, w);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float t = synth_dsp_block_ramp_at(ramp, n);
        wave = synth_dsp_smooth(wave, w, kWaveformSmooth);
        const float x = 4.0f * wave;
        const int shape = (int) x; // 0..4
        const float m = x - (float) shape;

        // The triangle, sawtooth and square run half a period ahead of the sine.
        const float f0 = ph;
        const float s = f0 + 0.5f < 1.0f ? f0 + 0.5f : f0 - 0.5f;

        ph = f0 + t;
        if (ph > 1.0f)
            ph -= 1.0f;
        const float xs = ph * 1024.0f;
        const int i = (int) xs;
        const float sine = table[i] + (table[i + 1] - table[i]) * (xs - (float) i);

        float tri_phase = s;
        const float tri = synth_dsp_osc_triangle_step(tri_phase, triangle_next, triangle_rising, t);

        float saw_phase = s;
        const float saw = 2.0f * synth_dsp_osc_saw_step(saw_phase, saw_next, t) - 1.0f;

        float width = shape < 3 ? 0.5f : shape == 3 ? 0.5f - 0.49f * m : 0.01f;
        if (width < 2.0f * t)
            width = 2.0f * t;
        if (width > 1.0f - 2.0f * t)
            width = 1.0f - 2.0f * t;
        // The square advances its own copy of s, so it sees the unwrapped
        // phase s + t: a wrap in this sample is its falling edge.
        float square_phase = s;
        const float square = synth_dsp_osc_square_step(square_phase, square_next, square_high, t, width);

        float y;
        switch (shape)
        {
        case 0: y = sine + m * (tri - sine); break;
        case 1: y = tri + m * (saw - tri); break;
        case 2: y = saw + m * (square - saw); break;
        default: y = square; break;
        }
        out[n] = y;
    }
    phase = ph;
    waveform = wave;
    previous_increment = target;
}

void synth_dsp_osc_meow::render(synth_dsp_osc_context_t* context)
{
    const float inc = synth_dsp_osc_pitch_increment(context);
    const uint8_t* r = context->record;
    const float ratio_target = 3.0f + synth_dsp_param_unipolar(r, INDEX_BYTE, context->slots);
    const float feedback_target = synth_dsp_param_unipolar(r, FEEDBACK_BYTE, context->slots);
    const float crossfade_target = synth_dsp_param_unipolar(r, CROSSFADE_BYTE, context->slots);
    float* out = context->out;
    increment = synth_dsp_osc_settled(context, increment, inc);
    ratio = synth_dsp_osc_settled(context, ratio, ratio_target);
    feedback = synth_dsp_osc_settled(context, feedback, feedback_target);
    crossfade = synth_dsp_osc_settled(context, crossfade, crossfade_target);

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        increment = synth_dsp_smooth(increment, inc, kIncrementSmooth);
        ratio = synth_dsp_smooth(ratio, ratio_target, kControlSmooth);
        feedback = synth_dsp_smooth(feedback, feedback_target, kControlSmooth);
        crossfade = synth_dsp_smooth(crossfade, crossfade_target, kControlSmooth);

        const float i = increment;
        const float modulator = 2.0f * synth_dsp_osc_saw_step(a.phase, a.next, i) - 1.0f;
        float ib = i * (1.0f + ratio * (1.0f + feedback * modulator));
        // The corrections may push the modulator a hair below -1.
        ib = ib > 0.0f ? ib : 0.0f;
        const float vb = synth_dsp_osc_saw_step(b.phase, b.next, ib);
        const float vc = synth_dsp_osc_saw_step(c.phase, c.next, i);
        out[n] = 0.5f * ((2.0f * vc - 1.0f) + crossfade * (2.0f * vb - 2.0f * vc));
    }
}
