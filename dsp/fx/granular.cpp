#include "dsp/fx/granular.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "dsp/conventions.h"
#include "dsp/fx/fx_common.h"
#include "dsp/fx/lerp_reads.h"
#include "engine/block_ops.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

const uint16_t synth_dsp_grain_size_table[129] = {
    512, 528, 546, 564, 583, 602, 622, 642, 663, 685, 708, 731, 756, 781, 806, 833,
    861, 889, 918, 949, 980, 1012, 1046, 1080, 1116, 1153, 1191, 1231, 1271, 1313, 1357, 1401,
    1448, 1495, 1545, 1596, 1649, 1703, 1759, 1817, 1878, 1940, 2004, 2070, 2138, 2209, 2282, 2357,
    2435, 2515, 2599, 2684, 2773, 2865, 2959, 3057, 3158, 3262, 3370, 3481, 3596, 3715, 3838, 3965,
    4096, 4231, 4371, 4515, 4664, 4818, 4977, 5142, 5311, 5487, 5668, 5855, 6049, 6248, 6455, 6668,
    6888, 7116, 7351, 7593, 7844, 8103, 8371, 8647, 8933, 9228, 9533, 9848, 10173, 10509, 10856, 11214,
    11585, 11967, 12363, 12771, 13193, 13628, 14078, 14543, 15024, 15520, 16032, 16562, 17109, 17674, 18258, 18861,
    19483, 20127, 20792, 21478, 22188, 22920, 23677, 24459, 25267, 26102, 26964, 27854, 28774, 29724, 30706, 31720,
    32768};

namespace
{
constexpr int SEND_BYTE = 2, DRY_WET_BYTE = 3;
constexpr float SHAPE_A[4] = {1.3f, 1.0f, 1.0f, 1.0f};
constexpr float SHAPE_B[4] = {1.0f, 1.998f, 0.002f, 1.0f};
constexpr float DIFFUSER_GAIN = 0.625f;
constexpr uint32_t DIFFUSER_MASK = synth_dsp_fx_granular_processor::RING - 1;
// Where each all-pass stage reads and writes its line, past the diffuser's
// position (which runs backwards, a cell a sample). Every read of a block
// lies 2 or more cells ahead of any write of that block: reads see the line
// as the block found it, whatever order they run in.
constexpr uint32_t TAP_READ[4] = {125, 306, 576, 1021};
constexpr uint32_t TAP_WRITE[4] = {0, 127, 308, 578};

// Entry k of a four-entry shape table blended toward k + 1, reaching it at
// 10/11 of the interval; k = 3 reads entry 3 alone.
float shape_value(const float (&t)[4], int k, float f)
{
    if (k >= 3)
        return t[3];
    return f < 0.9090909f ? t[k] + (t[k + 1] - t[k]) * 1.1f * f : t[k + 1];
}

// 1 / sqrt(x) by the bit-pattern estimate and one Newton step.
float fast_inverse_sqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F3759DFu - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    return y * (1.5f - 0.5f * x * y * y);
}

// Non-negative remainder of a (possibly negative) index. A grain's reads lie
// within two buffer lengths of 0, where a subtraction does.
int32_t wrap_index(int64_t j, int32_t length)
{
    if (j >= 0 && j < 2 * (int64_t) length)
        return (int32_t) (j < length ? j : j - length);
    int64_t r = j % length;
    return (int32_t) (r < 0 ? r + length : r);
}

// Asks for the cache lines a grain reads in a block (48 steps of
// `increment` from cell j): sixteen voices' recording buffers do not stay in
// the cache between blocks, and the reads of sixteen grains per voice are
// too many streams for the hardware to foresee. A hint only: no result
// depends on it.
void prefetch_reads(const float* buffer, int32_t j, int32_t increment)
{
    constexpr int32_t LIMIT = synth_dsp_fx_granular_processor::BUFFER + synth_dsp_fx_granular_processor::GUARD;
    const int64_t cells = ((int64_t) (increment < 0 ? -(int64_t) increment : increment) * SYNTH_BLOCK_SIZE >> 16) + 2;
    const int32_t span = (int32_t) (cells < 1024 ? cells : 1024);
    const int32_t step = increment < 0 ? -16 : 16;
    for (int32_t k = 0; k <= span; k += 16)
    {
        const int32_t i = j + (step < 0 ? -k : k);
        if (i >= 0 && i < LIMIT)
            __builtin_prefetch(buffer + i);
    }
}

