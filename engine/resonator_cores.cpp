#include "engine/resonator_cores.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "engine/block_ops.h"
#include "engine/lane_transpose.h"

#include <bit>
#include <cmath>
#include <cstring>


namespace {

float clamp(float x, float lo, float hi)
{
    if (!(x > lo))
        return lo;
    return x < hi ? x : hi;
}

float clamp01(float x) { return clamp(x, 0.0f, 1.0f); }

// clamp() as two selects, which the compiler vectorises (a NaN gives lo).
inline float clamp_select(float x, float lo, float hi)
{
    x = x > lo ? x : lo;
    return x < hi ? x : hi;
}

bool same_bits(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Increments below this would make a burst last beyond reason; callers never
// pass 0, but a bad value must not hang or overflow.
float sane_increment(float a) { return clamp(a, 1e-6f, 0.5f); }

// tan(pi f) approximations for the two-pole filter coefficient.
float g_short(float f) { return (3.1415927f + 10.108047f * f * f) * f; }

float g_long(float f)
{
    const float f2 = f * f;
    return (3.1415927f + 10.108047f * f2 + 55.787395f * f2 * f2) * f;
}

// A strike excites the bank or the string with one period of noise. Plain
// noise gives each mode a share of chance: a mode's share of one period of
// noise (its Fourier component there) varies by some 10 dB from one strike
// to the next, and so did the notes. Each core's strike gives every mode the
// share plain noise gives it on average, every time.
//
// The modal bank's modes lie between the harmonics of the period: only an
// impulse has the same share at every frequency. It carries the burst's
// expected energy, as a mallet's blow; a tenth of the burst's amplitude
// stays noise, the little variation of a real strike.
constexpr float kModalStrikeNoise = 0.1f;

// The impulse of a modal strike of strength `level` with a burst of n
// samples: the energy of n uniform values in -level..level (n / 3 level^2),
// less the noise's share.
float modal_strike_impulse(float level, uint64_t n)
{
    return level * std::sqrt((float) n * (1.0f / 3.0f) * (1.0f - kModalStrikeNoise * kModalStrikeNoise));
}

// The string's harmonics are whole multiples of the period: its burst is a
// period with every harmonic at the level plain noise gives it on average
// and phases drawn once from a fixed sequence. It sounds as noise does (an
// impulse would start the string as a train of clicks); each strike reads
// it from a random point, so no two plucks are quite alike.
//
// Tables of 1024 samples hold harmonics 1 to 255, 127, ... 1 at amplitude 1
// (a burst of n samples takes the richest one whose harmonics stay below
// n / 2, so that none folds back); entry 1024 repeats entry 0. Harmonic k
// has the same phase in every table.
struct strike_periods_t
{
    static constexpr int size = 1024, tables = 8; // harmonics up to 2^(8 - j) - 1 in table j
    float x[tables][size + 1];

    strike_periods_t()
    {
        static double sum[tables][size]; // once, at start-up: off the stack
        uint64_t lcg = 0x5EED0F51DEull;
        for (int k = 1; k <= highest(0); ++k)
        {
            const double phase = synth_dsp_next_fixed_phase(&lcg);
            for (int j = 0; j < tables && k <= highest(j); ++j)
                synth_dsp_add_harmonic(sum[j], size, k, phase);
        }
        for (int j = 0; j < tables; ++j)
        {
            for (int n = 0; n < size; ++n)
                x[j][n] = (float) sum[j][n];
            x[j][size] = x[j][0];
        }
    }

    static constexpr int highest(int j) { return (256 >> j) - 1; }
};

// Built with the program, before any audio runs.
const strike_periods_t strike_periods;

// A new pluck's burst: one period (a turn every 1 / a samples, a the
// increment; `length` whole samples of it) from a random point, each
// harmonic at the amplitude that gives it the energy n uniform values in
// -level..level give it on average (|X_k|^2 = n / 3 level^2).
void start_string_burst(synth_dsp_string_resonator_state_t* st, float a, uint64_t length, float level)
{
    int table = 0;
    while (table + 1 < strike_periods_t::tables && (uint64_t) strike_periods_t::highest(table) * 2 >= length)
        ++table;
    st->burst_samples_left = length;
    st->burst_level = level * (float) (2.0 / std::sqrt(3.0 * (double) length));
    st->burst_table = (uint32_t) table;
    st->burst_phase = synth_random_next();
    st->burst_step = (uint32_t) (4294967296.0 * (double) a);
}

// The next burst sample: the period at the burst's phase (a full turn is
// 2^32), interpolated.
inline float string_burst_next(synth_dsp_string_resonator_state_t* st)
{
    const float* x = strike_periods.x[st->burst_table];
    const uint32_t i = st->burst_phase >> 22;
    const float f = (float) (st->burst_phase & 0x3FFFFFu) * (1.0f / 4194304.0f);
    st->burst_phase += st->burst_step;
    return (x[i] + (x[i + 1] - x[i]) * f) * st->burst_level;
}

// Trapezoidal state-variable filter step. n = 1 / (1 + g (r + g)).
struct svf_out_t
{
    float bp, lp;
};

inline svf_out_t svf(float g, float r, float n, float& s1, float& s2, float x)
{
    const float v = g * (x - (r + g) * s1 - s2) * n;
    const float bp = s1 + v;
    const float lp = s2 + g * bp;
    s1 = bp + v;
    s2 = lp + g * bp;
    return {bp, lp};
}

} // namespace

// ---------------------------------------------------------------------------
// Modal resonator
// ---------------------------------------------------------------------------

int synth_dsp_modal_modes(synth_dsp_modal_mode_t out[synth_dsp_modal_max_modes], uint32_t quality_index, float a,
    float structure, float brightness, float damping, float position)
{
    a = sane_increment(a);
    structure = clamp01(structure);
    brightness = clamp01(brightness);
    damping = clamp01(damping);
    position = clamp01(position);

    static constexpr int kModeCount[5] = {24, 16, 12, 8, 4};
    const int modes = kModeCount[quality_index < 5 ? quality_index : 4];

    // Position weights: w(j) = 0.5 cos(2 pi position j) + 0.5 through a
    // Chebyshev recurrence on a parabolic estimate D of 2 cos(2 pi position).
    float xp;
    float k;
    const float x0 = position - 0.25f;
    if (x0 < 0.0f)
    {
        xp = -x0;
        k = 16.0f;
    }
    else if (x0 > 0.5f)
    {
        xp = position - 0.75f;
        k = 16.0f;
    }
    else
    {
        xp = x0;
        k = -16.0f;
    }
    const float D = (1.0f - 2.0f * xp) * k * xp;

    const float b = (1.0f - 0.3f * (1.0f - damping)) * (1.0f - 0.3f * structure) * brightness;
    const float q_loss = 0.85f * b * (2.0f - b) + 0.15f;
    float Q = 500.0f * synth_dsp_table_lerp(synth_dsp_decades_table, (1.0f - damping) * 256.0f);
    float s = synth_dsp_table_lerp(synth_dsp_stiffness_table, structure * 256.0f);
    float stretch = 1.0f;

    float y_prev = 0.5f, y = 0.5f; // y(j - 1), y(j)
    for (int j = 0; j < modes; ++j)
    {
        // y(0) = 0.5, y(1) = D / 4, y(j + 1) = D y(j) - y(j - 1).
        if (j == 1)
            y = D * 0.25f;
        else if (j > 1)
        {
            const float next = D * y - y_prev;
            y_prev = y;
            y = next;
        }
        float f = stretch * (float) (j + 1) * a;
        f = f < 0.49f ? f : 0.49f;
        out[j].frequency = f;
        out[j].quality = 1.0f + f * Q;
        out[j].amplitude = (1.0f - 2.0f * f) * (y + 0.5f);
        stretch += s;
        s *= s < 0.0f ? 0.93f : 0.98f;
        Q *= q_loss;
    }
    return modes;
}

void synth_dsp_modal_resonator_core(synth_dsp_modal_resonator_state_t* st, const float* input, float* work,
    float* output, uint32_t quality_index, float a, float structure, float brightness, float damping, float position,
    float excitation)
{
    a = sane_increment(a);
    brightness = clamp01(brightness);
    if (!std::isfinite(excitation))
        excitation = 0.0f;

    for (int i = 0; i < 48; ++i)
    {
        work[i] = input[i];
        output[i] = 0.0f;
    }

    // Exciter: a strike gets a note-relative cutoff for its first block; the
    // rest of the burst and any input pass a fixed one.
    const float u = (2.0f - brightness) * brightness;
    float t, re;
    if (excitation != 0.0f)
    {
        t = synth_dsp_semitone_ratio(96.0f * u + 80.0f) * a;
        re = 0.6666667f;
        st->burst_samples_left = (uint64_t) (1.0f / a);
        st->burst_level = excitation * kModalStrikeNoise;
        work[0] += modal_strike_impulse(excitation, st->burst_samples_left);
    }
    else
    {
        t = 0.4f * synth_dsp_semitone_ratio(108.0f * u + 20.0f);
        re = 1.25f;
    }
    t = t < 0.499f ? t : 0.499f;

    const uint64_t m = st->burst_samples_left < 48 ? st->burst_samples_left : 48;
    for (uint64_t i = 0; i < m; ++i)
        work[i] += synth_random_bipolar() * st->burst_level;
    st->burst_samples_left -= m;

    // The exciter's filter runs in the bank's first loop (below), where its
    // recursion overlaps the modes'.
    const float eg = g_short(t);
    const float en = 1.0f / (1.0f + eg * (re + eg));
    float es1 = st->exciter_s1, es2 = st->exciter_s2;

    synth_dsp_modal_mode_t mode[synth_dsp_modal_max_modes];
    const int modes = synth_dsp_modal_modes(mode, quality_index, a, structure, brightness, damping, position);
    alignas(16) float G[synth_dsp_modal_max_modes], R[synth_dsp_modal_max_modes], N[synth_dsp_modal_max_modes],
        A[synth_dsp_modal_max_modes];
    for (int j = 0; j < modes; ++j)
    {
        G[j] = g_long(mode[j].frequency);
        // Divisions once per block; the per-sample loop only multiplies.
        R[j] = 1.0f / mode[j].quality;
        N[j] = 1.0f / (1.0f + G[j] * (R[j] + G[j]));
        A[j] = mode[j].amplitude;
    }

    // Bank: four modes at a time share the per-sample arithmetic, and two
    // such groups run in one loop so that their recursions overlap. The
    // output takes the first group's sum, then the second's, as one group
    // after the other would. The first loop also filters the excitation
    // and leaves it in work for the later ones.
    const int groups = modes / 4;
    for (int grp = 0; grp < groups; grp += 2)
    {
        const int count = grp + 1 < groups ? 2 : 1;
        float a1[2][4], a2[2][4];
        for (int k = 0; k < count; ++k)
            for (int l = 0; l < 4; ++l)
            {
                a1[k][l] = st->modes[grp + k][0][l];
                a2[k][l] = st->modes[grp + k][1][l];
            }
        const float* g = G + 4 * grp;
        const float* r = R + 4 * grp;
        const float* n = N + 4 * grp;
        const float* amp = A + 4 * grp;
        // One sample of group k (0 or 1 of this pair).
        auto step = [&](int k, float x) {
            float sum = 0.0f;
            for (int l = 0; l < 4; ++l)
            {
                const int m = 4 * k + l;
                const float v = g[m] * (x - (r[m] + g[m]) * a1[k][l] - a2[k][l]) * n[m];
                const float bp = a1[k][l] + v;
                const float lp = a2[k][l] + g[m] * bp;
                a1[k][l] = bp + v;
                a2[k][l] = lp + g[m] * bp;
                sum += amp[m] * bp;
            }
            return sum;
        };
        const bool first = grp == 0;
        if (count == 2)
            for (int i = 0; i < 48; ++i)
            {
                if (first)
                    work[i] = svf(eg, re, en, es1, es2, work[i]).lp;
                const float x = work[i] * 0.125f;
                const float s0 = step(0, x);
                const float s1 = step(1, x);
                output[i] = (output[i] + s0) + s1;
            }
        else
            for (int i = 0; i < 48; ++i)
            {
                if (first)
                    work[i] = svf(eg, re, en, es1, es2, work[i]).lp;
                output[i] += step(0, work[i] * 0.125f);
            }
        for (int k = 0; k < count; ++k)
            for (int l = 0; l < 4; ++l)
            {
                st->modes[grp + k][0][l] = a1[k][l];
                st->modes[grp + k][1][l] = a2[k][l];
            }
    }
    if (groups == 0) // not reached: every quality has at least four modes
        for (int i = 0; i < 48; ++i)
            work[i] = svf(eg, re, en, es1, es2, work[i]).lp;
    st->exciter_s1 = es1;
    st->exciter_s2 = es2;
}

// ---------------------------------------------------------------------------
// String resonator
// ---------------------------------------------------------------------------

void synth_dsp_string_resonator_reset(synth_dsp_string_resonator_state_t* st, float* ring, float* line)
{
    std::memset(st, 0, sizeof *st);
    std::memset(ring, 0, sizeof(float) * synth_dsp_string_ring_size);
    std::memset(line, 0, sizeof(float) * synth_dsp_string_line_size);
    st->ring = ring;
    st->line = line;
    st->dc_coefficient = 0.9995833f;
    st->step_phase = 1.0f;
}

namespace {

constexpr uint64_t kRingMask = synth_dsp_string_ring_size - 1;
constexpr uint64_t kLineMask = synth_dsp_string_line_size - 1;

// Ring read d samples back (linear), d >= 0.
inline float ring_linear(const float* ring, uint64_t w, float d)
{
    const int32_t k = (int32_t) d;
    const float f = d - (float) k;
    const float a = ring[(w + (uint64_t) (int64_t) k) & kRingMask];
    const float b = ring[(w + (uint64_t) (int64_t) k + 1) & kRingMask];
    return a + (b - a) * f;
}

// 4-point cubic Hermite (Catmull-Rom) read d samples back.
inline float ring_cubic(const float* ring, uint64_t w, float d)
{
    const int32_t k = (int32_t) d;
    const float f = d - (float) k;
    const uint64_t p = w + (uint64_t) (int64_t) k;
    const float xm1 = ring[(p - 1) & kRingMask];
    const float x0 = ring[p & kRingMask];
    const float x1 = ring[(p + 1) & kRingMask];
    const float x2 = ring[(p + 2) & kRingMask];
    const float c1 = 0.5f * (x1 - xm1);
    const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
    const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
    return ((c3 * f + c2) * f + c1) * f + x0;
}

// ring_cubic() of `count` steps that all read one delay d whose cells were
// written before the block: step j reads at write position w0 - j, i.e.
// cells[count - 1 - j .. count + 2 - j] of the ring's cells from w0 + k -
// count on. The cells are copied out once (through the mask), then the
// reads run ascending, in a loop the compiler vectorises; out[count - 1 - j]
// is step j's value, as ring_cubic() gives it.
SYNTH_VECTOR_CLONES void cubic_run(const float* __restrict cells, float f, int count, float* __restrict out)
{
    for (int i = 0; i < count; ++i)
    {
        const float xm1 = cells[i], x0 = cells[i + 1], x1 = cells[i + 2], x2 = cells[i + 3];
        const float c1 = 0.5f * (x1 - xm1);
        const float c2 = xm1 - 2.5f * x0 + 2.0f * x1 - 0.5f * x2;
        const float c3 = 0.5f * (x2 - xm1) + 1.5f * (x0 - x1);
        out[i] = ((c3 * f + c2) * f + c1) * f + x0;
    }
}

void cubic_reads(const float* ring, uint64_t w0, float d, int count, float* out)
{
    const int32_t k = (int32_t) d;
    const float f = d - (float) k;
    const uint64_t base = (w0 + (uint64_t) (int64_t) k - (uint64_t) count) & kRingMask;
    if (base + (uint64_t) count + 3 <= (uint64_t) synth_dsp_string_ring_size)
    {
        cubic_run(ring + base, f, count, out);
        return;
    }
    float cells[48 + 3];
    for (int i = 0; i < count + 3; ++i)
        cells[i] = ring[(base + (uint64_t) i) & kRingMask];
    cubic_run(cells, f, count, out);
}

constexpr float kPi = 3.14159265f;

// The longest loop at the full rate: its read, the loop less the filters'
// delay, stays within the ring even where the DC blocker's lead lengthens it
// (some 11 steps at this length); longer periods step at a reduced rate.
constexpr float kLongestLoop = 1008.0f;
// The longest read the cubic interpolation can make in the ring (only a
// jittered read could ask for more).
constexpr float kLongestRead = 1019.0f;

// The mean of the jitter's noise (a uniform draw in -1.5..0.5), which
// shortens a jittered loop on average.
constexpr float kJitterMean = -0.5f;

// The delay, in steps, that the loop's filters add at the note, where a
// period is L0 = pi / h steps. The loop low-pass is critically damped and
// bilinear: at the note its phase is -2 atan(tan(h) / g), from its own
// coefficient g, so a cut-off clamped high up counts as it is. The DC blocker
// (1 - 1/z) / (1 - c/z) leads by atan(k / tan(h)), k = (1 - c) / (1 + c),
// most at low notes.
float loop_filters_delay(float h, float g, float c)
{
    const float t = std::tan(h);
    const float k = (1.0f - c) / (1.0f + c);
    return (std::atan(t / g) - 0.5f * std::atan(k / t)) / h;
}

// The dispersion all-pass (a line tap of m steps, coefficient ap) at the
// note, w radians a step: its phase there is -w m + 2 atan2(-ap sin wm,
// 1 - ap cos wm), so it delays the note by m + 2 atan2(ap sin wm,
// 1 - ap cos wm) / w steps. The ring is read that much shorter. The last tap
// asked for is kept: a block's taps rarely differ.
struct dispersion_t
{
    float w, ap;
    int32_t tap = -1;
    float tap_delay = 0.0f;

