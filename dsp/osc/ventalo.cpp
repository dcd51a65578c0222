#include "dsp/osc/ventalo.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/model_helpers.h"

#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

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
    // Breath noise: level, low-pass coefficients, reduction with pressure.
    float noise_level, c17, c18, noise_reduction;
    // Mix: gate target and the key's output level offset.
    float gate_target, level_offset;
};

// Both voices run side by side in the lanes of one four-float vector:
// lanes 0 and 1 hold voice 0 and voice 1 and lanes 2 and 3 repeat them, except
// around the ring reads, where the four lanes are the four rings (first line
// of voice 0 and 1, second line of voice 0 and 1). Every lane operation is the
// IEEE operation the one-voice-at-a-time form did, and every branch of that
// form is a per-lane select here, so each voice's samples stay the same bit
// for bit; the two serial recursions share each instruction instead of
// waiting on each other's latency.
typedef float f4 __attribute__((vector_size(16)));
typedef int32_t i4 __attribute__((vector_size(16)));

inline f4 splat(float x)
{
    return f4{x, x, x, x};
}

// Per lane: m ? a : b (m all ones or all zeros).
inline f4 select(i4 m, f4 a, f4 b)
{
    return (f4) (((i4) a & m) | ((i4) b & ~m));
}

inline f4 voices(float v0, float v1)
{
    return f4{v0, v1, v0, v1};
}

