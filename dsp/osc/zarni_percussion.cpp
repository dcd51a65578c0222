#include "dsp/osc/zarni_percussion.h"

#include "base/cpu_features.h"
#include "base/random_table.h"

#include <atomic>

// GCC on x86-64 also builds the cymbal's block loops for AVX2, chosen at run
// time. Their bodies are forced inline, so each copy gets its own code.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define SYNTH_CYMBAL_AVX2 1
#else
#define SYNTH_CYMBAL_AVX2 0
#endif
#define SYNTH_CYMBAL_INLINE inline __attribute__((always_inline))

namespace {

constexpr float kScale = SYNTH_DSP_ZARNI_OUTPUT_SCALE;

int32_t fixed_pitch(const synth_dsp_osc_context_t* c)
{
    return synth_dsp_zarni_fixed_pitch(synth_dsp_zarni_pitch(c));
}

uint32_t partial_increment(int32_t m)
{
    return synth_dsp_zarni_pitch_increment(m < 16383 ? m : 16383);
}

int32_t sine(uint32_t phase)
{
    return synth_dsp_zarni_lookup_phase(synth_dsp_zarni_sine_table, phase);
}

// Per-block decay weight of the damping: 0 (least) to 126 (most).
int32_t damping_weight(int32_t e)
{
    const int32_t d = (32767 - e) >> 8;
    return (d * d) >> 7;
}

// Partials of the metal drum.
constexpr int32_t kDrumOffset[6] = {0, 0, 1041, 1747, 1846, 3072};
constexpr int32_t kDrumStrike[6] = {16986, 2654, 3981, 5308, 3981, 2985};

// Partials of the bell, with their per-block decay at the least and the most
// damping.
constexpr int32_t kBellOffset[11] = {-1284, -1283, -184, -183, 385, 1175, 1536, 2233, 2434, 2934, 3110};
constexpr int32_t kBellStrike[11] = {8192, 5488, 8192, 14745, 21872, 13680, 11960, 10895, 10895, 6144, 10895};
constexpr int32_t kBellLeast[11] = {65533, 65533, 65533, 65532, 65531, 65531, 65530, 65529, 65527, 65523, 65519};
constexpr int32_t kBellMost[11] = {65308, 65283, 65186, 65123, 64839, 64889, 64632, 64409, 64038, 63302, 62575};

// synth_dsp_zarni_sat16 for a filter state. The filters seldom clip, so
// the test is a branch the processor predicts, which keeps the clip off the
// recursion's critical path (a select would sit on it).
inline int64_t clip16(int64_t x)
{
    if (__builtin_expect((uint64_t) (x + 32767) > 65534u, 0))
        return x < 0 ? -32767 : 32767;
    return x;
}

// The block-wise parts of the cymbal, in integers only, so the copies built
// for AVX2 give the same samples as the plain ones.
//
// The six squares' phases step side by side; so does the noise clock, whose
// wrap makes a draw: the step state * a + c, with a = 1 and c = 0 when it
// does not wrap. Chosen without a branch (the wraps come too irregularly to
// predict), that short chain rides along with the filters' recursions.
SYNTH_CYMBAL_INLINE void cymbal_sources_body(uint32_t* __restrict phase, const uint32_t* __restrict d,
                                             uint32_t* __restrict clock_state, uint32_t clock,
                                             int32_t* __restrict metal_in, uint32_t* __restrict draw_mul,
                                             uint32_t* __restrict draw_add)
{
    uint32_t p0 = phase[0], p1 = phase[1], p2 = phase[2], p3 = phase[3], p4 = phase[4], p5 = phase[5];
    uint32_t clk = *clock_state;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        p0 += d[0];
        p1 += d[1];
        p2 += d[2];
        p3 += d[3];
        p4 += d[4];
        p5 += d[5];
        const uint32_t high = (p0 >> 31) + (p1 >> 31) + (p2 >> 31) + (p3 >> 31) + (p4 >> 31) + (p5 >> 31);
        metal_in[n] = 5461 * (int32_t) high - 16383;
        clk += clock;
        const uint32_t draw = 0u - (uint32_t) (clk < clock);
        draw_mul[n] = (1664525u & draw) | (1u & ~draw);
        draw_add[n] = 1013904223u & draw;
    }
    phase[0] = p0;
    phase[1] = p1;
    phase[2] = p2;
    phase[3] = p3;
    phase[4] = p4;
    phase[5] = p5;
    *clock_state = clk;
}

