#include "dsp/fx/snare_drum.h"

#include "base/cpu_features.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"
#include "dsp/fx/lerp_reads.h"
#include "engine/block_ops.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

// GCC on x86-64 also builds the group's loops for AVX2, chosen at run time.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SYNTH_SNARE_AVX2 1
#include <immintrin.h>
#else
#define SYNTH_SNARE_AVX2 0
#endif
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

// What the lanes' loops call is inlined into them, so that their states stay
// in registers whichever instruction set they are compiled for.
#define SYNTH_SNARE_INLINE inline __attribute__((always_inline))

namespace
{
constexpr int SEND_BYTE = 2, DRY_WET_BYTE = 3;
constexpr float INPUT_POLE = 0.99942434f;
constexpr float FOLLOWER_POLE = 0.9857073f;
constexpr float HEAD_POLE = 0.8659238f;
constexpr float STRIKE_POLE = 0.99712497f;
constexpr float PHI1_POLE = 0.9857073f;
constexpr float PHI2_POLE = 0.9305503f;
constexpr float LOOP_POLE = 0.99712497f;
constexpr float MIN_CUTOFF = 0.000020833333f; // 1 Hz
constexpr float MAX_LINEAR_CUTOFF = 0.14791666f;
constexpr float ROTATION_C = 0.6373666f, ROTATION_S = 0.7704457f;

// 1..2400; NaN reads 1. Written as a maximum and a minimum, which need no
// branch.
float clamp_delay(float d)
{
    const float lo = d > 1.0f ? d : 1.0f;
    return lo < 2400.0f ? lo : 2400.0f;
}

// Where a linear read `delay` samples behind write index w of a line falls:
// entries i0 and i1 and the fraction between them.
void read_position(int64_t w, float delay, int64_t* i0, int64_t* i1, float* frac)
{
    constexpr int64_t L = synth_dsp_fx_snare_drum::LINE_LENGTH;
    const float length = (float) L;
    float p = (float) w - delay;
    while (p < 0.0f)
        p += length;
    while (p > length)
        p -= length;
    const int64_t i = (int64_t) p;
    *frac = p - (float) i;
    *i0 = i >= L ? 0 : i;
    *i1 = *i0 + 1 >= L ? 0 : *i0 + 1;
}

// read_position() for sample n of a block at write index w0 + n (wrapped),
// with delays[n] behind it. The smoothed delays lie within 0..2400 (their
// targets are clamped to 1..2400 and they start at 0), where one wrap of a
// negative position is all the two loops do, which makes a loop the
// compiler vectorises; a block with any delay beyond takes read_position.
SYNTH_VECTOR_CLONES void read_positions(int64_t w0, const float* __restrict delays, int32_t* __restrict i0,
                                        int32_t* __restrict i1, float* __restrict frac)
{
    constexpr int32_t L = (int32_t) synth_dsp_fx_snare_drum::LINE_LENGTH;
    int wild = 0;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        wild |= (int) !(delays[n] >= 0.0f) | (int) !(delays[n] <= (float) L);
    if (wild != 0 || w0 < 0 || w0 >= L)
    {
        int64_t w = w0;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            int64_t a, b;
            read_position(w, delays[n], &a, &b, &frac[n]);
            i0[n] = (int32_t) a;
            i1[n] = (int32_t) b;
            w = w + 1 >= L ? 0 : w + 1;
        }
        return;
    }
    const int32_t w32 = (int32_t) w0;
    for (int32_t n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int32_t w = w32 + n >= L ? w32 + n - L : w32 + n;
        float p = (float) w - delays[n];
        p = p + (p < 0.0f ? (float) L : 0.0f); // p is never -0, so + 0 keeps it
        const int32_t i = (int32_t) p;
        frac[n] = p - (float) i;
        const int32_t a = i >= L ? 0 : i;
        i0[n] = a;
        i1[n] = a + 1 >= L ? 0 : a + 1;
    }
}

