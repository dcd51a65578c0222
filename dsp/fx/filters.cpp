#include "dsp/fx/filters.h"

#include "base/dsp_math.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"
#include "engine/block_ops.h"
#include "engine/lane_transpose.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace {

constexpr int N = SYNTH_BLOCK_SIZE;
constexpr int kBus = 1;

// For a float or, lane by lane, eight of them (the state-variable filter's
// lanes run the same expressions, so each lane rounds as one filter alone).
template <class T>
[[gnu::always_inline]] inline T tangent_polynomial(T t)
{
    const T t2 = t * t;
    return t + 0.31755f * t2 * t + 0.2033f * t2 * t2 * t;
}

// tan(F * pi / 2), mirrored through 1 / tan above 0.5. Eight lanes take both
// sides and select, which gives each lane the value of its own side.
template <class T>
[[gnu::always_inline]] inline T filter_tangent(T F)
{
    const T t = F * 1.5707964f;
    return F < 0.5f ? tangent_polynomial(t) : 1.0f / tangent_polynomial(1.5707964f - t);
}

// Cutoff of a filter for the block: keyfollowed, block-smoothed.
float smoothed_cutoff(float* cutoff, const synth_dsp_fx_context_t* c)
{
    const float fc = synth_dsp_filter_cutoff(c->record[4], c->record[6], c);
    *cutoff = synth_dsp_fx_smooth(c, *cutoff, fc, SYNTH_DSP_SMOOTH_BLOCK);
    return *cutoff;
}

