// Frozen copy of the reed model's render before the speed work: see
// reference_ventalo.h. Do not optimise; it is the yardstick.
#include "support/reference_ventalo.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/model_helpers.h"

#include <cmath>
#include <cstring>

namespace norva::test {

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

// What both voices share in one block.
struct block_t
{
    const float* par;
    float reflection, am_depth, am_ratio, depth, am, cin, cout, c14, level, eff, sk1, sk2, k;
    float g1[2], h1[2], a1[2], g0[2], h0[2];
    bool svf, jet, invert;
    const float* flow;
    const float* breath;
};

// One voice for one block into out.
void run_voice(reference_ventalo::voice_t& v, int index, const block_t& b, float* out)
{
    const float* par = b.par;
    const float am_inc = b.am_ratio * v.key_increment;
    const float g1 = b.g1[index], h1 = b.h1[index], a1 = b.a1[index], g0 = b.g0[index], h0 = b.h0[index];
    // The end reflection closes a loop with no other bound on its gain: a
    // reflection of magnitude 1 or more, less the breath term, would let the
    // bore grow without limit, so it stays just inside.
    const float end = synth_dsp_clamp(b.reflection - 0.05f * b.level, -0.999f, 0.999f);
    const float reed_gain = b.eff * par[40] * 0.5f + par[25];
    const float operating_point = 0.75f * par[19] + 0.16f;
    const float jet_offset = 0.5f * par[7];
    const float second_share = par[1];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        v.am_phase += am_inc;
        if (v.am_phase > 1.0f)
            v.am_phase -= 1.0f;
        const float pm = (b.am_depth * synth_dsp_sine_at(v.am_phase) + 1.0f) * b.flow[n];

        // Loss filter on the first line's return.
        const float x = v.return1;
        float l1, h;
        if (b.svf)
        {
            l1 = (g1 * x + v.loss1) * h1;
            h = x - l1;
            v.loss1 += 2.0f * g1 * h;
        }
        else
        {
            const float y0 = x - a1 * v.loss1;
            l1 = (v.loss1 + x + a1 * y0) * 0.5f;
            v.loss1 = y0;
            h = x - l1;
        }
        const float s = l1 + 0.01f * h;
        const float l2 = (g0 * s + v.loss2) * h0;
        v.loss2 += 2.0f * g0 * (s - l2);
        const float y = l2 * end;

        const float d = y - v.return2;
        const float diff = pm - d;
        const float q = synth_dsp_clamp(diff * reed_gain + operating_point, -1.0f, 1.0f);
        const float u = pm - 0.5f * diff * (synth_dsp_soft_clip(2.0f * q + 0.5f) + q);

        float e, shaper_in;
        if (b.jet)
        {
            const float j = u - jet_offset;
            const float c = j > 1.0f ? 1.0f : j < -1.0f ? -1.0f : (1.5f - 0.5f * j * j) * j;
            v.highpass += ((c - y) - v.highpass) * b.c14;
            e = (c - y) - v.highpass;
            shaper_in = u;
        }
        else
        {
            const float c = synth_dsp_soft_clip(u * b.cin) * b.cout;
            v.highpass += (c - v.highpass) * b.c14;
            e = (c - v.highpass) - y;
            shaper_in = c - v.highpass;
        }

        const float xj = e * b.sk1;
        const float gj = (xj - v.junction) * b.k;
        const float into_bore = (gj + v.junction) * b.sk2;
        v.junction = xj + gj;

        v.shaper += (synth_dsp_soft_clip(2.5f * shaper_in) - v.shaper) * v.shaper_coefficient;
        const float fm = v.shaper * b.depth + 1.0f > 0.001f ? v.shaper * b.depth + 1.0f : 0.001f;

        v.length = synth_dsp_smooth(v.length, v.target_length, length_smooth);
        const float total = v.length * fm;
        const float len2 = total * second_share, len1 = total - total * second_share;
        v.return1 = synth_dsp_ring_read<SYNTH_VENTALO_RING>(v.ring1, v.write, len1 > 4.0f ? len1 : 4.0f);
        v.return2 = synth_dsp_ring_read<SYNTH_VENTALO_RING>(v.ring2, v.write, len2 > 4.0f ? len2 : 4.0f);
        v.ring2[v.write] = y;
        v.ring1[v.write] = into_bore;
        v.write = (v.write + 1) & (SYNTH_VENTALO_RING - 1);

        float o = (diff + 1.0f) * d;
        if (b.invert)
            o = -o;
        o *= b.am;
        out[n] = b.jet ? (o + d) * (b.breath[n] + 0.1f) : (o + d) * 0.5f;
    }
}
} // namespace

void reference_ventalo::init(void* scratch)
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

