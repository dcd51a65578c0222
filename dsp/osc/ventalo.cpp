#include "dsp/osc/ventalo.h"

#include "base/cpu_features.h"
#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/model_helpers.h"
#include "engine/block_ops.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <type_traits>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif
// GCC on x86-64 also builds the loop for AVX2, chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SYNTH_VENTALO_AVX2 1
#include <immintrin.h>
#else
#define SYNTH_VENTALO_AVX2 0
#endif

// Everything of the sample loop is inlined into it, so that its state stays
// in registers whichever instruction set the loop is compiled for.
#define SYNTH_VENTALO_INLINE inline __attribute__((always_inline))

namespace
{
constexpr float pi = 3.14159265f;
constexpr float min_increment = 0.00048828125f; // 2^-11
constexpr float length_smooth = 0.9305503f;
constexpr float shaper_smooth = 0.18325958f;
constexpr float fade_increment = 0.00083333330f; // 1 / 1200

constexpr float am_ratio_a[7] = {0.5f, 0.5625f, 0.625f, 0.6666667f, 0.75f, 0.8333333f, 1.0f};
constexpr float am_ratio_b[5] = {0.25f, 0.5f, 1.0f, 2.0f, 4.0f};

// Noise-filter coefficient: 2 pi times a frequency held to a safe band.
float noise_cutoff(float f)
{
    return 2.0f * pi * synth_dsp_clamp(f, 0.000020833333f, 0.14791666f);
}

// Prewarped one-pole gain of a cutoff c (cycles per sample, clamped).
float prewarp(float c)
{
    c = synth_dsp_clamp(c, 0.0f, 1.0f);
    if (c < 0.00041666668f)
        c = 0.00041666668f;
    const float w = c < 1.0f / 3.0f ? pi * c : 1.0471976f;
    return ((0.2033f * w * w + 0.31755f) * w * w + 1.0f) * w;
}


// Half away from zero.
float round_half_away(float x)
{
    return x < 0.0f ? -std::floor(-x + 0.5f) : std::floor(x + 0.5f);
}

using block_t = synth_dsp_osc_ventalo::block_t;

// The sample loops' vectors: four floats and, where AVX2 serves, eight.
using f4 = synth_block::lanes4_t;
using i4 = synth_block::lanes4i_t;
using f8 = synth_block::lanes8_t;
using i8 = synth_block::lanes8i_t;

namespace plain
{
#define SYNTH_VENTALO_WIDE 0
#include "dsp/osc/ventalo.inc"
#undef SYNTH_VENTALO_WIDE
} // namespace plain

#if SYNTH_VENTALO_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2
{
#define SYNTH_VENTALO_WIDE 1
#include "dsp/osc/ventalo.inc"
#undef SYNTH_VENTALO_WIDE
} // namespace avx2
#pragma GCC pop_options

// Asked once, while the program starts.
const bool has_avx2 = synth_cpu_has_avx2();
#endif
std::atomic<bool> avx2_allowed{true};

void run(synth_dsp_osc_ventalo* const* o, int count, int variant)
{
#if SYNTH_VENTALO_AVX2
    if (has_avx2 && avx2_allowed.load(std::memory_order_relaxed))
    {
        avx2::run_instances(o, count, variant);
        return;
    }
#endif
    plain::run_instances(o, count, variant);
}

// The loop variant of a block: 2 for the state-variable bore filter, plus 1
// for the jet.
int variant_of(const block_t& b)
{
    return (b.svf ? 2 : 0) + (b.jet ? 1 : 0);
}
} // namespace

void synth_dsp_osc_ventalo::init(void* scratch)
{
    memory = static_cast<float*>(scratch);
    for (int i = 0; i < 2; ++i)
    {
        voice[i].ring1 = memory + (2 * i) * SYNTH_VENTALO_RING;
        voice[i].ring2 = memory + (2 * i + 1) * SYNTH_VENTALO_RING;
        voice[i].shaper_coefficient = shaper_smooth;
    }
    std::memset(memory, 0, scratch_bytes);
    fade_step = fade_increment;
}

void synth_dsp_osc_ventalo::clear_bore()
{
    std::memset(memory, 0, scratch_bytes);
    for (voice_t& v : voice)
        v.write = 0;
    std::memset(breath_values, 0, sizeof breath_values);
}

