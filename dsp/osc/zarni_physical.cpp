#include "dsp/osc/zarni_physical.h"

#include "base/dsp_math.h"
#include "base/random_table.h"
#include "base/tables.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kScale = SYNTH_DSP_ZARNI_OUTPUT_SCALE;
// The plucked string's entries: the output's 16 bits and 8 below.
constexpr int32_t kFine = 256;

int32_t fixed_pitch(const synth_dsp_osc_context_t* c)
{
    return synth_dsp_zarni_fixed_pitch(synth_dsp_zarni_pitch(c));
}

// Breath pressure of the wind models at a level of 0..1: full - (1 - level)^4
// full, integer part.
int32_t breath_pressure(float level, float full)
{
    const float q = (1.0f - level) * (1.0f - level);
    return (int32_t) (full - q * q * full);
}

} // namespace

int32_t synth_dsp_zarni_split_octaves(uint32_t loop, uint32_t share, uint32_t a_max, uint32_t b_max)
{
    int32_t octaves = 0;
    for (uint32_t x = (loop >> 8) * share, y = loop - x; x > a_max || y > b_max; x >>= 1, y >>= 1)
        ++octaves;
    return octaves;
}

void synth_dsp_zarni_tuned_split(uint32_t loop, int64_t correction, uint32_t scale, uint32_t share, uint32_t* a,
                                 uint32_t a_max, uint32_t* b, uint32_t b_max)
{
    uint32_t tuned = synth_dsp_zarni_tuned_loop(loop, correction, scale);
    if ((tuned >> 8) * share > a_max || tuned - (tuned >> 8) * share > b_max)
        tuned = loop;
    *a = (tuned >> 8) * share;
    *b = tuned - *a;
    synth_dsp_zarni_split_fit(a, a_max, b, b_max);
}

// A full buffer up to 93.75 Hz, halved for every octave above, so the read
// position never moves more than a few entries per sample.
uint32_t synth_dsp_zarni_pluck_shift(uint32_t inc)
{
    uint32_t s = 0;
    if (inc > 0x800000u)
    {
        bool more = true;
        while (more)
        {
            more = inc > 0x1000001u;
            inc >>= 1;
            ++s;
        }
    }
    return s;
}

float synth_dsp_zarni_blow_gain(float level)
{
    return level < 0.25f ? 7.629627e-6f : 4.0711693e-5f * level - 2.5482955e-6f;
}

int32_t synth_dsp_zarni_flute_noise(int32_t pressure16)
{
    return synth_dsp_zarni_s16(2100 - (pressure16 >> 4));
}

int32_t synth_dsp_zarni_flute_highpass(int32_t m)
{
    // From middle C up the corner stays at 1 - 41/4096 (about 76 Hz);
    // below, it falls with the pitch, as a fixed fraction of the note.
    constexpr int32_t middle_c = 60 * 128;
    constexpr int32_t fixed = 65536 - 41 * 16;
    if (m >= middle_c)
        return fixed;
    const uint64_t d = (uint64_t) (65536 - fixed) * synth_dsp_zarni_pitch_delay(middle_c) / synth_dsp_zarni_pitch_delay(m);
    return 65536 - (int32_t) (d < 1 ? 1 : d);
}

// ---------------------------------------------------------------------------
// Plucked string
// ---------------------------------------------------------------------------
namespace {

// A pluck used to fill part of the string's period (the pluck position's
// share of it) with noise, which gives each harmonic a share of chance: the
// fundamental's share of a few hundred noise samples varies by some 10 dB
// from one pluck to the next, and now and then falls 30 dB under a higher
// harmonic, so that the note reads as another pitch. A pluck now writes one
// whole period with every harmonic at the level that noise over the plucked
// share gives it on average, so every pluck has the same spectrum; it is read
// from a random point of the period, so no two plucks are quite alike.
//
// Table j holds one period of 1024 >> j entries with harmonics 1 to
// (512 >> j) - 1 at amplitude 1, phases drawn once from a fixed sequence
// (harmonic k has the same phase in every table).
struct pluck_periods_t
{
    static constexpr int tables = 11; // shifts 0 to 10, down to a period of one entry
    float x[tables][synth_dsp_osc_zarni_pluk::BUFFER];

