#include "dsp/osc/zarni_spectral.h"

#include "base/random_table.h"
#include "engine/formant_step.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kScale = SYNTH_DSP_ZARNI_OUTPUT_SCALE;

int32_t sine(uint32_t phase)
{
    return synth_dsp_zarni_lookup_phase(synth_dsp_zarni_sine_table, phase);
}

uint32_t increment_of(float pitch)
{
    return synth_dsp_zarni_increment(synth_dsp_osc_increment(pitch));
}

// ---------------------------------------------------------------------------
// Synced-formant voice
// ---------------------------------------------------------------------------
// Sine of a position in cycles, read from the shared 1024-point table.
[[maybe_unused]] float sine_cycles(float x)
{
    // Positions here are 0..2 (phases plus at most 0.75); anything else,
    // NaN included, reads position 0.
    float f = x >= 0.0f && x < 4.0f ? x - (float) (int) x : 0.0f;
    f = f < 1.0f ? f : 0.0f;
    const float y = f * 1024.0f;
    const int i = (int) y;
    return synth_dsp_sine_table[i] + (synth_dsp_sine_table[i + 1] - synth_dsp_sine_table[i]) * (y - (float) i);
}

#if defined(__SSE2__)
// sine_cycles of four positions, with the same operations in the same order
// (ordered compares, truncating conversions), so each lane equals the
// one-position read bit for bit.
__m128 sine_cycles4(__m128 x)
{
    const __m128 in = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(x, _mm_setzero_ps()), _mm_cmplt_ps(x, _mm_set1_ps(4.0f))), x);
    __m128 f = _mm_sub_ps(in, _mm_cvtepi32_ps(_mm_cvttps_epi32(in)));
    f = _mm_and_ps(_mm_cmplt_ps(f, _mm_set1_ps(1.0f)), f);
    const __m128 y = _mm_mul_ps(f, _mm_set1_ps(1024.0f));
    const __m128i k = _mm_cvttps_epi32(y);
    alignas(16) int32_t i[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i), k);
    const float* t = synth_dsp_sine_table;
    const __m128 t0 = _mm_setr_ps(t[i[0]], t[i[1]], t[i[2]], t[i[3]]);
    const __m128 t1 = _mm_setr_ps(t[i[0] + 1], t[i[1] + 1], t[i[2] + 1], t[i[3] + 1]);
    return _mm_add_ps(t0, _mm_mul_ps(_mm_sub_ps(t1, t0), _mm_sub_ps(y, _mm_cvtepi32_ps(k))));
}
#endif

// The synced-formant voice's samples from its phases: four sine reads each,
// independent of one another, four samples at a time where the processor
// has the vectors; each sample's operations are those of the one-at-a-time
// loop, in the same order.
void formant_samples(const float* __restrict carriers, const float* __restrict formants2,
                     const float* __restrict formants3, synth_dsp_block_ramp_t shape, float* __restrict out)
{
#if defined(__SSE2__)
    const __m128 quarter = _mm_set1_ps(0.25f);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; i += 4)
    {
        const __m128 n = _mm_setr_ps((float) (i + 1), (float) (i + 2), (float) (i + 3), (float) (i + 4));
        const __m128 ramp = _mm_add_ps(_mm_set1_ps(shape.previous), _mm_mul_ps(n, _mm_set1_ps(shape.step)));
        const __m128 window = _mm_mul_ps(
            _mm_add_ps(_mm_set1_ps(1.0f),
                       sine_cycles4(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(carriers + i), _mm_set1_ps(0.5f)), quarter))),
            quarter);
        const __m128 q = _mm_sub_ps(_mm_set1_ps(0.75f), _mm_mul_ps(ramp, quarter));
        const __m128 u = sine_cycles4(q);
        const __m128 a = sine_cycles4(_mm_add_ps(_mm_loadu_ps(formants2 + i), q));
        const __m128 b = sine_cycles4(_mm_add_ps(_mm_loadu_ps(formants3 + i), q));
        const __m128 v = _mm_sub_ps(_mm_add_ps(a, b), _mm_mul_ps(_mm_set1_ps(2.0f), u));
        _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(window, v), u));
    }
#else
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const float window = (1.0f + sine_cycles(carriers[i] * 0.5f + 0.25f)) * 0.25f;
        const float q = 0.75f - synth_dsp_block_ramp_at(shape, i) * 0.25f;
        const float u = sine_cycles(q);
        const float a = sine_cycles(formants2[i] + q), b = sine_cycles(formants3[i] + q);
        out[i] = window * (a + b - 2.0f * u) + u;
    }
#endif
}