void synth_dsp_osc_ventalo::start_voice(int i)
{
    // The key tables are calibrated on a bore that starts at rest. A voice
    // that was idle keeps running: its excitation high-pass settles where
    // the breathless jet leaves it and its rings hold the old note, and from
    // there low keys can land in another regime. Its gain is 0 now, so
    // starting it afresh is silent.
    voice_t& v = voice[i];
    std::memset(v.ring1, 0, SYNTH_VENTALO_RING * sizeof(float));
    std::memset(v.ring2, 0, SYNTH_VENTALO_RING * sizeof(float));
    v.return1 = v.return2 = 0.0f;
    v.am_phase = 0.0f;
    v.loss1 = v.loss2 = 0.0f;
    v.highpass = 0.0f;
    v.junction = 0.0f;
    v.shaper = 0.0f;
    v.length = 0.0f;
    for (float(&positions)[4] : read_positions)
        positions[i] = positions[2 + i] = 0.0f;
}

void synth_dsp_osc_ventalo::begin_block(synth_dsp_osc_context_t* context)
{
    const uint8_t* record = context->record;
    const synth_mod_slots_t* slots = context->slots;

    float p = synth_dsp_osc_tuned_pitch(context);
    p = p >= 1.0f ? (p > 127.0f ? 127.0f : p) : 1.0f;
    p = synth_dsp_clamp(p, (float) SYNTH_VENTALO_LOWEST_KEY, (float) SYNTH_VENTALO_HIGHEST_KEY);
    const int k = (int) p;
    const int kk = (int) (p + 0.5f);

    // A preset change starts from an empty bore.
    const int selected = preset_index(record[PRESET_BYTE]);
    if (selected != preset)
    {
        preset = selected;
        clear_bore();
    }
    const synth_dsp_ventalo_preset_t& pr = presets[preset];
    const float* par = pr.param;

    constexpr float sb = SYNTH_DSP_SMOOTH_BLOCK;
    loss_filter = synth_dsp_osc_smooth(context, loss_filter, synth_dsp_param_unipolar(record, LOSS_BYTE, slots), sb);
    noise = synth_dsp_osc_smooth(context, noise, synth_dsp_param_unipolar(record, NOISE_BYTE, slots), sb);
    growl = synth_dsp_osc_smooth(context, growl, synth_dsp_param_unipolar(record, GROWL_BYTE, slots), sb);
    am_depth = synth_dsp_osc_smooth(context, am_depth, synth_dsp_param_unipolar(record, AM_BYTE, slots), sb);

    // Bore pitch and length.
    const float octave = round_half_away(2.0f * par[23] - 1.0f);
    const float lv = synth_dsp_clamp(context->level, 0.0f, 1.0f);
    const float bore_pitch = synth_dsp_clamp(
        p - 12.0f + 24.0f * par[24] + synth_dsp_ventalo_tuning(pr, k, lv) + 12.0f * octave, 32.0f, 116.0f);
    const float inc = synth_dsp_osc_increment(bore_pitch);
    const float eff = inc >= min_increment ? lv : 0.0f;
    const float held_inc = inc > min_increment ? inc : min_increment;
    const float target_length = 1.0f / held_inc - 1.0f;

    block_t& b = block;
    b.par = par;
    b.level = lv;
    b.eff = eff;
    float x = synth_dsp_soft_clip(2.0f * pi * par[0] - pi);
    const float t1 = 0.25f * pr.key[SYNTH_VENTALO_REFLECTION][kk];
    x += x < 0.0f ? -t1 : t1;
    b.reflection = synth_dsp_clamp(x, -1.0f, 1.0f);

    const float g = synth_dsp_clamp(growl + par[2] + pr.key[SYNTH_VENTALO_GROWL][kk], 0.0f, 1.0f);
    b.am_depth = g * g * g * g;
    b.am_ratio = am_ratio_a[synth_dsp_index(6.0f * par[3] + 0.5f, 6)] * am_ratio_b[synth_dsp_index(4.0f * par[4] + 0.5f, 4)];

    const float nl = synth_dsp_clamp(noise + par[16], 0.0f, 1.0f);
    const float c17 = noise_cutoff(par[17] * par[17] * 0.125f + 0.010416667f);
    const float c18 = noise_cutoff(par[18] * par[18] * 0.072916664f + 0.00041666668f);
    b.c14 = noise_cutoff(par[14] * par[14] * 0.0020833334f + 0.00010416667f);

    const float shaping = synth_dsp_clamp(pr.key[SYNTH_VENTALO_SHAPING][kk] + par[39], 0.0f, 1.0f);
    b.depth = synth_dsp_clamp(lv * lv * -0.25f * (2.0f * shaping - 1.0f) + par[5], 0.0f, 1.0f);
    b.am = synth_dsp_clamp(2.0f * am_depth - 1.0f + par[11], 0.0f, 1.0f);
    const float lo = synth_dsp_clamp((loss_filter - 0.5f) * par[40] + 0.25f * pr.key[SYNTH_VENTALO_LOSS][kk], 0.0f, 1.0f);

    // A note moves to the idle voice; during a cross-fade it waits.
    if (context->triggers[SYNTH_TRIGGER_MONO] != 0 || pending)
    {
        if (fading)
            pending = true;
        else
        {
            pending = false;
            active ^= 1;
            start_voice(active);
            voice_t& v = voice[active];
            v.bore_pitch = bore_pitch;
            v.increment = held_inc;
            v.key_increment = synth_dsp_osc_increment(p);
            v.target_length = target_length;
            fading = true;
            gain_new = 0.0f;
            gain_old = 1.0f;
        }
    }

    b.cin = 0.641f + 0.558f * par[7];
    b.cout = 1.759f - 0.558f * par[7];
    for (int i = 0; i < 2; ++i)
    {
        const float f = (par[9] + lv) * 0.025f;
        const float base = (voice[i].bore_pitch / 127.0f + lo) * (f + 0.10208333f) + f;
        const float c0 = base + eff * 0.020833334f - 0.0033333339f;
        const float c1 = base - 0.012395834f + par[10] * 0.022916667f + eff * 0.047916666f;
        const float g1 = prewarp(c1), g0 = prewarp(c0);
        b.g1[i] = g1;
        b.h1[i] = 1.0f / (1.0f + g1);
        b.a1[i] = (g1 - 1.0f) / (g1 + 1.0f);
        b.g0[i] = g0;
        b.h0[i] = 1.0f / (1.0f + g0);
    }
    if (!fading)
        voice[active].target_length = target_length;
    // A settled block starts both bores at rest, where a voice running idle
    // leaves them: without breath the rings empty, and the jet's excitation
    // high-pass holds what the breathless jet gives (a bore started from
    // nothing rings for about 50 ms, and the first note's cross-fade would
    // let that through).
    if (context->settle)
    {
        const float j = -0.5f * par[7];
        const float jet_rest = par[15] >= 0.5f ? (1.5f - 0.5f * j * j) * j : 0.0f;
        for (int i = 0; i < 2; ++i)
        {
            start_voice(i);
            voice[i].highpass = jet_rest;
            voice[i].length = voice[i].target_length;
        }
        fading = pending = false;
        gain_new = 1.0f;
        gain_old = 0.0f;
    }

    b.k = synth_dsp_clamp(2.0f * par[22] - 1.0f, -0.999f, 0.999f);
    b.sk1 = std::sqrt((1.0f - b.k) / (1.0f + b.k));
    b.sk2 = std::sqrt((1.0f + b.k) / (1.0f - b.k));
    b.svf = par[8] == SVF_BORE_FILTER;
    b.jet = par[15] >= 0.5f;
    b.invert = par[12] < 0.5f;

    b.noise_level = nl;
    b.c17 = c17;
    b.c18 = c18;
    b.noise_reduction = par[41];
    b.level_offset = pr.key[SYNTH_VENTALO_LEVEL][kk];
    // A muted key keeps the gate closed: the level smoother alone, gliding
    // from where the last note left it (0 on a fresh voice) to the mute
    // while the gate opened, let a burst through at every note start.
    b.gate_target = context->level > 0.0f && b.level_offset > -1.0f ? 1.0f : 0.0f;
    // The per-sample smoothers, at their targets on a settled block.
    breath = synth_dsp_osc_settled(context, breath, lv);
    breath_previous = synth_dsp_osc_settled(context, breath_previous, lv);
    gate = synth_dsp_osc_settled(context, gate, b.gate_target);
    level = synth_dsp_osc_settled(context, level, b.level_offset);

    synth_random_fill_bipolar(draws, SYNTH_BLOCK_SIZE);
    out = context->out;
}

void synth_dsp_osc_ventalo::render(synth_dsp_osc_context_t* context)
{
    begin_block(context);
    synth_dsp_osc_ventalo* self = this;
    run(&self, 1, variant_of(block));
}

void synth_dsp_osc_ventalo::render_group(synth_dsp_osc* const* oscs, synth_dsp_osc_context_t* const* contexts,
                                         int count)
{
    // Each loop variant's instances in batches, in their order.
    constexpr int batch = 16;
    for (int variant = 0; variant < 4; ++variant)
    {
        synth_dsp_osc_ventalo* picked[batch];
        int n = 0;
        for (int i = 0; i < count; ++i)
        {
            auto* v = static_cast<synth_dsp_osc_ventalo*>(oscs[i]);
            if (variant_of(v->block) != variant)
                continue;
            v->out = contexts[i]->out;
            picked[n++] = v;
            if (n == batch)
            {
                run(picked, n, variant);
                n = 0;
            }
        }
        if (n > 0)
            run(picked, n, variant);
    }
}

void synth_dsp_ventalo_allow_avx2(bool allowed)
{
    avx2_allowed.store(allowed, std::memory_order_relaxed);
}