// Whether a grain may start in this block (step 7 below starts one at
// sample i when a grain is free and u_i < chance with room for more, or
// since + i + 1 >= period). False only where it surely cannot and where
// `since` is a whole number small enough that 48 steps of + 1 are exact,
// which makes + 48 the same.
SYNTH_VECTOR_CLONES bool grains_may_start(const uint32_t* __restrict draws, float chance, bool room, float since,
                                          float period)
{
    if (!(std::fabs(since) <= 16777216.0f - 2.0f * SYNTH_BLOCK_SIZE) || since != (float) (int32_t) since)
        return true;
    if (since + (float) SYNTH_BLOCK_SIZE >= period)
        return true;
    if (!room)
        return false;
    int hit = 0;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
        hit |= (int) ((float) draws[i] * 2.3283064e-10f < chance);
    return hit != 0;
}

// What is recorded: input plus feedback, saturated and clamped to -1..1
// (NaN stays NaN). The division runs for every sample and the clamp is a
// bit select, so that the compiler vectorises both loops.
SYNTH_VECTOR_CLONES void record_saturate(const float* __restrict feedback, const float* __restrict wet, float fb,
                                         float* __restrict out)
{
    float r[SYNTH_BLOCK_SIZE];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float x = feedback[n] * fb + wet[n];
        const float x2 = x * x;
        r[n] = x * (x2 + 27.0f) / (9.0f * x2 + 27.0f);
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const uint32_t low = r[n] < -1.0f ? ~0u : 0u, high = r[n] > 1.0f ? ~0u : 0u;
        const uint32_t bits = (std::bit_cast<uint32_t>(r[n]) & ~(low | high)) |
                              (std::bit_cast<uint32_t>(-1.0f) & low) | (std::bit_cast<uint32_t>(1.0f) & high);
        out[n] = std::bit_cast<float>(bits);
    }
}

// std::fmin(x, 1) (NaN gives 1) without the library call.
float min1(float x)
{
    return x < 1.0f ? x : 1.0f;
}

// Envelope value of a grain at envelope phase ph: rising to the peak, then
// falling.
float grain_envelope(float ph, float steepness, float peak)
{
    return ph <= peak ? min1(ph * steepness / peak) : min1((2.0f - ph) * steepness / (2.0f - peak));
}

// Grains whose envelope phases are summed side by side, and the layout of
// those sums: lane j of row k is the phase of the chunk's grain j at its
// k-th sample of the block.
constexpr int PHASE_LANES = 4;
typedef float phase_lanes_t[SYNTH_BLOCK_SIZE + 1][PHASE_LANES];

// Rows 1..48 of the lanes: row k - 1 plus the increments. Each lane is the
// running sum a grain's own sample loop would form; side by side, and the
// chunks' rows side by side too, the sums' chains overlap.
// The first rows and the increments arrive as vectors built from the
// grains' fields: written lane by lane to memory and read back whole, they
// stalled on the store buffer.
typedef float row_t __attribute__((vector_size(PHASE_LANES * sizeof(float))));
constexpr int CHUNKS = synth_dsp_fx_granular_processor::GRAINS / PHASE_LANES;

template <int C>
void envelope_rows(const row_t* first, const row_t* step, phase_lanes_t* lanes)
{
    row_t row[C], inc[C];
    for (int c = 0; c < C; ++c)
    {
        row[c] = first[c];
        inc[c] = step[c];
        std::memcpy(lanes[c][0], &row[c], sizeof(row_t));
    }
    for (int k = 1; k <= SYNTH_BLOCK_SIZE; ++k)
        for (int c = 0; c < C; ++c)
        {
            row[c] = row[c] + inc[c];
            std::memcpy(lanes[c][k], &row[c], sizeof(row_t));
        }
}

void envelope_lanes(const row_t* first, const row_t* step, int chunks, phase_lanes_t* lanes)
{
    static_assert(CHUNKS == 4);
    switch (chunks)
    {
    case 1:
        envelope_rows<1>(first, step, lanes);
        break;
    case 2:
        envelope_rows<2>(first, step, lanes);
        break;
    case 3:
        envelope_rows<3>(first, step, lanes);
        break;
    default:
        envelope_rows<4>(first, step, lanes);
        break;
    }
}

// a where mask is all ones, b where it is 0: a bit select the compiler
// vectorises where a conditional would leave a branch.
inline float select_bits(uint32_t mask, float a, float b)
{
    return std::bit_cast<float>((std::bit_cast<uint32_t>(a) & mask) | (std::bit_cast<uint32_t>(b) & ~mask));
}