// Linear read of the 128-step sine table at 128 frac(y).
float sine_at(float y)
{
    float fr = y - std::trunc(y);
    if (fr < 0.0f)
        fr += 1.0f;
    const float x = fr * 128.0f;
    const int j = synth_dsp_index(x, 127);
    const float* t = synth_dsp_sine128_table;
    return t[j] + (t[j + 1] - t[j]) * (x - (float) j);
}

// (cos 2 pi phi, sin 2 pi phi).
void rotation(float phi, float* c, float* s)
{
    *c = sine_at(phi + 0.25f);
    *s = sine_at(phi);
}

// sine_at(phi[n] + offset) for phases below 2^22 in size, where truncation
// is the integer conversion; x stays within 0..128, so the index clamp is a
// minimum. The cells and fractions come first, in a loop the compiler
// vectorises, then the table reads.
SYNTH_VECTOR_CLONES void sine_cells(const float* __restrict phi, float offset, int32_t* __restrict cells,
                                    float* __restrict fractions)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float y = phi[n] + offset;
        float fr = y - (float) (int32_t) y;
        fr = fr + (fr < 0.0f ? 1.0f : 0.0f); // + 0 only turns -0 into +0, which reads the same entry
        const float x = fr * 128.0f;
        int32_t j = (int32_t) x;
        j = j < 127 ? j : 127;
        cells[n] = j;
        fractions[n] = x - (float) j;
    }
}

void sine_block(const float* phi, float offset, float* out)
{
    alignas(32) int32_t cells[SYNTH_BLOCK_SIZE];
    alignas(32) float fractions[SYNTH_BLOCK_SIZE];
    sine_cells(phi, offset, cells, fractions);
    synth_dsp_lerp_reads(synth_dsp_sine128_table, cells, fractions, out, SYNTH_BLOCK_SIZE);
}

// rotation() of a block of phases: the smoothed random phases stay within
// 0..1.5, where sine_block's loop (which the compiler vectorises) gives
// sine_at's values; a block with any phase beyond takes sine_at itself.
SYNTH_VECTOR_CLONES void rotations(const float* __restrict phi, float* __restrict c, float* __restrict s)
{
    constexpr int N = SYNTH_BLOCK_SIZE;
    int wild = 0;
    for (int n = 0; n < N; ++n)
        wild |= !(std::fabs(phi[n]) < 4194304.0f);
    if (wild != 0)
    {
        for (int n = 0; n < N; ++n)
            rotation(phi[n], &c[n], &s[n]);
        return;
    }
    sine_block(phi, 0.25f, c);
    sine_block(phi, 0.0f, s);
}

// Whether no read of sample n (i0[n], i1[n]) falls on a cell written by
// samples 0 .. n - 1 of the block starting at write index w0, i.e. 1 .. n
// cells behind sample n's own.
bool strike_reads_before(int64_t w0, const int32_t* i0, const int32_t* i1)
{
    constexpr int32_t L = (int32_t) synth_dsp_fx_snare_drum::LINE_LENGTH;
    if (w0 < 0 || w0 >= L)
        return false;
    int clash = 0;
    for (int32_t n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int32_t w = (int32_t) w0 + n >= L ? (int32_t) w0 + n - L : (int32_t) w0 + n;
        int32_t b0 = w - i0[n], b1 = w - i1[n];
        b0 += b0 < 0 ? L : 0;
        b1 += b1 < 0 ? L : 0;
        clash |= (int) (b0 != 0 && b0 <= n) | (int) (b1 != 0 && b1 <= n);
    }
    return clash == 0;
}

