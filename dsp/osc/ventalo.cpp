#include "dsp/osc/ventalo.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/osc/model_helpers.h"

#include <atomic>
#include <cmath>
#include <cstring>

#if defined(__SSE__)
#include <xmmintrin.h>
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

SYNTH_VENTALO_INLINE f4 splat(float x)
{
    return f4{x, x, x, x};
}

// Per lane: m ? a : b (m all ones or all zeros).
SYNTH_VENTALO_INLINE f4 select(i4 m, f4 a, f4 b)
{
    return (f4) (((i4) a & m) | ((i4) b & ~m));
}

SYNTH_VENTALO_INLINE f4 voices(float v0, float v1)
{
    return f4{v0, v1, v0, v1};
}

// True when any lane of m is set. The rare cases below branch on it, which
// keeps their selects off the recursion when no lane needs them.
SYNTH_VENTALO_INLINE bool any(i4 m)
{
#if defined(__SSE__)
    return _mm_movemask_ps((__m128) m) != 0;
#else
    return (m[0] | m[1] | m[2] | m[3]) != 0;
#endif
}

// The cubic soft clip inside its knees, +-1 beyond (synth_dsp_soft_clip).
SYNTH_VENTALO_INLINE f4 soft_clip_inner(f4 x)
{
    const f4 x2 = x * x;
    return x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
}

// Branching when a lane passes a knee: for inputs that rarely do.
SYNTH_VENTALO_INLINE f4 soft_clip_rare(f4 x)
{
    const f4 r = soft_clip_inner(x);
    const i4 above = x > 3.0f, below = x < -3.0f;
    if (__builtin_expect(any(above | below), 0))
        return select(above, splat(1.0f), select(below, splat(-1.0f), r));
    return r;
}

// Selecting per lane: for inputs that pass a knee often and irregularly. The
// knee value is chosen beside the division, so one select follows it.
SYNTH_VENTALO_INLINE f4 soft_clip(f4 x)
{
    const f4 r = soft_clip_inner(x);
    const i4 above = x > 3.0f, beyond = above | (x < -3.0f);
    return select(beyond, select(above, splat(1.0f), splat(-1.0f)), r);
}

// x > lo ? x : lo per lane (a NaN gives lo).
SYNTH_VENTALO_INLINE f4 max(f4 x, float lo)
{
#if defined(__SSE__)
    return (f4) _mm_max_ps((__m128) x, _mm_set1_ps(lo));
#else
    return select(x > lo, x, splat(lo));
#endif
}

// x < lo ? lo : x > hi ? hi : x per lane (a NaN stays).
SYNTH_VENTALO_INLINE f4 clamp(f4 x, float lo, float hi)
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
SYNTH_VENTALO_INLINE bool all(i4 m)
{
#if defined(__SSE__)
    return _mm_movemask_ps((__m128) m) == 15;
#else
    return (m[0] & m[1] & m[2] & m[3]) != 0;
#endif
}

// Whether the four points around every lane's index lie inside the ring
// without wrapping.
SYNTH_VENTALO_INLINE bool unwrapped(i4 index)
{
    return !any((index < 1) | (index > SYNTH_VENTALO_RING - 3));
}

// The 4-point interpolation of synth_dsp_ring_read, per lane, split into
// what the four points give and the evaluation at the fraction.
struct cubic_t
{
    f4 c, wa, a, x0;

    cubic_t() = default;
    SYNTH_VENTALO_INLINE cubic_t(f4 xm, f4 p0, f4 x1, f4 x2)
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
    SYNTH_VENTALO_INLINE static cubic_t load(float* const (&ring)[4], i4 index)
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

    SYNTH_VENTALO_INLINE f4 at(f4 fr) const { return ((a * fr - wa) * fr + c) * fr + x0; }
};

