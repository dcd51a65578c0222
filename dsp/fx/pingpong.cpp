#include "dsp/fx/pingpong.h"

#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"

#include <cstring>

namespace {

constexpr int N = SYNTH_BLOCK_SIZE;
constexpr int kLength = SYNTH_DELAY_LINE_LENGTH;

float clamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

void run(synth_dsp_fx_context_t* c, synth_dsp_pingpong_state_t* st, float* send_main, float* send_aux,
         float* mix_main, float* mix_aux, float seconds)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    synth_dsp_fx_guard(c);
    // A positive balance lowers the main bus's send, a negative one the aux bus's.
    const float s = synth_dsp_param_unipolar(rec, 1, slots);
    const float b = synth_dsp_param_bipolar(rec, 3, slots);
    const float left_send = s * (1.0f - clamp01(b));
    const float right_send = s * clamp01(b + 1.0f);
    float* left = c->scratch2[0];
    float* right = c->scratch2[1];
    synth_dsp_fx_send(c, send_main, left_send, c->main, left, SYNTH_DSP_SMOOTH_SAMPLE_2);
    synth_dsp_fx_send(c, send_aux, right_send, c->aux, right, SYNTH_DSP_SMOOTH_SAMPLE_2);
    synth_dsp_pingpong_delay_core(st, left, right, left, right, seconds, synth_dsp_param_unipolar(rec, 5, slots),
                                  synth_dsp_param_unipolar(rec, 6, slots));
    const float m = synth_dsp_param_unipolar(rec, 2, slots);
    synth_dsp_fx_dry_wet(c, mix_main, m, c->main, left);
    synth_dsp_fx_dry_wet(c, mix_aux, m, c->aux, right);
}

} // namespace

void synth_dsp_pingpong_init(synth_dsp_pingpong_state_t* s, float* scratch)
{
    std::memset(scratch, 0, 2 * kLength * sizeof(float));
    *s = synth_dsp_pingpong_state_t{};
    s->left = scratch;
    s->right = scratch + kLength;
    s->first = 1;
}

void synth_dsp_pingpong_delay_core(synth_dsp_pingpong_state_t* s, const float* left_in, const float* right_in,
                                   float* left_out, float* right_out, float time, float feedback, float damping)
{
    const float D = synth_dsp_fx_delay_target(time, (float) kLength);
    const float F = feedback * feedback;
    const float k = damping < 0.985f ? damping : 0.985f;
    if (s->first)
    {
        s->first = 0;
        s->delay = D;
        s->feedback = F;
    }
    float d = s->delay, fb = s->feedback, yl = s->damping_left, yr = s->damping_right;
    uint32_t w = (uint32_t) s->write;
    for (int n = 0; n < N; ++n)
    {
        d = (d - D) * 0.99985605f + D;
        fb = synth_dsp_smooth(fb, F, SYNTH_DSP_SMOOTH_SAMPLE);
        float r = (float) w - d;
        while (r < 0.0f)
            r += 48000.0f;
        const float xl = synth_dsp_fx_ring_read(s->left, kLength, r);
        const float xr = synth_dsp_fx_ring_read(s->right, kLength, r);
        yl = (yl - xl) * k + xl;
        yr = (yr - xr) * k + xr;
        const float l_in = left_in[n], r_in = right_in[n];
        // Crosswise feedback; what the lines hold stays bounded.
        s->left[w] = synth_dsp_fx_limit(yr * fb + l_in, SYNTH_FX_LINE_LIMIT);
        s->right[w] = synth_dsp_fx_limit(yl * fb + r_in, SYNTH_FX_LINE_LIMIT);
        left_out[n] = yl;
        right_out[n] = yr;
        w = w + 1 >= (uint32_t) kLength ? 0 : w + 1;
    }
    s->delay = d;
    s->feedback = fb;
    s->damping_left = yl;
    s->damping_right = yr;
    s->write = w;
}

void synth_dsp_fx_pingpong_delay::init(void* scratch)
{
    synth_dsp_pingpong_init(&state, static_cast<float*>(scratch));
}

void synth_dsp_fx_pingpong_delay::process(synth_dsp_fx_context_t* c)
{
    run(c, &state, &send_main, &send_aux, &mix_main, &mix_aux, synth_dsp_param_unipolar(c->record, 4, c->slots));
}

uint32_t synth_dsp_fx_pingpong_delay::memory_ms(const uint8_t* record)
{
    return synth_dsp_fx_memory_of(2.0f * synth_dsp_fx_delay_target(synth_dsp_unipolar(record[4]), (float) kLength));
}

uint32_t synth_dsp_fx_pingpong_delay_sync::memory_ms(const uint8_t*)
{
    return synth_dsp_fx_memory_of(2.0f * (float) kLength);
}

void synth_dsp_fx_pingpong_delay_sync::init(void* scratch)
{
    synth_dsp_pingpong_init(&state, static_cast<float*>(scratch));
}

void synth_dsp_fx_pingpong_delay_sync::process(synth_dsp_fx_context_t* c)
{
    synth_dsp_sync_time_measure(&time, c->record[4], c->clock_ticks, c->tick_blocks);
    run(c, &state, &send_main, &send_aux, &mix_main, &mix_aux, time.seconds);
    synth_dsp_sync_time_count(&time);
}