// out[k] = synth_dsp_fx_loop_saturate(y[k]) - v[k], with the same
// operations: the clip's division runs for every sample in one loop and
// the selects in another, as the compiler vectorises neither a division it
// would have to move under a branch nor a loop with branches.
SYNTH_VECTOR_CLONES void loop_returns(const float* __restrict y, const float* __restrict v, float* __restrict out,
                                      int count)
{
    static_assert(SYNTH_FX_LOOP_HEADROOM == 2.0f);
    float r[SYNTH_BLOCK_SIZE];
    for (int k = 0; k < count; ++k)
    {
        const float x = y[k] * (1.0f / SYNTH_FX_LOOP_HEADROOM);
        const float x2 = x * x;
        r[k] = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
    }
    for (int k = 0; k < count; ++k)
    {
        const float x = y[k] * (1.0f / SYNTH_FX_LOOP_HEADROOM);
        const uint32_t high = x > 3.0f ? ~0u : 0u, low = x < -3.0f ? ~0u : 0u;
        const uint32_t bits = (std::bit_cast<uint32_t>(r[k]) & ~(high | low)) |
                              (std::bit_cast<uint32_t>(1.0f) & high) | (std::bit_cast<uint32_t>(-1.0f) & low);
        out[k] = SYNTH_FX_LOOP_HEADROOM * std::bit_cast<float>(bits) - v[k];
    }
}

// The per-sample values that come from the three draws alone: head delay
// targets and the two rotation phase targets, the same operations as in the
// loop that smooths them, in one pass the compiler vectorises.
SYNTH_VECTOR_CLONES void draw_targets(const uint32_t* __restrict draws, float ob, float c2, float w2,
                                      float* __restrict head, float* __restrict p1, float* __restrict p2)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        head[n] = clamp_delay(((float) draws[3 * n] * 2.3283064e-10f + ob) * 48.0f);
        p1[n] = (float) draws[3 * n + 1] * 3.4924597e-10f;
        p2[n] = c2 + w2 * ((float) draws[3 * n + 2] * 4.65661287e-10f - 1.0f);
    }
}

// Bits of a where mask is set, of b elsewhere.
float select_bits(uint32_t mask, float a, float b)
{
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

// As bit selects, so that the loop over a block of cutoffs vectorises.
float loop_coefficient(float f)
{
    const float g = select_bits(f >= MIN_CUTOFF ? ~0u : 0u, f, MIN_CUTOFF);
    return select_bits(g < MAX_LINEAR_CUTOFF ? ~0u : 0u, 6.2831855f * g, 0.9293878f);
}

// loop_coefficient() of a block of low-pass and high-pass cutoffs, in place.
SYNTH_VECTOR_CLONES void loop_coefficients(float* __restrict lowpass, float* __restrict highpass)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        lowpass[n] = loop_coefficient(lowpass[n]);
        highpass[n] = loop_coefficient(highpass[n]);
    }
}

// The fixed taps of a run of samples whose cells t and t + 1 both lie
// inside the lines: C c, S c and d as the network loop used them.
SYNTH_VECTOR_CLONES void fixed_tap_run(const float* __restrict p2, const float* __restrict p3, int count,
                                       float* __restrict cc_c, float* __restrict cc_s, float* __restrict d)
{
    for (int k = 0; k < count; ++k)
    {
        const float cc = p2[k] + (p2[k + 1] - p2[k]) * 0.0f;
        cc_c[k] = ROTATION_C * cc;
        cc_s[k] = ROTATION_S * cc;
        d[k] = p3[k] + (p3[k + 1] - p3[k]) * 0.0f;
    }
}

// The two fixed 120-sample taps of lines 2 and 3 for the block written from
// w0, read as a linear read at a whole position reads them. They lie 119 and
// 120 cells behind each sample's write, before any cell the block writes, so
// they are all read ahead of the network's loop, in runs the compiler
// vectorises; the one sample whose cell t + 1 wraps to 0 is read alone.
void fixed_taps(const float* l2, const float* l3, int64_t w0, float* cc_c, float* cc_s, float* d)
{
    constexpr int64_t L = synth_dsp_fx_snare_drum::LINE_LENGTH;
    static_assert(L > 120 + SYNTH_BLOCK_SIZE);
    int64_t t = w0 - 120 < 0 ? w0 - 120 + L : w0 - 120;
    for (int n = 0; n < SYNTH_BLOCK_SIZE;)
    {
        if (t >= L - 1)
        {
            const int64_t t1 = t + 1 >= L ? 0 : t + 1;
            const float cc = l2[t] + (l2[t1] - l2[t]) * 0.0f;
            cc_c[n] = ROTATION_C * cc;
            cc_s[n] = ROTATION_S * cc;
            d[n] = l3[t] + (l3[t1] - l3[t]) * 0.0f;
            ++n;
            t = t1;
            continue;
        }
        const int run = (int) std::min<int64_t>(SYNTH_BLOCK_SIZE - n, L - 1 - t);
        fixed_tap_run(l2 + t, l3 + t, run, cc_c + n, cc_s + n, d + n);
        n += run;
        t += run;
    }
}

