#include "dsp/fx/fm_operator.h"
#include "base/dsp_math.h"
#include "base/tables.h"
#include "dsp/fx/fx_common.h"
#include "dsp/osc/basic.h"

#include <cmath>

namespace {

// Smallest magnitude of the increment: the corrections divide by it.
constexpr float kMinIncrement = 1e-7f;

// Triangle on a copy of the shifted phase: the shared step, plus for a
// backward phase that falls below 0 the mirror image of its corner
// correction at the wrap.
float triangle(float shifted, float& next, bool& rising, float t)
{
    float u = shifted;
    float value = synth_dsp_osc_triangle_step(u, next, rising, t);
    if (u < 0.0f)
    {
        // The shared step left next = corrections + 2u; the wrapped phase
        // u + 1 lies on the falling half, whose base value is -2u.
        const float e = 4.0f * t;
        const float x = u * 0.5f / t;
        const float h = (0.5f - x) * (0.5f - x);
        next += -4.0f * u + e * ((x * x - 1.5f) * x * x - (0.1875f - x));
        value += 2.0f * e * ((h - 1.5f) * h - (x - 0.3125f));
        rising = false;
    }
    return value;
}

} // namespace

namespace {

// The sample loop of the core; SelfMod false when the self-modulation is
// +0 and stays there for the block.
template <bool SelfMod>
void fm_operator_loop(synth_dsp_fm_operator_core_t* st, const float* input, float* output, int count, float lo,
                      float half_self, float waveform, float index, float inc_step, float damp_step)
{
    float phase = st->phase, y = st->previous_output;
    // The state in locals: the writes to output could otherwise alias it
    // for the compiler, which would keep it in memory.
    float wf = st->waveform, ix = st->index, sm = st->selfmod;
    float triangle_next = st->triangle_next, sawtooth_next = st->sawtooth_next, square_next = st->square_next;
    bool triangle_rising = st->triangle_rising, square_high = st->square_high;
    const float previous_increment = st->previous_increment, previous_damping = st->previous_damping;
    for (int n = 0; n < count; ++n)
    {
        const float f = previous_increment + (float) (n + 1) * inc_step;
        const float fd = previous_damping + (float) (n + 1) * damp_step;
        wf = synth_dsp_smooth(wf, waveform, SYNTH_DSP_SMOOTH_SAMPLE);
        ix = synth_dsp_smooth(ix, index, SYNTH_DSP_SMOOTH_SAMPLE);
        if (SelfMod)
            sm = synth_dsp_smooth(sm, half_self, SYNTH_DSP_SMOOTH_SAMPLE_2);
        const float x = input[n];
        // Without self-modulation (sm +0 all block) x + (y - x) sm is x or,
        // for x = -0, +-0; either way index fd times it is +-0 and the sum
        // exactly 1 + index fd x, so the previous output is not waited for.
        float t = f * (1.0f + ix * fd * (SelfMod ? x + (y - x) * sm : x));
        if (!(t > lo))
            t = lo;
        if (t > 0.999f)
            t = 0.999f;
        if (t < kMinIncrement && t > -kMinIncrement)
            t = t < 0.0f ? -kMinIncrement : kMinIncrement;
        const float sign = t < 0.0f ? -1.0f : 1.0f;

        const float w4 = 4.0f * wf;
        const int L = synth_dsp_index(w4, 4);
        const float m = w4 - (float) L;

        // Shifted phase (half a period ahead) and the sine's phase.
        const float shifted = phase + 0.5f < 1.0f ? phase + 0.5f : phase - 0.5f;
        phase += t;
        if (phase > 1.0f)
            phase -= 1.0f;
        else if (phase < 0.0f)
            phase += 1.0f;
        const float sine = synth_dsp_table_lerp(synth_dsp_sine_table, phase * 1024.0f);

        const float tri = triangle(shifted, triangle_next, triangle_rising, t);

        // Sawtooth on u = shifted + t.
        float u = shifted + t;
        float saw = sawtooth_next;
        if (u >= 1.0f)
        {
            const float u1 = u - 1.0f, v = u1 / t;
            saw -= v * v * 0.5f;
            sawtooth_next = u1 + (1.0f - v) * (1.0f - v) * 0.5f;
        }
        else if (u < 0.0f)
        {
            const float v = u / t;
            saw += v * v * 0.5f;
            sawtooth_next = (u + 1.0f) - (1.0f - v) * (1.0f - v) * 0.5f;
        }
        else
            sawtooth_next = u;
        const float saw_out = 2.0f * saw - 1.0f;

        // Square on the same u, with its pulse width from the waveform.
        const float width = L < 3 ? 0.5f : L == 3 ? 0.5f - 0.49f * m : 0.01f;
        const float at = 2.0f * std::fabs(t);
        float p = width < at ? at : width;
        if (p > 1.0f - at)
            p = 1.0f - at;
        float sq = square_next, corr = 0.0f;
        const float d = u - p;
        const bool high = d >= 0.0f;
        if (high != square_high)
        {
            const float q = d / t;
            sq += sign * q * q * 0.5f;
            corr = -sign * (1.0f - q) * (1.0f - q) * 0.5f;
            square_high = high;
        }
        if (u >= 1.0f)
        {
            u -= 1.0f;
            square_high = false;
            const float r = u / t;
            sq -= r * r * 0.5f;
            corr += (1.0f - r) * (1.0f - r) * 0.5f;
        }
        else if (u < 0.0f)
        {
            const float v = u / t;
            sq += v * v * 0.5f;
            corr -= (1.0f - v) * (1.0f - v) * 0.5f;
            square_high = true;
            u += 1.0f;
        }
        square_next = (u < p ? 0.0f : 1.0f) + corr;
        const float sq_out = 2.0f * sq - 1.0f;

        float z;
        if (L >= 3)
            z = sq_out;
        else if (L == 2)
            z = saw_out + m * (sq_out - saw_out);
        else if (L == 1)
            z = tri + m * (saw_out - tri);
        else
            z = sine + m * (tri - sine);
        y = synth_dsp_soft_clip(z);
        output[n] = y;
    }
    st->phase = phase;
    st->previous_output = y;
    st->waveform = wf;
    st->index = ix;
    st->selfmod = sm;
    st->triangle_next = triangle_next;
    st->sawtooth_next = sawtooth_next;
    st->square_next = square_next;
    st->triangle_rising = triangle_rising;
    st->square_high = square_high;
}

} // namespace


