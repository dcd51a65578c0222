#include "dsp/fx/filters.h"

#include "base/dsp_math.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"

#include <cmath>

namespace {

constexpr int N = SYNTH_BLOCK_SIZE;
constexpr int kBus = 1;

float tangent_polynomial(float t)
{
    const float t2 = t * t;
    return t + 0.31755f * t2 * t + 0.2033f * t2 * t2 * t;
}

// Cutoff of a filter for the block: keyfollowed, block-smoothed.
float smoothed_cutoff(float* cutoff, const synth_dsp_fx_context_t* c)
{
    const float fc = synth_dsp_filter_cutoff(c->record[4], c->record[6], c);
    *cutoff = synth_dsp_smooth(*cutoff, fc, SYNTH_DSP_SMOOTH_BLOCK);
    return *cutoff;
}

const synth_dsp_ladder_out_t ladder_outputs[11] = {
    synth_dsp_ladder_out_lp1, synth_dsp_ladder_out_lp2, synth_dsp_ladder_out_lp3, synth_dsp_ladder_out_lp4,
    synth_dsp_ladder_out_hp1, synth_dsp_ladder_out_hp2, synth_dsp_ladder_out_hp3, synth_dsp_ladder_out_hp4,
    synth_dsp_ladder_out_bp1, synth_dsp_ladder_out_bp2, synth_dsp_ladder_out_notch,
};

const synth_dsp_svf_out_t svf_outputs[4] = {
    synth_dsp_svf_out_lp2, synth_dsp_svf_out_hp2, synth_dsp_svf_out_bp2, synth_dsp_svf_out_notch,
};

} // namespace

float synth_dsp_filter_cutoff(uint8_t cutoff, uint8_t keyfollow, const synth_dsp_fx_context_t* c)
{
    const float p = c->pitches[SYNTH_PITCH_CONTROLLER];
    const float cut = synth_dsp_unipolar(synth_dsp_param_byte(cutoff, c->slots));
    const float kf = synth_dsp_bipolar(synth_dsp_param_byte(keyfollow, c->slots));
    float x = cut + kf * (p - c->keyfollow_reference) / 128.0f;
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 1.0f)
        x = 1.0f;
    const float m = 127.0f * x;
    const int i = (int) m;
    int j = (int) ((m - (float) i) * 256.0f);
    if (j > 255)
        j = 255;
    return synth_dsp_note_increment_table[i] * 3.0f * synth_dsp_fine_ratio_table[j];
}

float synth_dsp_filter_tangent(float F)
{
    const float t = F * 1.5707964f;
    if (F < 0.5f)
        return tangent_polynomial(t);
    return 1.0f / tangent_polynomial(1.5707964f - t);
}

float synth_dsp_ladder_out_lp1(const synth_dsp_ladder_stages_t* s) { return s->y1; }
float synth_dsp_ladder_out_lp2(const synth_dsp_ladder_stages_t* s) { return s->y2; }
float synth_dsp_ladder_out_lp3(const synth_dsp_ladder_stages_t* s) { return s->y3; }
float synth_dsp_ladder_out_lp4(const synth_dsp_ladder_stages_t* s) { return s->y4; }
float synth_dsp_ladder_out_hp1(const synth_dsp_ladder_stages_t* s) { return s->u - s->y1; }
float synth_dsp_ladder_out_hp2(const synth_dsp_ladder_stages_t* s) { return s->u - 2.0f * s->y1 + s->y2; }
float synth_dsp_ladder_out_hp3(const synth_dsp_ladder_stages_t* s)
{
    return s->u - 3.0f * s->y1 + 3.0f * s->y2 - s->y3;
}
float synth_dsp_ladder_out_hp4(const synth_dsp_ladder_stages_t* s)
{
    return s->u - 4.0f * s->y1 + 6.0f * s->y2 - 4.0f * s->y3 + s->y4;
}
float synth_dsp_ladder_out_bp1(const synth_dsp_ladder_stages_t* s) { return 2.0f * s->y1 - 2.0f * s->y2; }
float synth_dsp_ladder_out_bp2(const synth_dsp_ladder_stages_t* s)
{
    return 4.0f * s->y2 - 8.0f * s->y3 + 4.0f * s->y4;
}
float synth_dsp_ladder_out_notch(const synth_dsp_ladder_stages_t* s) { return s->u - 2.0f * s->y1 + 2.0f * s->y2; }