// Envelope values of `count` samples of one grain, from its envelope phases
// (every PHASE_LANES-th float). The branch's numerator and denominator are
// selected for every sample, and the values are those of grain_envelope.
// Where the numerator reaches the (positive) denominator the quotient is 1
// or more and the value 1: runs of 8 such samples, most of a steep grain,
// skip the division.
SYNTH_VECTOR_CLONES void grain_envelopes(const float* __restrict envelope_phases, int count, float steepness,
                                         float peak, float* __restrict envelope)
{
    constexpr int RUN = 8;
    const float fall = 2.0f - peak;
    alignas(32) float num[SYNTH_BLOCK_SIZE], den[SYNTH_BLOCK_SIZE];
    alignas(32) uint32_t below[SYNTH_BLOCK_SIZE];
    for (int k = 0; k < count; ++k)
    {
        const float ph = envelope_phases[PHASE_LANES * k];
        const uint32_t rising = ph <= peak ? ~0u : 0u;
        num[k] = select_bits(rising, ph * steepness, (2.0f - ph) * steepness);
        den[k] = select_bits(rising, peak, fall);
        below[k] = num[k] >= den[k] ? 0u : 1u;
    }
    int k0 = 0;
    for (; k0 + RUN <= count; k0 += RUN)
    {
        uint32_t any = 0;
        for (int k = k0; k < k0 + RUN; ++k)
            any |= below[k];
        if (any != 0)
            for (int k = k0; k < k0 + RUN; ++k)
                envelope[k] = min1(num[k] / den[k]);
        else
            for (int k = k0; k < k0 + RUN; ++k)
                envelope[k] = 1.0f;
    }
    for (int k = k0; k < count; ++k)
        envelope[k] = min1(num[k] / den[k]);
}

// Read cells and fractions of `count` samples of one grain, from read phases
// p0 + k increment (16.16, p0 the fraction of the first one) at cells
// base + (p >> 16), which the caller has checked lie within 0 .. two buffer
// lengths. The wrap is selected for every sample, so that the compiler
// vectorises the loop.
SYNTH_VECTOR_CLONES void grain_cells(int count, int32_t base, int32_t p0, int32_t increment,
                                     int32_t* __restrict cells, float* __restrict fractions)
{
    constexpr int32_t B = synth_dsp_fx_granular_processor::BUFFER;
    for (int k = 0; k < count; ++k)
    {
        const int32_t p = p0 + k * increment;
        const int32_t i = base + (p >> 16);
        cells[k] = i < B ? i : i - B;
        fractions[k] = (float) (p & 0xFFFF) * (1.0f / 65536.0f);
    }
}

// The linear reads of a grain at the recorded pitch: cells src[k] (forward)
// or src[-k], each blended toward the next cell by fraction f, as
// synth_dsp_lerp_reads blends them.
SYNTH_VECTOR_CLONES void adjacent_reads(const float* __restrict src, bool forward, float f, float* __restrict out,
                                        int count)
{
    if (forward)
        for (int k = 0; k < count; ++k)
            out[k] = src[k] + (src[k + 1] - src[k]) * f;
    else
        for (int k = 0; k < count; ++k)
            out[k] = src[-k] + (src[1 - k] - src[-k]) * f;
}

// wet[k] += e[k]^2 s[k].
SYNTH_VECTOR_CLONES void add_grain(const float* __restrict e, const float* __restrict s, float* __restrict wet,
                                   int count)
{
    for (int k = 0; k < count; ++k)
        wet[k] += e[k] * e[k] * s[k];
}


// One diffuser sample of input x and the stages' reads t0..t3, before the
// clip; w0..w3 receive what the stages write.
inline float diffuser_values(float x, float t0, float t1, float t2, float t3, float amount, float& w0, float& w1,
                             float& w2, float& w3)
{
    w0 = x + DIFFUSER_GAIN * t0;
    w1 = t0 + DIFFUSER_GAIN * t1 - DIFFUSER_GAIN * w0;
    w2 = t1 + DIFFUSER_GAIN * t2 - DIFFUSER_GAIN * w1;
    w3 = t2 + DIFFUSER_GAIN * t3 - DIFFUSER_GAIN * w2;
    const float y = t3 - DIFFUSER_GAIN * w3;
    return x + (y - x) * amount;
}

// One diffused, soft-clipped sample at position e.
inline float diffuse(float* ring, uint32_t e, float x, float amount)
{
    float t[4], w[4];
    for (int k = 0; k < 4; ++k)
        t[k] = ring[(e + TAP_READ[k]) & DIFFUSER_MASK];
    const float out = synth_dsp_soft_clip(diffuser_values(x, t[0], t[1], t[2], t[3], amount, w[0], w[1], w[2], w[3]));
    for (int k = 0; k < 4; ++k)
        ring[(e + TAP_WRITE[k]) & DIFFUSER_MASK] = w[k];
    return out;
}