// A formant byte is a pitch (127 reads as 128, then limited to 127).
float formant_increment(const synth_dsp_osc_context_t* c, int k)
{
    float v = synth_dsp_param(c->record, k, c->slots);
    v = v >= 127.0f ? 128.0f : v;
    return synth_dsp_osc_increment(v);
}

// ---------------------------------------------------------------------------
// Speech synthesizer tables
// ---------------------------------------------------------------------------
// f1, f2, f3, a1, a2, a3.
constexpr uint8_t kConsonants[8][6] = {{6, 54, 121, 9, 9, 0},   {18, 50, 51, 12, 10, 5}, {11, 24, 70, 13, 8, 0},
                                       {15, 69, 74, 14, 12, 7}, {16, 37, 111, 14, 8, 1}, {18, 51, 62, 14, 12, 6},
                                       {6, 26, 81, 5, 5, 5},    {6, 73, 99, 7, 10, 14}};
constexpr uint8_t kVowels[9][6] = {{27, 40, 89, 15, 13, 1}, {18, 51, 62, 13, 12, 6}, {15, 69, 93, 14, 12, 7},
                                   {10, 84, 110, 13, 10, 8}, {23, 44, 87, 15, 12, 1}, {13, 29, 80, 13, 8, 0},
                                   {6, 46, 81, 12, 3, 0},    {9, 51, 95, 15, 3, 0},   {6, 73, 99, 7, 3, 14}};

// Levels 0..15 of the 16-step formant sine at steps 1 (and 7), 2 (6),
// 3 (5) and 4; and of the 16-step square.
constexpr int8_t kSineSteps[4][16] = {{0, 2, 2, 3, 3, 4, 5, 6, 7, 8, 10, 12, 14, 17, 20, 24},
                                      {0, 3, 4, 5, 6, 7, 9, 10, 12, 15, 18, 21, 26, 31, 37, 45},
                                      {0, 4, 5, 6, 8, 9, 11, 13, 16, 19, 23, 28, 34, 40, 49, 58},
                                      {0, 5, 6, 7, 8, 10, 12, 15, 17, 21, 25, 30, 36, 44, 53, 63}};
constexpr int8_t kSquareLevels[16] = {0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 6, 8, 9, 11, 13, 16};

// Wave tables indexed by step * 16 + level.
struct speech_waves_t
{
    int8_t formant[256];
    int8_t square[256];
};

constexpr speech_waves_t make_speech_waves()
{
    speech_waves_t w{};
    for (int step = 0; step < 16; ++step)
        for (int level = 0; level < 16; ++level)
        {
            const int half = step & 7;
            const int row = half <= 4 ? half : 8 - half; // steps 5..7 mirror 3..1
            const int v = row == 0 ? 0 : kSineSteps[row - 1][level];
            w.formant[step * 16 + level] = (int8_t) (step < 8 ? v : -v);
            w.square[step * 16 + level] = (int8_t) (step < 8 ? kSquareLevels[level] : -kSquareLevels[level]);
        }
    return w;
}

constexpr speech_waves_t kSpeechWaves = make_speech_waves();

} // namespace

void synth_dsp_osc_zarni_vosm::render(synth_dsp_osc_context_t* c)
{
    // The level the voice applies, smoothed here: faster up than down.
    level_received = c->level;
    level_smoother = synth_dsp_osc_settled(c, level_smoother, level_received);
    const float lc = level_smoother <= level_received ? 0.86792207f : 0.97443974f;
    level_smoother = (level_smoother - level_received) * lc + level_received;
    c->level = level_smoother;

    const float f2 = formant_increment(c, 4), f3 = formant_increment(c, 5);
    formant2_increment = synth_dsp_osc_smooth(c, formant2_increment, f2, 0.93323338f);
    formant3_increment = synth_dsp_osc_smooth(c, formant3_increment, f3, 0.93323338f);
    const float shape = synth_dsp_zarni_param(c, 6, &shape_smoother);
    const float carrier = synth_dsp_osc_increment(synth_dsp_zarni_pitch(c));

    const synth_dsp_block_ramp_t rc = synth_dsp_block_ramp(previous_carrier, carrier);
    const synth_dsp_block_ramp_t r2 = synth_dsp_block_ramp(previous_formant2, formant2_increment);
    const synth_dsp_block_ramp_t r3 = synth_dsp_block_ramp(previous_formant3, formant3_increment);
    const synth_dsp_block_ramp_t rs = synth_dsp_block_ramp(previous_shape, shape);
    // The phases first (a serial recursion, in locals that the output
    // cannot alias), then the four sine reads of each sample, independent of
    // one another.
    float carriers[SYNTH_BLOCK_SIZE], formants2[SYNTH_BLOCK_SIZE], formants3[SYNTH_BLOCK_SIZE];
    float p1 = carrier_phase, p2 = formant2_phase, p3 = formant3_phase;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const float ci = synth_dsp_block_ramp_at(rc, i);
        const float i2 = synth_dsp_block_ramp_at(r2, i), i3 = synth_dsp_block_ramp_at(r3, i);
        p1 += ci;
        if (p1 >= 1.0f)
        {
            // Hard sync at the exact position inside the sample.
            p1 -= 1.0f;
            const float since = p1 / ci;
            p2 = since * i2;
            p3 = since * i3;
        }
        else
        {
            p2 += i2;
            p3 += i3;
            if (p2 > 1.0f)
                p2 -= 1.0f;
            if (p3 > 1.0f)
                p3 -= 1.0f;
        }
        carriers[i] = p1;
        formants2[i] = p2;
        formants3[i] = p3;
    }
    carrier_phase = p1;
    formant2_phase = p2;
    formant3_phase = p3;
    formant_samples(carriers, formants2, formants3, rs, c->out);
    previous_carrier = carrier;
    previous_formant2 = formant2_increment;
    previous_formant3 = formant3_increment;
    previous_shape = shape;
}

