#include "dsp/osc/melodica.h"

#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/osc_block.h"

// The eight-float values of osc_block.h live inside inlined block loops and
// never cross a call, so the note about their ABI without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace {

constexpr float kGateSmooth = 0.870924473f;

inline uint32_t saturating_increment(uint32_t n)
{
    return n == UINT32_MAX ? n : n + 1;
}

// x - x^3 / 3 inside -1..1, held at +-2/3 beyond, eight at a time.
SYNTH_V8_INLINE synth_osc_block::v8f reed_clip8(synth_osc_block::v8f x)
{
    using synth_osc_block::splat8;
    const synth_osc_block::v8f inside = x - x * x * x * (1.0f / 3.0f);
    const synth_osc_block::v8f upper = x >= 1.0f ? splat8(2.0f / 3.0f) : inside;
    return x <= -1.0f ? splat8(-2.0f / 3.0f) : upper;
}

// The reed's output from the sine s and the smoothed readings; samples is a
// multiple of 8.
SYNTH_VECTOR_CLONES void reed(float* __restrict out, const float* __restrict s, const float* __restrict tb,
                              const float* __restrict col, const float* __restrict p2, int samples)
{
    using namespace synth_osc_block;
    for (int n = 0; n < samples; n += 8)
    {
        const v8f sn = load8(s + n), pn = load8(p2 + n);
        const v8f f1 = reed_clip8((load8(tb + n) * 5.4f + pn * 0.75f) * 2.0f * sn - 1.0f) * 0.5f;
        const v8f f2 = reed_clip8(2.0f * sn + 1.0f) * 0.1f;
        store8(out + n, (pn * (-1.0f / 3.0f) + 0.4f + f1 + f2 - load8(col + n) * sn) * pn * 1.5f);
    }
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
    breath_gate = synth_dsp_osc_smooth(context, breath_gate, gate_target, kGateSmooth);
    const float a = breath_gate * level;
    const float amp = a * a;

    const float t = synth_dsp_param_unipolar(record, TIMBRE_BYTE, context->slots);
    const float cv = synth_dsp_param(record, COLOR_BYTE, context->slots);
    const float c = cv < 127.0f ? cv / 256.0f : 0.5f;
    if (context->settle)
    {
        pressure_1 = pressure_2 = amp;
        timbre = t;
        colour = c;
        increment = increment_target;
    }

    if (oversampled)
    {
        float high[2 * SYNTH_BLOCK_SIZE];
        run(high, 2 * SYNTH_BLOCK_SIZE, {0.99856144f, 0.99928045f, 0.99282795f}, amp, t, c, increment_target);
        synth_dsp_decimate_2x(&decimator, high, context->out);
    }
    else
        run(context->out, SYNTH_BLOCK_SIZE, {0.99712497f, 0.99856144f, 0.9857073f}, amp, t, c, increment_target);
}

void synth_dsp_osc_melodica::run(float* out, int samples, const coefficients_t& k, float amp, float t, float c,
                                 float target)
{
    // The recursions first (each smoother, the phase and the second
    // pressure stage), then the reed's memoryless part over the whole run.
    using synth_osc_block::smooth;
    constexpr int M = 2 * SYNTH_BLOCK_SIZE;
    float p1[M], tb[M], col[M], inc[M], ph[M], p2[M];
    const bool p1_holds = smooth(&pressure_1, amp, k.pressure, p1, samples);
    smooth(&timbre, t, k.control, tb, samples);
    smooth(&colour, c, k.control, col, samples);
    smooth(&increment, target, k.increment, inc, samples);
    float phase_now = phase;
    for (int n = 0; n < samples; ++n)
    {
        phase_now += inc[n];
        if (phase_now > 1.0f)
            phase_now -= 1.0f;
        ph[n] = phase_now;
    }
    phase = phase_now;
    // p2 = p1 + (p2 - p1) * k is a smoother toward p1 (a sum's order does
    // not change it), so with p1 held it may hold too.
    if (p1_holds)
        smooth(&pressure_2, p1[0], k.pressure, p2, samples);
    else
    {
        float p2_now = pressure_2;
        for (int n = 0; n < samples; ++n)
        {
            p2_now = p1[n] + (p2_now - p1[n]) * k.pressure;
            p2[n] = p2_now;
        }
        pressure_2 = p2_now;
    }
    // ph <= 1, so the reads stay inside the table; times 1 leaves the sine.
    float ones[M];
    for (int n = 0; n < samples; ++n)
        ones[n] = 1.0f;
    synth_osc_block::sine_products(ph, ones, samples);
    reed(out, ph, tb, col, p2, samples);
}