// The four rings read at the positions `pos` (in [0, 1024)) with 4-point
// interpolation, the points fetched now.
SYNTH_VENTALO_INLINE f4 read_rings(float* const (&ring)[4], f4 pos)
{
    const i4 ip = __builtin_convertvector(pos, i4);
    const f4 fr = pos - __builtin_convertvector(ip, f4);
    if (__builtin_expect(unwrapped(ip), 1))
        return cubic_t::load(ring, ip).at(fr);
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
    return cubic_t(xm, x0, x1, x2).at(fr);
}

// G instances from different voices run side by side: chunk g of each value
// below holds instance g's four lanes, laid out as above. Every operator
// applies the four-lane operation to each chunk, so each instance's samples
// are the ones it gives alone, while the G recursions overlap their latency.
template <int G>
struct vf
{
    f4 v[G];
};
template <int G>
struct vi
{
    i4 v[G];
};

#define VENTALO_CHUNKS(expr)                                                                                           \
    _Pragma("GCC unroll 4") for (int g = 0; g < G; ++g) r.v[g] = expr;                                                 \
    return r
#define VENTALO_ARITHMETIC(op)                                                                                         \
    template <int G>                                                                                                   \
    SYNTH_VENTALO_INLINE vf<G> operator op(vf<G> a, vf<G> b)                                                                         \
    {                                                                                                                  \
        vf<G> r;                                                                                                       \
        VENTALO_CHUNKS(a.v[g] op b.v[g]);                                                                              \
    }                                                                                                                  \
    template <int G>                                                                                                   \
    SYNTH_VENTALO_INLINE vf<G> operator op(vf<G> a, float b)                                                                         \
    {                                                                                                                  \
        vf<G> r;                                                                                                       \
        VENTALO_CHUNKS(a.v[g] op b);                                                                                   \
    }                                                                                                                  \
    template <int G>                                                                                                   \
    SYNTH_VENTALO_INLINE vf<G> operator op(float a, vf<G> b)                                                                         \
    {                                                                                                                  \
        vf<G> r;                                                                                                       \
        VENTALO_CHUNKS(a op b.v[g]);                                                                                   \
    }                                                                                                                  \
    template <int G>                                                                                                   \
    SYNTH_VENTALO_INLINE vf<G>& operator op##=(vf<G>& a, vf<G> b)                                                                    \
    {                                                                                                                  \
        return a = a op b;                                                                                             \
    }
VENTALO_ARITHMETIC(+)
VENTALO_ARITHMETIC(-)
VENTALO_ARITHMETIC(*)
VENTALO_ARITHMETIC(/)
#undef VENTALO_ARITHMETIC

#define VENTALO_COMPARISON(op)                                                                                         \
    template <int G>                                                                                                   \
    SYNTH_VENTALO_INLINE vi<G> operator op(vf<G> a, float b)                                                                         \
    {                                                                                                                  \
        vi<G> r;                                                                                                       \
        VENTALO_CHUNKS(a.v[g] op b);                                                                                   \
    }
VENTALO_COMPARISON(<)
VENTALO_COMPARISON(>)
VENTALO_COMPARISON(>=)
#undef VENTALO_COMPARISON