// One step of the feedback high-pass (a state-variable filter's high-pass
// output), for one instance or for several side by side.
template <class T>
inline T high_pass_step(T y, T g, T r2, T h, T& s1, T& s2)
{
    const T hp = (y - (r2 + g) * s1 - s2) * h;
    const T v = hp * g;
    const T bp = s1 + v;
    s1 = bp + v;
    s2 += 2.0f * g * bp;
    return hp;
}

// line[n] = ring[(top - n) & mask] for the block's 48 samples, and back.
inline void read_line(const float* __restrict ring, uint32_t top, float* __restrict line)
{
    top &= DIFFUSER_MASK;
    if (top >= SYNTH_BLOCK_SIZE - 1)
    {
        const float* p = ring + top;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            line[n] = p[-n];
    }
    else
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            line[n] = ring[(top - (uint32_t) n) & DIFFUSER_MASK];
}

inline void write_line(float* __restrict ring, uint32_t top, const float* __restrict line)
{
    top &= DIFFUSER_MASK;
    if (top >= SYNTH_BLOCK_SIZE - 1)
    {
        float* p = ring + top;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            p[-n] = line[n];
    }
    else
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            ring[(top - (uint32_t) n) & DIFFUSER_MASK] = line[n];
}

// The diffuser over a whole block from position e: its reads first, the
// samples in a loop the compiler vectorises, its writes last (the same
// values as sample by sample, see TAP_READ). The division runs for every
// sample and the clip is a bit select, as synth_dsp_soft_clip's branches
// would choose.
SYNTH_VECTOR_CLONES void diffuse_block(float* __restrict ring, uint32_t e, const float* __restrict x, float amount,
                                       float* __restrict out)
{
    alignas(32) float t[4][SYNTH_BLOCK_SIZE], w[4][SYNTH_BLOCK_SIZE];
    for (int k = 0; k < 4; ++k)
        read_line(ring, e + TAP_READ[k], t[k]);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float v =
            diffuser_values(x[n], t[0][n], t[1][n], t[2][n], t[3][n], amount, w[0][n], w[1][n], w[2][n], w[3][n]);
        const float v2 = v * v;
        const float soft = v * (v2 + 27.0f) / (9.0f * v2 + 27.0f);
        const uint32_t high = v > 3.0f ? ~0u : 0u, low = v < -3.0f ? ~0u : 0u;
        const uint32_t bits = (std::bit_cast<uint32_t>(soft) & ~(high | low)) |
                              (std::bit_cast<uint32_t>(1.0f) & high) | (std::bit_cast<uint32_t>(-1.0f) & low);
        out[n] = std::bit_cast<float>(bits);
    }
    for (int k = 0; k < 4; ++k)
        write_line(ring, e + TAP_WRITE[k], w[k]);
}

typedef float v4 __attribute__((vector_size(16)));
typedef int32_t v4i __attribute__((vector_size(16)));

