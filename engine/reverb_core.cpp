#include "engine/reverb_core.h"

#include "engine/block_ops.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace {

constexpr uint32_t kMask = synth_dsp_reverb_ring_size - 1;
constexpr float kSmooth = 0.9727385f;
constexpr float kDarkest = 1.0f / 128.0f;

float clamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

} // namespace

void synth_dsp_reverb_init(synth_dsp_reverb_state_t* st, float* ring)
{
    std::memset(ring, 0, sizeof(float) * synth_dsp_reverb_ring_size);
    st->write_index = 0;
    st->ring = ring;
    // About 0.45 Hz and 0.27 Hz, amplitude 0.5, advancing every 32 samples.
    st->lfo1 = {0.49999911f, 0.5f, 1.9999964f, 0.0f};
    st->lfo2 = {0.49999967f, 0.5f, 1.9999987f, 0.0f};
    st->diffusion = 0.0f;
    st->damping = 0.0f;
    st->feedback = 0.0f;
    st->lowpass = 0.0f;
}

namespace {

// One step of an LFO's sine recurrence.
inline void step(synth_dsp_reverb_lfo_t& l)
{
    const float n = l.k * l.s1 - l.s0;
    l.s0 = l.s1;
    l.s1 = n;
}

using synth_block::load8;
using synth_block::reversed;
using synth_block::store8;
using synth_block::transpose;
using v8 = synth_block::lanes8_t;

// Ring offsets of the fixed taps, ascending.
constexpr int kFixed[14] = {0, 100, 149, 151, 364, 366, 684, 686, 1212, 1214, 3395, 3397, 6086, 6088};
constexpr int kRing = synth_dsp_reverb_ring_size;

struct loop_t
{
    float* ring;
    uint32_t e;
    float f;
    synth_dsp_reverb_lfo_t lfo1, lfo2;
    float u, v, a;
    int tap_wrap; // the loop tap's ring correction for the block (0 or the ring size), -1: masked
};

// Loop tap positions (j + 6088 .. j + 6089) that the unmasked blocks check
// for: the tap swings 6261 +- 50, so this leaves room for the LFO's amplitude
// to double before a block falls back to masking the tap.
constexpr int kTapLow = 6161, kTapHigh = 6361;

// Cell of fixed tap n at write position e. K < 0: wrapped through the mask.
// K >= 0: the block never crosses the ring's end at any fixed tap and the K
// highest taps lie past it, so each address is e plus a constant.
template <int K, int n>
inline float& fixed_at(float* ring, uint32_t e)
{
    if constexpr (K < 0)
        return ring[(e + (uint32_t) kFixed[n]) & kMask];
    else
        return ring[(int) e + kFixed[n] - (n >= 14 - K ? kRing : 0)];
}

template <int K>
void run_block(loop_t& s, const float* input, float* output)
{
    float* ring = s.ring;
    uint32_t e = s.e;
    float f = s.f;
    const float u = s.u, v = s.v, a = s.a;
    auto at = [ring, &e](uint32_t offset) -> float& { return ring[(e + offset) & kMask]; };

    // The LFOs advance every 32 samples, so the smear read and the loop tap
    // (position and fraction) are worked out only when they do.
    synth_dsp_reverb_lfo_t lfo1 = s.lfo1, lfo2 = s.lfo2;
    uint32_t smear_j = 0, tap_j = 0;
    float smear_q = 0.0f, tap_q = 0.0f;
    // Unmasked blocks read the smear (10 to 91 cells in, below the fixed tap
    // at 100) and the loop tap straight when neither can cross the ring's end.
    constexpr bool kSmearDirect = K >= 0 && K <= 12;
    bool smear_direct = false, tap_direct = false;
    int tap_index = 0;
    auto taps = [&]() {
        const float y = lfo1.s0 * 80.0f + 50.0f;
        smear_j = (uint32_t) (int32_t) y;
        smear_q = y - (float) (int32_t) smear_j;
        smear_direct = kSmearDirect && smear_j <= 98;
        const float z = 6261.0f + 100.0f * lfo2.s0;
        tap_j = (uint32_t) (int32_t) z;
        tap_q = z - (float) (int32_t) tap_j;
        tap_direct = K >= 0 && s.tap_wrap >= 0 && (int32_t) tap_j >= kTapLow && (int32_t) tap_j <= kTapHigh;
        tap_index = (int32_t) tap_j + 6088 - s.tap_wrap;
    };
    taps();

    for (int i = 0; i < 48; ++i)
    {
        e = (e - 1) & kMask;
        if ((e & 31) == 0)
        {
            step(lfo1);
            step(lfo2);
            taps();
        }

        // Smear: moves the content 100 samples into the first allpass by a
        // read 10 to 90 samples into the line.
        if (smear_direct)
        {
            const float* r = ring + e + smear_j;
            fixed_at<K, 1>(ring, e) = r[0] + (r[1] - r[0]) * smear_q;
        }
        else
            fixed_at<K, 1>(ring, e) = at(smear_j) + (at(smear_j + 1) - at(smear_j)) * smear_q;

        // Input diffuser: four allpass filters (delays 149, 213, 318, 526).
        float x = input[i];
        float t = fixed_at<K, 2>(ring, e);
        float w = t * u + x;
        fixed_at<K, 0>(ring, e) = w;
        x = t - w * u;
        t = fixed_at<K, 4>(ring, e);
        w = t * u + x;
        fixed_at<K, 3>(ring, e) = w;
        x = t - w * u;
        t = fixed_at<K, 6>(ring, e);
        w = t * u + x;
        fixed_at<K, 5>(ring, e) = w;
        x = t - w * u;
        t = fixed_at<K, 8>(ring, e);
        w = t * u + x;
        fixed_at<K, 7>(ring, e) = w;
        x = t - w * u;

        // Loop: modulated delay tap (6261 +- 50), damping low-pass.
        float tap;
        if (tap_direct)
        {
            const float* r = ring + ((int) e + tap_index);
            tap = r[0] + (r[1] - r[0]) * tap_q;
        }
        else
            tap = at(tap_j + 6088) + (at(tap_j + 6089) - at(tap_j + 6088)) * tap_q;
        f = f + (x + a * tap - f) * v;

        // Loop allpass filters (2181 and 2689 samples).
        t = fixed_at<K, 10>(ring, e);
        w = f - t * u;
        fixed_at<K, 9>(ring, e) = w;
        float y = t + w * u;

        t = fixed_at<K, 12>(ring, e);
        w = y + t * u;
        fixed_at<K, 11>(ring, e) = w;
        y = t - w * u;

        fixed_at<K, 13>(ring, e) = y;
        output[i] = 2.0f * y;
    }
    s.e = e;
    s.f = f;
    s.lfo1 = lfo1;
    s.lfo2 = lfo2;
}

// The block in steps, for a block where no tap crosses the ring's end and
// the modulated reads stay in their usual ranges: first the input diffuser
// of all 48 samples as vector lanes (it reads only cells written in earlier
// blocks), then the smear and the loop tap, which read no cell the block
// writes, then the damping low-pass alone (the one recursion, so that several
// voices' can run side by side), then the loop allpass filters. Every sample
// sees the same values as in run_block, in the same operation order. With
// `output`, the block runs whole instead: after the diffuser one loop in
// sample order does the rest, the low-pass's latency hiding the work around
// it. False (nothing done) when the block does not qualify.
[[gnu::always_inline]] inline bool prepare_staged(loop_t& s, const float* input, synth_dsp_reverb_split_t* sp,
                                                 float* output)
{
    float* ring = s.ring;
    const uint32_t e0 = s.e;
    const uint32_t E = (e0 - 1) & kMask; // write position of sample 0
    // Cell of sample i at `offset`: base(offset)[-i], when base >= 47.
    auto base = [ring, E](uint32_t offset, bool* ok) -> float* {
        const uint32_t p = (E + offset) & kMask;
        *ok = *ok && p >= 47 && p < kMask;
        return ring + p;
    };

    // Segments between the LFO steps (every 32 samples) and their taps.
    struct segment_t
    {
        int begin;
        float* smear;
        float smear_q;
        float* tap;
        float tap_q;
    };
    segment_t seg[3];
    int segments = 0;
    synth_dsp_reverb_lfo_t lfo1 = s.lfo1, lfo2 = s.lfo2;
    bool ok = true;
    auto open = [&](int begin) {
        const float y = lfo1.s0 * 80.0f + 50.0f;
        const float z = 6261.0f + 100.0f * lfo2.s0;
        // The smear reads cells the first diffuser wrote 1..99 samples ago;
        // the loop tap reads no cell this block writes. (Also keeps the
        // conversions below in range.)
        ok = ok && y >= 1.0f && y < 99.0f && z >= 48.0f && z < 10201.0f;
        const uint32_t sj = ok ? (uint32_t) (int32_t) y : 1;
        const uint32_t tj = ok ? (uint32_t) (int32_t) z : 48;
        segment_t& g = seg[segments++];
        g.begin = begin;
        g.smear = base(sj, &ok);
        g.smear_q = y - (float) (int32_t) sj;
        g.tap = base(tj + 6088, &ok);
        g.tap_q = z - (float) (int32_t) tj;
    };
    open(0);
    // The LFOs step at the samples whose write position is a multiple of 32.
    for (int i = (int) (E & 31); i < 48; i += 32)
    {
        step(lfo1);
        step(lfo2);
        open(i);
    }
    float* const r0 = base(0, &ok);
    float* const r100 = base(100, &ok);
    float* const r149 = base(149, &ok);
    float* const r151 = base(151, &ok);
    float* const r364 = base(364, &ok);
    float* const r366 = base(366, &ok);
    float* const r684 = base(684, &ok);
    float* const r686 = base(686, &ok);
    float* const r1212 = base(1212, &ok);
    sp->ring_1214 = base(1214, &ok);
    sp->ring_3395 = base(3395, &ok);
    sp->ring_3397 = base(3397, &ok);
    sp->ring_6086 = base(6086, &ok);
    sp->ring_6088 = base(6088, &ok);
    if (!ok)
        return false;

    // Cells at sample i are base[-i]: with j = 47 - i they are (base - 47)[j],
    // ascending in memory, so the diffuser works on eight lanes at a time and
    // only the input turns round. Each stage writes the cells the stage before
    // reads two samples later (two cells up): taking the lanes from the top
    // down, every read still sees the old value, as in run_block.
    const float u = s.u, a = s.a;
    alignas(32) float x[48];
    {
        const float* p149 = r149 - 47;
        const float* p364 = r364 - 47;
        const float* p684 = r684 - 47;
        const float* p1212 = r1212 - 47;
        float* p0 = r0 - 47;
        float* p151 = r151 - 47;
        float* p366 = r366 - 47;
        float* p686 = r686 - 47;
        for (int c = 40; c >= 0; c -= 8)
        {
            const v8 t1 = load8(p149 + c), t2 = load8(p364 + c), t3 = load8(p684 + c), t4 = load8(p1212 + c);
            v8 y = reversed(load8(input + 40 - c));
            v8 w = t1 * u + y;
            store8(p0 + c, w);
            y = t1 - w * u;
            w = t2 * u + y;
            store8(p151 + c, w);
            y = t2 - w * u;
            w = t3 * u + y;
            store8(p366 + c, w);
            y = t3 - w * u;
            w = t4 * u + y;
            store8(p686 + c, w);
            store8(x + c, t4 - w * u);
        }
    }
    s.e = (e0 - 48) & kMask;
    s.lfo1 = lfo1;
    s.lfo2 = lfo2;
    // The smear (it reads what the first stage wrote 10 to 91 samples ago, and
    // writes cells no read of this block sees) and the loop input with the
    // modulated tap.
    if (output != nullptr)
    {
        float* const r1214 = sp->ring_1214;
        const float* const r3395 = sp->ring_3395;
        float* const r3397 = sp->ring_3397;
        const float* const r6086 = sp->ring_6086;
        float* const r6088 = sp->ring_6088;
        const float v = s.v;
        float f = s.f;
        for (int g = 0; g < segments; ++g)
        {
            const int end = g + 1 < segments ? seg[g + 1].begin : 48;
            const float* sm = seg[g].smear;
            const float* tp = seg[g].tap;
            const float sq = seg[g].smear_q, tq = seg[g].tap_q;
            for (int i = seg[g].begin; i < end; ++i)
            {
                r100[-i] = sm[-i] + (sm[1 - i] - sm[-i]) * sq;
                const float tap = tp[-i] + (tp[1 - i] - tp[-i]) * tq;
                f = f + (x[47 - i] + a * tap - f) * v;
                float t = r3395[-i];
                float w = f - t * u;
                r1214[-i] = w;
                float y = t + w * u;
                t = r6086[-i];
                w = y + t * u;
                r3397[-i] = w;
                y = t - w * u;
                r6088[-i] = y;
                output[i] = 2.0f * y;
            }
        }
        s.f = f;
        return true;
    }
    // Split: in the diffuser's order (j = 47 - i), all reads before any write.
    // A smear write lands where only earlier samples read, so with every
    // read first each still sees the cell as it was.
    alignas(32) float smear[48];
    float* __restrict loop_in = sp->loop_in;
    for (int g = 0; g < segments; ++g)
    {
        const int lo = g + 1 < segments ? 48 - seg[g + 1].begin : 0, hi = 48 - seg[g].begin;
        const float* __restrict sm = seg[g].smear - 47;
        const float* __restrict tp = seg[g].tap - 47;
        const float sq = seg[g].smear_q, tq = seg[g].tap_q;
        for (int j = lo; j < hi; ++j)
        {
            smear[j] = sm[j] + (sm[j + 1] - sm[j]) * sq;
            loop_in[j] = x[j] + a * (tp[j] + (tp[j + 1] - tp[j]) * tq);
        }
    }
    std::memcpy(r100 - 47, smear, sizeof smear);
    sp->state = s.f;
    sp->coefficient = s.v;
    sp->u = u;
    return true;
}

// The damping low-pass of one block alone.
void lowpass_alone(synth_dsp_reverb_split_t* sp)
{
    float f = sp->state;
    const float v = sp->coefficient;
    for (int j = 47; j >= 0; --j) // in sample order
    {
        f = f + (sp->loop_in[j] - f) * v;
        sp->lowpass[j] = f;
    }
    sp->state = f;
}

// The damping low-pass of 8 V blocks as V vectors of eight lanes, a block
// each: eight samples of every block are turned into one vector per sample,
// stepped, and turned back. The same operations per lane as lowpass_alone.
template <int V>
[[gnu::always_inline]] inline void lowpass_vectors(synth_dsp_reverb_split_t* const* sp)
{
    alignas(32) float f0[8 * V], v0[8 * V];
    for (int k = 0; k < 8 * V; ++k)
    {
        f0[k] = sp[k]->state;
        v0[k] = sp[k]->coefficient;
    }
    v8 f[V], v[V];
    for (int g = 0; g < V; ++g)
    {
        f[g] = load8(f0 + 8 * g);
        v[g] = load8(v0 + 8 * g);
    }
    for (int c = 40; c >= 0; c -= 8) // in sample order
    {
        v8 r[V][8];
        for (int g = 0; g < V; ++g)
        {
            for (int k = 0; k < 8; ++k)
                r[g][k] = load8(sp[8 * g + k]->loop_in + c);
            transpose(r[g]);
        }
#pragma GCC unroll 8
        for (int m = 7; m >= 0; --m)
            for (int g = 0; g < V; ++g)
            {
                f[g] = f[g] + (r[g][m] - f[g]) * v[g];
                r[g][m] = f[g];
            }
        for (int g = 0; g < V; ++g)
        {
            transpose(r[g]);
            for (int k = 0; k < 8; ++k)
                store8(sp[8 * g + k]->lowpass + c, r[g][k]);
        }
    }
    for (int g = 0; g < V; ++g)
        store8(f0 + 8 * g, f[g]);
    for (int k = 0; k < 8 * V; ++k)
        sp[k]->state = f0[k];
}

// The loop allpass filters (2181 and 2689 samples) and the output. Each
// reads the cell the stage after it writes two samples later (two cells up),
// and no cell written earlier in the block: eight lanes at a time from the
// top down, every read sees the old value.
[[gnu::always_inline]] inline void finish_staged(const synth_dsp_reverb_split_t* sp, float* output)
{
    const v8 u = v8{} + sp->u;
    const float* p3395 = sp->ring_3395 - 47;
    const float* p6086 = sp->ring_6086 - 47;
    float* p1214 = sp->ring_1214 - 47;
    float* p3397 = sp->ring_3397 - 47;
    float* p6088 = sp->ring_6088 - 47;
    for (int c = 40; c >= 0; c -= 8)
    {
        const v8 t1 = load8(p3395 + c), t2 = load8(p6086 + c);
        const v8 w1 = load8(sp->lowpass + c) - t1 * u;
        store8(p1214 + c, w1);
        const v8 y = t1 + w1 * u;
        const v8 w2 = y + t2 * u;
        store8(p3397 + c, w2);
        const v8 y2 = t2 - w2 * u;
        store8(p6088 + c, y2);
        store8(output + 40 - c, reversed(2.0f * y2));
    }
}

using block_fn = void (*)(loop_t&, const float*, float*);

template <int... K>
constexpr auto make_linear_blocks(std::integer_sequence<int, K...>)
{
    return std::array<block_fn, sizeof...(K)>{&run_block<K>...};
}
constexpr auto kLinearBlocks = make_linear_blocks(std::make_integer_sequence<int, 14>());

// Whether a tap at offsets lo..hi crosses the ring's end during the block
// starting at write position e0 (e0 >= 48), and if not, whether it lies past it.
bool crosses(uint32_t e0, int lo, int hi, bool* past)
{
    const uint32_t first = e0 - 48 + (uint32_t) lo, last = e0 - 1 + (uint32_t) hi;
    *past = first >= (uint32_t) kRing;
    return first < (uint32_t) kRing && last >= (uint32_t) kRing;
}

// The variant for a block starting at write position e0: unmasked when no
// fixed tap crosses the ring's end during the block, else masked.
block_fn pick_block(uint32_t e0, int* tap_wrap)
{
    *tap_wrap = -1;
    if (e0 < 48)
        return &run_block<-1>;
    bool past = false;
    if (!crosses(e0, kTapLow + 6088, kTapHigh + 6089, &past))
        *tap_wrap = past ? kRing : 0;
    int wrapped = 0;
    for (int o : kFixed)
    {
        if (crosses(e0, o, o, &past))
            return &run_block<-1>;
        wrapped += past ? 1 : 0;
    }
    return kLinearBlocks[(size_t) wrapped];
}

} // namespace