float synth_dsp_svf_out_lp2(const synth_dsp_svf_outputs_t* o) { return o->lp; }
float synth_dsp_svf_out_hp2(const synth_dsp_svf_outputs_t* o) { return o->hp; }
float synth_dsp_svf_out_bp2(const synth_dsp_svf_outputs_t* o) { return o->bp; }
float synth_dsp_svf_out_notch(const synth_dsp_svf_outputs_t* o) { return o->notch; }

void synth_dsp_fx_filter_ladder::process(synth_dsp_fx_context_t* ctx)
{
    const uint8_t* rec = ctx->record;
    float* bus = synth_dsp_fx_bus(ctx, rec[kBus]);
    synth_dsp_fx_guard(ctx);
    const float F = smoothed_cutoff(&cutoff, ctx);
    const float r = synth_dsp_param_unipolar(rec, 5, ctx->slots);
    const synth_dsp_ladder_out_t out = rec[3] < 11 ? ladder_outputs[rec[3]] : synth_dsp_ladder_out_lp1;
    const synth_dsp_block_ramp_t fr = synth_dsp_block_ramp(previous_cutoff, F);
    const synth_dsp_block_ramp_t rr = synth_dsp_block_ramp(previous_resonance, r);
    synth_dsp_ladder_stages_t st = stages;
    float* wet = ctx->scratch;
    for (int n = 0; n < N; ++n)
    {
        const float fn = synth_dsp_block_ramp_at(fr, n);
        k = 4.01f * synth_dsp_block_ramp_at(rr, n);
        const float t = fn * 1.5707964f;
        c = fn < 0.5f ? 1.0f / (1.0f + tangent_polynomial(t))
                      : 1.0f - 1.0f / (1.0f + tangent_polynomial(1.5707964f - t));
        G = 1.0f - c;
        const float G2 = G * G;
        w = 1.0f / (1.0f + k * G2 * G2);
        const float S = st.s4 + G * (st.s3 + G * (st.s2 + G * st.s1));
        st.u = synth_dsp_soft_clip((bus[n] * (1.0f + 0.5f * k) - k * c * S) * w);
        float v = (st.u - st.s1) * G;
        st.y1 = st.s1 + v;
        st.s1 = st.y1 + v;
        v = (st.y1 - st.s2) * G;
        st.y2 = st.s2 + v;
        st.s2 = st.y2 + v;
        v = (st.y2 - st.s3) * G;
        st.y3 = st.s3 + v;
        st.s3 = st.y3 + v;
        v = (st.y3 - st.s4) * G;
        st.y4 = st.s4 + v;
        st.s4 = st.y4 + v;
        wet[n] = out(&st);
    }
    stages = st;
    previous_cutoff = F;
    previous_resonance = r;
    synth_dsp_fx_dry_wet(&mix, synth_dsp_param_unipolar(rec, 2, ctx->slots), bus, wet);
}