// The end of a block for 2..4 Q instances side by side: their output gains'
// smoothers in the lanes of Q vectors, then each instance's diffuser, then
// their high-passes in lanes. Each lane runs the operations of finish_alone
// in its order. The lanes' loops wait on their recursions, and move each
// instance's samples between lanes and its own buffers meanwhile.
template <int Q>
void finish_lanes(synth_dsp_fx_granular_processor* const* p, synth_dsp_fx_context_t* const* c, int count)
{
    constexpr int L = 4 * Q;
    alignas(32) float x[L][SYNTH_BLOCK_SIZE];
    alignas(32) float silent[SYNTH_BLOCK_SIZE] = {}, sink[SYNTH_BLOCK_SIZE];
    const float* wet[L];
    float* ahead[L];
    for (int i = 0; i < L; ++i)
    {
        wet[i] = i < count ? c[i]->scratch : silent;
        ahead[i] = i < count ? p[i]->feedback_ahead : sink;
    }
    auto load = [](const float* const* from, int q, int n) {
        return v4{from[4 * q][n], from[4 * q + 1][n], from[4 * q + 2][n], from[4 * q + 3][n]};
    };
    auto store = [](float* const* to, int q, int n, v4 v) {
        for (int j = 0; j < 4; ++j)
            to[4 * q + j][n] = v[j];
    };

    // Output gains, applied.
    v4 og[Q] = {}, target[Q] = {};
    v4i moves[Q] = {};
    bool any_moves = false;
    for (int i = 0; i < count; ++i)
    {
        og[i / 4][i % 4] = p[i]->output_gain;
        target[i / 4][i % 4] = p[i]->gain_target;
        moves[i / 4][i % 4] = p[i]->gain_moves ? -1 : 0;
        any_moves |= p[i]->gain_moves;
    }
    if (any_moves)
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            for (int q = 0; q < Q; ++q)
            {
                const v4 next = og[q] + (target[q] - og[q]) * 0.01f;
                og[q] = (v4) (((v4i) next & moves[q]) | ((v4i) og[q] & ~moves[q]));
                const v4 applied = load(wet, q, n) * og[q];
                for (int j = 0; j < 4; ++j)
                    x[4 * q + j][n] = applied[j];
            }
        for (int i = 0; i < count; ++i)
            p[i]->output_gain = og[i / 4][i % 4];
    }
    else
        for (int i = 0; i < count; ++i)
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
                x[i][n] = wet[i][n] * p[i]->output_gain;

    // Diffusers.
    for (int i = 0; i < count; ++i)
        diffuse_block(p[i]->ring, p[i]->diffuser_position, x[i], p[i]->diffusion_amount, c[i]->scratch);

    // High-passes.
    v4 g[Q] = {}, r2[Q] = {}, h[Q] = {}, s1[Q] = {}, s2[Q] = {};
    for (int i = 0; i < count; ++i)
    {
        g[i / 4][i % 4] = p[i]->hp_g;
        r2[i / 4][i % 4] = p[i]->hp_2r;
        h[i / 4][i % 4] = p[i]->hp_h;
        s1[i / 4][i % 4] = p[i]->hp_s1;
        s2[i / 4][i % 4] = p[i]->hp_s2;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        for (int q = 0; q < Q; ++q)
            store(ahead, q, n, high_pass_step(load(wet, q, n), g[q], r2[q], h[q], s1[q], s2[q]));
    for (int i = 0; i < count; ++i)
        p[i]->end_block(c[i], (p[i]->diffuser_position - SYNTH_BLOCK_SIZE) & DIFFUSER_MASK, s1[i / 4][i % 4],
                        s2[i / 4][i % 4]);
}
} // namespace

float synth_dsp_grain_size(float z)
{
    if (!(z > 0.0f))
        z = 0.0f;
    if (z >= 128.0f) // the last entry has no right neighbour
        return (float) synth_dsp_grain_size_table[128];
    const int i = (int) z;
    const float a = synth_dsp_grain_size_table[i];
    const float b = synth_dsp_grain_size_table[i + 1];
    return a + (b - a) * (z - (float) i);
}

synth_dsp_fx_granular_processor::synth_dsp_fx_granular_processor()
{
    for (synth_dsp_grain_t& g : grains)
        g.envelope_phase = 2.0f;
}

void synth_dsp_fx_granular_processor::init(void* scratch)
{
    std::memset(scratch, 0, scratch_bytes);
    ring = static_cast<float*>(scratch);
    buffer = ring + RING;
    ahead_valid = false;
    for (synth_dsp_grain_t& g : grains)
    {
        g.active = 0;
        g.envelope_phase = 2.0f;
    }
}