    pluck_periods_t()
    {
        constexpr int size = synth_dsp_osc_zarni_pluk::BUFFER;
        static double sum[tables][size]; // once, at start-up: off the stack
        uint64_t lcg = 0x9E3779B97F4A7C15ull;
        for (int k = 1; k < size / 2; ++k)
        {
            const double phase = synth_dsp_next_fixed_phase(&lcg);
            for (int j = 0; j < tables && k < (size >> j) / 2; ++j)
                synth_dsp_add_harmonic(sum[j], size >> j, k, phase);
        }
        for (int j = 0; j < tables; ++j)
            for (int i = 0; i < size; ++i)
                x[j][i] = (float) sum[j][i];
    }
};

// Built with the program, before any audio runs.
const pluck_periods_t pluck_periods;

// The gain of a table of n entries that gives each harmonic the energy of
// `plucked` values of 16-bit noise on average: |X_k|^2 = plucked / 3 32768^2
// against (n / 2)^2 for a harmonic of amplitude 1.
float pluck_level(uint32_t plucked, uint32_t n)
{
    return 32768.0f * 3.0f * 2.0f * std::sqrt((float) plucked * (1.0f / 3.0f)) / (float) n;
}

} // namespace

void synth_dsp_osc_zarni_pluk::render(synth_dsp_osc_context_t* c)
{
    const int32_t k = synth_dsp_zarni_inverse16(synth_dsp_zarni_param(c, 4, &damping_smoother));
    const int32_t pos16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &position_smoother));
    const int32_t m = fixed_pitch(c);
    const uint32_t inc = synth_dsp_zarni_pitch_increment(m < 16383 ? m : 16383) & ~1u;
    const float level = synth_dsp_zarni_level(c);
    if (synth_dsp_zarni_triggered(c, TRIGGER_BYTE) && level != 0.0f)
    {
        amplitude = level;
        active = (active + 1) % 3;
        string_t& s = strings[active];
        s.shift = synth_dsp_zarni_pluck_shift(inc);
        s.size = (uint32_t) BUFFER >> s.shift;
        s.mask = s.size - 1;
        s.position = 0;
        s.pluck_increment_2 = 2 * inc;
        s.increment = inc;
        s.plucked = ((((uint32_t) (3 * pos16) >> 1) + 8192) * s.size) >> 16;
        s.fill = s.size;
        s.start = (synth_random_next() >> 16) & s.mask;
        s.pluck_level = pluck_level(s.plucked, s.size);
    }
    string_t& a = strings[active];
    a.increment = a.pluck_increment_2 < inc ? a.pluck_increment_2 : inc;

    // Damping: above k = 16383 each entry takes a share of the averaging, a
    // loss factor below it that grows toward low pitches. The share once
    // came from random skips of the averaging, which made each harmonic's
    // decay, and the level the string's mean wandered to, a matter of
    // chance (a note rang on as a constant offset or died within half a
    // second); every entry now takes the skips' average.
    const int32_t skip_limit = 131072 - 31 * (k >> 3);
    const int64_t share = (skip_limit + 1 < 65536 ? skip_limit + 1 : 65536) / 2; // of the next entry, of 65536
    int32_t loss = 0;
    if (k <= 16383)
    {
        const int32_t low = 4096 - (int32_t) (inc >> 14);
        loss = ((16384 - k) * (low > 256 ? low : 256)) >> 14;
    }
    const bool skips = k >= 16384;
    // Once the voice's envelope has closed, a damper rests on the strings:
    // at the least damping they are nearly lossless and would ring for a
    // minute. It takes 1/8 per pass, rounded toward zero, so they fall to
    // exactly 0.
    const bool damped = c->gate == 0;
    // Each pass of the averaging moves the string's content half an entry
    // (times the share of entries averaged) toward the read position, which
    // shortens the period; the phase runs slower by that much, so the string
    // plays its pitch at every buffer size.
    const uint64_t averaged = skips ? (uint64_t) skip_limit + 1 : 65536;
    uint32_t played[3];
    for (int j = 0; j < 3; ++j)
    {
        const uint64_t whole = (uint64_t) 65536 << (11 - strings[j].shift);
        played[j] = (uint32_t) ((uint64_t) strings[j].increment * whole / (whole + (averaged < 65536 ? averaged : 65536)));
    }

    // The averaging passes a constant on unchanged, so nothing takes an
    // offset out of a string: a pluck leaves one (the entry averaged first
    // weighs only 1 - share in the loop, so a period of zero mean holds
    // share / (size - share) of that entry), and so does every change of the
    // share while the string rings. Once a high note had died, the offset was
    // all that was left of it, for as long as the key was held. It is the sum
    // over the loop, the oldest entry weighed 1 - share, over size - share;
    // taking it off every entry leaves the string's other components as they
    // are.
    for (int j = 0; j < 3; ++j)
    {
        string_t& s = strings[j];
        if (s.size == 0 || s.fill > 0)
            continue;
        const int64_t q = s.sum * 65536 - share * buffer[j][s.position];
        const int64_t den = (int64_t) s.size * 65536 - share;
        const int64_t offset = q >= 0 ? (q + den / 2) / den : -((-q + den / 2) / den);
        if (offset == 0)
            continue;
        for (uint32_t i = 0; i <= s.size; ++i)
            buffer[j][i] -= (int32_t) offset;
        s.sum -= offset * s.size;
    }

    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        int32_t sum = 0;
        for (int j = 0; j < 3; ++j)
        {
            string_t& s = strings[j];
            int32_t* b = buffer[j];
            if (s.fill > 0)
            {
                // The pluck's period, written back to front: over the first
                // `plucked` entries a quarter of what the string held stays
                // under it, beyond them all of it.
                --s.fill;
                const float x = (float) b[s.fill] * (1.0f / kFine);
                const float e = pluck_periods.x[s.shift][(s.fill + s.start) & s.mask] * s.pluck_level;
                const float v = s.fill < s.plucked ? (x + e) * 0.25f * amplitude : x + e * 0.25f * amplitude;
                const float y = v < -32767.0f ? -32767.0f : v > 32767.0f ? 32767.0f : v;
                b[s.fill] = (int32_t) (y * kFine);
                if (s.fill == 0)
                {
                    b[s.size] = b[0]; // the entry after the last, for reads between them
                    s.sum = 0;
                    for (uint32_t i = 0; i < s.size; ++i)
                        s.sum += b[i];
                }
                sum += (int32_t) y;
                continue;
            }
            s.phase += played[j];
            const uint32_t target = ((s.phase >> (s.shift + 22)) + 2) & s.mask;
            for (uint32_t i = s.position; i != target; i = (i + 1) & s.mask)
            {
                const int32_t before = b[i];
                if (skips)
                {
                    // Rounded to nearest: rounding toward zero would take
                    // half a step off every entry on every pass, a decay of
                    // its own that cuts a quiet high note short. Even so the
                    // string holds 8 bits below the output's 16: rounded to
                    // whole output steps, a quiet high note rang 6 to 14
                    // cents flat.
                    b[i] = (int32_t) (((int64_t) b[i] * (65536 - share) + (int64_t) b[(i + 1) & s.mask] * share + 32768) >> 16);
                }
                else
                {
                    int32_t avg = (b[i] + b[(i + 1) & s.mask]) / 2;
                    if (loss != 0)
                        avg = (int32_t) (((int64_t) avg * (32768 - loss)) >> 15);
                    b[i] = avg;
                }
                if (damped)
                    b[i] = b[i] * 7 / 8;
                s.sum += b[i] - before;
                if (i == 0)
                    b[s.size] = b[0];
            }
            s.position = target;
            const uint32_t p = s.phase >> s.shift;
            const uint32_t i = p >> 22;
            const int64_t d = (int64_t) ((p >> 6) & 0xFFFFu) * (b[i + 1] - b[i]);
            sum += synth_dsp_zarni_s16((int32_t) ((b[i] + (d >> 16)) / kFine));
        }
        c->out[n] = (float) synth_dsp_zarni_clamp16(sum) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Bowed string
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_bowd::render(synth_dsp_osc_context_t* c)
{
    const int32_t f16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &friction_smoother));
    const int32_t p16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &position_smoother));
    const int32_t slope = 172 - (int8_t) (f16 >> 8);
    const uint32_t b = (uint32_t) (p16 >> 9) + 6;
    const int32_t m = fixed_pitch(c);
    // The loop is tuned for the pitch it plays after any halving.
    const uint32_t period = synth_dsp_zarni_pitch_delay(m);
    const int32_t octaves = synth_dsp_zarni_split_octaves(period, b, 0x3FF0000u, 0xFFF0000u);
    uint32_t bridge_delay, nut_delay;
    synth_dsp_zarni_tuned_split(period >> octaves, synth_dsp_zarni_loop_correction(tuning, m + 1536 * octaves),
                                65536, b, &bridge_delay, 0x3FF0000u, &nut_delay, 0xFFF0000u);
    const float level = synth_dsp_zarni_level(c);
    const int32_t velocity = (int32_t) (level * 5242.0f);
    const float gain = level * kScale;

    uint32_t w = write;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        // The lines hold 16 bits (the 8 bits of the wave and 8 below):
        // with 8 alone the stick-slip locked its period to whole samples,
        // several cents off at the top, by a bow speed or position apart.
        const int32_t r_bridge = synth_dsp_zarni_line_read(bridge, 1023u, w, bridge_delay);
        const int32_t r_nut = synth_dsp_zarni_line_read(nut, 4095u, w, nut_delay);
        lowpass = (int32_t) (((int64_t) lowpass * 18022 + (int64_t) r_bridge * 14008) >> 15);
        const int32_t x = lowpass + r_nut + velocity;
        int32_t mag = (x * slope) >> 5;
        mag = mag < 0 ? -mag : mag;
        if (mag > 131071)
            mag = 131071;
        // The friction curve read between its entries.
        const int32_t i = mag >> 9, e = mag & 511;
        const int32_t f0 = synth_dsp_zarni_bow_friction_table[i];
        const int32_t f1 = synth_dsp_zarni_bow_friction_table[i < 256 ? i + 1 : 256];
        const int32_t friction = f0 + (((f1 - f0) * e) >> 9);
        const int32_t y = (int32_t) (((int64_t) friction * x) >> 15);
        nut[w & 4095u] = (int16_t) (y - lowpass);
        bridge[w & 1023u] = (int16_t) (y - r_nut);
        const int64_t body = (((int64_t) body1 * 6948) >> 12) + (((int64_t) body2 * -2959) >> 12)
                             + (((int64_t) r_bridge * 6553) >> 15);
        const int32_t s = synth_dsp_zarni_sat16(body - body2);
        body2 = body1;
        body1 = (int32_t) body;
        c->out[n] = (float) s * gain;
        ++w;
    }
    write = w & 4095u;
}