void synth_dsp_fm_operator_core(synth_dsp_fm_operator_core_t* st, const float* input, float* output, int count,
                                bool through_zero, float note, float waveform, float index, float selfmod,
                                float damping, bool settle)
{
    if (settle)
    {
        st->damping = damping;
        st->waveform = waveform;
        st->index = index;
        st->selfmod = selfmod * 0.5f;
    }
    // Damping: higher notes get a smaller index.
    st->damping = synth_dsp_smooth(st->damping, damping, SYNTH_SMOOTH_PAN);
    const float k = note / 127.0f > 0.0f ? (note / 127.0f < 1.0f ? note / 127.0f : 1.0f) : 0.0f;
    float cut;
    if (st->damping >= 0.5f)
    {
        const float lin = synth_dsp_table_lerp(synth_dsp_curve_linear_table, k * 63.0f);
        const float ex = synth_dsp_table_lerp(synth_dsp_curve_exp_table, k * 63.0f);
        cut = lin + (ex - lin) * (2.0f * st->damping - 1.0f);
    }
    else
        cut = 2.0f * st->damping * k;
    const float damping_target = 1.0f - cut;
    const float increment_target = synth_dsp_note_increment(note);
    if (settle)
    {
        st->previous_increment = increment_target;
        st->previous_damping = damping_target;
    }
    const float inv = 1.0f / (float) count;
    const float inc_step = (increment_target - st->previous_increment) * inv;
    const float damp_step = (damping_target - st->previous_damping) * inv;
    const float lo = through_zero ? -0.999f : 0.001f;
    const float half_self = selfmod * 0.5f;

    const bool self_modulated = !(synth_dsp_fx_same_bits(st->selfmod, 0.0f) && synth_dsp_fx_same_bits(half_self, 0.0f));
    if (self_modulated)
        fm_operator_loop<true>(st, input, output, count, lo, half_self, waveform, index, inc_step, damp_step);
    else
        fm_operator_loop<false>(st, input, output, count, lo, half_self, waveform, index, inc_step, damp_step);
    st->previous_increment = increment_target;
    st->previous_damping = damping_target;
}

float synth_dsp_fx_fm_operator::expression(const synth_dsp_fx_context_t* c)
{
    float e = -10000.0f;
    if (c->slots != nullptr)
        for (int k = 0; k < SYNTH_MOD_SLOT_COUNT; ++k)
            if (c->slots->module[k] == c->module_code && c->slots->extra[k] == 0)
            {
                e = c->slots->value[k];
                break;
            }
    if (!(e > -9999.0f))
        e = c->expressions[1];
    // Bounded like any bus sample; not a number reads silence.
    return synth_dsp_fx_guard(e);
}

void synth_dsp_fx_fm_operator::process(synth_dsp_fx_context_t* c)
{
    const uint8_t* r = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, r[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);

    const float note = synth_dsp_fx_tuned_note(r[PITCH_SOURCE_BYTE], r[SEMITONE_BYTE], r[FINE_BYTE], c);
    const float e = expression(c);
    const float scale = synth_dsp_param(r, SCALE_BYTE, slots);
    const float index =
        (scale >= 127.0f ? 100.0f : 0.7734375f * scale + 1.0f) * synth_dsp_param_unipolar(r, INDEX_BYTE, slots);
    const float waveform = synth_dsp_param_unipolar(r, WAVEFORM_BYTE, slots);
    const float selfmod = synth_dsp_param_unipolar(r, SELFMOD_BYTE, slots);
    const float damping = synth_dsp_param_unipolar(r, DAMPING_BYTE, slots);
    const bool through_zero = r[THROUGH_ZERO_BYTE] != 0;

    const int factor = synth_dsp_fx_oversampling_factor(r[OVERSAMPLING_BYTE]);
    const float core_note = synth_dsp_fx_oversampled_note(note, factor);
    if (factor == 1)
        synth_dsp_fm_operator_core(&core, bus, bus, SYNTH_BLOCK_SIZE, through_zero, core_note, waveform, index,
                                   selfmod, damping, c->settle != 0);
    else
    {
        float high[SYNTH_FX_OVERSAMPLED_MAX];
        synth_dsp_fx_oversample_up(&os, factor, bus, high);
        synth_dsp_fm_operator_core(&core, high, high, SYNTH_BLOCK_SIZE * factor, through_zero, core_note, waveform,
                                   index, selfmod, damping, c->settle != 0);
        synth_dsp_fx_oversample_down(&os, factor, high, bus);
    }
    gain = synth_dsp_fx_settled(c, gain, e);
    float g = gain;
    if (synth_dsp_fx_same_bits(g, synth_dsp_smooth(g, e, SYNTH_DSP_SMOOTH_EXPRESSION)))
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            bus[n] *= g;
        return;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        g = synth_dsp_smooth(g, e, SYNTH_DSP_SMOOTH_EXPRESSION);
        bus[n] *= g;
    }
    gain = g;
}