void synth_dsp_fx_granular_processor::begin_block(synth_dsp_fx_context_t* c)
{
    // The running grains' reads of this block are asked for first, so that
    // they arrive while the recording and scheduling run.
    for (const synth_dsp_grain_t& g : grains)
        if (g.active)
            prefetch_reads(buffer, wrap_index((g.phase >> 16) + g.start, BUFFER), g.increment);
    const uint8_t* rec = c->record;
    const synth_mod_slots_t* slots = c->slots;
    float* bus = synth_dsp_fx_bus(c, rec[SYNTH_FX_BUS_BYTE]);
    synth_dsp_fx_guard_block(bus);

    // 1. Parameters and send.
    const float position = synth_dsp_param_unipolar(rec, POSITION_BYTE, slots);
    float z = synth_dsp_param(rec, SIZE_BYTE, slots);
    if (z >= 127.0f)
        z = 128.0f;
    const float density = synth_dsp_param_unipolar(rec, DENSITY_BYTE, slots);
    const bool random_timing = rec[RANDOM_BYTE] != 0;
    shape = synth_dsp_fx_smooth(c, shape, synth_dsp_param_unipolar(rec, SHAPE_BYTE, slots), SYNTH_DSP_SMOOTH_BLOCK);
    diffusion = synth_dsp_fx_smooth(c, diffusion, synth_dsp_param_unipolar(rec, DIFFUSION_BYTE, slots), SYNTH_SMOOTH_PAN);
    const bool reverse = rec[REVERSE_BYTE] != 0;
    const float pv = synth_dsp_param(rec, PITCH_BYTE, slots);
    const float pitch = pv >= 127.0f ? 12.0f : 0.1875f * pv - 12.0f; // semitones
    const float fb = synth_dsp_param_unipolar(rec, FEEDBACK_BYTE, slots);

    float* wet = c->scratch;
    synth_dsp_fx_send(c, &send_gain, synth_dsp_param_unipolar(rec, SEND_BYTE, slots), bus, wet);

    // 2. High-pass the previous output (20 Hz .. 120 Hz with the feedback).
    const float f = 0.00041666668f + 0.0020833332f * fb * fb;
    const float f2 = f * f;
    hp_g = f * (3.1415927f + 10.108047f * f2 + 55.787395f * f2 * f2);
    hp_2r = 1.0f;
    hp_h = 1.0f / ((hp_g + hp_2r) * hp_g + 1.0f);
    if (ahead_valid && synth_dsp_fx_same_bits(ahead_g, hp_g) && synth_dsp_fx_same_bits(ahead_h, hp_h))
    {
        // The last block's diffuser loop ran this filter already, with
        // these coefficients.
        std::memcpy(feedback, feedback_ahead, sizeof feedback);
        hp_s1 = ahead_s1;
        hp_s2 = ahead_s2;
    }
    else
        for (float& y : feedback)
            y = high_pass_step(y, hp_g, hp_2r, hp_h, hp_s1, hp_s2);

    // 3-4. Record input plus feedback, saturated and clamped; the first 8
    // cells are repeated past the end so a read at the last cell can
    // interpolate without wrapping.
    float recorded[SYNTH_BLOCK_SIZE];
    record_saturate(feedback, wet, fb, recorded);
    if (write_position < 0 || write_position >= BUFFER) // never, but a run must not be empty
        write_position = 0;
    for (int n = 0; n < SYNTH_BLOCK_SIZE;)
    {
        // Up to the buffer's end, then on from 0.
        const int run = std::min<int>(SYNTH_BLOCK_SIZE - n, BUFFER - write_position);
        std::memcpy(buffer + write_position, recorded + n, sizeof(float) * (size_t) run);
        for (int k = 0; k < run && write_position + k < GUARD; ++k)
            buffer[write_position + k + BUFFER] = recorded[n + k];
        n += run;
        write_position += run;
        if (write_position >= BUFFER)
            write_position = 0;
    }

    // 5. Scheduling.
    const float wanted = 16.0f * density * density * density;
    const float period = wanted > 0.0f ? average_size / wanted : INFINITY;
    float chance = -1.0f;
    if (random_timing)
    {
        chance = wanted / average_size;
        since_last_grain = -1000.0f;
    }
    int free_list[GRAINS];
    int free_count = 0;
    for (int k = 0; k < GRAINS; ++k)
        if (!grains[k].active)
            free_list[free_count++] = k;

    // 6. This block's grain size, transposition and shape.
    float size = synth_dsp_grain_size(z);
    const float ratio = synth_dsp_semitone_ratio(pitch + 128.0f);
    if (ratio > 1.0f)
        size = std::fmin(size, (float) BUFFER * 0.25f * synth_dsp_semitone_ratio(128.0f - pitch));
    const float q = 3.0f * shape;
    const int k = synth_dsp_index(q, 3);
    const float t = q - (float) k;
    float a = shape_value(SHAPE_A, k, t);
    a = a * a * a;
    a = a * a * a;
    a = a * a * a;
    const float b = shape_value(SHAPE_B, k, t);

    // 7. Start grains.
    uint32_t draws[SYNTH_BLOCK_SIZE]; // one per sample, grain or not
    synth_random_fill(draws, SYNTH_BLOCK_SIZE);
    const bool starts = grains_may_start(draws, chance, active_smoothed < wanted, since_last_grain, period);
    if (!starts)
        since_last_grain += (float) SYNTH_BLOCK_SIZE; // exact: see grains_may_start
    else
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        since_last_grain += 1.0f;
        const float u = (float) draws[i] * 2.3283064e-10f;
        if (free_count == 0 || !((u < chance && active_smoothed < wanted) || since_last_grain >= period))
            continue;
        synth_dsp_grain_t& g = grains[free_list[--free_count]];
        g.size = (int32_t) size & ~1;
        const int32_t increment = (int32_t) (ratio * 65536.0f);
        g.increment = reverse ? -increment : increment;
        g.phase = reverse ? (int64_t) g.size * increment : 0;
        g.delay = i;
        const float back = std::trunc(((float) BUFFER - (size + size * ratio)) * position + size * ratio);
        g.start = wrap_index((int64_t) i + write_position + BUFFER - (int64_t) back - SYNTH_BLOCK_SIZE, BUFFER);
        g.steepness = a;
        g.peak = b;
        g.envelope_phase = 0.0f;
        g.envelope_increment = g.size > 0 ? 2.0f / (float) g.size : 2.0f;
        g.active = 1;
        average_size += (size - average_size) * 0.1f;
        since_last_grain = 0.0f;
    }

    // 8. Render the active grains, in chunks of PHASE_LANES whose envelope
    // phases are summed side by side first.
    std::memset(wet, 0, sizeof(float) * SYNTH_BLOCK_SIZE);
    int running[GRAINS];
    int active = 0;
    for (int k = 0; k < GRAINS; ++k)
        if (grains[k].active)
            running[active++] = k;
    const int chunks = (active + PHASE_LANES - 1) / PHASE_LANES;
    alignas(16) phase_lanes_t all_lanes[CHUNKS];
    if (chunks > 0)
    {
        row_t first[CHUNKS], increments[CHUNKS];
        for (int c = 0; c < chunks; ++c)
        {
            row_t f = {}, step = {};
            for (int j = 0; j < PHASE_LANES; ++j)
                if (c * PHASE_LANES + j < active)
                {
                    f[j] = grains[running[c * PHASE_LANES + j]].envelope_phase;
                    step[j] = grains[running[c * PHASE_LANES + j]].envelope_increment;
                }
            first[c] = f;
            increments[c] = step;
        }
        envelope_lanes(first, increments, chunks, all_lanes);
    }
    for (int chunk = 0; chunk < active; chunk += PHASE_LANES)
    {
        phase_lanes_t& lanes = all_lanes[chunk / PHASE_LANES];
        for (int lane = 0; lane < PHASE_LANES && chunk + lane < active; ++lane)
        {
            synth_dsp_grain_t& g = grains[running[chunk + lane]];
            const int n0 = g.delay;
            g.delay = 0;
            // The grain ends at the first sample whose next phase reaches 2,
            // and does not play it. The phases only rise (the increment is
            // above 0), so a block whose last one stays below 2 has no end.
            const int room = SYNTH_BLOCK_SIZE - n0;
            int count = room;
            if (!(lanes[room][lane] < 2.0f))
                for (int k = 0; k < room; ++k)
                    if (lanes[k + 1][lane] >= 2.0f)
                    {
                        count = k;
                        break;
                    }
            const bool ends = count < room;
            if (ends)
                g.active = 0;
            const float envelope_phase = lanes[count + (ends ? 1 : 0)][lane];
            const float* envelope_phases = &lanes[0][lane];
            // The read phase never leaves the segment, but it is wrapped
            // into the buffer whatever it holds: a grain whose reads of this
            // block lie within two buffer lengths of 0 (all, in practice)
            // takes the vectorised loop.
            const int64_t phase = g.phase;
            const int32_t increment = g.increment;
            const int64_t first = (phase >> 16) + g.start;
            const int64_t last = ((phase + (int64_t) increment * (count > 0 ? count - 1 : 0)) >> 16) + g.start;
            constexpr int64_t STEP_LIMIT = (int64_t) 1 << 24;
            if (increment > -STEP_LIMIT && increment < STEP_LIMIT && std::min(first, last) >= 0 &&
                std::max(first, last) < 2 * (int64_t) BUFFER)
            {
                alignas(32) float e[SYNTH_BLOCK_SIZE], s[SYNTH_BLOCK_SIZE];
                grain_envelopes(envelope_phases, count, g.steepness, g.peak, e);
                const int32_t p0 = (int32_t) (phase & 0xFFFF);
                // At the recorded pitch the cells are adjacent, forwards or
                // backwards, and the fraction stays p0's.
                if ((increment == 65536 && last < BUFFER) || (increment == -65536 && first < BUFFER))
                    adjacent_reads(buffer + first, increment > 0, (float) p0 * (1.0f / 65536.0f), s, count);
                else
                {
                    alignas(32) float fractions[SYNTH_BLOCK_SIZE];
                    alignas(32) int32_t cells[SYNTH_BLOCK_SIZE];
                    grain_cells(count, (int32_t) first, p0, increment, cells, fractions);
                    synth_dsp_lerp_reads(buffer, cells, fractions, s, count);
                }
                add_grain(e, s, wet + n0, count);
            }
            else
                for (int k = 0; k < count; ++k)
                {
                    const int64_t p = phase + (int64_t) increment * k;
                    const float e = grain_envelope(envelope_phases[PHASE_LANES * k], g.steepness, g.peak);
                    const int32_t j = wrap_index((p >> 16) + g.start, BUFFER);
                    const float frac = (float) (p & 0xFFFF) * (1.0f / 65536.0f);
                    const float s = buffer[j] + (buffer[j + 1] - buffer[j]) * frac;
                    wet[n0 + k] += e * e * s;
                }
            g.envelope_phase = envelope_phase;
            g.phase = phase + (int64_t) increment * count;
        }
    }

    // 9. Smoothed count of active grains (fast up, slow down).
    const float na = (float) active;
    active_smoothed += (na - active_smoothed) * (na > active_smoothed ? 0.9f : 0.2f);

    // 10. Output gain: more grains, less gain each; applied with the
    // diffuser. A settled gain stays where it is.
    const float gn = active_smoothed > 2.0f ? fast_inverse_sqrt(active_smoothed - 1.0f) : 1.0f;
    gain_target = (std::fmin(2.0f * shape, 1.0f) * density + 1.0f) * gn;
    gain_moves = !synth_dsp_fx_same_bits(output_gain, output_gain + (gain_target - output_gain) * 0.01f);
    diffusion_amount = diffusion;
}