// ---------------------------------------------------------------------------
// Reed
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_blow::render(synth_dsp_osc_context_t* c)
{
    const int32_t pressure = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &pressure_smoother));
    const int32_t geometry = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &geometry_smoother));
    const float level = synth_dsp_zarni_level(c);
    const int32_t breath_level = (uint16_t) breath_pressure(level, 26214.0f);
    const int32_t m = fixed_pitch(c);
    // The reed's loop is the bore there and back through the averaging of
    // two reads, half a sample each way.
    uint32_t d = (synth_dsp_zarni_pitch_delay(m) >> 1) - 0x8000u;
    while (d > 0x7FF0000u)
        d >>= 1;
    int32_t filter_index = ((m + (geometry >> 1)) >> 7) - 64;
    filter_index = filter_index < 0 ? 0 : filter_index > 127 ? 127 : filter_index;
    const int32_t coefficient = synth_dsp_zarni_body_filter_table[filter_index];
    const int32_t noise = (uint16_t) (28000 - (pressure >> 1));
    const float gain = synth_dsp_zarni_blow_gain(level);

    uint32_t k = write;
    int32_t y = body;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int32_t r = synth_dsp_zarni_random_high(synth_random_next());
        const int32_t breath = breath_level + ((breath_level * ((noise * r) >> 15)) >> 15);
        const int32_t read = (int32_t) (synth_dsp_zarni_line_weighted(bore, 2047u, k, d) >> 17);
        const int32_t u = (((previous_read + read) * -3891) >> 12) - breath;
        int32_t e = (u * -1229) >> 12;
        e = e < -55705 ? -55705 : e > 9829 ? 9829 : e;
        const int32_t reed = (int32_t) (((int64_t) synth_dsp_zarni_s16(e + 22938) * u) >> 15);
        const int32_t s = synth_dsp_zarni_sat16((int64_t) breath + reed);
        bore[k & 2047u] = (int16_t) s;
        y = synth_dsp_zarni_s16((coefficient * s + y * (4096 - coefficient)) >> 12);
        c->out[n] = (float) y * gain;
        previous_read = read;
        ++k;
    }
    body = (int16_t) y;
    write = k & 2047u;
}