    float delay(int32_t m)
    {
        if (m != tap)
        {
            const float wm = w * (float) m;
            tap = m;
            tap_delay = (float) m + 2.0f * std::atan2(ap * std::sin(wm), 1.0f - ap * std::cos(wm)) / w;
        }
        return tap_delay;
    }
};

} // namespace

namespace {

// begin() of the core; without read_ring a string at rest is planned only
// (its reads would all be zero and feed nothing but zeros).
void begin_block(synth_dsp_string_resonator_state_t* st, synth_dsp_string_block_t* blk, const float* input,
    float* work, float a, float structure, float brightness, float sustain, float position, float excitation,
    bool read_ring)
{
    a = sane_increment(a);
    structure = clamp01(structure);
    brightness = clamp01(brightness);
    const float d = clamp01(sustain);
    position = clamp01(position);
    if (!std::isfinite(excitation))
        excitation = 0.0f;

    // 1. A strike: a louder strike is brighter.
    if (excitation != 0.0f)
    {
        const float c = 72.0f * brightness * (2.0f - brightness) + 92.0f;
        const float t = clamp(4.0f * a * excitation * synth_dsp_semitone_ratio(c), 1e-5f, 0.499f);
        st->exciter_g = g_long(t);
        st->exciter_r = 2.0f;
        st->exciter_normaliser = 1.0f / (1.0f + st->exciter_g * (st->exciter_r + st->exciter_g));
        start_string_burst(st, a, (uint64_t) (1.0f / a), excitation);
        st->sustain = 1.0f;
    }

    // 2-3. Burst through the exciter, plus the input.
    const uint64_t m = st->burst_samples_left < 48 ? st->burst_samples_left : 48;
    for (uint64_t i = 0; i < m; ++i)
        work[i] = string_burst_next(st);
    for (uint64_t i = m; i < 48; ++i)
        work[i] = 0.0f;
    st->burst_samples_left -= m;
    if (m == 0 && st->exciter_s1 == 0.0f && st->exciter_s2 == 0.0f)
    {
        // A silent exciter at rest stays silent.
        for (int i = 0; i < 48; ++i)
            work[i] = input[i];
    }
    else
    {
        float s1 = st->exciter_s1, s2 = st->exciter_s2;
        for (int i = 0; i < 48; ++i)
            work[i] = svf(st->exciter_g, st->exciter_r, st->exciter_normaliser, s1, s2, work[i]).lp + input[i];
        st->exciter_s1 = s1;
        st->exciter_s2 = s2;
    }

    // 4. Dispersion.
    const float l = 0.7f * structure + 0.24f;
    const float B = l > 0.26f ? 0.94594496f * structure - 0.027026994f : 0.0f;

    // 5. Sustain relaxes toward its argument.
    st->sustain = d + (st->sustain - d) * 0.8709245f;

    // 6. Delay length; very low notes step the string at a reduced rate.
    float L0 = 1.0f / a;
    L0 = L0 < 4.0f ? 4.0f : L0 > kLongestLoop ? kLongestLoop : L0;
    float rate = L0 * a;
    if (rate >= 0.9999f)
    {
        st->step_phase = 1.0f;
        rate = 1.0f;
    }

    // 7. Loop low-pass cutoff.
    float b2 = st->sustain * brightness;
    b2 *= b2;
    float u = 24.0f + 24.0f * b2 + 48.0f * d * d;
    u = u < 84.0f ? u : 84.0f;
    float fc = a * synth_dsp_semitone_ratio(128.0f + u);
    fc = fc < 0.499f ? fc : 0.499f;
    if (d > 0.95f)
    {
        const float mm = 20.0f * d - 19.0f;
        fc += (0.4999f - fc) * mm;
        b2 += (1.0f - b2) * mm;
    }
    st->loop_g = g_long(fc);
    st->loop_r = 2.0f;
    st->loop_normaliser = 1.0f / (1.0f + st->loop_g * (st->loop_r + st->loop_g));

    // 8. Block constants.
    const float aa = (2.0f - B) * B;
    const float ak = 0.225f * aa;
    blk->ap = -0.618f * B / (std::fabs(B) + 0.15f);
    const float aj = B > 0.75f ? 0.1f * (4.0f * B - 3.0f) * (4.0f * B - 3.0f) : 0.0f;
    const float ai = 0.06f + 0.94f * b2 * b2;
    float p = 0.5f - 0.98f * std::fabs(position - 0.5f);
    p = p > 0.02f ? p : 0.02f;
    // The read length that makes the whole loop L0 steps long at the note.
    const float h = kPi / L0;
    const float S = (L0 - loop_filters_delay(h, st->loop_g, st->dc_coefficient)) / (L0 * (1.0f + aj * kJitterMean));
    dispersion_t dispersion{2.0f * h, blk->ap};

    // The string steps at the samples where the phase passes 1; which ones
    // those are depends only on the rate, so the step plan, the smoothed
    // delay, pickup and scale, the jitter and every read position are worked
    // out here, in loops that carry only their own short recursions. The
    // serial loop after them carries the string's own chain (reads of what it
    // wrote, DC blocker, loop filter). Values and random draws are those of
    // the one-loop form, in the same order.
    constexpr int N = 48;
    int32_t* step_sample = blk->step_sample;
    float* phase_at = blk->phase_at;
    int steps = 0;
    float phase = st->step_phase;
    // At the full rate the phase comes back to the same value after every
    // step: then every sample steps at that phase, with no recursion to run.
    const bool every_sample = phase + rate > 1.0f && same_bits((phase + rate) - 1.0f, phase);
    // Every sample stepping needs no plan: step j is sample j, at the phase.
    if (!every_sample)
        for (int i = 0; i < N; ++i)
        {
            phase += rate;
            if (phase > 1.0f)
            {
                phase -= 1.0f;
                step_sample[steps++] = i;
            }
            phase_at[i] = phase;
        }
    if (every_sample)
        steps = N;
    uint32_t draws[N];
    synth_random_fill(draws, steps);

    float* read_d = blk->read_d;
    float* pickup_d = blk->pickup_d;
    bool* dispersed = blk->dispersed;
    int32_t* line_tap = blk->line_tap;
    float length = st->delay_length, pickup = st->pickup_position, scale = st->delay_scale;
    float jitter = st->jitter;
    // Length, pickup and scale have fixed targets: steps that return the
    // same bits return them for the whole block.
    const bool settled = same_bits((length - L0) * 0.9305503f + L0, length) &&
                         same_bits((pickup - p) * 0.9305503f + p, pickup) &&
                         same_bits((scale - S) * 0.9305503f + S, scale);
    // The pickup's path through the block, for loops that work its delays
    // out as they go: stepping a smoother at rest leaves it where it is, so
    // these give every step's delay whether or not the block is settled.
    blk->pickup = {pickup, p, length, L0};
    // Without jitter depth (aj = 0) the bounded jitter leaves the delay as it
    // is ((1 + 0 jitter) R is R): its recursion then runs on its own, only to
    // carry its state on.
    const bool jitter_later = aj == 0.0f;
    // Then with settled smoothers every step has the same delays: the first
    // step's are copied to the others.
    const int planned = settled && jitter_later && steps > 0 ? 1 : steps;
    for (int j = 0; j < planned; ++j)
    {
        if (!settled)
        {
            length = (length - L0) * 0.9305503f + L0;
            pickup = (pickup - p) * 0.9305503f + p;
            scale = (scale - S) * 0.9305503f + S;
        }
        const float R = scale * length;
        float Rj = R;
        if (!jitter_later)
        {
            jitter += ((float) draws[j] * 4.65661287e-10f - 1.5f - jitter) * ai;
            Rj = (1.0f + aj * jitter) * R;
        }
        const float M = ak * Rj;
        const float Nn = M >= 4.0f ? Rj - dispersion.delay((int32_t) M) : Rj;
        dispersed[j] = M >= 4.0f && Nn >= 4.0f;
        read_d[j] = dispersed[j] ? Nn : Rj < kLongestRead ? Rj : kLongestRead;
        line_tap[j] = dispersed[j] ? (int32_t) M : 0;
        pickup_d[j] = pickup * length;
    }

    // When every step's delay is undispersed and its four cells lie 48 to
    // 1023 cells behind that step's write (k - 1 >= 48, k + 2 <= 1023), no
    // step reads a cell this block has written by then: the reads all come
    // first, and with them the DC blocker's input differences, which leaves
    // only the filters' chain for the loop.
    bool reads_first = steps > 0;
    for (int j = 0; j < planned; ++j)
        reads_first = reads_first && !dispersed[j] && read_d[j] >= 49.0f && read_d[j] < 1021.0f;
    blk->reads_first = reads_first;
    if (!read_ring)
        reads_first = false;
    if (planned < steps)
    {
        const bool dispersed0 = dispersed[0];
        const float read0 = read_d[0], pickup0 = pickup_d[0];
        const int32_t tap0 = line_tap[0];
        if (!blk->reads_first) // which reads only the first step's delays
        {
            for (int j = planned; j < steps; ++j)
                dispersed[j] = dispersed0;
            for (int j = planned; j < steps; ++j)
                read_d[j] = read0;
            for (int j = planned; j < steps; ++j)
                line_tap[j] = tap0;
        }
        for (int j = planned; j < steps; ++j)
            pickup_d[j] = pickup0;
    }
    // Without depth the jitter's recursion runs in the string's loop, off
    // that loop's chain; it takes its inputs from here.
    if (jitter_later)
        for (int j = 0; j < steps; ++j)
            blk->jitter_in[j] = (float) draws[j] * 4.65661287e-10f - 1.5f;
    blk->jitter_later = jitter_later;
    blk->ai = ai;

    if (reads_first)
    {
        // early[steps - 1 - j] is step j's read.
        alignas(16) float early[N];
        const uint64_t w0 = st->write_position & kRingMask;
        if (planned == 1)
            cubic_reads(st->ring, w0, read_d[0], steps, early);
        else
            for (int j = 0; j < steps; ++j)
                early[steps - 1 - j] = ring_cubic(st->ring, (w0 - (uint64_t) j) & kRingMask, read_d[j]);
        alignas(16) float in[N];
        if (every_sample)
            for (int j = 0; j < N; ++j)
                in[j] = clamp_select(early[N - 1 - j] + work[j], -20.0f, 20.0f);
        else
            for (int j = 0; j < steps; ++j)
                in[j] = clamp(early[steps - 1 - j] + work[step_sample[j]], -20.0f, 20.0f);
        blk->last_input = in[steps - 1];
        work[0] = in[0] - st->dc_previous_input;
        for (int j = 1; j < steps; ++j)
            work[j] = in[j] - in[j - 1];
    }

    blk->work = work;
    blk->steps = steps;
    blk->every_sample = every_sample;
    st->step_phase = phase;
    st->delay_length = length;
    st->pickup_position = pickup;
    st->delay_scale = scale;
    st->jitter = jitter;
}

} // namespace

void synth_dsp_string_resonator_begin(synth_dsp_string_resonator_state_t* st, synth_dsp_string_block_t* blk,
    const float* input, float* work, float a, float structure, float brightness, float sustain, float position,
    float excitation)
{
    begin_block(st, blk, input, work, a, structure, brightness, sustain, position, excitation, true);
}

void synth_dsp_string_resonator_rest(synth_dsp_string_resonator_state_t* st, const float* zero, float* work,
    float a, float structure, float brightness, float sustain, float position)
{
    synth_dsp_string_block_t blk;
    begin_block(st, &blk, zero, work, a, structure, brightness, sustain, position, 0.0f, false);
    // Of the loop only the write position, the line's position and the
    // jitter's recursion move: every value it reads, writes and leaves is +0.
    const int steps = blk.steps;
    st->write_position = (st->write_position - (uint64_t) steps) & kRingMask;
    if (!blk.reads_first)
    {
        uint64_t dispersed = 0;
        for (int j = 0; j < steps; ++j)
            dispersed += blk.dispersed[j] ? 1 : 0;
        st->line_position = (st->line_position - dispersed) & kLineMask;
    }
    if (blk.jitter_later)
    {
        float jitter = st->jitter;
        for (int j = 0; j < steps; ++j)
            jitter += (blk.jitter_in[j] - jitter) * blk.ai;
        st->jitter = jitter;
    }
}

namespace {

// GCC would pair the loop filter's two states in one vector here, which
// puts shuffles on the string's chain and slows the loop down by half.
#if defined(__GNUC__) && !defined(__clang__)
#define SYNTH_SCALAR_CHAIN __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define SYNTH_SCALAR_CHAIN
#endif

// The loop of the reads-first form: the reads came first, so x holds the DC
// blocker's input differences and the chain is the filters'; ring write and
// pickup read follow it at every step, the pickup's delay worked out on the
// way. Without jitter_in the jitter is left as it is. values may be x.
SYNTH_SCALAR_CHAIN void loop_reads_first(synth_dsp_string_resonator_state_t* st, const float* x,
    const synth_dsp_string_pickup_t& pickup, float last_input, const float* jitter_in, float ai, int steps,
    float* values)
{
    float jitter = st->jitter;
    float* ring = st->ring;
    uint64_t w = st->write_position & kRingMask;
    const float dc_coefficient = st->dc_coefficient;
    float dc_out = st->dc_previous_output;
    const float lg = st->loop_g, lr = st->loop_r, ln = st->loop_normaliser;
    float ls1 = st->loop_s1, ls2 = st->loop_s2;
    float position = pickup.position, length = pickup.length;
    for (int j = 0; j < steps; ++j)
    {
        const float yd = x[j] + dc_coefficient * dc_out;
        dc_out = yd;
        const float lp = svf(lg, lr, ln, ls1, ls2, yd).lp;
        ring[w] = lp;
        w = (w - 1) & kRingMask;
        length = (length - pickup.length_target) * 0.9305503f + pickup.length_target;
        position = (position - pickup.position_target) * 0.9305503f + pickup.position_target;
        values[j] = lp - ring_linear(ring, w, position * length);
        if (jitter_in != nullptr)
            jitter += (jitter_in[j] - jitter) * ai;
    }
    st->jitter = jitter;
    st->write_position = w;
    st->dc_previous_input = last_input;
    st->dc_previous_output = dc_out;
    st->loop_s1 = ls1;
    st->loop_s2 = ls2;
}

} // namespace

SYNTH_SCALAR_CHAIN void synth_dsp_string_resonator_loop(synth_dsp_string_resonator_state_t* st,
    synth_dsp_string_block_t* blk)
{
    const int steps = blk->steps;
    if (blk->reads_first)
    {
        loop_reads_first(st, blk->work, blk->pickup, blk->last_input, blk->jitter_later ? blk->jitter_in : nullptr,
                         blk->ai, steps, blk->newest_at);
        return;
    }
    const float* work = blk->work;
    float* ring = st->ring;
    float* line = st->line;
    uint64_t w = st->write_position & kRingMask;
    uint64_t lp_pos = st->line_position & kLineMask;
    const float dc_coefficient = st->dc_coefficient;
    float dc_in = st->dc_previous_input, dc_out = st->dc_previous_output;
    const float lg = st->loop_g, lr = st->loop_r, ln = st->loop_normaliser;
    float ls1 = st->loop_s1, ls2 = st->loop_s2;
    const float ap = blk->ap;
    float* newest_at = blk->newest_at;
    float jitter = st->jitter;
    const bool jitter_later = blk->jitter_later;
    const float ai = blk->ai;
    for (int j = 0; j < steps; ++j)
    {
        float read;
        if (blk->dispersed[j])
        {
            const float z = ring_linear(ring, w, blk->read_d[j]);
            const float y = line[((uint64_t) (int64_t) blk->line_tap[j] + lp_pos) & kLineMask];
            const float in = y * ap + z;
            line[lp_pos] = in;
            lp_pos = (lp_pos - 1) & kLineMask;
            read = y - ap * in;
        }
        else
            read = ring_cubic(ring, w, blk->read_d[j]);

        const float s = clamp(read + work[blk->every_sample ? j : blk->step_sample[j]], -20.0f, 20.0f);
        const float yd = s - dc_in + dc_coefficient * dc_out;
        dc_in = s;
        dc_out = yd;

        const float lp = svf(lg, lr, ln, ls1, ls2, yd).lp;
        ring[w] = lp;
        w = (w - 1) & kRingMask;
        newest_at[j] = lp - ring_linear(ring, w, blk->pickup_d[j]);
        if (jitter_later)
            jitter += (blk->jitter_in[j] - jitter) * ai;
    }
    st->jitter = jitter;
    st->write_position = w;
    st->line_position = lp_pos;
    st->dc_previous_input = dc_in;
    st->dc_previous_output = dc_out;
    st->loop_s1 = ls1;
    st->loop_s2 = ls2;
}

void synth_dsp_string_resonator_end(synth_dsp_string_resonator_state_t* st, const synth_dsp_string_block_t* blk,
    float* output)
{
    // Output: between the last two string values, by the phase.
    constexpr int N = 48;
    const float* newest_at = blk->newest_at;
    const int steps = blk->steps;
    if (blk->every_sample)
    {
        synth_dsp_string_resonator_end_every_sample(st, newest_at, output);
        return;
    }
    float newest = st->newest, previous = st->previous;
    for (int i = 0, j = 0; i < N; ++i)
        {
            if (j < steps && blk->step_sample[j] == i)
            {
                previous = newest;
                newest = newest_at[j++];
            }
            output[i] = previous + (newest - previous) * blk->phase_at[i];
        }
    st->newest = newest;
    st->previous = previous;
}

void synth_dsp_string_resonator_end_every_sample(synth_dsp_string_resonator_state_t* st, const float* values,
    float* output)
{
    constexpr int N = 48;
    const float phase = st->step_phase;
    output[0] = st->newest + (values[0] - st->newest) * phase;
    for (int i = 1; i < N; ++i)
        output[i] = values[i - 1] + (values[i] - values[i - 1]) * phase;
    st->previous = values[N - 2];
    st->newest = values[N - 1];
}

void synth_dsp_string_resonator_core(synth_dsp_string_resonator_state_t* st, const float* input, float* work,
    float* output, float a, float structure, float brightness, float sustain, float position, float excitation)
{
    synth_dsp_string_block_t blk;
    synth_dsp_string_resonator_begin(st, &blk, input, work, a, structure, brightness, sustain, position, excitation);
    synth_dsp_string_resonator_loop(st, &blk);
    synth_dsp_string_resonator_end(st, &blk, output);
}

// ---------------------------------------------------------------------------
// Several strings' loops side by side
// ---------------------------------------------------------------------------

namespace {

constexpr int kMaxLanes = SYNTH_LANES;

// The chains of up to kMaxLanes strings of the reads-first form, which step
// every sample: per lane the DC blocker's input differences (x, overwritten
// with the loop filter's outputs), the DC and loop filter coefficients (rg
// is r + g, the sum the filter step takes) and the filters' states.
struct string_lanes_t
{
    alignas(64) float x[48][kMaxLanes];
    alignas(64) float c[kMaxLanes], g[kMaxLanes], rg[kMaxLanes], n[kMaxLanes];
    alignas(64) float y[kMaxLanes], s1[kMaxLanes], s2[kMaxLanes];
    // The jitter's recursion, beside the chain: its inputs, factor and state.
    alignas(64) float jitter_in[48][kMaxLanes];
    alignas(64) float ai[kMaxLanes], jitter[kMaxLanes];
    // The pickup's smoothers, beside it too, and the pickup's delays.
    alignas(64) float position[kMaxLanes], position_target[kMaxLanes], length[kMaxLanes], length_target[kMaxLanes];
    alignas(64) float pickup_d[48][kMaxLanes];
};

typedef float f4 __attribute__((vector_size(16)));

// The string's serial chain (DC blocker, then loop filter), with the
// jitter's recursion beside it, of the strings in the first V * 4 lanes, one
// string per lane. Each lane does the IEEE operations of one string's own
// loop, in its order, so every string's values stay the same bit for bit.
// Vectors of four: a wider copy for AVX2 was measured no faster, as the
// chain's latency, not its width, sets the pace.
template <int V, bool Moving>
void chain_vectors(string_lanes_t& s)
{
    using F = f4;
    constexpr int W = 4;
    F c[V], g[V], rg[V], n[V], y[V], s1[V], s2[V], ai[V], jitter[V], position[V], position_target[V], length[V],
        length_target[V];
    for (int v = 0; v < V; ++v)
    {
        std::memcpy(&c[v], &s.c[v * W], sizeof(F));
        std::memcpy(&g[v], &s.g[v * W], sizeof(F));
        std::memcpy(&rg[v], &s.rg[v * W], sizeof(F));
        std::memcpy(&n[v], &s.n[v * W], sizeof(F));
        std::memcpy(&y[v], &s.y[v * W], sizeof(F));
        std::memcpy(&s1[v], &s.s1[v * W], sizeof(F));
        std::memcpy(&s2[v], &s.s2[v * W], sizeof(F));
        std::memcpy(&ai[v], &s.ai[v * W], sizeof(F));
        std::memcpy(&jitter[v], &s.jitter[v * W], sizeof(F));
        std::memcpy(&position[v], &s.position[v * W], sizeof(F));
        std::memcpy(&position_target[v], &s.position_target[v * W], sizeof(F));
        std::memcpy(&length[v], &s.length[v * W], sizeof(F));
        std::memcpy(&length_target[v], &s.length_target[v * W], sizeof(F));
    }
    const F smooth = {0.9305503f, 0.9305503f, 0.9305503f, 0.9305503f};
    for (int j = 0; j < 48; ++j)
        for (int v = 0; v < V; ++v)
        {
            F x;
            std::memcpy(&x, &s.x[j][v * W], sizeof(F));
            // yd = (s - previous s) + coefficient * previous yd
            y[v] = x + c[v] * y[v];
            // The trapezoidal filter step, as svf() takes it.
            const F d = g[v] * (y[v] - rg[v] * s1[v] - s2[v]) * n[v];
            const F bp = s1[v] + d;
            const F lp = s2[v] + g[v] * bp;
            s1[v] = bp + d;
            s2[v] = lp + g[v] * bp;
            std::memcpy(&s.x[j][v * W], &lp, sizeof(F));
            // The jitter's own recursion, off the chain.
            F u;
            std::memcpy(&u, &s.jitter_in[j][v * W], sizeof(F));
            jitter[v] = jitter[v] + (u - jitter[v]) * ai[v];
            if constexpr (!Moving)
                continue;
            // The pickup's delay at this step, as the step plan has it.
            length[v] = (length[v] - length_target[v]) * smooth + length_target[v];
            position[v] = (position[v] - position_target[v]) * smooth + position_target[v];
            const F pickup_d = position[v] * length[v];
            std::memcpy(&s.pickup_d[j][v * W], &pickup_d, sizeof(F));
        }
    for (int v = 0; v < V; ++v)
    {
        std::memcpy(&s.y[v * W], &y[v], sizeof(F));
        std::memcpy(&s.s1[v * W], &s1[v], sizeof(F));
        std::memcpy(&s.s2[v * W], &s2[v], sizeof(F));
        std::memcpy(&s.jitter[v * W], &jitter[v], sizeof(F));
    }
}

// The chains of the first `count` lanes (2 to 16), in as few vectors as
// hold them; with `moving`, the pickups' delays at every step too.
template <bool Moving>
void chain_lanes(string_lanes_t& s, int count)
{
    if (count <= 4)
        chain_vectors<1, Moving>(s);
    else if (count <= 8)
        chain_vectors<2, Moving>(s);
    else if (count <= 12)
        chain_vectors<3, Moving>(s);
    else
        chain_vectors<4, Moving>(s);
}

// What the reads-first loop does around the chain, given the chain's 48
// outputs lp: each is written to the ring, then the pickup reads its delay
// (pickup_d[j], or `rest` at every step where pickup_d is null) behind the
// new write position; values gets lp minus that read. values may be lp.
// Pickup reads at least one cell behind (k >= 1) read only cells written
// before them, this block or earlier, and none that a later step writes:
// then all writes can come first and the reads after, for a pickup at rest
// in loops the compiler vectorises.
void write_and_pick(synth_dsp_string_resonator_state_t* st, const float* lp, const float* pickup_d, float rest,
    float* values)
{
    float* ring = st->ring;
    const uint64_t w0 = st->write_position & kRingMask;
    constexpr int N = 48;
    constexpr int32_t kFar = synth_dsp_string_ring_size - N - 2;
    bool apart = true, still = pickup_d == nullptr;
    if (still)
        apart = (int32_t) rest >= 1 && (int32_t) rest <= kFar;
    else
    {
        still = true;
        for (int j = 0; j < N; ++j)
        {
            const int32_t k = (int32_t) pickup_d[j];
            apart = apart && k >= 1 && k <= kFar;
            still = still && same_bits(pickup_d[j], pickup_d[0]);
        }
        rest = pickup_d[0];
    }
    if (!apart)
    {
        uint64_t w = w0;
        for (int j = 0; j < N; ++j)
        {
            const float y = lp[j];
            ring[w] = y;
            w = (w - 1) & kRingMask;
            values[j] = y - ring_linear(ring, w, pickup_d != nullptr ? pickup_d[j] : rest);
        }
        st->write_position = w;
        return;
    }
    // Step j writes cell w0 - j; its read takes cells w0 - j + k - 1 and
    // w0 - j + k.
    if (w0 >= (uint64_t) (N - 1))
        for (int j = 0; j < N; ++j)
            ring[w0 - (uint64_t) j] = lp[j];
    else
        for (int j = 0; j < N; ++j)
            ring[(w0 - (uint64_t) j) & kRingMask] = lp[j];
    st->write_position = (w0 - (uint64_t) N) & kRingMask;
    if (!still)
    {
        for (int j = 0; j < N; ++j)
        {
            const int32_t k = (int32_t) pickup_d[j];
            const float f = pickup_d[j] - (float) k;
            const uint64_t c = w0 - (uint64_t) j + (uint64_t) (int64_t) k;
            const float a = ring[(c - 1) & kRingMask], b = ring[c & kRingMask];
            values[j] = lp[j] - (a + (b - a) * f);
        }
        return;
    }
    // One delay: the reads are cells[47 - j] and cells[48 - j] of the 49
    // from w0 + k - 48 on.
    const int32_t k = (int32_t) rest;
    const float f = rest - (float) k;
    alignas(16) float cells[N + 1];
    const uint64_t base = (w0 + (uint64_t) (int64_t) k - (uint64_t) N) & kRingMask;
    if (base + N + 1 <= (uint64_t) synth_dsp_string_ring_size)
        std::memcpy(cells, ring + base, sizeof cells);
    else
        for (int i = 0; i <= N; ++i)
            cells[i] = ring[(base + (uint64_t) i) & kRingMask];
    for (int j = 0; j < N; ++j)
    {
        const float a = cells[N - 1 - j], b = cells[N - j];
        values[j] = lp[j] - (a + (b - a) * f);
    }
}

// A pickup whose smoothers both rest: its delay is the same at every step.
bool pickup_at_rest(const synth_dsp_string_pickup_t& p)
{
    return same_bits((p.length - p.length_target) * 0.9305503f + p.length_target, p.length) &&
           same_bits((p.position - p.position_target) * 0.9305503f + p.position_target, p.position);
}

// The loops of `count` (2 to kMaxLanes) strings of the lane form: their
// chains in lanes, then per string what its loop does around the chain (ring
// write, pickup read), in its order.
void run_lanes(const synth_dsp_string_lane_t* strings, int count)
{
    static constexpr float kNoJitter[48] = {};
    string_lanes_t s;
    const float* x[kMaxLanes];
    const float* jitter_in[kMaxLanes];
    float* values[kMaxLanes];
    for (int l = 0; l < kMaxLanes; ++l)
    {
        if (l < count)
        {
            const synth_dsp_string_lane_t& u = strings[l];
            const synth_dsp_string_resonator_state_t* t = u.state;
            s.c[l] = t->dc_coefficient;
            s.g[l] = t->loop_g;
            s.rg[l] = t->loop_r + t->loop_g;
            s.n[l] = t->loop_normaliser;
            s.y[l] = t->dc_previous_output;
            s.s1[l] = t->loop_s1;
            s.s2[l] = t->loop_s2;
            s.ai[l] = u.jitter_in != nullptr ? u.ai : 0.0f;
            s.jitter[l] = t->jitter;
            s.position[l] = u.pickup.position;
            s.position_target[l] = u.pickup.position_target;
            s.length[l] = u.pickup.length;
            s.length_target[l] = u.pickup.length_target;
            x[l] = values[l] = u.values;
            jitter_in[l] = u.jitter_in != nullptr ? u.jitter_in : kNoJitter;
        }
        else
            s.c[l] = s.g[l] = s.rg[l] = s.n[l] = s.y[l] = s.s1[l] = s.s2[l] = s.ai[l] = s.jitter[l] = s.position[l] =
                s.position_target[l] = s.length[l] = s.length_target[l] = 0.0f;
    }
    synth_to_lanes(s.x, x, count);
    synth_to_lanes(s.jitter_in, jitter_in, count);
    // Pickups at rest (the usual case) keep their smoothers out of the lanes.
    bool moving = false;
    for (int l = 0; l < count; ++l)
        moving = moving || !pickup_at_rest(strings[l].pickup);
    float pickup_d[kMaxLanes][48];
    if (moving)
    {
        chain_lanes<true>(s, count);
        float* pickup_rows[kMaxLanes];
        for (int l = 0; l < count; ++l)
            pickup_rows[l] = pickup_d[l];
        synth_from_lanes(pickup_rows, s.pickup_d, count);
    }
    else
        chain_lanes<false>(s, count);
    synth_from_lanes(values, s.x, count);
    for (int l = 0; l < count; ++l)
    {
        synth_dsp_string_resonator_state_t* t = strings[l].state;
        const synth_dsp_string_pickup_t& p = strings[l].pickup;
        write_and_pick(t, values[l], moving ? pickup_d[l] : nullptr, p.position * p.length, values[l]);
        t->dc_previous_input = strings[l].last_input;
        t->dc_previous_output = s.y[l];
        t->loop_s1 = s.s1[l];
        t->loop_s2 = s.s2[l];
        if (strings[l].jitter_in != nullptr)
            t->jitter = s.jitter[l];
    }
}

} // namespace

void synth_dsp_string_resonator_lanes(const synth_dsp_string_lane_t* strings, int count)
{
    for (int first = 0; first < count; first += kMaxLanes)
    {
        const int n = count - first < kMaxLanes ? count - first : kMaxLanes;
        if (n == 1)
        {
            const synth_dsp_string_lane_t& one = strings[first];
            loop_reads_first(one.state, one.values, one.pickup, one.last_input, one.jitter_in, one.ai, 48, one.values);
        }
        else
            run_lanes(strings + first, n);
    }
}