// Both sides are 16-bit and tone is too, so the cross-fade's product fits
// 32 bits. The high-pass fits them too (at most 16384 + 33089 + 32767 in
// size); it is clipped here.
SYNTH_CYMBAL_INLINE void cymbal_cross_fade_body(const int32_t* __restrict metal, const int32_t* __restrict noise_hp,
                                                int32_t t, float* __restrict out)
{
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int32_t bright = synth_dsp_zarni_sat16(noise_hp[n]);
        const int32_t s = metal[n] + (((bright - metal[n]) * t) >> 15);
        out[n] = (float) synth_dsp_zarni_s16(s) * kScale;
    }
}

void cymbal_sources_plain(uint32_t* phase, const uint32_t* d, uint32_t* clock_state, uint32_t clock,
                          int32_t* metal_in, uint32_t* draw_mul, uint32_t* draw_add)
{
    cymbal_sources_body(phase, d, clock_state, clock, metal_in, draw_mul, draw_add);
}

void cymbal_cross_fade_plain(const int32_t* metal, const int32_t* noise_hp, int32_t t, float* out)
{
    cymbal_cross_fade_body(metal, noise_hp, t, out);
}

#if SYNTH_CYMBAL_AVX2
__attribute__((target("avx2"))) void cymbal_sources_avx2(uint32_t* phase, const uint32_t* d, uint32_t* clock_state,
                                                         uint32_t clock, int32_t* metal_in, uint32_t* draw_mul,
                                                         uint32_t* draw_add)
{
    cymbal_sources_body(phase, d, clock_state, clock, metal_in, draw_mul, draw_add);
}

__attribute__((target("avx2"))) void cymbal_cross_fade_avx2(const int32_t* metal, const int32_t* noise_hp, int32_t t,
                                                            float* out)
{
    cymbal_cross_fade_body(metal, noise_hp, t, out);
}

// Asked once, while the program starts.
const bool cymbal_has_avx2 = synth_cpu_has_avx2();
#endif
std::atomic<bool> cymbal_avx2_allowed{true};

[[maybe_unused]] bool cymbal_use_avx2()
{
#if SYNTH_CYMBAL_AVX2
    return cymbal_has_avx2 && cymbal_avx2_allowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void cymbal_sources(uint32_t* phase, const uint32_t* d, uint32_t* clock_state, uint32_t clock, int32_t* metal_in,
                    uint32_t* draw_mul, uint32_t* draw_add)
{
#if SYNTH_CYMBAL_AVX2
    if (cymbal_use_avx2())
        return cymbal_sources_avx2(phase, d, clock_state, clock, metal_in, draw_mul, draw_add);
#endif
    cymbal_sources_plain(phase, d, clock_state, clock, metal_in, draw_mul, draw_add);
}

void cymbal_cross_fade(const int32_t* metal, const int32_t* noise_hp, int32_t t, float* out)
{
#if SYNTH_CYMBAL_AVX2
    if (cymbal_use_avx2())
        return cymbal_cross_fade_avx2(metal, noise_hp, t, out);
#endif
    cymbal_cross_fade_plain(metal, noise_hp, t, out);
}

} // namespace

void synth_dsp_zarni_cymbal_allow_avx2(bool allowed)
{
    cymbal_avx2_allowed.store(allowed, std::memory_order_relaxed);
}

// The products pass 32 bits from about pitch 78 on.
void synth_dsp_zarni_cymbal_increments(uint32_t inc, uint32_t (&out)[6])
{
    constexpr uint64_t ratio[5] = {24273, 12561, 18417, 22452, 31858};
    const uint64_t j = inc >> 10;
    out[0] = inc;
    for (int k = 0; k < 5; ++k)
        out[k + 1] = (uint32_t) ((j * ratio[k]) >> 4);
}