// ---------------------------------------------------------------------------
// Flute
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_flut::start_note(uint32_t loop)
{
    std::memset(jet, 0, sizeof jet);
    previous_lowpass = highpass = lowpass = 0;
    write = 0;
    // The loop holds two periods; the sine runs back from the write
    // position, a phase of 2^32 per period.
    const uint32_t increment = (uint32_t) (((uint64_t) 1 << 49) / (loop > 0x20000u ? loop : 0x20000u));
    uint32_t phase = 0;
    for (uint32_t i = 1; i <= 4096; ++i)
    {
        phase -= increment;
        bore[(0u - i) & 4095u] = (int8_t) (START_LEVEL * synth_dsp_sine_table[phase >> 22]);
    }
}

void synth_dsp_osc_zarni_flut::render(synth_dsp_osc_context_t* c)
{
    const int32_t pressure = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &pressure_smoother));
    const int32_t geometry = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &geometry_smoother));
    const float level = synth_dsp_zarni_level(c);
    const int32_t breath = 2 * breath_pressure(level, 17039.0f);
    const int32_t z = synth_dsp_zarni_flute_noise(pressure);
    const int32_t m = fixed_pitch(c);
    const uint32_t loop = 2 * synth_dsp_zarni_pitch_delay(m);
    const int32_t step = geometry >> 10;
    const uint32_t share = (uint32_t) ((step < 0 ? 0 : step > 31 ? 31 : step) + 48);
    const int32_t octaves = synth_dsp_zarni_split_octaves(loop, share, 0x3FF0000u, 0xFFF0000u);
    uint32_t jet_delay, bore_delay;
    synth_dsp_zarni_tuned_split(loop >> octaves,
                                synth_dsp_zarni_flute_correction(tuning, m + 1536 * octaves, pressure),
                                geometry_tuning[share - 48], share, &jet_delay, 0x3FF0000u, &bore_delay, 0xFFF0000u);
    const int32_t coefficient = synth_dsp_zarni_body_filter_table[m >> 7];
    const int32_t highpass_pole = synth_dsp_zarni_flute_highpass(m + 1536 * octaves);

    // Which partial the jet locks to (the fundamental or, at low pitches,
    // an out-of-tune twelfth) depends on the state it starts from: what the
    // last note left in the lines, and even the breath noise's draws at the
    // onset. A note starts with the jet line empty and the bore holding a
    // sine at the note's period, so it settles on its fundamental whatever
    // came before.
    if (c->retrigger != 0)
        start_note(jet_delay + bore_delay);

    if (c->gate != 0)
        run<false>(c, breath, z, coefficient, highpass_pole, jet_delay, bore_delay);
    else
        run<true>(c, breath, z, coefficient, highpass_pole, jet_delay, bore_delay);
}