namespace
{
// The coefficients' targets.
float diffusion_of(float diffusion) { return clamp01(diffusion) * 0.625f; }
// A coefficient of 0 would freeze the loop's low-pass and silence the reverb:
// full damping holds it at half the last step's (byte 126 gives 1/64), the
// darkest reverb rather than none.
float damping_of(float damping) { return std::max(1.0f - clamp01(damping), kDarkest); }
float feedback_of(float time) { return clamp01(time) * 0.95f; }

loop_t start(synth_dsp_reverb_state_t* st, float time, float diffusion, float damping)
{
    st->diffusion = (st->diffusion - diffusion_of(diffusion)) * kSmooth + diffusion_of(diffusion);
    st->damping = (st->damping - damping_of(damping)) * kSmooth + damping_of(damping);
    st->feedback = (st->feedback - feedback_of(time)) * kSmooth + feedback_of(time);
    return loop_t{st->ring, (uint32_t) st->write_index & kMask, st->lowpass, st->lfo1, st->lfo2,
        st->diffusion, st->damping, st->feedback, -1};
}

void store(synth_dsp_reverb_state_t* st, const loop_t& s)
{
    st->write_index = (int32_t) s.e;
    st->lowpass = s.f;
    st->lfo1 = s.lfo1;
    st->lfo2 = s.lfo2;
}
} // namespace

