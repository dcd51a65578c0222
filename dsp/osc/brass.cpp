#include "dsp/osc/brass.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/model_helpers.h"
#include "dsp/osc/osc_block.h"

#include <cmath>
#include <cstring>

// Entries that reach no sound (28, 31..39, 43..51) are kept at 0.
const float synth_dsp_brass_preset[SYNTH_BRASS_PARAMS] = {
    0.25f,      0.5f,      0.5f,      0.0f,      0.0f,      0.5f,      1.0f,      0.955416f, 0.500455f,
    0.499119f,  1.0f,      0.0f,      0.0f,      0.1455f,   0.0f,      0.857084f, 0.386748f, 0.769796f,
    0.538475f,  1.0f,      0.0f,      0.0f,      1.0f,      0.697398f, 0.0f,      0.0f,      0.404811f,
    0.019766f,  0.0f,      0.5f,      0.154488f, 0.0f,      0.0f,      0.0f,      0.0f,      0.0f,
    0.0f,       0.0f,      0.0f,      0.0f,      0.180392f, 0.113986f, 0.399054f, 0.0f,      0.0f,
    0.0f,       0.0f,      0.0f,      0.0f,      0.0f,      0.0f,      0.0f,
};

const synth_dsp_brass_route_t synth_dsp_brass_routes[SYNTH_BRASS_ROUTES] = {
    {SYNTH_BRASS_SOURCE_GROWL, 11, 1.0f, 0.5f},
    {SYNTH_BRASS_SOURCE_LEVEL, 25, 0.400455f, 0.200392f},
    {SYNTH_BRASS_SOURCE_DRIVE, 21, 1.0f, 0.5f},
    {SYNTH_BRASS_SOURCE_TIMBRE, 3, 1.0f, 0.5f},
    {SYNTH_BRASS_SOURCE_REFLECTION, 13, 1.0f, 0.5f},
};

float synth_dsp_brass_curve(float t, float c)
{
    const float x = 63.0f * t;
    const float lin = synth_dsp_table_lerp(synth_dsp_curve_linear_table, x);
    if (c < 0.5f)
    {
        const float lg = synth_dsp_table_lerp(synth_dsp_curve_log_table, x);
        return lg + (lin - lg) * (2.0f * c);
    }
    const float ex = synth_dsp_table_lerp(synth_dsp_curve_exp_table, x);
    return lin + (ex - lin) * (2.0f * c - 1.0f);
}

namespace
{
constexpr float pi = 3.14159265f;
constexpr float min_increment = 0.00012207031f; // 2^-13
constexpr float smooth2 = SYNTH_DSP_SMOOTH_SAMPLE_2, smooth1 = SYNTH_DSP_SMOOTH_SAMPLE;
constexpr int first_note = 47, last_note = 86;

// Signed curve: the magnitude clamped to 1 goes through the curve, the sign stays.
float signed_curve(float v, float c)
{
    const float a = v < 0.0f ? -v : v;
    const float y = synth_dsp_brass_curve(a > 1.0f ? 1.0f : a, c);
    return v < 0.0f ? -y : y;
}

// One-pole coefficient of a cutoff note k.
float cutoff(float k)
{
    return 2.0f * pi * synth_dsp_clamp(synth_dsp_osc_increment(k), 1.0f / 2400.0f, 1.0f / 3.0f);
}


float at_least_4(float x)
{
    return x > 4.0f ? x : 4.0f;
}

// synth_dsp_ring_read on a bore ring, with the taps of a guessed cell (the
// one after the last read) fetched and combined ahead: when the read lands
// there, only the fraction waits for the length, which comes late in each
// sample's feedback. Same arithmetic either way.
struct bore_tap_t
{
    static constexpr uint32_t mask = SYNTH_BRASS_RING - 1;
    uint32_t guess = 0;
    float guess_f = 0.0f, x0 = 0.0f, c = 0.0f, w = 0.0f, a = 0.0f;

    // The cell a read of length `len` would start from (any value of len
    // gives some cell: this is only a guess).
    static uint32_t guess_cell(uint32_t write, float len)
    {
        const float pos = (float) write - len;
        const float q = pos < 0.0f ? pos + (float) SYNTH_BRASS_RING : pos;
        return q >= 0.0f && q < (float) SYNTH_BRASS_RING ? (uint32_t) q : 0u;
    }

