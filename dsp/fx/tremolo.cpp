#include "dsp/fx/tremolo.h"

#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int N = SYNTH_BLOCK_SIZE;

// Per sample: amount and increment smoothed, phase advanced, sine read.
inline float sine_step(synth_dsp_fx_sine_t* s, float amount, float increment)
{
    s->amount = synth_dsp_smooth(s->amount, amount, SYNTH_DSP_SMOOTH_SAMPLE);
    s->increment = synth_dsp_smooth(s->increment, increment, SYNTH_DSP_SMOOTH_SAMPLE);
    s->phase += s->increment;
    if (s->phase > 1.0f)
        s->phase -= 1.0f;
    return synth_dsp_table_lerp(synth_dsp_sine_table, s->phase * 1024.0f);
}

// A block that starts settled starts the depth and speed at their targets.
inline void settle_sine(const synth_dsp_fx_context_t* c, synth_dsp_fx_sine_t* s, float amount, float increment)
{
    s->amount = synth_dsp_fx_settled(c, s->amount, amount);
    s->increment = synth_dsp_fx_settled(c, s->increment, increment);
}

// 0.5 Hz at speed 0 to 6.90 Hz at 126, 7 Hz at 127.
float rotary_increment(const synth_dsp_fx_context_t* c)
{
    const float v = synth_dsp_param(c->record, 2, c->slots);
    return v >= 127.0f ? 0.00014583333f : 1.0416667e-5f + 1.0579427e-6f * v;
}

void rotary_init(synth_dsp_rotary_state_t* r, void* scratch)
{
    float* f = static_cast<float*>(scratch);
    std::memset(f, 0, 2 * SYNTH_ROTARY_RING * sizeof(float));
    r->ring1 = f;
    r->ring2 = f + SYNTH_ROTARY_RING;
    r->write1 = r->write2 = 0;
}

} // namespace

void synth_dsp_rotary_core(synth_dsp_rotary_state_t* s, float left_in, float right_in, float d, float* left_out,
                           float* right_out)
{
    constexpr uint64_t L = SYNTH_ROTARY_RING;
    s->ring1[s->write1] = left_in;
    s->ring2[s->write2] = right_in;
    s->write1 = s->write1 + 1 >= L ? 0 : s->write1 + 1;
    s->write2 = s->write2 + 1 >= L ? 0 : s->write2 + 1;
    // The entry at the write index is the oldest (240 samples), the one
    // before it the newest.
    float r = (float) s->write1 - d;
    if (r < 0.0f)
        r += (float) L;
    if (r >= (float) L)
        r -= (float) L;
    const float y1 = synth_dsp_fx_ring_read(s->ring1, SYNTH_ROTARY_RING, r);
    const float y2 = synth_dsp_fx_ring_read(s->ring2, SYNTH_ROTARY_RING, r);
    const float P = (1.0f - d) * y1;
    const float Q = (1.0f + d) * y2;
    *left_out = P + 0.7f * Q;
    *right_out = 0.7f * P + Q;
}

void synth_dsp_fx_tremolo::process(synth_dsp_fx_context_t* c)
{
    synth_dsp_fx_guard(c);
    float* bus = synth_dsp_fx_bus(c, c->record[1]);
    const float v = synth_dsp_param(c->record, 2, c->slots);
    // 0.1 Hz at speed 0 to 6.79 Hz at 126, 7 Hz at 127.
    const float inc = v >= 127.0f ? 0.00014583333f : 2.0833334e-6f + 1.1230468e-6f * v;
    const float amount = synth_dsp_param_unipolar(c->record, 3, c->slots);
    settle_sine(c, &sine, amount, inc);
    for (int n = 0; n < N; ++n)
    {
        const float s = sine_step(&sine, amount, inc);
        const float x = bus[n];
        bus[n] = x - std::fabs(s * sine.amount) * x;
    }
}

void synth_dsp_fx_rotary_speaker::init(void* scratch)
{
    rotary_init(&rotary, scratch);
}

void synth_dsp_fx_rotary_speaker::process(synth_dsp_fx_context_t* c)
{
    synth_dsp_fx_guard(c);
    float* bus = synth_dsp_fx_bus(c, c->record[1]);
    const float inc = rotary_increment(c);
    const float amount = synth_dsp_param_unipolar(c->record, 3, c->slots);
    settle_sine(c, &sine, amount, inc);
    for (int n = 0; n < N; ++n)
    {
        const float s = sine_step(&sine, amount, inc);
        float left, right;
        synth_dsp_rotary_core(&rotary, bus[n], bus[n], s * sine.amount, &left, &right);
        bus[n] = left;
    }
}

void synth_dsp_fx_rotary_speaker_stereo::init(void* scratch)
{
    rotary_init(&rotary, scratch);
}

void synth_dsp_fx_rotary_speaker_stereo::process(synth_dsp_fx_context_t* c)
{
    synth_dsp_fx_guard(c);
    const float inc = rotary_increment(c);
    const float amount = synth_dsp_param_unipolar(c->record, 3, c->slots);
    // 1: both inputs from main, 2: both from aux, else main and aux.
    const uint8_t b = c->record[1];
    const float* left_in = b == 2 ? c->aux : c->main;
    const float* right_in = b == 1 ? c->main : c->aux;
    settle_sine(c, &sine, amount, inc);
    for (int n = 0; n < N; ++n)
    {
        const float s = sine_step(&sine, amount, inc);
        const float l = left_in[n], r = right_in[n];
        float left, right;
        synth_dsp_rotary_core(&rotary, l, r, s * sine.amount, &left, &right);
        c->main[n] = left;
        c->aux[n] = right;
    }
}