// True when any lane of m is set. The rare cases below branch on it, which
// keeps their selects off the recursion when no lane needs them.
inline bool any(i4 m)
{
#if defined(__SSE__)
    return _mm_movemask_ps((__m128) m) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

// The cubic soft clip inside its knees, +-1 beyond (synth_dsp_soft_clip).
inline f4 soft_clip_inner(f4 x)
{
    const f4 x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

// Branching when a lane passes a knee: for inputs that rarely do.
inline f4 soft_clip_rare(f4 x)
{
    const f4 r = soft_clip_inner(x);
    const i4 above = x > 3.0f, below = x < -3.0f;
    if (__builtin_expect(any(above | below), 0))
        return select(above, splat(1.0f), select(below, splat(-1.0f), r));
    return r;
}

// Selecting per lane: for inputs that pass a knee often and irregularly. The
// knee value is chosen beside the division, so one select follows it.
inline f4 soft_clip(f4 x)
{
    const f4 r = soft_clip_inner(x);
    const i4 above = x > 3.0f, beyond = above | (x < -3.0f);
    return select(beyond, select(above, splat(1.0f), splat(-1.0f)), r);
}

// x > lo ? x : lo per lane (a NaN gives lo).
inline f4 max(f4 x, float lo)
{
#if defined(__SSE__)
    return (f4) _mm_max_ps((__m128) x, _mm_set1_ps(lo));
#else
    return select(x > lo, x, splat(lo));
#endif
}

// x < lo ? lo : x > hi ? hi : x per lane (a NaN stays).
inline f4 clamp(f4 x, float lo, float hi)
{
#if defined(__SSE__)
    // minps(a, b) is a < b ? a : b and maxps(a, b) a > b ? a : b, the second
    // operand when unordered: the same selects in one instruction each.
    return (f4) _mm_max_ps(_mm_set1_ps(lo), _mm_min_ps(_mm_set1_ps(hi), (__m128) x));
#else
    return select(x < lo, splat(lo), select(x > hi, splat(hi), x));
#endif
}

// True when every lane of m is set.
inline bool all(i4 m)
{
#if defined(__SSE__)
    return _mm_movemask_ps((__m128) m) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// Whether the four points around every lane's index lie inside the ring
// without wrapping.
inline bool unwrapped(i4 index)
{
    return !any((index < 1) | (index > SYNTH_VENTALO_RING - 3));
}

// The 4-point interpolation of synth_dsp_ring_read, per lane, split into
// what the four points give and the evaluation at the fraction.
struct cubic_t
{
    f4 c, wa, a, x0;

    cubic_t() = default;
    cubic_t(f4 xm, f4 p0, f4 x1, f4 x2)
    {
        c = (x1 - xm) * 0.5f;
        const f4 v = p0 - x1;
        const f4 w = c + v;
        a = w + v + (x2 - p0) * 0.5f;
        wa = w + a;
        x0 = p0;
    }

    // The points index - 1 .. index + 2 of each lane's ring (unwrapped):
    // one load per ring, then a transpose.
    static cubic_t load(float* const (&ring)[4], i4 index)
    {
        f4 r0, r1, r2, r3;
        std::memcpy(&r0, ring[0] + index[0] - 1, sizeof r0);
        std::memcpy(&r1, ring[1] + index[1] - 1, sizeof r1);
        std::memcpy(&r2, ring[2] + index[2] - 1, sizeof r2);
        std::memcpy(&r3, ring[3] + index[3] - 1, sizeof r3);
        const f4 t0 = __builtin_shufflevector(r0, r1, 0, 4, 1, 5), t1 = __builtin_shufflevector(r0, r1, 2, 6, 3, 7);
        const f4 t2 = __builtin_shufflevector(r2, r3, 0, 4, 1, 5), t3 = __builtin_shufflevector(r2, r3, 2, 6, 3, 7);
        return cubic_t(__builtin_shufflevector(t0, t2, 0, 1, 4, 5), __builtin_shufflevector(t0, t2, 2, 3, 6, 7),
                       __builtin_shufflevector(t1, t3, 0, 1, 4, 5), __builtin_shufflevector(t1, t3, 2, 3, 6, 7));
    }

    f4 at(f4 fr) const { return ((a * fr - wa) * fr + c) * fr + x0; }
};

// Constants of the per-sample step of both voices.
struct step_t
{
    f4 am_depth, end, reed_gain, operating_point, jet_offset, second_share;
    f4 cin, cout, c14, sk1, sk2, k, depth, am;
};

// One block: the breath and its noise, both voices and their mix, sample by
// sample in one loop, so that the short recursions of the breath, the noise
// filters and the mix smoothers hide in the latency of the bore's. `rnd` holds
// the block's 48 noise draws. The two voices' write indexes always move
// together (both start at 0 and advance every sample), so one index serves
// the four rings.
template <bool Svf, bool Jet>
void run_block(synth_dsp_osc_ventalo& o, const block_t& b, const float* rnd, float* out)
{
    synth_dsp_osc_ventalo::voice_t (&voice)[2] = o.voice;
    const float* par = b.par;
    synth_dsp_osc_ventalo::voice_t& va = voice[0];
    synth_dsp_osc_ventalo::voice_t& vb = voice[1];
    step_t k;
    k.am_depth = splat(b.am_depth);
    // The end reflection closes a loop with no other bound on its gain: a
    // reflection of magnitude 1 or more, less the breath term, would let the
    // bore grow without limit, so it stays just inside.
    k.end = splat(synth_dsp_clamp(b.reflection - 0.05f * b.level, -0.999f, 0.999f));
    k.reed_gain = splat(b.eff * par[40] * 0.5f + par[25]);
    k.operating_point = splat(0.75f * par[19] + 0.16f);
    k.jet_offset = splat(0.5f * par[7]);
    k.second_share = splat(par[1]);
    k.cin = splat(b.cin);
    k.cout = splat(b.cout);
    k.c14 = splat(b.c14);
    k.sk1 = splat(b.sk1);
    k.sk2 = splat(b.sk2);
    k.k = splat(b.k);
    k.depth = splat(b.depth);
    // Negating the AM factor negates the product exactly.
    k.am = splat(b.invert ? -b.am : b.am);

    const f4 am_inc = voices(b.am_ratio * va.key_increment, b.am_ratio * vb.key_increment);
    const f4 g1 = voices(b.g1[0], b.g1[1]), h1 = voices(b.h1[0], b.h1[1]), a1 = voices(b.a1[0], b.a1[1]);
    const f4 g0 = voices(b.g0[0], b.g0[1]), h0 = voices(b.h0[0], b.h0[1]);
    const f4 target = voices(va.target_length, vb.target_length);
    const f4 shaper_coefficient = voices(va.shaper_coefficient, vb.shaper_coefficient);
    f4 phase = voices(va.am_phase, vb.am_phase), loss1 = voices(va.loss1, vb.loss1);
    f4 loss2 = voices(va.loss2, vb.loss2), highpass = voices(va.highpass, vb.highpass);
    f4 junction = voices(va.junction, vb.junction), shaper = voices(va.shaper, vb.shaper);
    f4 length = voices(va.length, vb.length);
    // The four rings' returns of the previous sample.
    f4 ret = f4{va.return1, vb.return1, va.return2, vb.return2};
    float* const ring[4] = {va.ring1, vb.ring1, va.ring2, vb.ring2};
    uint32_t write = va.write;
    const float* sine = synth_dsp_sine_table;
    // The last three read positions of the four rings.
    f4 position, before_position, earlier_position;
    std::memcpy(&position, o.read_positions[0], sizeof position);
    std::memcpy(&before_position, o.read_positions[1], sizeof before_position);
    std::memcpy(&earlier_position, o.read_positions[2], sizeof earlier_position);

    const float lv = b.level, nl = b.noise_level, c17 = b.c17, c18 = b.c18, reduction = b.noise_reduction;
    float breath = o.breath, breath_previous = o.breath_previous, noise1 = o.noise1, noise2 = o.noise2;
    float gain_new = o.gain_new, gain_old = o.gain_old, gate = o.gate, level = o.level;
    const float fade_step = o.fade_step, gate_target = b.gate_target, level_offset = b.level_offset;
    bool fading = o.fading;
    const int active = o.active;
    float* breath_values = o.breath_values;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        // Breath and its noise, shared by both voices.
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
        // As single draws deliver them: strictly below +1.
        const float r = rnd[n] < 1.0f ? rnd[n] : 0.99999994f;
        noise1 += ((1.0f - std::sqrt(breath) * reduction) * r - noise1) * c17;
        noise2 += (noise1 - noise2) * c18;
        const float flow = std::sqrt(1.4f * bv) * nl * (noise1 - noise2) + bv * (1.0f - 0.1f * nl);

        // The read positions move smoothly, by about one sample per sample:
        // the interpolation points at the position extrapolated from the
        // last three (quadratically) are fetched and prepared here, off the
        // bore's recursion, and serve when the real position falls between
        // the same two points. A wrong guess costs only the time.
        const i4 guess_index = __builtin_convertvector(3.0f * (position - before_position) + earlier_position, i4);
        const bool guessed = unwrapped(guess_index);
        cubic_t guess;
        f4 guess_base = splat(0.0f);
        if (guessed)
        {
            guess = cubic_t::load(ring, guess_index);
            guess_base = __builtin_convertvector(guess_index, f4);
        }

        phase += am_inc;
        phase = select(phase > 1.0f, phase - 1.0f, phase);
        // The shared sine table, linearly interpolated.
        const f4 xs = phase * 1024.0f;
        const i4 is = __builtin_convertvector(xs, i4);
        const f4 s0 = voices(sine[is[0]], sine[is[1]]), s1 = voices(sine[is[0] + 1], sine[is[1] + 1]);
        const f4 sn = s0 + (s1 - s0) * (xs - __builtin_convertvector(is, f4));
        const f4 pm = (k.am_depth * sn + 1.0f) * flow;

        // Loss filter on the first line's return.
        const f4 x = __builtin_shufflevector(ret, ret, 0, 1, 0, 1);
        f4 l1, h;
        if constexpr (Svf)
        {
            l1 = (g1 * x + loss1) * h1;
            h = x - l1;
            loss1 += 2.0f * g1 * h;
        }
        else
        {
            const f4 y0 = x - a1 * loss1;
            l1 = (loss1 + x + a1 * y0) * 0.5f;
            loss1 = y0;
            h = x - l1;
        }
        const f4 s = l1 + 0.01f * h;
        const f4 l2 = (g0 * s + loss2) * h0;
        loss2 += 2.0f * g0 * (s - l2);
        const f4 y = l2 * k.end;

        const f4 d = y - __builtin_shufflevector(ret, ret, 2, 3, 2, 3);
        const f4 diff = pm - d;
        const f4 q = clamp(diff * k.reed_gain + k.operating_point, -1.0f, 1.0f);
        // q is held to [-1, 1], so 2q + 0.5 never reaches a knee.
        const f4 u = pm - 0.5f * diff * (soft_clip_inner(2.0f * q + 0.5f) + q);

        f4 e, shaper_in;
        if constexpr (Jet)
        {
            const f4 j = u - k.jet_offset;
            const f4 c = select(j > 1.0f, splat(1.0f), select(j < -1.0f, splat(-1.0f), (1.5f - 0.5f * j * j) * j));
            highpass += ((c - y) - highpass) * k.c14;
            e = (c - y) - highpass;
            shaper_in = u;
        }
        else
        {
            const f4 c = soft_clip_rare(u * k.cin) * k.cout;
            highpass += (c - highpass) * k.c14;
            e = (c - highpass) - y;
            shaper_in = c - highpass;
        }

        const f4 xj = e * k.sk1;
        const f4 gj = (xj - junction) * k.k;
        const f4 into_bore = (gj + junction) * k.sk2;
        junction = xj + gj;

        shaper += (soft_clip(2.5f * shaper_in) - shaper) * shaper_coefficient;
        const f4 fm0 = shaper * k.depth + 1.0f;
        const i4 fm_held = ~(fm0 > 0.001f);
        const f4 fm = __builtin_expect(any(fm_held), 0) ? select(fm_held, splat(0.001f), fm0) : fm0;

        length = (length - target) * length_smooth + target;
        const f4 total = length * fm;
        const f4 second = total * k.second_share;
        // Lanes 0 and 1 the first line, 2 and 3 the second.
        f4 len = __builtin_shufflevector(total - second, second, 0, 1, 6, 7);
        // Short bores cross 4 irregularly: a select, not a branch.
        len = max(len, 4.0f);

        // The four rings read at their lengths with 4-point interpolation;
        // a length of the whole ring or more reads 0 (see
        // synth_dsp_ring_read). With the length in [4, 1024) the wrapped
        // position lies in [0, 1024]; a lane at 1024 or beyond (up to
        // infinity) reads from position 0 instead, so that every conversion
        // to an index stays in range, and its result is masked to 0.
        f4 pos = (float) write - len;
        const i4 wrapped = pos < 0.0f;
        if (any(wrapped))
            pos = select(wrapped, pos + (float) SYNTH_VENTALO_RING, pos);
        const i4 inside = len < (float) SYNTH_VENTALO_RING;
        if (__builtin_expect(!all(inside), 0))
            pos = (f4) ((i4) pos & inside);
        f4 read;
        const f4 guess_fraction = pos - guess_base;
        if (guessed && all((guess_fraction >= 0.0f) & (guess_fraction < 1.0f)))
            read = guess.at(guess_fraction);
        else
        {
            const i4 ip = __builtin_convertvector(pos, i4);
            const f4 fr = pos - __builtin_convertvector(ip, f4);
            if (__builtin_expect(unwrapped(ip), 1))
                read = cubic_t::load(ring, ip).at(fr);
            else
            {
                // Indexes masked to the ring.
                constexpr int32_t mask = SYNTH_VENTALO_RING - 1;
                f4 xm, x0, x1, x2;
                for (int l = 0; l < 4; ++l)
                {
                    const float* r = ring[l];
                    xm[l] = r[(ip[l] - 1) & mask];
                    x0[l] = r[ip[l] & mask];
                    x1[l] = r[(ip[l] + 1) & mask];
                    x2[l] = r[(ip[l] + 2) & mask];
                }
                read = cubic_t(xm, x0, x1, x2).at(fr);
            }
        }
        earlier_position = before_position;
        before_position = position;
        position = pos;
        ret = (f4) ((i4) read & inside);

        ring[2][write] = y[0];
        ring[3][write] = y[1];
        ring[0][write] = into_bore[0];
        ring[1][write] = into_bore[1];
        write = (write + 1) & (SYNTH_VENTALO_RING - 1);

        // The polarity rides on the AM factor (k.am carries the sign).
        const f4 vo = ((diff + 1.0f) * d * k.am + d) * (Jet ? bv + 0.1f : 0.5f);

        // The mix.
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
        level = synth_dsp_smooth(level, level_offset, SYNTH_DSP_SMOOTH_SAMPLE);
        const float now = active ? vo[1] : vo[0], before = active ? vo[0] : vo[1];
        // Held notes peak below 2.6 with the controls at their ends one at a
        // time; growl and AM depth together at full breath, quick note
        // changes and a preset switch mid-note (the new preset at the old
        // one's level for a moment) swing further, and the guard holds them.
        out[n] = synth_dsp_output_guard((level + 1.0f) * gate * (gain_new * now + gain_old * before));
    }

    std::memcpy(o.read_positions[0], &position, sizeof position);
    std::memcpy(o.read_positions[1], &before_position, sizeof before_position);
    std::memcpy(o.read_positions[2], &earlier_position, sizeof earlier_position);
    o.breath = breath;
    o.breath_previous = breath_previous;
    o.noise1 = noise1;
    o.noise2 = noise2;
    o.gain_new = gain_new;
    o.gain_old = gain_old;
    o.gate = gate;
    o.level = level;
    o.fading = fading;

    for (int i = 0; i < 2; ++i)
    {
        synth_dsp_osc_ventalo::voice_t& vv = voice[i];
        vv.write = write;
        vv.return1 = ret[i];
        vv.return2 = ret[i + 2];
        vv.am_phase = phase[i];
        vv.loss1 = loss1[i];
        vv.loss2 = loss2[i];
        vv.highpass = highpass[i];
        vv.junction = junction[i];
        vv.shaper = shaper[i];
        vv.length = length[i];
    }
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

void synth_dsp_osc_ventalo::render(synth_dsp_osc_context_t* context)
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
    const float bore_pitch =
        synth_dsp_clamp(p - 12.0f + 24.0f * par[24] + pr.key[SYNTH_VENTALO_TUNING][k] + 12.0f * octave, 32.0f, 116.0f);
    const float inc = synth_dsp_osc_increment(bore_pitch);
    const float lv = synth_dsp_clamp(context->level, 0.0f, 1.0f);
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

    b.noise_level = nl;
    b.c17 = c17;
    b.c18 = c18;
    b.noise_reduction = par[41];
    b.gate_target = context->level > 0.0f ? 1.0f : 0.0f;
    b.level_offset = pr.key[SYNTH_VENTALO_LEVEL][kk];

    float rnd[SYNTH_BLOCK_SIZE];
    synth_random_fill_bipolar(rnd, SYNTH_BLOCK_SIZE);
    float* out = context->out;
    if (b.svf)
        b.jet ? run_block<true, true>(*this, b, rnd, out) : run_block<true, false>(*this, b, rnd, out);
    else
        b.jet ? run_block<false, true>(*this, b, rnd, out) : run_block<false, false>(*this, b, rnd, out);
}