float clamp_cutoff(float hz)
{
    if (!(hz >= 1.0f))
        hz = 1.0f;
    if (hz > 10000.0f)
        hz = 10000.0f;
    return hz / 48000.0f;
}

using snare_t = synth_dsp_fx_snare_drum;
static_assert(sizeof(snare_t) <= SYNTH_FX_OBJECT_BYTES);
constexpr int N = SYNTH_BLOCK_SIZE;

// The block's per-sample values between the two loops, in one frame object:
// the loops address every array off one base register instead of a pointer
// each, which left too few registers and spilled the pointers inside the
// loops.
struct alignas(32) block_values_t
{
    float v[N], head[N], strike[N], phi1[N], phi2[N], lc[N], hc[N], gain[N], c1[N], s1[N], c2[N], s2[N],
        strike_f[N], head_f[N], cc_c[N], cc_s[N], d[N];
    int32_t strike_i0[N], strike_i1[N], head_i0[N], head_i1[N];
    int64_t w0;         // the lines' write index as the block starts
    bool returns_after; // whether the returns are written after the loop
};
} // namespace

float synth_dsp_snare_sqrt(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    int e = 0;
    const float m = std::frexp(x, &e); // x = m 2^e, m in [0.5, 1)
    const int k = e - 1;               // x = (1 + t) 2^k
    const float t = 2.0f * m - 1.0f;
    const float t2 = t * t, t4 = t2 * t2, t8 = t4 * t4;
    const float p = 1.0f + 0.49959806f * t - 0.12047308f * t2 + 0.04585425f * t4 - 0.010765647f * t8;
    const int half = k >= 0 ? k / 2 : -((1 - k) / 2); // floor(k / 2)
    float s = std::ldexp(p, half);
    if (k & 1)
        s *= 1.4142135f;
    return s;
}

void synth_dsp_fx_snare_drum::init(void* scratch)
{
    float* f = static_cast<float*>(scratch);
    std::memset(f, 0, scratch_bytes);
    for (int k = 0; k < LINE_COUNT; ++k)
        lines[k] = synth_dsp_snare_line_t{f + LINE_LENGTH * k, LINE_LENGTH, 0};
}