// ---------------------------------------------------------------------------
// Speech synthesizer
// ---------------------------------------------------------------------------
synth_dsp_osc_zarni_vowl::synth_dsp_osc_zarni_vowl()
{
    // A new voice speaks a random consonant first.
    load_consonant((int) (((synth_random_next() >> 16) + 1) & 7));
}

void synth_dsp_osc_zarni_vowl::load_consonant(int k)
{
    const uint32_t s = (uint32_t) scale << 12;
    for (int i = 0; i < 3; ++i)
    {
        formant_increment[i] = kConsonants[k][i] * s;
        amplitude[i] = kConsonants[k][3 + i];
    }
    noise = k >= 6 ? 4095 : 0; // the unvoiced consonants
}

void synth_dsp_osc_zarni_vowl::render(synth_dsp_osc_context_t* c)
{
    const int32_t e = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &vowel_smoother));
    vowel = (uint8_t) ((e >> 12) & 7);
    blend = (uint16_t) (e & 0xFFF);
    scale = (int16_t) ((synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &age_smoother)) >> 6) + 200);

    if (c->retrigger != 0 || synth_dsp_read_trigger(c->triggers, c->record[TRIGGER_BYTE]))
    {
        const float consonant = synth_dsp_param_unipolar(c->record, CONSONANT_BYTE, c->slots);
        const float length = synth_dsp_param(c->record, LENGTH_BYTE, c->slots);
        countdown = (int16_t) (length >= 127.0f ? 320 : (int) (length * 2.5f));
        const int k = consonant == 0.0f ? (int) (((synth_random_next() >> 16) + 1) & 7) : (int) (consonant * 7.0f);
        load_consonant(k);
    }
    if (countdown == 0)
    {
        const uint32_t b = blend, nb = 4096u - blend;
        for (int i = 0; i < 3; ++i)
        {
            formant_increment[i] = (kVowels[vowel + 1][i] * b + kVowels[vowel][i] * nb) * (uint32_t) scale;
            amplitude[i] = (uint8_t) ((kVowels[vowel + 1][3 + i] * b + kVowels[vowel][3 + i] * nb) >> 12);
        }
        noise = 0;
    }
    else
        --countdown;

    const uint32_t inc = increment_of(synth_dsp_zarni_pitch(c));
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        carrier_phase += inc;
        int32_t w = 0;
        for (int k = 0; k < 3; ++k)
        {
            formant_phase[k] += 2u * formant_increment[k];
            const uint32_t index = ((formant_phase[k] >> 24) & 0xF0u) | (amplitude[k] & 0x0Fu);
            w += k < 2 ? kSpeechWaves.formant[index] : kSpeechWaves.square[index];
        }
        const uint32_t r = synth_random_next();
        // The carrier's wrap, shifted at random when unvoiced, restarts the
        // formants.
        const uint32_t shifted = (uint32_t) noise * (uint32_t) (int32_t) (int16_t) (r >> 16) + carrier_phase;
        int32_t x = 0;
        if (shifted < inc)
            formant_phase[0] = formant_phase[1] = formant_phase[2] = 0;
        else
            x = (255 - (int32_t) (carrier_phase >> 24)) * w; // decaying over each period
        const int32_t y = synth_dsp_zarni_lookup_88(synth_dsp_zarni_soft_clip_table,
                                                    (uint32_t) (synth_dsp_zarni_s16(x) + 32768));
        c->out[i] = (float) y * kScale;
    }
}