void synth_dsp_fx_filter_svf::process(synth_dsp_fx_context_t* ctx)
{
    const uint8_t* rec = ctx->record;
    float* bus = synth_dsp_fx_bus(ctx, rec[kBus]);
    synth_dsp_fx_guard(ctx);
    const float F = smoothed_cutoff(&cutoff, ctx);
    const float r = synth_dsp_param_unipolar(rec, 5, ctx->slots);
    const synth_dsp_svf_out_t select = rec[3] < 4 ? svf_outputs[rec[3]] : synth_dsp_svf_out_lp2;
    const synth_dsp_block_ramp_t fr = synth_dsp_block_ramp(previous_cutoff, F);
    const synth_dsp_block_ramp_t rr = synth_dsp_block_ramp(previous_resonance, r);
    float* wet = ctx->scratch;
    for (int n = 0; n < N; ++n)
    {
        const float R = 1.0f - 1.02f * synth_dsp_block_ramp_at(rr, n);
        g = synth_dsp_filter_tangent(synth_dsp_block_ramp_at(fr, n));
        two_r = 2.0f * R;
        g_2r = g + two_r;
        h = 1.0f / (1.0f + two_r * g + g * g);
        const float x = bus[n];
        out.hp = (x - g_2r * s1 - s2) * h;
        const float v = g * out.hp;
        out.bp = s1 + v;
        out.lp = s2 + g * out.bp;
        out.notch = x - two_r * out.bp;
        s1 = synth_dsp_soft_clip(out.bp + v);
        s2 = out.lp + g * out.bp;
        wet[n] = select(&out);
    }
    previous_cutoff = F;
    previous_resonance = r;
    synth_dsp_fx_dry_wet(&mix, synth_dsp_param_unipolar(rec, 2, ctx->slots), bus, wet);
}

void synth_dsp_fx_simple_eq::process(synth_dsp_fx_context_t* ctx)
{
    const uint8_t* rec = ctx->record;
    const synth_mod_slots_t* slots = ctx->slots;
    float* bus = synth_dsp_fx_bus(ctx, rec[kBus]);
    synth_dsp_fx_guard(ctx);
    low_pass = synth_dsp_smooth(low_pass, synth_dsp_param_unipolar(rec, 4, slots), SYNTH_DSP_SMOOTH_BLOCK);
    high_pass = synth_dsp_smooth(high_pass, synth_dsp_param_unipolar(rec, 5, slots), SYNTH_DSP_SMOOTH_BLOCK);
    peak = synth_dsp_smooth(peak, synth_dsp_param_unipolar(rec, 6, slots), SYNTH_DSP_SMOOTH_BLOCK);
    peak_q = synth_dsp_smooth(peak_q, synth_dsp_param_unipolar(rec, 7, slots), SYNTH_DSP_SMOOTH_BLOCK);
    peak_gain = synth_dsp_smooth(peak_gain, synth_dsp_param_unipolar(rec, 8, slots), SYNTH_DSP_SMOOTH_BLOCK);

    float* wet = ctx->scratch;
    synth_dsp_fx_send(&send, synth_dsp_param_unipolar(rec, 2, slots), bus, wet);

    // One-pole coefficients, in cycles per sample: 80..1280 Hz and 200..6600 Hz.
    auto one_pole = [](float f) {
        if (f < 0.000020833333f)
            f = 0.000020833333f;
        return f < 0.14791666f ? 6.2831855f * f : 0.9293878f;
    };
    hp_coefficient = one_pole(0.025f * high_pass * high_pass + 0.0016666667f);
    lp_coefficient = one_pole(0.13333334f * low_pass * low_pass + 0.004166667f);
    peak_frequency = 0.8115781f * peak * peak + 0.010471976f;
    const float E = peak_gain;
    peak_damping = (1.1f - 0.99f * E) * (23.76f * E + 1.0f) / (0.99f * E * (37.125f * E + 63.68f) + 1.0f);
    peak_input_gain = 2.0f * std::sqrt(peak_damping);

    const float gP = peak_frequency, d = peak_damping, in_gain = peak_input_gain, Q = peak_q;
    const float cH = hp_coefficient, cL = lp_coefficient;
    for (int n = 0; n < N; ++n)
    {
        const float x = wet[n];
        peak_lp = peak_lp + gP * peak_bp;
        peak_hp = in_gain * x - (d * peak_bp + peak_lp);
        peak_bp = peak_bp + gP * peak_hp;
        const float s = x + Q * peak_bp;
        hp_state = hp_state + cH * (s - hp_state);
        lp_state = lp_state + cL * ((s - hp_state) - lp_state);
        wet[n] = lp_state;
    }
    synth_dsp_fx_dry_wet(&mix, synth_dsp_param_unipolar(rec, 3, slots), bus, wet);
}