void synth_dsp_fx_granular_processor::process(synth_dsp_fx_context_t* c)
{
    begin_block(c);
    synth_dsp_fx* self = this;
    process_group(&self, &c, 1);
}

void synth_dsp_fx_granular_processor::process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts,
                                                    int count)
{
    // Up to sixteen instances at once: four vectors' chains overlap.
    constexpr int BATCH = 16;
    for (int i0 = 0; i0 < count; i0 += BATCH)
    {
        const int n = std::min(BATCH, count - i0);
        synth_dsp_fx_granular_processor* p[BATCH];
        for (int i = 0; i < n; ++i)
            p[i] = static_cast<synth_dsp_fx_granular_processor*>(fxs[i0 + i]);
        synth_dsp_fx_context_t* const* c = contexts + i0;
        if (n == 1)
            p[0]->finish_alone(c[0]);
        else if (n <= 4)
            finish_lanes<1>(p, c, n);
        else if (n <= 8)
            finish_lanes<2>(p, c, n);
        else if (n <= 12)
            finish_lanes<3>(p, c, n);
        else
            finish_lanes<4>(p, c, n);
    }
}

void synth_dsp_fx_granular_processor::finish_alone(synth_dsp_fx_context_t* c)
{
    // 11. Diffuser: four all-pass stages of 125, 179, 268 and 443 samples.
    // The next block's high-pass of this output runs here too, ahead, with
    // this block's coefficients: its recursion overlaps the diffuser's work,
    // and the next block uses the result when its coefficients are the same.
    // The gain's recursion overlaps it too.
    float* wet = c->scratch;
    const float target = gain_target;
    const bool moves = gain_moves;
    float og = output_gain;
    uint32_t e = diffuser_position;
    const float hg = hp_g, h2r = hp_2r, hh = hp_h;
    float a1 = hp_s1, a2 = hp_s2;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        if (moves)
            og += (target - og) * 0.01f;
        const float x = wet[n] * og;
        const float out = diffuse(ring, e, x, diffusion_amount);
        wet[n] = out;
        e = (e - 1) & DIFFUSER_MASK;
        feedback_ahead[n] = high_pass_step(out, hg, h2r, hh, a1, a2);
    }
    output_gain = og;
    end_block(c, e, a1, a2);
}

void synth_dsp_fx_granular_processor::end_block(synth_dsp_fx_context_t* c, uint32_t position, float s1, float s2)
{
    ahead_valid = true;
    ahead_g = hp_g;
    ahead_h = hp_h;
    ahead_s1 = s1;
    ahead_s2 = s2;
    diffuser_position = position;

    // 13. Keep the output for the feedback path, mix it in.
    float* wet = c->scratch;
    std::memcpy(feedback, wet, sizeof feedback);
    const uint8_t* rec = c->record;
    synth_dsp_fx_dry_wet(c, &mix, synth_dsp_param_unipolar(rec, DRY_WET_BYTE, c->slots),
                         synth_dsp_fx_bus(c, rec[SYNTH_FX_BUS_BYTE]), wet);
}