// ---------------------------------------------------------------------------
// Formant filters on a saw
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_vfof::render(synth_dsp_osc_context_t* c)
{
    const float v = synth_dsp_zarni_param(c, 4, &vowel_smoother);
    const float a = synth_dsp_zarni_param(c, 5, &age_smoother);
    synth_dsp_formant_step(formants, v, a);
    const int16_t* f = formants + 5;
    const uint32_t inc = increment_of(synth_dsp_zarni_pitch(c));
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const int32_t s = synth_dsp_zarni_single_saw_step(saw, inc);
        int32_t sum = 0;
        for (int k = 0; k < 5; ++k)
        {
            int32_t lp = lowpass[k], bp = bandpass[k];
            lp = synth_dsp_zarni_clamp16(lp + ((bp * f[k]) >> 15));
            bp = synth_dsp_zarni_clamp16((int32_t) (bp + (((int64_t) (s - ((bp >> 6) + lp)) * f[k]) >> 15)));
            lowpass[k] = (int16_t) lp;
            bandpass[k] = (int16_t) bp;
            sum += bp;
        }
        c->out[i] = (float) synth_dsp_zarni_clamp16(sum) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Harmonics
// ---------------------------------------------------------------------------
void synth_dsp_zarni_harm_targets(int32_t frequency, int32_t bandwidth, uint32_t increment, int32_t target[12])
{
    const int32_t centre = (frequency * 12) >> 7; // 1/256 harmonic
    const uint32_t k = (uint32_t) (bandwidth < 16384 ? bandwidth >> 6 : 511 - (bandwidth >> 6));
    const uint32_t kk = (k * k) >> 10;
    const uint32_t width = kk * kk + 4; // narrowest at both ends
    const uint32_t second = ((uint32_t) (bandwidth * bandwidth) >> 8) & ~127u;
    uint32_t e[12];
    uint32_t sum = 0;
    for (int j = 0; j < 12; ++j)
    {
        const int32_t c = 256 * j - centre, d = 256 * j - (centre >> 1) - 1536;
        e[j] = 4194304u / ((uint32_t) (c * c) / width + 128u) + second / ((uint32_t) (d * d) / width + 128u);
        sum += e[j];
    }
    const uint32_t norm = sum > 0 ? 2147483647u / sum : 0;
    for (int j = 0; j < 12; ++j)
        target[j] = (j + 1) * (int32_t) (increment >> 16) > 16384 ? 0 : (int32_t) (((uint64_t) norm * e[j]) >> 16);
}

void synth_dsp_osc_zarni_harm::render(synth_dsp_osc_context_t* c)
{
    const int32_t f16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &frequency_smoother));
    const int32_t w16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &bandwidth_smoother));
    const uint32_t inc = increment_of(synth_dsp_zarni_pitch(c));
    synth_dsp_zarni_harm_targets(f16, w16, inc, target);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        phase += inc;
        int32_t total = 0;
        for (int j = 0; j < HARMONICS; ++j)
        {
            total += (amplitude[j] * sine((uint32_t) (j + 1) * phase)) >> 15;
            amplitude[j] += (target[j] - amplitude[j]) >> 8;
        }
        c->out[i] = (float) synth_dsp_zarni_clamp16(total) * kScale;
    }
}