    void prepare(const float* ring, uint32_t i)
    {
        guess = i;
        guess_f = (float) i;
        combine(ring, i, &x0, &c, &w, &a);
    }

    static void combine(const float* ring, uint32_t i, float* x0, float* c, float* w, float* a)
    {
        const float xm = ring[(i - 1) & mask], v0 = ring[i & mask], x1 = ring[(i + 1) & mask],
                    x2 = ring[(i + 2) & mask];
        const float cc = (x1 - xm) * 0.5f;
        const float v = v0 - x1;
        const float ww = cc + v;
        *a = ww + v + (x2 - v0) * 0.5f;
        *x0 = v0;
        *c = cc;
        *w = ww;
    }

    // The value `len` samples before `write`; *last gets the cell read.
    float read(const float* ring, uint32_t write, float len, uint32_t* last) const
    {
        if (!(len < (float) SYNTH_BRASS_RING))
        {
            *last = guess;
            return 0.0f;
        }
        float pos = (float) write - len;
        if (pos < 0.0f)
            pos += (float) SYNTH_BRASS_RING;
        if (!(pos >= 0.0f))
            pos = 0.0f;
        const uint32_t i = (uint32_t) pos;
        *last = i;
        if (i == guess)
        {
            const float fr = pos - guess_f;
            return ((a * fr - (w + a)) * fr + c) * fr + x0;
        }
        float ox0, oc, ow, oa;
        combine(ring, i, &ox0, &oc, &ow, &oa);
        const float fr = pos - (float) i;
        return ((oa * fr - (ow + oa)) * fr + oc) * fr + ox0;
    }
};
} // namespace

void synth_dsp_osc_brass::init(void* scratch)
{
    ring1 = static_cast<float*>(scratch);
    ring2 = ring1 + SYNTH_BRASS_RING;
    std::memset(scratch, 0, scratch_bytes);
}