// ---------------------------------------------------------------------------
// Metal drum
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_drum::render(synth_dsp_osc_context_t* c)
{
    inverse_damping = synth_dsp_zarni_inverse16(synth_dsp_zarni_param(c, 4, &damping_smoother));
    brightness = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &brightness_smoother));
    const int32_t m = fixed_pitch(c);
    if (synth_dsp_zarni_triggered(c, TRIGGER_BYTE))
    {
        const float level = synth_dsp_zarni_level(c);
        // A partial still sounding keeps its phase, so a roll does not click.
        if (amplitude[0] < 1024)
            for (uint32_t& p : phase)
                p = 0x40000000u;
        for (int k = 0; k < 6; ++k)
            target[k] = (int32_t) (level * (float) kDrumStrike[k]);
    }
    else if (inverse_damping < 32000)
    {
        const int32_t u = damping_weight(inverse_damping);
        target[0] = (int32_t) (((int64_t) (65533 - ((u * 450) >> 7)) * amplitude[0]) >> 16);
        for (int k = 1; k < 5; ++k)
            target[k] = (int32_t) (((int64_t) (65531 - ((u * 816) >> 7)) * amplitude[k]) >> 16);
        target[5] = (int32_t) (((int64_t) (65516 - ((u * 3204) >> 7)) * amplitude[5]) >> 16);
    }
    for (int k = 0; k < 6; ++k)
        increment[k] = partial_increment(m + kDrumOffset[k]);

    int32_t cutoff_position = m + (brightness >> 2) - 1536;
    cutoff_position = cutoff_position < 0 ? 0 : cutoff_position > 32767 ? 32767 : cutoff_position;
    const int64_t f = synth_dsp_zarni_lerp_u16(synth_dsp_zarni_svf_cutoff_table, (uint32_t) cutoff_position >> 8,
                                               ((uint32_t) cutoff_position & 255u) << 8);
    const int64_t g = brightness > 12887 ? 16384 : brightness + 4096;
    const int64_t w = brightness < 16384 ? 0 : ((int64_t) brightness * 12888 - 210108416) >> 14;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        int32_t x = synth_dsp_zarni_random_high(synth_random_next());
        x = x < -16384 ? -16384 : x > 16384 ? 16384 : x;
        noise[0] += (int32_t) (((x - noise[0]) * f) >> 15);
        noise[1] += (int32_t) (((noise[0] - noise[1]) * f) >> 15);
        noise[2] += (int32_t) (((noise[1] - noise[2]) * f) >> 15);
        int64_t value[6];
        int64_t sum = 0;
        for (int k = 0; k < 6; ++k)
        {
            phase[k] += increment[k];
            const int64_t a = amplitude[k] + ((((int64_t) target[k] - amplitude[k]) * 1365 * (n + 1)) >> 16);
            value[k] = (sine(phase[k]) * a) >> 16;
            sum += value[k];
        }
        const int64_t y3 = noise[2];
        const int64_t s = ((sum * g) >> 14) + value[0] + ((((value[1] * y3) >> 8) * (12288 - w)) >> 14)
                          + ((((value[3] * y3) >> 9) * w) >> 14);
        c->out[n] = (float) synth_dsp_zarni_sat16(s) * kScale;
    }
    for (int k = 0; k < 6; ++k)
        amplitude[k] = target[k];
}