// ---------------------------------------------------------------------------
// FM
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_fm::render(synth_dsp_osc_context_t* c)
{
    const float p = synth_dsp_zarni_pitch(c);
    const int32_t m = synth_dsp_zarni_fixed_pitch(p);
    const int32_t x = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &index_smoother));
    const int32_t r = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &ratio_smoother));
    const int32_t u = (r >> 1) - 8192; // -64..+64 semitones
    const uint8_t topology = c->record[TOPOLOGY_BYTE];
    set_t& s = sets[topology == 1 || topology == 2 ? topology : 0];
    float* out = c->out;
    if (topology == 2)
    {
        // Chaotic: the output speeds up or slows down the modulator.
        const uint32_t ci = synth_dsp_zarni_pitch_increment(m);
        const uint32_t mi = synth_dsp_zarni_pitch_increment(m + u + 1536) >> 9;
        for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
        {
            const uint32_t index = (uint32_t) synth_dsp_zarni_block_ramp(s.previous_index, x, i);
            s.carrier_phase += ci;
            const int32_t mod = sine(s.modulator_phase);
            const int32_t y = sine(s.carrier_phase + 2u * index * (uint32_t) mod);
            s.modulator_phase += mi * (uint32_t) ((y >> 9) + 129);
            out[i] = (float) y * kScale;
        }
    }
    else
    {
        int32_t mp = m + u + 1536;
        mp = mp < 128 ? 128 : mp > 16383 ? 16383 : mp;
        const uint32_t ci = synth_dsp_zarni_pitch_increment(m);
        const uint32_t mi = synth_dsp_zarni_pitch_increment(mp) >> 1;
        int32_t g = 32767 - 4 * (int32_t) ((float) (u + 1536) + p);
        g = g < 0 ? 0 : g > 32767 ? 32767 : g;
        for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
        {
            const int32_t index = synth_dsp_zarni_block_ramp(s.previous_index, x, i);
            int32_t y;
            if (topology == 1)
            {
                s.carrier_phase += ci;
                s.modulator_phase += mi;
                const int32_t mod = sine(s.modulator_phase + ((uint32_t) s.previous_output << 14));
                const int32_t a = ((index * g) >> 14) >> 1;
                y = sine(s.carrier_phase + 2u * (uint32_t) a * (uint32_t) mod);
                s.previous_output = y;
            }
            else
            {
                s.modulator_phase += mi;
                const int32_t mod = sine(s.modulator_phase);
                s.carrier_phase += ci;
                y = sine(s.carrier_phase + 4u * (uint32_t) index * (uint32_t) mod);
            }
            out[i] = (float) y * kScale;
        }
    }
    s.previous_index = x;
}

// ---------------------------------------------------------------------------
// Phase-distortion filters
// ---------------------------------------------------------------------------
uint32_t synth_dsp_zarni_zpdf_weight(int32_t a)
{
    return (uint16_t) (a < 16384 ? 4 * a : 4 * ~a);
}

void synth_dsp_osc_zarni_zpdf::render(synth_dsp_osc_context_t* c)
{
    static constexpr uint32_t kFormantReset[4] = {0u, 0x80000000u, 0x40000000u, 0x80000000u};
    const float p = synth_dsp_zarni_pitch(c);
    const float cutoff = synth_dsp_zarni_param(c, 4, &cutoff_smoother);
    const int32_t a = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &waveform_smoother));
    const uint8_t raw = c->record[MODE_BYTE];
    const int mode = raw >= 1 && raw <= 3 ? raw : 0;
    const uint32_t second_reset = (mode & 1) ? 0x80000000u : 0x40000000u;

    const uint32_t f = synth_dsp_zarni_pitch_increment(synth_dsp_zarni_fixed_pitch(p));
    int32_t fp = (int32_t) ((p - 8.0f + 64.0f * cutoff) * 128.0f); // -8 to +56 semitones
    fp = fp < 128 ? 128 : fp > 16383 ? 16383 : fp;
    const uint32_t g = synth_dsp_zarni_pitch_increment(fp);
    const uint32_t h = formant_increment;
    const uint32_t step = h < g ? (g - h) / 48u : ~((h - g) / 48u);
    const uint32_t y = synth_dsp_zarni_zpdf_weight(a);

    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        carrier_phase += f;
        formant_increment += step;
        if (carrier_phase < f)
            formant_phase = kFormantReset[mode];
        else
            formant_phase += formant_increment;
        if (2u * carrier_phase < 2u * f) // a half-cycle boundary
        {
            negative = !negative;
            second_phase = second_reset;
        }
        else
            second_phase += formant_increment;

        const uint32_t fade = (~(carrier_phase >> 15)) & 0xFFFFu;
        int32_t s = (int32_t) (((int64_t) sine(second_phase) * fade) >> 16);
        s = negative ? -s : s;
        accumulator = synth_dsp_zarni_clamp16(
            accumulator + (int32_t) (((int64_t) s * ((formant_increment >> 14) & 0xFFFFu)) >> 16));
        const int32_t u = sine(formant_phase);
        const uint32_t v = a < 16384 ? (~carrier_phase) >> 16
                                     : ((carrier_phase >> 15) ^ (uint32_t) ((int32_t) carrier_phase >> 31)) & 0xFFFFu;
        int32_t w, x;
        if (mode >= 2)
        {
            w = synth_dsp_zarni_s16((int32_t) (((int64_t) u * v) >> 16));
            x = s;
        }
        else
        {
            w = synth_dsp_zarni_s16((int32_t) ((((int64_t) (u + 32768) * v) >> 16) ^ 0x8000));
            x = mode == 1 ? synth_dsp_zarni_s16((s + accumulator) >> 1) : accumulator;
        }
        const int32_t sample = (int32_t) (((int64_t) w * (y ^ 0xFFFFu) + (int64_t) x * y) >> 16);
        c->out[i] = (float) sample * kScale;
    }
}