template <bool Resting>
void synth_dsp_osc_zarni_flut::run(synth_dsp_osc_context_t* c, int32_t breath, int32_t z, int32_t coefficient,
                                   int32_t highpass_pole, uint32_t jet_delay, uint32_t bore_delay)
{
    // The loop's shifts round down, and without breath a negative rest
    // stays: the bore holds -1 and the output a constant -64/32767. Once the
    // voice's envelope has closed, they round toward zero, so the bore rings
    // out to exactly 0.
    auto shift = [](int64_t x, int s) -> int64_t {
        if constexpr (Resting)
            return x / ((int64_t) 1 << s);
        else
            return x >> s;
    };
    uint32_t w = write;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const int32_t h = synth_dsp_zarni_line_read(bore, 4095u, w, bore_delay);
        int64_t jet_position = (synth_dsp_zarni_line_weighted(jet, 1023u, w, jet_delay) >> 7) & ~(int64_t) 511;
        jet_position = jet_position < 0 ? 0 : jet_position > 65535 ? 65535 : jet_position;
        const int32_t r = synth_dsp_zarni_random_high(synth_random_next());
        lowpass = (int32_t) shift((int64_t) (4096 - coefficient) * lowpass - (int64_t) (coefficient << 9) * h, 12);
        highpass = (int32_t) (lowpass - previous_lowpass + shift((int64_t) highpass * highpass_pole, 16));
        const int32_t half = (int32_t) shift(highpass, 1);
        const int32_t noise = (((r * z) >> 12) * breath) >> 15;
        jet[w & 1023u] = (int8_t) shift(breath + noise - half, 9);
        bore[w & 4095u] = (int8_t) shift(half + synth_dsp_zarni_jet_table[jet_position >> 8], 9);
        c->out[n] = (float) synth_dsp_zarni_clamp16(h * 64) * kScale;
        previous_lowpass = lowpass;
        ++w;
    }
    write = (uint16_t) w;
}