// ---------------------------------------------------------------------------
// Bell
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_bell::render(synth_dsp_osc_context_t* c)
{
    inverse_damping = (int16_t) synth_dsp_zarni_inverse16(synth_dsp_zarni_param(c, 4, &damping_smoother));
    spread = (int16_t) (synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &inharmonicity_smoother)) >> 7);
    const int32_t m = fixed_pitch(c);
    int first = next_partial;
    // A strike on a bell still ringing: each partial that sounds keeps its
    // phase, and all move to their new amplitudes across the block, so that
    // the strike does not jump.
    bool ramp = false;
    int32_t from[PARTIALS];
    if (synth_dsp_zarni_triggered(c, TRIGGER_BYTE))
    {
        const float level = synth_dsp_zarni_level(c);
        for (int k = 0; k < PARTIALS; ++k)
            ramp = ramp || amplitude[k] != 0;
        for (int k = 0; k < PARTIALS; ++k)
        {
            from[k] = amplitude[k];
            if (amplitude[k] == 0)
                phase[k] = 0x40000000u;
            amplitude[k] = (int32_t) (level * (float) kBellStrike[k]);
        }
        first = 0;
        next_partial = 0;
        window_end = PARTIALS;
    }
    else
    {
        // Three partials are retuned per block, in turn.
        window_end = (uint8_t) (first + 3 < PARTIALS ? first + 3 : PARTIALS);
        next_partial = (uint8_t) ((first + 3) % PARTIALS);
    }
    for (int k = first; k < window_end; ++k)
        increment[k] = partial_increment(m + kBellOffset[k] + ((k & 1) != 0 ? spread : -spread));
    if (inverse_damping < 32000)
    {
        const int32_t w = damping_weight(inverse_damping);
        for (int k = 0; k < PARTIALS; ++k)
        {
            const int64_t factor = kBellLeast[k] - (((kBellLeast[k] - kBellMost[k]) * w) >> 7);
            amplitude[k] = (int32_t) ((factor * amplitude[k]) >> 16);
        }
    }

    if (ramp)
    {
        // The drum's ramp: 1365 / 65536 of the way per sample, all but there
        // at the block's end.
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            int64_t sum = 0;
            for (int k = 0; k < PARTIALS; ++k)
            {
                phase[k] += increment[k];
                const int64_t a = from[k] + ((((int64_t) amplitude[k] - from[k]) * 1365 * (n + 1)) >> 16);
                sum += ((int64_t) sine(phase[k]) * a) >> 17;
            }
            c->out[n] = (float) synth_dsp_zarni_sat16(sum) * kScale;
        }
        return;
    }
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        int64_t sum = 0;
        for (int k = 0; k < PARTIALS; ++k)
        {
            phase[k] += increment[k];
            sum += ((int64_t) sine(phase[k]) * amplitude[k]) >> 17;
        }
        c->out[n] = (float) synth_dsp_zarni_sat16(sum) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Kick
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_kick::render(synth_dsp_osc_context_t* c)
{
    if (!initialised)
    {
        pulse[0].delay = 0;
        pulse[0].decay = 3340;
        pulse[1].delay = 48;
        pulse[1].decay = 3072;
        pulse[2].delay = 192;
        initialised = true;
    }
    decay = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &decay_smoother));
    tone = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &tone_smoother));
    if (synth_dsp_zarni_triggered(c, TRIGGER_BYTE))
    {
        const float level = synth_dsp_zarni_level(c);
        pulse[0].strike((int32_t) (level * 275251.2f));
        pulse[1].strike((int32_t) (level * -13763.399f));
        pulse[2].countdown = pulse[2].delay + 1;
        punch = 34;
    }
    // A longer decay lowers the damping along a cubic.
    const uint32_t v = 65535u - 2u * (uint32_t) decay;
    const uint32_t position = 0xFF000000u - (((((v * v) >> 16) * v) >> 1) & 0x7FFE0000u);
    const int64_t damping = synth_dsp_zarni_lookup_u32(synth_dsp_zarni_svf_damp_table, position);
    const int64_t t2 = ((int64_t) tone * tone) >> 15;
    const int64_t k = (((t2 * t2) >> 16) * 3) + 128;
    const int32_t m = fixed_pitch(c);
    const bool idle = synth_dsp_zarni_pulse_idle(pulse[0]) && synth_dsp_zarni_pulse_idle(pulse[1])
                      && pulse[2].countdown == 0;
    const int32_t lowpass_before = lowpass, bandpass_before = bandpass, output_before = output;

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const bool pending = pulse[1].countdown != 0;
        const int64_t p0 = pulse[0].step(), p1 = pulse[1].step();
        if (pulse[2].countdown != 0)
            --pulse[2].countdown;
        const int32_t offset = pulse[2].countdown != 0 ? 2176 : 0;
        int64_t f = synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_cutoff_table, (uint16_t) (m + offset));
        int64_t d = damping;
        if (punch != 0)
        {
            const int64_t h = lowpass > 4096 ? lowpass : 2048;
            f += ((h >> 4) * punch) >> 9;
            d += (h - 2048) >> 3;
        }
        const int64_t x = 16384 * (int64_t) pending + p0 + p1;
        synth_dsp_zarni_svf_step(&lowpass, &bandpass, x, f, d);
        output = synth_dsp_zarni_sat16(output + ((((x >> 4) - output + bandpass) * k) >> 15));
        c->out[n] = (float) output * kScale;
    }
    // The filter and the output's one-pole round each step down: after the
    // pulses, a low body can freeze on a level (a constant output) that
    // its recursion never leaves.
    if (idle && lowpass == lowpass_before && bandpass == bandpass_before && output == output_before
        && (lowpass | bandpass | output) != 0)
    {
        synth_dsp_zarni_bleed(&lowpass);
        synth_dsp_zarni_bleed(&bandpass);
        synth_dsp_zarni_bleed(&output);
    }
}