void synth_dsp_osc_brass::render(synth_dsp_osc_context_t* context)
{
    const uint8_t* record = context->record;
    const synth_mod_slots_t* slots = context->slots;

    float p = synth_dsp_osc_tuned_pitch(context);
    p = p >= 1.0f ? (p > 127.0f ? 127.0f : p) : 1.0f;
    const float level = context->level;
    const int note = (int) p;
    const float effective = note >= first_note && note <= last_note ? level : 0.0f;

    const bool on = level > 0.0f;
    const bool start = on && !breath_on;
    breath_on = on;

    const float reflection_byte = synth_dsp_param_unipolar(record, REFLECTION_BYTE, slots);
    reflection = synth_dsp_osc_smooth(context, reflection, reflection_byte, 0.9332334f);

    // Preset plus routes.
    float par[SYNTH_BRASS_PARAMS];
    std::memcpy(par, synth_dsp_brass_preset, sizeof par);
    for (const synth_dsp_brass_route_t& r : synth_dsp_brass_routes)
    {
        float s = 0.0f;
        switch (r.source)
        {
        case SYNTH_BRASS_SOURCE_GROWL: s = synth_dsp_param_unipolar(record, GROWL_BYTE, slots); break;
        case SYNTH_BRASS_SOURCE_LEVEL: s = level; break;
        case SYNTH_BRASS_SOURCE_DRIVE: s = synth_dsp_param_unipolar(record, DRIVE_BYTE, slots); break;
        case SYNTH_BRASS_SOURCE_TIMBRE: s = synth_dsp_param_unipolar(record, TIMBRE_BYTE, slots); break;
        case SYNTH_BRASS_SOURCE_REFLECTION: s = reflection; break;
        }
        par[r.destination] += r.amount * signed_curve(s, r.curve);
    }
    for (float& v : par)
        v = synth_dsp_clamp(v, 0.0f, 1.0f);

    // Bore pitch.
    const float p2 = synth_dsp_clamp(p + ((2.0f * par[9] - 1.0f) * level + 2.0f * par[8] - 1.0f) * 48.0f, 1.0f, 127.0f);
    float inc = synth_dsp_osc_increment(p2);
    if (inc < min_increment)
        inc = min_increment;
    const float target_length = 1.0f / inc - 1.0f;

    const float c6 = cutoff(103.0f * par[6] + 24.0f), c7 = cutoff(103.0f * par[7] + 24.0f);
    const float c23 = cutoff(103.0f * par[23] + 24.0f), c24 = cutoff(103.0f * par[24] + 24.0f);
    const float c26 = cutoff(127.0f * par[26]);
    const float allpass_target = synth_dsp_osc_increment(103.0f * par[15] + 24.0f);
    const float sub_inc = par[12] == 0.0f ? inc * 0.125f : synth_dsp_osc_increment(127.0f * par[12]);

    // Breath starts and note changes.
    const uint32_t count = start ? 0u : block_count;
    if (note == previous_note && !pending)
    {
        if (count < ATTACK_BLOCKS)
            length = target_length;
    }
    else if (fading)
        pending = true; // served once the running cross-fade ends
    else
    {
        pending = false;
        if (previous_note != 0)
        {
            fading = true;
            fade_position = 0.0f;
        }
        old_length = length;
        length = target_length;
    }
    previous_note = note;
    block_count = count < UINT32_MAX ? count + 1 : count;

    const float speed = count >= ATTACK_BLOCKS ? par[41] : par[42];
    const float fade_step = (1.0f / 48000.0f) / (0.099f * speed + 0.001f);
    const float breath_target = signed_curve(effective, par[1]);

    const float sub_target = par[11] * par[11];
    const float pressure_offset = 2.0f * par[2] - 1.0f;
    const float reflection_gain = 2.0f * par[13] - 1.0f;
    const float return_gain = 2.0f * par[14] - 1.0f;
    const float direct_target = 2.0f * par[17] - 1.0f, lip_target = 2.0f * par[18] - 1.0f;
    const float lip_offset = 2.0f * par[19] - 1.0f, lip_sensitivity = 2.0f * par[20] - 1.0f;
    const float clip_in = (par[21] + 1.0f) * (0.641f + 0.558f * par[22]);
    const float clip_out = 1.759f - 0.558f * par[22];
    const float junction_target = 2.0f * par[29] - 1.0f;
    const float mix_target = 2.0f * par[30] - 1.0f;

    // Everything outside the lip-bore feedback is worked out for the whole
    // block first (each with the per-sample arithmetic of before), so that
    // the serial loop carries only the feedback.
    using synth_osc_block::smooth;
    constexpr int N = SYNTH_BLOCK_SIZE;
    // A settled block: every smoother at its target and the last breath long
    // released, as on a voice that ran idle.
    if (context->settle)
    {
        breath = breath_target;
        sub_depth = sub_target;
        junction_k = junction_target;
        length_depth = par[25];
        length = target_length;
        share1 = 1.0f - par[27];
        share2 = par[27];
        output_mix = mix_target;
        filtered_share = par[3];
        release_count = UINT32_MAX;
    }
    float br[N], sd[N], pressure[N];
    smooth(&breath, breath_target, SYNTH_DSP_SMOOTH_DETECTOR, br);
    smooth(&sub_depth, sub_target, smooth2, sd);
    {
        // Breath noise. It reaches the pressure only through
        // par[4] * breath * nz, and par[4] is 0 (the preset holds 0 there
        // and no route reaches it): that term adds a zero to a breath that is
        // never -0, so neither the noise nor its filters can be heard. The
        // block's draws are still taken, so the shared stream moves on as
        // before.
        float nz[N];
        if (par[4] != 0.0f)
        {
            float rnd[N];
            synth_random_fill_bipolar(rnd, N);
            float n1 = noise1, n2 = noise2;
            for (int n = 0; n < N; ++n)
            {
                n1 += (rnd[n] - n1) * c6;
                n2 += (n1 - n2) * c7;
                nz[n] = signed_curve(n1 - n2, par[5]);
            }
            noise1 = n1;
            noise2 = n2;
        }
        else
            synth_random_skip(N);
        float ps = phase_sub, pm = phase_main;
        for (int n = 0; n < N; ++n)
        {
            ps += sub_inc;
            if (ps > 1.0f)
                ps -= 1.0f;
            pm += inc;
            if (pm > 1.0f)
                pm -= 1.0f;
            const float sa = synth_dsp_sine_at(ps), sb = synth_dsp_sine_at(pm);
            const float noise = par[4] != 0.0f ? br[n] + par[4] * br[n] * nz[n] : br[n];
            pressure[n] = (1.0f + par[10] * sb) * (1.0f + sd[n] * sa) * noise + pressure_offset;
        }
        phase_sub = ps;
        phase_main = pm;
    }

    // Reflection all-pass coefficient; one division when the cutoff holds.
    float ca[N];
    {
        float ac = synth_dsp_osc_settled(context, allpass_cutoff,
                                         synth_dsp_clamp(allpass_target, 1.0f / 2400.0f, 1.0f / 3.0f));
        const bool holds =
            synth_dsp_clamp(synth_dsp_smooth(ac, allpass_target, smooth2), 1.0f / 2400.0f, 1.0f / 3.0f) == ac;
        for (int n = 0; n < (holds ? 1 : N); ++n)
        {
            ac = synth_dsp_clamp(synth_dsp_smooth(ac, allpass_target, smooth2), 1.0f / 2400.0f, 1.0f / 3.0f);
            const float w = ac * pi;
            const float t = ((0.2033f * w * w + 0.31755f) * w * w + 1.0f) * w;
            ca[n] = (t - 1.0f) / (t + 1.0f);
        }
        for (int n = holds ? 1 : N; n < N; ++n)
            ca[n] = ca[0];
        allpass_cutoff = ac;
    }

    // Lip gains step only while there is breath.
    float dg[N], lg[N];
    {
        float d = synth_dsp_osc_settled(context, direct_gain, direct_target),
              l = synth_dsp_osc_settled(context, lip_gain, lip_target);
        for (int n = 0; n < N; ++n)
        {
            if (br[n] > 0.0f)
            {
                d = synth_dsp_smooth(d, direct_target, smooth2);
                l = synth_dsp_smooth(l, lip_target, smooth2);
            }
            dg[n] = d;
            lg[n] = l;
        }
        direct_gain = d;
        lip_gain = l;
    }

    // Scattering junction: k and its two impedance ratios.
    float jk[N], jin[N], jout[N];
    smooth(&junction_k, junction_target, smooth2, jk);
    bool junction_holds = true; // the same k all block: one pair of roots
    for (int n = 1; n < N; ++n)
        junction_holds = junction_holds && jk[n] == jk[0];
    for (int n = 0; n < (junction_holds ? 1 : N); ++n)
    {
        const float k = synth_dsp_clamp(jk[n], -0.999f, 0.999f);
        jk[n] = k;
        jin[n] = std::sqrt((1.0f - k) / (1.0f + k));
        jout[n] = std::sqrt((1.0f + k) / (1.0f - k));
    }
    if (junction_holds)
        for (int n = 1; n < N; ++n)
        {
            jk[n] = jk[0];
            jin[n] = jin[0];
            jout[n] = jout[0];
        }

    float ld[N], len[N], sh1[N], sh2[N], om[N];
    smooth(&length_depth, par[25], smooth2, ld);
    smooth(&length, target_length, smooth2, len);
    smooth(&share1, 1.0f - par[27], smooth2, sh1);
    smooth(&share2, par[27], smooth2, sh2);
    smooth(&output_mix, mix_target, smooth2, om);

    // Release and output gain, and the low-passed share of the output,
    // which runs inside the feedback loop below, where it costs no time.
    const float release_blocks = synth_dsp_fast_pow2(13.0f * par[40]) + 1.0f;
    float release = 0.0f;
    if (effective == 0.0f)
    {
        const float ratio = (float) release_count / release_blocks;
        release = (ratio < 1.0f ? ratio : 1.0f) * 4.0f;
        if (release_count < UINT32_MAX)
            ++release_count;
    }
    else
        release_count = 0;
    const float gain_target =
        target_length <= (float) SYNTH_BRASS_RING && count >= ATTACK_BLOCKS ? (4.0f - release) * par[0] : 0.0f;
    float fs[N], gn[N];
    smooth(&filtered_share, par[3], smooth1, fs);
    gain = synth_dsp_osc_settled(context, gain, gain_target);
    smooth(&gain, gain_target, smooth1, gn);
    synth_dsp_brass_lowpass_t lp = lowpass;

    float* out = context->out;
    float* const r1 = ring1;
    float* const r2 = ring2;
    uint32_t wi = write_index;
    float b1 = bore1, b2 = bore2, ap_state = allpass_state, d1 = dc1, d1p = dc1_previous;
    float lp1 = lip_lp1, lp2 = lip_lp2, jn = junction, llp = length_lp, d2 = dc2, d2p = dc2_previous;
    const float old_len = old_length;
    float fade = fade_position;
    bool is_fading = fading;
    const float p16 = par[16];
    bore_tap_t tap1, tap2;
    // The cells guessed from the last two lengths, carried on in a line.
    float l1a = 0.0f, l1b = 0.0f, l2a = 0.0f, l2b = 0.0f; // the last two of each
    uint32_t last1 = 0, last2 = 0;
    for (int n = 0; n < N; ++n)
    {
        tap1.prepare(r1, bore_tap_t::guess_cell(wi, 2.0f * l1a - l1b));
        tap2.prepare(r2, bore_tap_t::guess_cell(wi, 2.0f * l2a - l2b));
        const float x = b1;
        const float y = x - ca[n] * ap_state;
        const float ap = ap_state + ca[n] * y;
        ap_state = y;
        const float m = x + p16 * ((x + ap) * 0.5f - x);

        d1 = d1 * 0.99540627f + (m - d1p);
        d1p = m;
        const float r = d1 * reflection_gain;

        const float pr = pressure[n];
        const float diff = pr - (b2 * return_gain + r);

        float u = 0.0f;
        if (br[n] > 0.0f)
        {
            const float q = synth_dsp_clamp(diff * lip_sensitivity + lip_offset, -1.0f, 1.0f);
            u = (synth_dsp_soft_clip(2.0f * q + 0.5f) + q) * 0.5f * diff * lg[n] + pr * dg[n];
        }

        const float c = synth_dsp_soft_clip(u * clip_in);
        lp1 += (c * clip_out - lp1) * c23;
        lp2 += (lp1 - lp2) * c24;

        const float e = (lp1 - (lp2 + r)) * jin[n];
        const float g = (e - jn) * jk[n];
        const float into_bore = jout[n] * (g + jn);
        jn = e + g;

        llp += (u - llp) * c26;
        const float lm = ld[n] * llp;
        d2 = d2 * 0.981625f + (lm - d2p);
        d2p = lm;
        const float f = d2 + 1.0f > 0.001f ? d2 + 1.0f : 0.001f;

        const float length1 = at_least_4(len[n] * f * sh1[n]), length2 = at_least_4(len[n] * f * sh2[n]);
        const float current1 = tap1.read(r1, wi, length1, &last1);
        const float current2 = tap2.read(r2, wi, length2, &last2);
        l1b = l1a;
        l1a = length1;
        l2b = l2a;
        l2a = length2;
        if (is_fading)
        {
            const float previous1 = synth_dsp_ring_read<SYNTH_BRASS_RING>(r1, wi, at_least_4(f * old_len * sh1[n]));
            const float previous2 = synth_dsp_ring_read<SYNTH_BRASS_RING>(r2, wi, at_least_4(f * old_len * sh2[n]));
            const float xf = fade, yf = 1.0f - fade;
            const float g_new = xf + (xf * xf - xf) * 0.25f;
            const float g_old = yf + (yf * yf - yf) * 0.25f;
            fade += fade_step;
            if (fade >= 1.0f)
                is_fading = false;
            b1 = current1 * g_new + previous1 * g_old;
            b2 = current2 * g_new + previous2 * g_old;
        }
        else
        {
            // current * 1 + 0 * 0: the product is the value itself, the
            // added zero turns a -0 into +0.
            b1 = current1 + 0.0f;
            b2 = current2 + 0.0f;
        }
        r1[wi] = into_bore;
        r2[wi] = r;
        wi = (wi + 1) & (SYNTH_BRASS_RING - 1);

        const float xin = (om[n] * pr + diff) * 0.5f;
        const float y_lp = lp.process(xin);
        const float o = xin + (y_lp - xin) * fs[n];
        out[n] = o * gn[n];
    }
    lowpass = lp;
    write_index = wi;
    bore1 = b1;
    bore2 = b2;
    allpass_state = ap_state;
    dc1 = d1;
    dc1_previous = d1p;
    lip_lp1 = lp1;
    lip_lp2 = lp2;
    junction = jn;
    length_lp = llp;
    dc2 = d2;
    dc2_previous = d2p;
    fade_position = fade;
    fading = is_fading;
}