void reference_ventalo::clear_bore()
{
    std::memset(memory, 0, scratch_bytes);
    for (voice_t& v : voice)
        v.write = 0;
    std::memset(breath_values, 0, sizeof breath_values);
}

void reference_ventalo::render(synth_dsp_osc_context_t* context)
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
    loss_filter = synth_dsp_smooth(loss_filter, synth_dsp_param_unipolar(record, LOSS_BYTE, slots), sb);
    noise = synth_dsp_smooth(noise, synth_dsp_param_unipolar(record, NOISE_BYTE, slots), sb);
    growl = synth_dsp_smooth(growl, synth_dsp_param_unipolar(record, GROWL_BYTE, slots), sb);
    am_depth = synth_dsp_smooth(am_depth, synth_dsp_param_unipolar(record, AM_BYTE, slots), sb);

    // Bore pitch and length.
    const float octave = round_half_away(2.0f * par[23] - 1.0f);
    const float lv = synth_dsp_clamp(context->level, 0.0f, 1.0f);
    const float bore_pitch = synth_dsp_clamp(
        p - 12.0f + 24.0f * par[24] + synth_dsp_ventalo_tuning(pr, k, lv) + 12.0f * octave, 32.0f, 116.0f);
    const float inc = synth_dsp_osc_increment(bore_pitch);
    const float eff = inc >= min_increment ? lv : 0.0f;
    const float held_inc = inc > min_increment ? inc : min_increment;
    const float target_length = 1.0f / held_inc - 1.0f;

    block_t b;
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
            voice_t& v = voice[active];
            // The new note's bore starts at rest.
            std::memset(v.ring1, 0, SYNTH_VENTALO_RING * sizeof(float));
            std::memset(v.ring2, 0, SYNTH_VENTALO_RING * sizeof(float));
            v.return1 = v.return2 = v.am_phase = v.loss1 = v.loss2 = 0.0f;
            v.highpass = v.junction = v.shaper = v.length = 0.0f;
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

    b.k = synth_dsp_clamp(2.0f * par[22] - 1.0f, -0.999f, 0.999f);
    b.sk1 = std::sqrt((1.0f - b.k) / (1.0f + b.k));
    b.sk2 = std::sqrt((1.0f + b.k) / (1.0f - b.k));
    b.svf = par[8] == SVF_BORE_FILTER;
    b.jet = par[15] >= 0.5f;
    b.invert = par[12] < 0.5f;

    // Breath and its noise, shared by both voices.
    float flow[SYNTH_BLOCK_SIZE];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        breath = synth_dsp_smooth(breath, lv, SYNTH_DSP_SMOOTH_EXPRESSION);
        const float ds = breath - breath_previous;
        breath_previous = breath;
        float bv = std::sqrt(1.4f * breath);
        bv = bv < 1.0f ? bv : 1.0f;
        if (ds > 0.0f)
            bv += 0.998f * ds;
        if (bv < 0.0001f)
            bv = 0.0f;
        breath_values[n] = bv;
        const float r = synth_random_bipolar();
        noise1 += ((1.0f - std::sqrt(breath) * par[41]) * r - noise1) * c17;
        noise2 += (noise1 - noise2) * c18;
        flow[n] = std::sqrt(1.4f * bv) * nl * (noise1 - noise2) + bv * (1.0f - 0.1f * nl);
    }
    b.flow = flow;
    b.breath = breath_values;

    float* out_active = context->out;
    float outs[2][SYNTH_BLOCK_SIZE];
    run_voice(voice[0], 0, b, outs[0]);
    run_voice(voice[1], 1, b, outs[1]);

    const float t5 = pr.key[SYNTH_VENTALO_LEVEL][kk];
    // A muted key keeps the gate closed (the model's own rule since it
    // stopped muted keys' note-start bursts).
    const float gate_target = context->level > 0.0f && t5 > -1.0f ? 1.0f : 0.0f;
    const float* a = outs[active];
    const float* o = outs[active ^ 1];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        if (fading)
        {
            gain_old -= fade_step;
            gain_new += fade_step;
            if (gain_old <= 0.00001f || gain_new >= 1.0f)
            {
                gain_new = 1.0f;
                gain_old = 0.0f;
                fading = false;
            }
        }
        gate = synth_dsp_smooth(gate, gate_target, SYNTH_DSP_SMOOTH_SAMPLE);
        level = synth_dsp_smooth(level, t5, SYNTH_DSP_SMOOTH_SAMPLE);
        // Held notes peak below 2.6 with the controls at their ends one at a
        // time; growl and AM depth together at full breath, quick note
        // changes and a preset switch mid-note (the new preset at the old
        // one's level for a moment) swing further, and the guard holds them.
        out_active[n] = synth_dsp_output_guard((level + 1.0f) * gate * (gain_new * a[n] + gain_old * o[n]));
    }
}


} // namespace norva::test