void synth_dsp_fx_snare_drum::begin_block(synth_dsp_fx_context_t* c)
{
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, rec[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);
    synth_dsp_fx_send(c, &send_gain, synth_dsp_param_unipolar(rec, SEND_BYTE, slots), bus, c->scratch);

    const float tn = synth_dsp_param_unipolar(rec, TUNING_BYTE, slots);
    const float bz = synth_dsp_param_unipolar(rec, BUZZ_BYTE, slots);
    const float e = synth_dsp_param_unipolar(rec, DAMPING_BYTE, slots);
    const float an = synth_dsp_param_unipolar(rec, DISTANCE_BYTE, slots);
    const float gt = 1.0f - tn;
    const float mb = 1.0f - bz;

    // Damping below the middle closes the loop low-pass from 9 kHz toward
    // 2 kHz; above it the loop high-pass rises from 1 Hz toward 200 Hz.
    const float xl = 2.0f * std::fmin(std::fmax(e, 0.0f), 0.5f);
    block.a_lp = clamp_cutoff(xl == 0.0f ? 2000.0f : 2000.0f + 7000.0f * synth_dsp_snare_sqrt(xl));
    const float xh = 2.0f * std::fmin(std::fmax(e, 0.5f), 1.0f) - 1.0f;
    block.a_hp = clamp_cutoff(std::fmax(200.0f * xh * xh, 1.0f));

    const float q = 0.0025f * e * e * e;
    const float c2 = 0.995f + q;
    const float w2 = 0.005f - q;
    block.g = (3.0f * gt + 5.0f + 2.0f * an - 5.0f * mb) * 0.000014516f + 0.999928f;
    block.oa = an + 2.0f;
    const float ob = 10.0f * gt - 0.5f;
    const float mb2 = mb * mb;
    block.gain_target = 0.975f - 0.275f * mb2 * mb2;

    // Three draws per sample, in the order the samples take them.
    uint32_t draws[3 * N];
    synth_random_fill(draws, 3 * N);
    draw_targets(draws, ob, c2, w2, block.head_target, block.p1, block.p2);

    // A settled block: the followers and the loop's smoothers where a run on
    // silence leaves them (the activity decays away unless g holds it up).
    if (c->settle)
    {
        low_follower = 0.0f;
        activity = block.g < 1.0f ? 0.0f : 1.0f;
        lowpass_cutoff = activity * block.a_lp;
        highpass_cutoff = block.a_hp;
        loop_gain = block.gain_target;
        strike_delay = clamp_delay(block.oa * 48.0f);
        head_delay = block.head_target[0];
        phi1 = block.p1[0];
        phi2 = block.p2[0];
    }
}