void synth_dsp_reverb_settle(synth_dsp_reverb_state_t* st, float time, float diffusion, float damping)
{
    st->diffusion = diffusion_of(diffusion);
    st->damping = damping_of(damping);
    st->feedback = feedback_of(time);
}

SYNTH_VECTOR_CLONES bool synth_dsp_reverb_begin(synth_dsp_reverb_state_t* st, const float* input, float* output, float time,
    float diffusion, float damping, synth_dsp_reverb_split_t* split)
{
    loop_t s = start(st, time, diffusion, damping);
    const bool waits = prepare_staged(s, input, split, nullptr);
    if (!waits)
    {
        const block_fn run = pick_block(s.e, &s.tap_wrap);
        run(s, input, output);
    }
    store(st, s);
    return waits;
}

SYNTH_VECTOR_CLONES void synth_dsp_reverb_lowpass(synth_dsp_reverb_split_t* const* splits, int count)
{
    for (; count >= 16; count -= 16, splits += 16)
        lowpass_vectors<2>(splits);
    for (; count >= 8; count -= 8, splits += 8)
        lowpass_vectors<1>(splits);
    if (count == 1)
        lowpass_alone(splits[0]);
    else if (count > 1)
    {
        // A vector's worth, the lanes past `count` on a copy of the first
        // block whose results are dropped.
        synth_dsp_reverb_split_t spare = *splits[0];
        synth_dsp_reverb_split_t* eight[8];
        for (int k = 0; k < 8; ++k)
            eight[k] = k < count ? splits[k] : &spare;
        lowpass_vectors<1>(eight);
    }
}

SYNTH_VECTOR_CLONES void synth_dsp_reverb_end(synth_dsp_reverb_state_t* st, const synth_dsp_reverb_split_t* split, float* output)
{
    finish_staged(split, output);
    st->lowpass = split->state;
}

SYNTH_VECTOR_CLONES void synth_dsp_reverb_core(synth_dsp_reverb_state_t* st, const float* input, float* output, float time,
    float diffusion, float damping)
{
    loop_t s = start(st, time, diffusion, damping);
    synth_dsp_reverb_split_t split;
    if (!prepare_staged(s, input, &split, output))
    {
        const block_fn run = pick_block(s.e, &s.tap_wrap);
        run(s, input, output);
    }
    store(st, s);
}