// ---------------------------------------------------------------------------
// Snare
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_snar::render(synth_dsp_osc_context_t* c)
{
    if (!initialised)
    {
        constexpr uint32_t delays[5] = {0, 48, 48, 0, 0};
        constexpr int32_t decays[3] = {1536, 3072, 1200};
        for (int j = 0; j < 5; ++j)
            pulse[j].delay = delays[j];
        for (int j = 0; j < 3; ++j)
            pulse[j].decay = decays[j];
        noise_damping = 33089;
        initialised = true;
    }
    tone = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &tone_smoother));
    snappy = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &snappy_smoother));
    const int32_t m = fixed_pitch(c);
    int32_t u = (tone > 16384 ? tone - 16384 : 0) - synth_dsp_zarni_s16(m - 1536) + 49152;
    u = u < 65535 ? u : 65535;
    const uint32_t stepped = (uint32_t) (u & ~31) * 4096u;
    body_damping[0] = synth_dsp_zarni_lookup_u32(synth_dsp_zarni_svf_damp_table, stepped + 0xE2900000u);
    body_damping[1] = synth_dsp_zarni_lookup_u32(synth_dsp_zarni_svf_damp_table, stepped + 0xCF080000u);
    pulse[3].decay = pulse[4].decay = (u >> 14) + 4092;
    const int64_t f1 = synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_cutoff_table, (uint32_t) m);
    const int64_t f2 = synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_cutoff_table, (uint32_t) m + 1536u);
    const int64_t f3 = synth_dsp_zarni_lookup_u16(synth_dsp_zarni_svf_cutoff_table, (uint32_t) m + 6144u);
    const int64_t h = tone >> 1;
    const float level = synth_dsp_zarni_level(c);
    if (synth_dsp_zarni_triggered(c, TRIGGER_BYTE) && level != 0.0f)
    {
        pulse[0].strike((int32_t) (level * 491520.0f));
        pulse[1].strike((int32_t) (level * -32768.0f));
        pulse[2].strike((int32_t) (level * 13107.0f));
        pulse[3].strike((int32_t) (level * 29184.0f));
        pulse[4].strike((int32_t) (level * 512.0f));
    }

    bool idle = true;
    for (const synth_dsp_zarni_pulse_t& q : pulse)
        idle = idle && synth_dsp_zarni_pulse_idle(q);
    int32_t before[6];
    for (int j = 0; j < 3; ++j)
    {
        before[j] = lowpass[j];
        before[3 + j] = bandpass[j];
    }

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        int64_t p[5];
        for (int j = 0; j < 5; ++j)
            p[j] = pulse[j].step();
        const int64_t body1 = p[0] + p[1] + (pulse[1].countdown != 0 ? 2621 : 0);
        const int64_t body2 = p[2] + (pulse[2].countdown != 0 ? 13107 : 0);
        const int64_t r = synth_dsp_zarni_random_high(synth_random_next());
        synth_dsp_zarni_svf_step(&lowpass[0], &bandpass[0], body1, f1, body_damping[0]);
        synth_dsp_zarni_svf_step(&lowpass[1], &bandpass[1], body2, f2, body_damping[1]);
        const int64_t noise = ((((p[4] * (32767 - snappy)) >> 15) + ((p[3] * snappy) >> 15)) * r) >> 15;
        synth_dsp_zarni_svf_step(&lowpass[2], &bandpass[2], noise, f3, noise_damping);
        const int64_t s = ((((body2 >> 4) + bandpass[1]) * (h + 22000)) >> 15)
                          + (((bandpass[0] + (body1 >> 4)) * (22000 - h)) >> 15) + bandpass[2];
        c->out[n] = (float) synth_dsp_zarni_sat16(s) * kScale;
    }
    // As the kick's: after the pulses, the filters can freeze on levels that
    // their rounded steps never leave.
    if (idle)
    {
        bool frozen = true, resting = true;
        for (int j = 0; j < 3; ++j)
        {
            frozen = frozen && lowpass[j] == before[j] && bandpass[j] == before[3 + j];
            resting = resting && lowpass[j] == 0 && bandpass[j] == 0;
        }
        if (frozen && !resting)
            for (int j = 0; j < 3; ++j)
            {
                synth_dsp_zarni_bleed(&lowpass[j]);
                synth_dsp_zarni_bleed(&bandpass[j]);
            }
    }
}