namespace
{
// Input high-pass: one low-pass subtracted, then three one-pole stages,
// and what follows the input (the low follower, the activity); the
// smoothed delays, rotation phases, loop cutoffs and loop gain. The
// activity holds at 1 while there is input and decays otherwise; g can
// exceed 1 at some settings, so it never rises above 1.
// Everything but the line network depends only on the input and the
// random draws: it runs first, in a loop whose recursions are independent
// of each other, so that the network's loop carries only its own chain.
// Every value is computed as the one-loop form computed it.
void smooth_block(snare_t* __restrict s, const float* __restrict wet, block_values_t* __restrict out)
{
    block_values_t& bv = *out;
    const snare_t::block_t& b = s->block;
    const float a_lp = b.a_lp, a_hp = b.a_hp, g = b.g, oa = b.oa, gain_target = b.gain_target;
    float lp = s->input_lowpass, h0 = s->input_highpass[0], h1 = s->input_highpass[1], h2 = s->input_highpass[2];
    float lf = s->low_follower, act = s->activity;
    float hd = s->head_delay, sd = s->strike_delay, f1 = s->phi1, f2 = s->phi2;
    float lpc = s->lowpass_cutoff, hpc = s->highpass_cutoff, lg = s->loop_gain;
    // The high-pass cutoff and the loop gain have fixed targets: a step
    // that returns the same bits returns them for the whole block.
    const bool settled = synth_dsp_fx_same_bits(hpc, (hpc - a_hp) * LOOP_POLE + a_hp) &&
                         synth_dsp_fx_same_bits(lg, (lg - gain_target) * LOOP_POLE + gain_target);
    for (int n = 0; n < N; ++n)
    {
        const float u = wet[n];
        lp = u + INPUT_POLE * (lp - u);
        const float x0 = lp - u;
        const float y0 = INPUT_POLE * (x0 + h0);
        h0 = y0 - x0;
        const float y1 = INPUT_POLE * (y0 + h1);
        h1 = y1 - y0;
        const float v = INPUT_POLE * (y1 + h2);
        h2 = v - y1;
        bv.v[n] = v;
        const float m = -v - u;
        lf = (lf - m) * FOLLOWER_POLE + m;
        // std::fmin(act g, 1) as a compare (NaN gives 1): the library
        // call made the loop save and restore every register around it.
        const float decayed = act * g;
        const float held = decayed < 1.0f ? decayed : 1.0f;
        act = std::fabs(v) > 0.0001f ? 1.0f : held;
        const float strike_target = clamp_delay((5.0f * lf + oa) * 48.0f);
        const float head_target = b.head_target[n];
        hd = (hd - head_target) * HEAD_POLE + head_target;
        sd = (sd - strike_target) * STRIKE_POLE + strike_target;
        bv.head[n] = hd;
        bv.strike[n] = sd;
        const float p1 = b.p1[n];
        f1 = (f1 - p1) * PHI1_POLE + p1;
        bv.phi1[n] = f1;
        const float p2 = b.p2[n];
        f2 = (f2 - p2) * PHI2_POLE + p2;
        bv.phi2[n] = f2;
        const float lp_target = act * a_lp;
        lpc = (lpc - lp_target) * LOOP_POLE + lp_target;
        if (!settled)
        {
            hpc = (hpc - a_hp) * LOOP_POLE + a_hp;
            lg = (lg - gain_target) * LOOP_POLE + gain_target;
        }
        bv.lc[n] = lpc;
        bv.hc[n] = hpc;
        bv.gain[n] = lg;
    }
    s->input_lowpass = lp;
    s->input_highpass[0] = h0;
    s->input_highpass[1] = h1;
    s->input_highpass[2] = h2;
    s->low_follower = lf;
    s->activity = act;
    s->head_delay = hd;
    s->strike_delay = sd;
    s->phi1 = f1;
    s->phi2 = f2;
    s->lowpass_cutoff = lpc;
    s->highpass_cutoff = hpc;
    s->loop_gain = lg;
    s->lowpass_coefficient = loop_coefficient(lpc);
    s->highpass_coefficient = loop_coefficient(hpc);
}

// The block's end: the dry/wet mix.
void mix_out(snare_t* s, synth_dsp_fx_context_t* c)
{
    const uint8_t* rec = c->record;
    float* bus = synth_dsp_fx_bus(c, rec[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_dry_wet(c, &s->mix, synth_dsp_param_unipolar(rec, DRY_WET_BYTE, c->slots), bus, c->scratch);
}

using f4 = synth_block::lanes4_t;
using i4 = synth_block::lanes4i_t;
using f8 = synth_block::lanes8_t;
using i8 = synth_block::lanes8i_t;

namespace plain
{
#define SYNTH_SNARE_WIDE 0
#include "dsp/fx/snare_drum.inc"
#undef SYNTH_SNARE_WIDE
} // namespace plain

#if SYNTH_SNARE_AVX2
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2
{
#define SYNTH_SNARE_WIDE 1
#include "dsp/fx/snare_drum.inc"
#undef SYNTH_SNARE_WIDE
} // namespace avx2
#pragma GCC pop_options

// Asked once, while the program starts.
const bool has_avx2 = synth_cpu_has_avx2();
#endif
std::atomic<bool> avx2_allowed{true};

// The work between the two loops, all of it per sample: rotations, loop
// coefficients, read positions and the fixed taps.
void prepare_network(const snare_t* s, block_values_t& bv)
{
    rotations(bv.phi1, bv.c1, bv.s1);
    rotations(bv.phi2, bv.c2, bv.s2);
    loop_coefficients(bv.lc, bv.hc);
    // Read positions of the strike and head delays. Every line is written
    // once per sample, so all share one write index.
    const int64_t w0 = s->lines[0].write;
    bv.w0 = w0;
    read_positions(w0, bv.strike, bv.strike_i0, bv.strike_i1, bv.strike_f);
    read_positions(w0, bv.head, bv.head_i0, bv.head_i1, bv.head_f);
    // The saturated loop return is off the loop's chain; when no strike read
    // of this block reaches a cell this block writes before it, every read
    // sees the cells as they were, so the returns are written after the loop
    // in a loop the compiler vectorises. A read at the cell written by the
    // same sample precedes that write either way.
    bv.returns_after = strike_reads_before(w0, bv.strike_i0, bv.strike_i1);
    fixed_taps(s->lines[2].data, s->lines[3].data, w0, bv.cc_c, bv.cc_s, bv.d);
}

// The line network's loop.
void network(snare_t* s, float* __restrict wet, const block_values_t& bv)
{
    constexpr int64_t L = snare_t::LINE_LENGTH;
    float* const l0 = s->lines[0].data;
    float* const l2 = s->lines[2].data;
    float* const l3 = s->lines[3].data;
    float* const l4 = s->lines[4].data;
    float lp = s->loop_lowpass, hp = s->loop_highpass;
    int64_t w = bv.w0;
    for (int n = 0; n < N; ++n)
    {
        const float a = l4[bv.strike_i0[n]] + (l4[bv.strike_i1[n]] - l4[bv.strike_i0[n]]) * bv.strike_f[n];
        const float b = l0[bv.head_i0[n]] + (l0[bv.head_i1[n]] - l0[bv.head_i0[n]]) * bv.head_f[n];
        l0[w] = b * bv.c1[n] + a * bv.s1[n];
        const float b2 = b * bv.s1[n] - a * bv.c1[n];
        l2[w] = bv.cc_c[n] + ROTATION_S * b2;
        const float xx = ROTATION_C * b2 - bv.cc_s[n];
        l3[w] = bv.d[n] * bv.c2[n] + xx * bv.s2[n];
        lp += bv.lc[n] * (xx * bv.c2[n] - bv.d[n] * bv.s2[n] - lp);
        hp += bv.hc[n] * (lp - hp);
        const float y = (hp - lp) * bv.gain[n];
        // Its jittered delays can pump the loop: what returns saturates.
        if (!bv.returns_after)
            l4[w] = synth_dsp_fx_loop_saturate(y) - bv.v[n];
        wet[n] = y;
        w = w + 1 >= L ? 0 : w + 1;
    }
    if (bv.returns_after)
    {
        const int64_t w0 = bv.w0;
        const int first = (int) std::min<int64_t>(N, L - w0);
        loop_returns(wet, bv.v, l4 + w0, first);
        loop_returns(wet + first, bv.v + first, l4, N - first);
    }
    s->loop_lowpass = lp;
    s->loop_highpass = hp;
    for (synth_dsp_snare_line_t& line : s->lines)
        line.write = w;
}

// One instance after begin_block, in the one-loop order.
void finish_alone(snare_t* s, synth_dsp_fx_context_t* c)
{
    block_values_t bv;
    smooth_block(s, c->scratch, &bv);
    prepare_network(s, bv);
    network(s, c->scratch, bv);
    mix_out(s, c);
}

// Finishes the blocks of snare drums s[0 ..] (`left` of them) in one batch:
// in lanes as many as the instruction set holds, or one alone. Where AVX2
// serves, four or fewer take the four lanes of the plain copy, which half
// filled eight lanes would only slow. Returns how many it finished.
int finish_batch(synth_dsp_fx* const* s, synth_dsp_fx_context_t* const* c, int left)
{
    if (left == 1)
    {
        finish_alone(static_cast<snare_t*>(s[0]), c[0]);
        return 1;
    }
#if SYNTH_SNARE_AVX2
    if (left > plain::LANES && has_avx2 && avx2_allowed.load(std::memory_order_relaxed))
    {
        const int live = std::min(left, avx2::LANES);
        avx2::finish_lanes(s, c, live);
        return live;
    }
#endif
    const int live = std::min(left, plain::LANES);
    plain::finish_lanes(s, c, live);
    return live;
}
} // namespace

void synth_dsp_fx_snare_drum::process(synth_dsp_fx_context_t* c)
{
    begin_block(c);
    finish_alone(this, c);
}

void synth_dsp_fx_snare_drum::process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts,
                                            int count)
{
    for (int i = 0; i < count;)
        i += finish_batch(fxs + i, contexts + i, count - i);
}

void synth_dsp_snare_allow_avx2(bool allowed)
{
    avx2_allowed.store(allowed, std::memory_order_relaxed);
}