const synth_dsp_ladder_out_t ladder_outputs[11] = {
    synth_dsp_ladder_out_lp1, synth_dsp_ladder_out_lp2, synth_dsp_ladder_out_lp3, synth_dsp_ladder_out_lp4,
    synth_dsp_ladder_out_hp1, synth_dsp_ladder_out_hp2, synth_dsp_ladder_out_hp3, synth_dsp_ladder_out_hp4,
    synth_dsp_ladder_out_bp1, synth_dsp_ladder_out_bp2, synth_dsp_ladder_out_notch,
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
    return filter_tangent(F);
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

void synth_dsp_fx_filter_ladder::process(synth_dsp_fx_context_t* ctx)
{
    const uint8_t* rec = ctx->record;
    float* bus = synth_dsp_fx_bus(ctx, rec[kBus]);
    synth_dsp_fx_guard(ctx);
    const float F = smoothed_cutoff(&cutoff, ctx);
    const float r = synth_dsp_param_unipolar(rec, 5, ctx->slots);
    const synth_dsp_ladder_out_t out = rec[3] < 11 ? ladder_outputs[rec[3]] : synth_dsp_ladder_out_lp1;
    const synth_dsp_block_ramp_t fr = synth_dsp_block_ramp(synth_dsp_fx_settled(ctx, previous_cutoff, F), F);
    const synth_dsp_block_ramp_t rr = synth_dsp_block_ramp(synth_dsp_fx_settled(ctx, previous_resonance, r), r);
    synth_dsp_ladder_stages_t st = stages;
    float* wet = ctx->scratch;
    // Coefficients of ramped cutoff fn and resonance: every sample's while
    // either moves, else the block's one set (a ramp that does not move
    // gives every sample the same value).
    auto coefficients = [this](float fn, float rn) {
        k = 4.01f * rn;
        const float t = fn * 1.5707964f;
        c = fn < 0.5f ? 1.0f / (1.0f + tangent_polynomial(t))
                      : 1.0f - 1.0f / (1.0f + tangent_polynomial(1.5707964f - t));
        G = 1.0f - c;
        const float G2 = G * G;
        w = 1.0f / (1.0f + k * G2 * G2);
    };
    const bool moving = fr.step != 0.0f || rr.step != 0.0f;
    coefficients(synth_dsp_block_ramp_at(fr, 0), synth_dsp_block_ramp_at(rr, 0));
    for (int n = 0; n < N; ++n)
    {
        if (moving)
            coefficients(synth_dsp_block_ramp_at(fr, n), synth_dsp_block_ramp_at(rr, n));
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
    synth_dsp_fx_dry_wet(ctx, &mix, synth_dsp_param_unipolar(rec, 2, ctx->slots), bus, wet);
}

// ---------------------------------------------------------------------------
// State-variable filter. Its expressions, and the guard, tangent, soft
// clipper and ramp they use, are templates on the value type, so that one
// instance (float) and eight side by side (lanes8_t, one instance a lane)
// compute the same operations in the same order.
// ---------------------------------------------------------------------------
namespace {

using v8 = synth_block::lanes8_t;
using m8 = synth_block::lanes8i_t;
constexpr int kSvfLanes = 8;

template <class T>
struct svf_coefficients_t
{
    T g, h, g_2r, two_r;
};

template <class T>
struct svf_out_t
{
    T lp, hp, bp, notch;
};

// Coefficients at ramped cutoff F and resonance r.
template <class T>
[[gnu::always_inline]] inline svf_coefficients_t<T> svf_coefficients(T F, T r)
{
    const T R = 1.0f - 1.02f * r;
    svf_coefficients_t<T> k;
    k.g = filter_tangent(F);
    k.two_r = 2.0f * R;
    k.g_2r = k.g + k.two_r;
    k.h = 1.0f / (1.0f + k.two_r * k.g + k.g * k.g);
    return k;
}

// The soft clipper's clamps, x < low ? low : x and x > high ? high : x (lane
// by lane for a vector; a NaN x is kept).
template <class T>
[[gnu::always_inline]] inline T at_least(T x, float low)
{
    return x < low ? low : x;
}

template <class T>
[[gnu::always_inline]] inline T at_most(T x, float high)
{
    return x > high ? high : x;
}

// The soft clipper, bit for bit with synth_dsp_soft_clip: clamped to +-3 its
// rational part gives what the branches give, and a NaN still passes through.
template <class T>
[[gnu::always_inline]] inline T svf_soft_clip(T x)
{
    return synth_dsp_soft_clip_rational(at_most(at_least(x, -3.0f), 3.0f));
}

template <class T>
[[gnu::always_inline]] inline void svf_step(T x, const svf_coefficients_t<T>& k, T& s1, T& s2, svf_out_t<T>& o)
{
    o.hp = (x - k.g_2r * s1 - s2) * k.h;
    const T v = k.g * o.hp;
    o.bp = s1 + v;
    o.lp = s2 + k.g * o.bp;
    o.notch = x - k.two_r * o.bp;
    s1 = svf_soft_clip(o.bp + v);
    s2 = o.lp + k.g * o.bp;
}

// Mode byte 0..3 (any other value the low-pass) as the output's index.
int svf_mode(const synth_dsp_fx_context_t* c)
{
    return c->record[3] < 4 ? c->record[3] : 0;
}

// The output of mode `Mode`; kMixedModes picks each lane's by its masks.
constexpr int kMixedModes = 4;

struct svf_mode_masks_t
{
    m8 lp, hp, bp;
};

template <int Mode, class T>
[[gnu::always_inline]] inline T svf_output(const svf_out_t<T>& o)
{
    if constexpr (Mode == 1)
        return o.hp;
    else if constexpr (Mode == 2)
        return o.bp;
    else if constexpr (Mode == 3)
        return o.notch;
    else
        return o.lp;
}

// Lane by lane m ? a : b (m all ones or all zeros): one blend on AVX.
[[gnu::always_inline]] inline v8 choose(m8 m, v8 a, v8 b)
{
    return m ? a : b;
}

#if defined(__SSE__)
// A float in the low lane of a vector register. The one-instance recursion
// runs on it so that the clipper's clamp (maxss and minss, which take such
// registers) moves no value into a vector and back each sample; every
// operation is the float one (addss, subss, mulss, divss).
struct lane0_t
{
    __m128 v;
};
[[gnu::always_inline]] inline lane0_t lane0(float x) { return {_mm_set_ss(x)}; }
[[gnu::always_inline]] inline lane0_t operator+(lane0_t a, lane0_t b) { return {_mm_add_ss(a.v, b.v)}; }
[[gnu::always_inline]] inline lane0_t operator-(lane0_t a, lane0_t b) { return {_mm_sub_ss(a.v, b.v)}; }
[[gnu::always_inline]] inline lane0_t operator*(lane0_t a, lane0_t b) { return {_mm_mul_ss(a.v, b.v)}; }
[[gnu::always_inline]] inline lane0_t operator/(lane0_t a, lane0_t b) { return {_mm_div_ss(a.v, b.v)}; }
[[gnu::always_inline]] inline lane0_t operator+(lane0_t a, float b) { return a + lane0(b); }
[[gnu::always_inline]] inline lane0_t operator*(float a, lane0_t b) { return lane0(a) * b; }

// The clipper's clamps as maxss(low, x), low > x ? low : x, and minss(high,
// x), high < x ? high : x: the two selects, one instruction each.
[[gnu::always_inline]] inline lane0_t at_least(lane0_t x, float low) { return {_mm_max_ss(_mm_set_ss(low), x.v)}; }
[[gnu::always_inline]] inline lane0_t at_most(lane0_t x, float high) { return {_mm_min_ss(_mm_set_ss(high), x.v)}; }

using svf_scalar_t = lane0_t;
[[gnu::always_inline]] inline lane0_t svf_scalar(float x) { return lane0(x); }
[[gnu::always_inline]] inline float svf_float(lane0_t x) { return _mm_cvtss_f32(x.v); }
[[gnu::always_inline]] inline lane0_t svf_load(const float* p) { return {_mm_load_ss(p)}; }
[[gnu::always_inline]] inline void svf_store(float* p, lane0_t x) { _mm_store_ss(p, x.v); }
#else
using svf_scalar_t = float;
[[gnu::always_inline]] inline float svf_scalar(float x) { return x; }
[[gnu::always_inline]] inline float svf_float(float x) { return x; }
[[gnu::always_inline]] inline float svf_load(const float* p) { return *p; }
[[gnu::always_inline]] inline void svf_store(float* p, float x) { *p = x; }
#endif

// Every sample's coefficients of a block whose cutoff or resonance ramps.
// They do not depend on the recursion, so they are computed eight samples a
// step, each lane rounding as the one-sample form does.
struct svf_ramp_t
{
    alignas(32) float g[N];
    alignas(32) float h[N];
    alignas(32) float g_2r[N];
    alignas(32) float two_r[N];
};

[[gnu::always_inline]] inline void svf_ramp_coefficients(synth_dsp_block_ramp_t fr, synth_dsp_block_ramp_t rr,
                                                         svf_ramp_t& c)
{
    static_assert(N % kSvfLanes == 0, "whole steps of eight samples");
    const v8 first = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    for (int n = 0; n < N; n += kSvfLanes)
    {
        // (float) (n + 1) of synth_dsp_block_ramp_at, exact in every lane.
        const v8 at = first + (float) n;
        const svf_coefficients_t<v8> k = svf_coefficients(synth_dsp_ramp_value(fr.previous, fr.step, at),
                                                          synth_dsp_ramp_value(rr.previous, rr.step, at));
        synth_block::store8(c.g + n, k.g);
        synth_block::store8(c.h + n, k.h);
        synth_block::store8(c.g_2r + n, k.g_2r);
        synth_block::store8(c.two_r + n, k.two_r);
    }
}

// One instance's block after begin_block: the recursion writes the selected
// output to `wet`, then the dry/wet mix.
template <int Mode, bool Moving>
[[gnu::always_inline]] inline void svf_finish(synth_dsp_fx_filter_svf* f, float* bus, float* wet, synth_dsp_block_ramp_t fr,
                synth_dsp_block_ramp_t rr)
{
    using S = svf_scalar_t;
    S s1 = svf_scalar(f->s1), s2 = svf_scalar(f->s2);
    svf_out_t<S> o{};
    svf_coefficients_t<float> block{};
    svf_ramp_t ramp;
    if (Moving)
        svf_ramp_coefficients(fr, rr, ramp);
    else
        block = svf_coefficients(synth_dsp_block_ramp_at(fr, 0), synth_dsp_block_ramp_at(rr, 0));
    svf_coefficients_t<S> k = {svf_scalar(block.g), svf_scalar(block.h), svf_scalar(block.g_2r), svf_scalar(block.two_r)};
#pragma GCC unroll 4
    for (int n = 0; n < N; ++n)
    {
        if (Moving)
            k = {svf_load(ramp.g + n), svf_load(ramp.h + n), svf_load(ramp.g_2r + n), svf_load(ramp.two_r + n)};
        svf_step(svf_load(bus + n), k, s1, s2, o);
        svf_store(wet + n, svf_output<Mode>(o));
    }
    f->s1 = svf_float(s1);
    f->s2 = svf_float(s2);
}

template <bool Moving>
[[gnu::always_inline]] inline void svf_finish_mode(int mode, synth_dsp_fx_filter_svf* f, float* bus, float* wet, synth_dsp_block_ramp_t fr,
                     synth_dsp_block_ramp_t rr)
{
    switch (mode)
    {
    case 1: svf_finish<1, Moving>(f, bus, wet, fr, rr); break;
    case 2: svf_finish<2, Moving>(f, bus, wet, fr, rr); break;
    case 3: svf_finish<3, Moving>(f, bus, wet, fr, rr); break;
    default: svf_finish<0, Moving>(f, bus, wet, fr, rr); break;
    }
}

// Built for AVX2 too: the guard and the mix run eight samples a step.
SYNTH_VECTOR_CLONES void svf_finish_alone(synth_dsp_fx_filter_svf* f, synth_dsp_fx_context_t* ctx)
{
    const uint8_t* rec = ctx->record;
    float* bus = synth_dsp_fx_bus(ctx, rec[kBus]);
    synth_dsp_fx_guard(ctx);
    const float F = f->cutoff;
    const float r = synth_dsp_param_unipolar(rec, 5, ctx->slots);
    const synth_dsp_block_ramp_t fr = synth_dsp_block_ramp(synth_dsp_fx_settled(ctx, f->previous_cutoff, F), F);
    const synth_dsp_block_ramp_t rr = synth_dsp_block_ramp(synth_dsp_fx_settled(ctx, f->previous_resonance, r), r);
    // A ramp that does not move gives every sample the same coefficients.
    if (fr.step != 0.0f || rr.step != 0.0f)
        svf_finish_mode<true>(svf_mode(ctx), f, bus, ctx->scratch, fr, rr);
    else
        svf_finish_mode<false>(svf_mode(ctx), f, bus, ctx->scratch, fr, rr);
    f->previous_cutoff = F;
    f->previous_resonance = r;
    synth_dsp_fx_dry_wet(ctx, &f->mix, synth_dsp_param_unipolar(rec, 2, ctx->slots), bus, ctx->scratch);
}

// What eight instances bring to their lanes and take back from them.
struct svf_lanes_t
{
    v8 previous_cutoff, cutoff_step, previous_resonance, resonance_step;
    v8 s1, s2;
    v8 mix, mix_target;
    svf_mode_masks_t modes;
};

// The recursion and the dry/wet mix of eight lanes, in place on their guarded
// input x[n][0..7]: the per-sample dry/wet smoother of each lane (a settled one
// stays where it is, as the one-instance mix keeps it).
template <int Mode, bool Moving, bool Settled>
[[gnu::always_inline]] inline void svf_run_lanes(float (*x)[SYNTH_LANES], int first, svf_lanes_t& L)
{
    v8 s1 = L.s1, s2 = L.s2, m = L.mix;
    const v8 target = L.mix_target;
    svf_out_t<v8> o{};
    // Sample n's coefficients, each lane's ramp at n + 1.
    auto coefficients = [&L](int n) {
        return svf_coefficients(synth_dsp_ramp_value(L.previous_cutoff, L.cutoff_step, (float) (n + 1)),
                                synth_dsp_ramp_value(L.previous_resonance, L.resonance_step, (float) (n + 1)));
    };
    svf_coefficients_t<v8> k = coefficients(0);
    for (int n = 0; n < N; ++n)
    {
        if (Moving)
            k = coefficients(n);
        const v8 in = synth_dsp_fx_limit(synth_block::load8(&x[n][first]), SYNTH_FX_GUARD_LIMIT);
        svf_step(in, k, s1, s2, o);
        v8 wet;
        if constexpr (Mode == kMixedModes)
            wet = choose(L.modes.lp, o.lp, choose(L.modes.hp, o.hp, choose(L.modes.bp, o.bp, o.notch)));
        else
            wet = svf_output<Mode>(o);
        if (!Settled)
            m = (m - target) * SYNTH_DSP_SMOOTH_SAMPLE + target;
        synth_block::store8(&x[n][first], in + (wet - in) * m);
    }
    L.s1 = s1;
    L.s2 = s2;
    L.mix = m;
}

template <bool Moving, bool Settled>
[[gnu::always_inline]] inline void svf_run_lanes_mode(int mode, float (*x)[SYNTH_LANES], int first, svf_lanes_t& L)
{
    switch (mode)
    {
    case 0: svf_run_lanes<0, Moving, Settled>(x, first, L); break;
    case 1: svf_run_lanes<1, Moving, Settled>(x, first, L); break;
    case 2: svf_run_lanes<2, Moving, Settled>(x, first, L); break;
    case 3: svf_run_lanes<3, Moving, Settled>(x, first, L); break;
    default: svf_run_lanes<kMixedModes, Moving, Settled>(x, first, L); break;
    }
}

// Up to SYNTH_LANES instances after their begin_block, eight lanes at a time
// (dead lanes repeat the group's first instance and are dropped).
SYNTH_VECTOR_CLONES void svf_finish_lanes(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count)
{
    float* buses[SYNTH_LANES];
    for (int i = 0; i < count; ++i)
    {
        const synth_dsp_fx_context_t* c = contexts[i];
        buses[i] = synth_dsp_fx_bus(c, c->record[kBus]);
        // The bus the filter does not read is guarded as in the one-instance
        // block; the lanes guard the one it reads.
        synth_dsp_fx_guard_block(synth_dsp_fx_other_bus(c, c->record[kBus]));
    }
    const int groups = (count + kSvfLanes - 1) / kSvfLanes;
    alignas(32) float x[N][SYNTH_LANES];
    synth_to_lanes(x, buses, count, groups * kSvfLanes);
    for (int group = 0; group < groups; ++group)
    {
        const int first = group * kSvfLanes;
        const int live = std::min(kSvfLanes, count - first);
        synth_dsp_fx_filter_svf* f[kSvfLanes];
        float r[kSvfLanes];
        int mode = svf_mode(contexts[first]);
        bool moving = false;
        svf_lanes_t L;
        m8 mode_of = {};
        for (int l = 0; l < kSvfLanes; ++l)
        {
            const int i = first + (l < live ? l : 0);
            const synth_dsp_fx_context_t* c = contexts[i];
            f[l] = static_cast<synth_dsp_fx_filter_svf*>(fxs[i]);
            r[l] = synth_dsp_param_unipolar(c->record, 5, c->slots);
            const synth_dsp_block_ramp_t fr =
                synth_dsp_block_ramp(synth_dsp_fx_settled(c, f[l]->previous_cutoff, f[l]->cutoff), f[l]->cutoff);
            const synth_dsp_block_ramp_t rr =
                synth_dsp_block_ramp(synth_dsp_fx_settled(c, f[l]->previous_resonance, r[l]), r[l]);
            moving = moving || fr.step != 0.0f || rr.step != 0.0f;
            L.previous_cutoff[l] = fr.previous;
            L.cutoff_step[l] = fr.step;
            L.previous_resonance[l] = rr.previous;
            L.resonance_step[l] = rr.step;
            L.s1[l] = f[l]->s1;
            L.s2[l] = f[l]->s2;
            L.mix_target[l] = synth_dsp_param_unipolar(c->record, 2, c->slots);
            L.mix[l] = synth_dsp_fx_settled(c, f[l]->mix, L.mix_target[l]);
            mode_of[l] = svf_mode(c);
            if (mode_of[l] != mode)
                mode = kMixedModes;
        }
        L.modes = {mode_of == 0, mode_of == 1, mode_of == 2};
        // Mixes whose next step leaves them where they are stay there all
        // block, as the one-instance mix keeps them.
        const m8 still = (m8) ((L.mix - L.mix_target) * SYNTH_DSP_SMOOTH_SAMPLE + L.mix_target) == (m8) L.mix;
        bool settled = true;
        for (int l = 0; l < kSvfLanes; ++l)
            settled = settled && still[l] != 0;
        if (moving)
            settled ? svf_run_lanes_mode<true, true>(mode, x, first, L) : svf_run_lanes_mode<true, false>(mode, x, first, L);
        else
            settled ? svf_run_lanes_mode<false, true>(mode, x, first, L)
                    : svf_run_lanes_mode<false, false>(mode, x, first, L);
        for (int l = 0; l < live; ++l)
        {
            synth_dsp_fx_filter_svf* s = f[l];
            s->s1 = L.s1[l];
            s->s2 = L.s2[l];
            s->previous_cutoff = s->cutoff;
            s->previous_resonance = r[l];
            s->mix = L.mix[l];
        }
    }
    synth_from_lanes(buses, x, count);
}

} // namespace

void synth_dsp_fx_filter_svf::begin_block(synth_dsp_fx_context_t* ctx)
{
    smoothed_cutoff(&cutoff, ctx);
}

void synth_dsp_fx_filter_svf::process(synth_dsp_fx_context_t* ctx)
{
    begin_block(ctx);
    svf_finish_alone(this, ctx);
}

void synth_dsp_fx_filter_svf::process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts,
                                            int count)
{
    if (count == 1)
    {
        svf_finish_alone(static_cast<synth_dsp_fx_filter_svf*>(fxs[0]), contexts[0]);
        return;
    }
    for (int first = 0; first < count; first += SYNTH_LANES)
        svf_finish_lanes(fxs + first, contexts + first, std::min(SYNTH_LANES, count - first));
}

void synth_dsp_fx_simple_eq::process(synth_dsp_fx_context_t* ctx)
{
    const uint8_t* rec = ctx->record;
    const synth_mod_slots_t* slots = ctx->slots;
    float* bus = synth_dsp_fx_bus(ctx, rec[kBus]);
    synth_dsp_fx_guard(ctx);
    const auto smooth = [ctx, rec, slots](float& state, int byte) {
        state = synth_dsp_fx_smooth(ctx, state, synth_dsp_param_unipolar(rec, byte, slots), SYNTH_DSP_SMOOTH_BLOCK);
    };
    smooth(low_pass, 4);
    smooth(high_pass, 5);
    smooth(peak, 6);
    smooth(peak_q, 7);
    smooth(peak_gain, 8);

    float* wet = ctx->scratch;
    synth_dsp_fx_send(ctx, &send, synth_dsp_param_unipolar(rec, 2, slots), bus, wet);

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
    synth_dsp_fx_dry_wet(ctx, &mix, synth_dsp_param_unipolar(rec, 3, slots), bus, wet);
}