template <int G>
SYNTH_VENTALO_INLINE vi<G> operator&(vi<G> a, vi<G> b)
{
    vi<G> r;
    VENTALO_CHUNKS(a.v[g] & b.v[g]);
}
template <int G>
SYNTH_VENTALO_INLINE vi<G> operator|(vi<G> a, vi<G> b)
{
    vi<G> r;
    VENTALO_CHUNKS(a.v[g] | b.v[g]);
}
template <int G>
SYNTH_VENTALO_INLINE vi<G> operator~(vi<G> a)
{
    vi<G> r;
    VENTALO_CHUNKS(~a.v[g]);
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> splat(float x)
{
    vf<G> r;
    VENTALO_CHUNKS(splat(x));
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> select(vi<G> m, vf<G> a, vf<G> b)
{
    vf<G> r;
    VENTALO_CHUNKS(select(m.v[g], a.v[g], b.v[g]));
}
// The bits of a, kept where m is set and cleared elsewhere.
template <int G>
SYNTH_VENTALO_INLINE vf<G> keep(vf<G> a, vi<G> m)
{
    vf<G> r;
    VENTALO_CHUNKS((f4) ((i4) a.v[g] & m.v[g]));
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> soft_clip_inner(vf<G> x)
{
    vf<G> r;
    VENTALO_CHUNKS(soft_clip_inner(x.v[g]));
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> soft_clip_rare(vf<G> x)
{
    vf<G> r;
    VENTALO_CHUNKS(soft_clip_rare(x.v[g]));
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> soft_clip(vf<G> x)
{
    vf<G> r;
    VENTALO_CHUNKS(soft_clip(x.v[g]));
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> max(vf<G> x, float lo)
{
    vf<G> r;
    VENTALO_CHUNKS(max(x.v[g], lo));
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> clamp(vf<G> x, float lo, float hi)
{
    vf<G> r;
    VENTALO_CHUNKS(clamp(x.v[g], lo, hi));
}
template <int G>
SYNTH_VENTALO_INLINE vi<G> to_int(vf<G> x)
{
    vi<G> r;
    VENTALO_CHUNKS(__builtin_convertvector(x.v[g], i4));
}
// Lanes 0, 1, 0, 1 (first line) and 2, 3, 2, 3 (second line) of each chunk.
template <int G>
SYNTH_VENTALO_INLINE vf<G> first_lines(vf<G> x)
{
    vf<G> r;
    VENTALO_CHUNKS(__builtin_shufflevector(x.v[g], x.v[g], 0, 1, 0, 1));
}
template <int G>
SYNTH_VENTALO_INLINE vf<G> second_lines(vf<G> x)
{
    vf<G> r;
    VENTALO_CHUNKS(__builtin_shufflevector(x.v[g], x.v[g], 2, 3, 2, 3));
}
// Lanes 0 and 1 of a, 2 and 3 of b.
template <int G>
SYNTH_VENTALO_INLINE vf<G> lines(vf<G> a, vf<G> b)
{
    vf<G> r;
    VENTALO_CHUNKS(__builtin_shufflevector(a.v[g], b.v[g], 0, 1, 6, 7));
}
#undef VENTALO_CHUNKS

template <int G>
SYNTH_VENTALO_INLINE bool any(vi<G> m)
{
    i4 x = m.v[0];
    for (int g = 1; g < G; ++g)
        x |= m.v[g];
    return any(x);
}
template <int G>
SYNTH_VENTALO_INLINE bool all(vi<G> m)
{
    i4 x = m.v[0];
    for (int g = 1; g < G; ++g)
        x &= m.v[g];
    return all(x);
}

// Constants of the per-sample step of both voices.
template <int G>
struct step_t
{
    vf<G> am_depth, end, reed_gain, operating_point, jet_offset, second_share;
    vf<G> cin, cout, c14, sk1, sk2, k, depth, am;
    vf<G> am_inc, g1, h1, a1, g0, h0, target, shaper_coefficient;

    SYNTH_VENTALO_INLINE void set(int g, const synth_dsp_osc_ventalo& o)
    {
        const block_t& b = o.block;
        const float* par = b.par;
        const synth_dsp_osc_ventalo::voice_t& va = o.voice[0];
        const synth_dsp_osc_ventalo::voice_t& vb = o.voice[1];
        am_depth.v[g] = splat(b.am_depth);
        // The end reflection closes a loop with no other bound on its gain: a
        // reflection of magnitude 1 or more, less the breath term, would let
        // the bore grow without limit, so it stays just inside.
        end.v[g] = splat(synth_dsp_clamp(b.reflection - 0.05f * b.level, -0.999f, 0.999f));
        reed_gain.v[g] = splat(b.eff * par[40] * 0.5f + par[25]);
        operating_point.v[g] = splat(0.75f * par[19] + 0.16f);
        jet_offset.v[g] = splat(0.5f * par[7]);
        second_share.v[g] = splat(par[1]);
        cin.v[g] = splat(b.cin);
        cout.v[g] = splat(b.cout);
        c14.v[g] = splat(b.c14);
        sk1.v[g] = splat(b.sk1);
        sk2.v[g] = splat(b.sk2);
        k.v[g] = splat(b.k);
        depth.v[g] = splat(b.depth);
        // Negating the AM factor negates the product exactly.
        am.v[g] = splat(b.invert ? -b.am : b.am);
        am_inc.v[g] = voices(b.am_ratio * va.key_increment, b.am_ratio * vb.key_increment);
        g1.v[g] = voices(b.g1[0], b.g1[1]);
        h1.v[g] = voices(b.h1[0], b.h1[1]);
        a1.v[g] = voices(b.a1[0], b.a1[1]);
        g0.v[g] = voices(b.g0[0], b.g0[1]);
        h0.v[g] = voices(b.h0[0], b.h0[1]);
        target.v[g] = voices(va.target_length, vb.target_length);
        shaper_coefficient.v[g] = voices(va.shaper_coefficient, vb.shaper_coefficient);
    }
};

// The bore state of both voices, in the lanes.
template <int G>
struct bore_t
{
    vf<G> phase, loss1, loss2, highpass, junction, shaper, length;
    // The four rings' returns of the previous sample.
    vf<G> ret;
    // The last three read positions of the four rings.
    vf<G> position, before_position, earlier_position;

    SYNTH_VENTALO_INLINE void load(int g, const synth_dsp_osc_ventalo& o)
    {
        const synth_dsp_osc_ventalo::voice_t& va = o.voice[0];
        const synth_dsp_osc_ventalo::voice_t& vb = o.voice[1];
        phase.v[g] = voices(va.am_phase, vb.am_phase);
        loss1.v[g] = voices(va.loss1, vb.loss1);
        loss2.v[g] = voices(va.loss2, vb.loss2);
        highpass.v[g] = voices(va.highpass, vb.highpass);
        junction.v[g] = voices(va.junction, vb.junction);
        shaper.v[g] = voices(va.shaper, vb.shaper);
        length.v[g] = voices(va.length, vb.length);
        ret.v[g] = f4{va.return1, vb.return1, va.return2, vb.return2};
        std::memcpy(&position.v[g], o.read_positions[0], sizeof(f4));
        std::memcpy(&before_position.v[g], o.read_positions[1], sizeof(f4));
        std::memcpy(&earlier_position.v[g], o.read_positions[2], sizeof(f4));
    }

    SYNTH_VENTALO_INLINE void store(int g, synth_dsp_osc_ventalo& o, uint32_t write) const
    {
        std::memcpy(o.read_positions[0], &position.v[g], sizeof(f4));
        std::memcpy(o.read_positions[1], &before_position.v[g], sizeof(f4));
        std::memcpy(o.read_positions[2], &earlier_position.v[g], sizeof(f4));
        for (int i = 0; i < 2; ++i)
        {
            synth_dsp_osc_ventalo::voice_t& vv = o.voice[i];
            vv.write = write;
            vv.return1 = ret.v[g][i];
            vv.return2 = ret.v[g][i + 2];
            vv.am_phase = phase.v[g][i];
            vv.loss1 = loss1.v[g][i];
            vv.loss2 = loss2.v[g][i];
            vv.highpass = highpass.v[g][i];
            vv.junction = junction.v[g][i];
            vv.shaper = shaper.v[g][i];
            vv.length = length.v[g][i];
        }
    }
};

// The breath and its noise, the cross-fade and the output smoothers of one
// instance: short scalar recursions.
struct mix_t
{
    float lv, nl, c17, c18, reduction, fade_step, gate_target, level_offset;
    float breath, breath_previous, noise1, noise2, gain_new, gain_old, gate, level;
    bool fading;
    int active;
    const float* rnd;
    float* out;
    float* breath_values;
    uint32_t write;
    float* ring[4];

    SYNTH_VENTALO_INLINE void load(synth_dsp_osc_ventalo& o)
    {
        const block_t& b = o.block;
        lv = b.level;
        nl = b.noise_level;
        c17 = b.c17;
        c18 = b.c18;
        reduction = b.noise_reduction;
        fade_step = o.fade_step;
        gate_target = b.gate_target;
        level_offset = b.level_offset;
        breath = o.breath;
        breath_previous = o.breath_previous;
        noise1 = o.noise1;
        noise2 = o.noise2;
        gain_new = o.gain_new;
        gain_old = o.gain_old;
        gate = o.gate;
        level = o.level;
        fading = o.fading;
        active = o.active;
        rnd = o.draws;
        out = o.out;
        breath_values = o.breath_values;
        // The two voices' write indexes always move together (both start at
        // 0 and advance every sample), so one index serves the four rings.
        write = o.voice[0].write;
        ring[0] = o.voice[0].ring1;
        ring[1] = o.voice[1].ring1;
        ring[2] = o.voice[0].ring2;
        ring[3] = o.voice[1].ring2;
    }

    SYNTH_VENTALO_INLINE void store(synth_dsp_osc_ventalo& o) const
    {
        o.breath = breath;
        o.breath_previous = breath_previous;
        o.noise1 = noise1;
        o.noise2 = noise2;
        o.gain_new = gain_new;
        o.gain_old = gain_old;
        o.gate = gate;
        o.level = level;
        o.fading = fading;
    }

    // Sample n's breath (kept in breath_values) and the excitation flow.
    SYNTH_VENTALO_INLINE float breath_flow(int n, float& bv)
    {
        breath = synth_dsp_smooth(breath, lv, SYNTH_DSP_SMOOTH_EXPRESSION);
        const float ds = breath - breath_previous;
        breath_previous = breath;
        bv = std::sqrt(1.4f * breath);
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
        return std::sqrt(1.4f * bv) * nl * (noise1 - noise2) + bv * (1.0f - 0.1f * nl);
    }

    // Sample n of the output from both voices' outputs vo.
    SYNTH_VENTALO_INLINE void mix(int n, f4 vo)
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
        level = synth_dsp_smooth(level, level_offset, SYNTH_DSP_SMOOTH_SAMPLE);
        const float now = active ? vo[1] : vo[0], before = active ? vo[0] : vo[1];
        // Held notes peak below 2.6 with the controls at their ends one at a
        // time; growl and AM depth together at full breath, quick note
        // changes and a preset switch mid-note (the new preset at the old
        // one's level for a moment) swing further, and the guard holds them.
        out[n] = synth_dsp_output_guard((level + 1.0f) * gate * (gain_new * now + gain_old * before));
    }
};

// One block of G instances of one loop variant: the breath and its noise,
// both voices and their mix, sample by sample in one loop, so that the short
// recursions of the breath, the noise filters and the mix smoothers hide in
// the latency of the bores'.
template <int G, bool Svf, bool Jet>
SYNTH_VENTALO_INLINE void run_group(synth_dsp_osc_ventalo* const* o)
{
    using V = vf<G>;
    using M = vi<G>;
    step_t<G> k;
    bore_t<G> s;
    mix_t m[G];
#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
    {
        k.set(g, *o[g]);
        s.load(g, *o[g]);
        m[g].load(*o[g]);
    }
    const float* sine = synth_dsp_sine_table;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        // Breath and its noise, shared by both voices.
        V flow, gain;
        V write_position;
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g)
        {
            float bv;
            flow.v[g] = splat(m[g].breath_flow(n, bv));
            gain.v[g] = splat(Jet ? bv + 0.1f : 0.5f);
            write_position.v[g] = splat((float) m[g].write);
        }

        // The read positions move smoothly, by about one sample per sample:
        // the interpolation points at the position extrapolated from the
        // last three (quadratically) are fetched and prepared here, off the
        // bore's recursion, and serve when the real position falls between
        // the same two points. A wrong guess costs only the time.
        const M guess_index = to_int(3.0f * (s.position - s.before_position) + s.earlier_position);
        cubic_t guess[G];
        f4 guess_base[G];
        bool guessed[G];
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g)
        {
            guess_base[g] = splat(0.0f);
            guessed[g] = unwrapped(guess_index.v[g]);
            if (guessed[g])
            {
                guess[g] = cubic_t::load(m[g].ring, guess_index.v[g]);
                guess_base[g] = __builtin_convertvector(guess_index.v[g], f4);
            }
        }

        s.phase += k.am_inc;
        s.phase = select(s.phase > 1.0f, s.phase - 1.0f, s.phase);
        // The shared sine table, linearly interpolated.
        const V xs = s.phase * 1024.0f;
        const M is = to_int(xs);
        V s0, s1, fs;
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g)
        {
            const i4 i = is.v[g];
            s0.v[g] = voices(sine[i[0]], sine[i[1]]);
            s1.v[g] = voices(sine[i[0] + 1], sine[i[1] + 1]);
            fs.v[g] = xs.v[g] - __builtin_convertvector(i, f4);
        }
        const V sn = s0 + (s1 - s0) * fs;
        const V pm = (k.am_depth * sn + 1.0f) * flow;

        // Loss filter on the first line's return.
        const V x = first_lines(s.ret);
        V l1, h;
        if constexpr (Svf)
        {
            l1 = (k.g1 * x + s.loss1) * k.h1;
            h = x - l1;
            s.loss1 += 2.0f * k.g1 * h;
        }
        else
        {
            const V y0 = x - k.a1 * s.loss1;
            l1 = (s.loss1 + x + k.a1 * y0) * 0.5f;
            s.loss1 = y0;
            h = x - l1;
        }
        const V sl = l1 + 0.01f * h;
        const V l2 = (k.g0 * sl + s.loss2) * k.h0;
        s.loss2 += 2.0f * k.g0 * (sl - l2);
        const V y = l2 * k.end;

        const V d = y - second_lines(s.ret);
        const V diff = pm - d;
        const V q = clamp(diff * k.reed_gain + k.operating_point, -1.0f, 1.0f);
        // q is held to [-1, 1], so 2q + 0.5 never reaches a knee.
        const V u = pm - 0.5f * diff * (soft_clip_inner(2.0f * q + 0.5f) + q);

        V e, shaper_in;
        if constexpr (Jet)
        {
            const V j = u - k.jet_offset;
            const V c = select(j > 1.0f, splat<G>(1.0f), select(j < -1.0f, splat<G>(-1.0f), (1.5f - 0.5f * j * j) * j));
            s.highpass += ((c - y) - s.highpass) * k.c14;
            e = (c - y) - s.highpass;
            shaper_in = u;
        }
        else
        {
            const V c = soft_clip_rare(u * k.cin) * k.cout;
            s.highpass += (c - s.highpass) * k.c14;
            e = (c - s.highpass) - y;
            shaper_in = c - s.highpass;
        }

        const V xj = e * k.sk1;
        const V gj = (xj - s.junction) * k.k;
        const V into_bore = (gj + s.junction) * k.sk2;
        s.junction = xj + gj;

        s.shaper += (soft_clip(2.5f * shaper_in) - s.shaper) * k.shaper_coefficient;
        const V fm0 = s.shaper * k.depth + 1.0f;
        const M fm_held = ~(fm0 > 0.001f);
        const V fm = __builtin_expect(any(fm_held), 0) ? select(fm_held, splat<G>(0.001f), fm0) : fm0;

        s.length = (s.length - k.target) * length_smooth + k.target;
        const V total = s.length * fm;
        const V second = total * k.second_share;
        // Lanes 0 and 1 the first line, 2 and 3 the second.
        V len = lines(total - second, second);
        // Short bores cross 4 irregularly: a select, not a branch.
        len = max(len, 4.0f);

        // The four rings read at their lengths with 4-point interpolation;
        // a length of the whole ring or more reads 0 (see
        // synth_dsp_ring_read). With the length in [4, 1024) the wrapped
        // position lies in [0, 1024]; a lane at 1024 or beyond (up to
        // infinity) reads from position 0 instead, so that every conversion
        // to an index stays in range, and its result is masked to 0.
        V pos = write_position - len;
        const M wrapped = pos < 0.0f;
        if (any(wrapped))
            pos = select(wrapped, pos + (float) SYNTH_VENTALO_RING, pos);
        const M inside = len < (float) SYNTH_VENTALO_RING;
        if (__builtin_expect(!all(inside), 0))
            pos = keep(pos, inside);
        V read;
#pragma GCC unroll 4
        for (int g = 0; g < G; ++g)
        {
            // The guess and the direct read give the same value: which one
            // serves changes only the time.
            const f4 guess_fraction = pos.v[g] - guess_base[g];
            if (guessed[g] && all((guess_fraction >= 0.0f) & (guess_fraction < 1.0f)))
                read.v[g] = guess[g].at(guess_fraction);
            else
                read.v[g] = read_rings(m[g].ring, pos.v[g]);
        }
        s.earlier_position = s.before_position;
        s.before_position = s.position;
        s.position = pos;
        s.ret = keep(read, inside);

        // The polarity rides on the AM factor (k.am carries the sign).
        const V vo = ((diff + 1.0f) * d * k.am + d) * gain;

#pragma GCC unroll 4
        for (int g = 0; g < G; ++g)
        {
            float* const(&ring)[4] = m[g].ring;
            const uint32_t w = m[g].write;
            ring[2][w] = y.v[g][0];
            ring[3][w] = y.v[g][1];
            ring[0][w] = into_bore.v[g][0];
            ring[1][w] = into_bore.v[g][1];
            m[g].write = (w + 1) & (SYNTH_VENTALO_RING - 1);
            m[g].mix(n, vo.v[g]);
        }
    }

#pragma GCC unroll 4
    for (int g = 0; g < G; ++g)
    {
        s.store(g, *o[g], m[g].write);
        m[g].store(*o[g]);
    }
}

// Runs `count` instances of one loop variant, four, two or one at a time.
template <bool Svf, bool Jet>
SYNTH_VENTALO_INLINE void run_variant(synth_dsp_osc_ventalo* const* o, int count)
{
    for (; count >= 4; o += 4, count -= 4)
        run_group<4, Svf, Jet>(o);
    if (count >= 2)
    {
        run_group<2, Svf, Jet>(o);
        o += 2;
        count -= 2;
    }
    if (count == 1)
        run_group<1, Svf, Jet>(o);
}

// The loop variant of a block: 2 for the state-variable bore filter, plus 1
// for the jet.
int variant_of(const block_t& b)
{
    return (b.svf ? 2 : 0) + (b.jet ? 1 : 0);
}

SYNTH_VENTALO_INLINE void run_instances(synth_dsp_osc_ventalo* const* o, int count, int variant)
{
    switch (variant)
    {
    case 0:
        run_variant<false, false>(o, count);
        break;
    case 1:
        run_variant<false, true>(o, count);
        break;
    case 2:
        run_variant<true, false>(o, count);
        break;
    default:
        run_variant<true, true>(o, count);
        break;
    }
}

void run_plain(synth_dsp_osc_ventalo* const* o, int count, int variant)
{
    run_instances(o, count, variant);
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same operations with the VEX encoding (no fused multiply-add).
__attribute__((target("avx2"))) void run_avx2(synth_dsp_osc_ventalo* const* o, int count, int variant)
{
    run_instances(o, count, variant);
}

// Asked once, while the program starts.
bool detect_avx2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}
const bool has_avx2 = detect_avx2();
#endif
std::atomic<bool> avx2_allowed{true};

void run(synth_dsp_osc_ventalo* const* o, int count, int variant)
{
#if defined(__x86_64__) && defined(__GNUC__)
    if (has_avx2 && avx2_allowed.load(std::memory_order_relaxed))
    {
        run_avx2(o, count, variant);
        return;
    }
#endif
    run_plain(o, count, variant);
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