// ---------------------------------------------------------------------------
// Cymbal
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_cymb::render(synth_dsp_osc_context_t* c)
{
    if (!initialised)
    {
        metal_damping = 14751;
        noise_damping = 33089;
        initialised = true;
    }
    const int32_t f16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &filter_smoother));
    cutoff = synth_dsp_zarni_lerp_u16(synth_dsp_zarni_svf_cutoff_table, (uint32_t) f16 >> 8,
                                      ((uint32_t) f16 & 0xFEu) << 8);
    tone = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &tone_smoother));
    const int32_t half = fixed_pitch(c) >> 1;
    const uint32_t inc = synth_dsp_zarni_pitch_increment((half < 11263 ? half : 11263) + 5120);
    uint32_t square_increment[6];
    synth_dsp_zarni_cymbal_increments(inc, square_increment);
    const uint32_t clock = 24u * inc;
    const int64_t f = cutoff;

    // The squares and the noise clock do not depend on the filters: both
    // are worked out for the whole block first (see cymbal_sources), so the
    // loop below carries only the filters' recursions and the draws.
    constexpr int N = SYNTH_BLOCK_SIZE;
    int32_t metal_in[N];
    uint32_t draw_mul[N], draw_add[N];
    uint32_t clk = noise_clock;
    cymbal_sources(square_phase, square_increment, &clk, clock, metal_in, draw_mul, draw_add);

    // The damping terms are taken from the input before the low-pass, so
    // only one subtraction waits for it. The high-passed noise is clipped
    // with the cross-fade below.
    uint32_t state = noise_state;
    int32_t metal[N], noise_hp[N];
    int64_t mlp = metal_lowpass, mbp = metal_bandpass, nlp = noise_lowpass, nbp = noise_bandpass;
    const int64_t md = metal_damping, nd = noise_damping;
    for (int n = 0; n < N; ++n)
    {
        state = state * draw_mul[n] + draw_add[n];
        // The draw's upper half, less 32768, halved (rounding down).
        const int64_t white = (int64_t) (state >> 17) - 16384;
        const int64_t metal_damped = metal_in[n] - ((md * mbp) >> 15);
        mlp = clip16(mlp + ((f * mbp) >> 15));
        mbp = clip16(mbp + (((metal_damped - mlp) * f) >> 15));
        const int64_t noise_damped = white - ((nd * nbp) >> 15);
        nlp = clip16(nlp + ((f * nbp) >> 15));
        const int64_t hp = noise_damped - nlp;
        nbp = clip16(nbp + ((hp * f) >> 15));
        metal[n] = (int32_t) mbp;
        noise_hp[n] = (int32_t) hp;
    }
    noise_clock = clk + 1152u * inc;
    noise_state = state;
    metal_lowpass = (int32_t) mlp;
    metal_bandpass = (int32_t) mbp;
    noise_lowpass = (int32_t) nlp;
    noise_bandpass = (int32_t) nbp;

    cymbal_cross_fade(metal, noise_hp, tone, c->out);
}
