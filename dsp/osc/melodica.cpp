#include "dsp/osc/melodica.h"

#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/osc_block.h"

namespace {

constexpr float kGateSmooth = 0.870924473f;

inline uint32_t saturating_increment(uint32_t n)
{
    return n == UINT32_MAX ? n : n + 1;
}

// x - x^3 / 3 inside -1..1, held at +-2/3 beyond.
inline float reed_clip(float x)
{
    if (x <= -1.0f)
        return -2.0f / 3.0f;
    if (x >= 1.0f)
        return 2.0f / 3.0f;
    return x - x * x * x * (1.0f / 3.0f);
}

} // namespace

void synth_dsp_osc_melodica::render(synth_dsp_osc_context_t* context)
{
    const uint8_t* record = context->record;
    const bool oversampled = record[OVERSAMPLING_BYTE] != 0;
    float inc = synth_dsp_osc_pitch_increment(context);
    if (oversampled)
        inc *= 0.5f;
    const bool trig = synth_dsp_read_trigger(context->triggers, record[TRIGGER_BYTE]);
    blocks_since_trigger = trig ? 0 : saturating_increment(blocks_since_trigger);

    // The voice's level is 0..1; anything else (not a number included) is
    // held to that range.
    const float level = context->level > 0.0f ? (context->level < 1.0f ? context->level : 1.0f) : 0.0f;
    if (level == 0.0f)
    {
        breath_gate = 0.0f;
        blocks_with_breath = 0;
        increment = inc;
    }
    else
    {
        blocks_with_breath = saturating_increment(blocks_with_breath);
        // The first blocks of a breath start right at the pitch.
        if (blocks_with_breath <= 4)
            increment = inc;
    }

    float increment_target = inc, gate_target = 1.0f;
    if (blocks_since_trigger < HOLD_BLOCKS)
    {
        increment_target = increment;
        if (blocks_with_breath > DIP_AFTER_BLOCKS)
            gate_target = 0.0f;
    }
    breath_gate = synth_dsp_smooth(breath_gate, gate_target, kGateSmooth);
    const float a = breath_gate * level;
    const float amp = a * a;

    const float t = synth_dsp_param_unipolar(record, TIMBRE_BYTE, context->slots);
    const float cv = synth_dsp_param(record, COLOR_BYTE, context->slots);
    const float c = cv < 127.0f ? cv / 256.0f : 0.5f;

    if (oversampled)
    {
        float high[2 * SYNTH_BLOCK_SIZE];
        run(high, 2 * SYNTH_BLOCK_SIZE, {0.99856144f, 0.99928045f, 0.99282795f}, amp, t, c, increment_target);
        synth_osc_block::decimate_2x(&decimator, high, context->out);
    }
    else
        run(context->out, SYNTH_BLOCK_SIZE, {0.99712497f, 0.99856144f, 0.9857073f}, amp, t, c, increment_target);
}

void synth_dsp_osc_melodica::run(float* out, int samples, const coefficients_t& k, float amp, float t, float c,
                                 float target)
{
    const float* table = synth_dsp_sine_table;
    float p1 = pressure_1, p2 = pressure_2, tb = timbre, col = colour, inc = increment, ph = phase;
    for (int n = 0; n < samples; ++n)
    {
        p1 = synth_dsp_smooth(p1, amp, k.pressure);
        tb = synth_dsp_smooth(tb, t, k.control);
        inc = synth_dsp_smooth(inc, target, k.increment);
        ph += inc;
        if (ph > 1.0f)
            ph -= 1.0f;
        // ph <= 1, so the read stays inside the table.
        const float x = ph * 1024.0f;
        const int i = (int) x;
        const float s = table[i] + (table[i + 1] - table[i]) * (x - (float) i);
        p2 = p1 + (p2 - p1) * k.pressure;

        const float f1 = reed_clip((tb * 5.4f + p2 * 0.75f) * 2.0f * s - 1.0f) * 0.5f;
        const float f2 = reed_clip(2.0f * s + 1.0f) * 0.1f;
        col = synth_dsp_smooth(col, c, k.control);
        out[n] = (p2 * (-1.0f / 3.0f) + 0.4f + f1 + f2 - col * s) * p2 * 1.5f;
    }
    pressure_1 = p1;
    pressure_2 = p2;
    timbre = tb;
    colour = col;
    increment = inc;
    phase = ph;
}
