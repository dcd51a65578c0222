#include "dsp/osc/zarni_wavetable.h"

namespace {

constexpr float kScale = SYNTH_DSP_ZARNI_OUTPUT_SCALE;

uint32_t block_increment(const synth_dsp_osc_context_t* c)
{
    return synth_dsp_zarni_increment(synth_dsp_osc_increment(synth_dsp_zarni_pitch(c)));
}

// Crossfade of two 16-bit readings by a 16-bit weight, taken as 16-bit.
int32_t fade(int32_t a, int32_t b, uint32_t f)
{
    return synth_dsp_zarni_s16((int32_t) (a + (((int64_t) (b - a) * f) >> 16)));
}

int32_t read_pair(const synth_dsp_zarni_wave_pair_t& w, uint32_t p)
{
    return fade(synth_dsp_zarni_wave_read(w.a, p), synth_dsp_zarni_wave_read(w.b, p), w.fade);
}

} // namespace

// ---------------------------------------------------------------------------
// Swept wavetables
// ---------------------------------------------------------------------------
synth_dsp_zarni_wave_pair_t synth_dsp_zarni_wtbl_waves(int table, int32_t s16)
{
    const uint8_t* def = synth_dsp_zarni_wavetable_defs[table];
    const uint32_t position = (uint32_t) (2 * s16) * def[0];
    const uint32_t k = position >> 16;
    return {def[k + 1], def[k + 2], position & 0xFFFEu};
}

void synth_dsp_osc_zarni_wtbl::render(synth_dsp_osc_context_t* c)
{
    // The wavetable byte is read unsmoothed, with a hysteresis of a quarter
    // of one byte step.
    const float v = synth_dsp_param(c->record, WAVETABLE_BYTE, c->slots);
    const int32_t w = v >= 127.0f ? 32767 : (int32_t) (v * 255.99219f);
    const int32_t moved = w - last_table_value;
    if (moved > 64 || moved < -64)
    {
        last_table_value = (int16_t) w;
        table = (w * 20) >> 15;
    }
    sweep = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &sweep_smoother));
    const synth_dsp_zarni_wave_pair_t waves = synth_dsp_zarni_wtbl_waves(table, sweep);
    const uint32_t inc = block_increment(c);
    const uint32_t d = inc & ~1u, h = inc >> 1;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        // Two reads per sample, at the midpoint and at the new phase.
        const uint32_t mid = phase + h;
        phase += d;
        c->out[i] = (float) ((read_pair(waves, phase) >> 1) + (read_pair(waves, mid) >> 1)) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Wave map
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_wmap::render(synth_dsp_osc_context_t* c)
{
    const int32_t x = (int32_t) (synth_dsp_zarni_param(c, 4, &x_smoother) * 32767.0f) * 15;
    const int32_t y = (int32_t) (synth_dsp_zarni_param(c, 5, &y_smoother) * 32767.0f) * 15;
    // Index 0..14, so the upper neighbour is at most 15.
    x_index = (uint16_t) ((x >> 15) & 31);
    y_index = (uint16_t) ((y >> 15) & 31);
    x_fraction = (uint16_t) ((2 * x) & 0xFFE0);
    y_fraction = (uint16_t) ((2 * y) & 0xFFE0);
    const uint8_t* column = synth_dsp_zarni_wave_map + 16 * x_index + y_index;
    const synth_dsp_zarni_wave_pair_t near{column[0], column[1], y_fraction};
    const synth_dsp_zarni_wave_pair_t far{column[16], column[17], y_fraction};
    const uint32_t inc = block_increment(c) & ~1u;
    const uint32_t xf = x_fraction;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        phase += inc;
        const int64_t p = read_pair(near, phase), q = read_pair(far, phase);
        // Half the scale of the other members.
        c->out[i] = (float) (int32_t) ((q * xf + p * (xf ^ 0xFFFFu)) >> 17) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Wave line
// ---------------------------------------------------------------------------
void synth_dsp_osc_zarni_wlin::render(synth_dsp_osc_context_t* c)
{
    // Over each block the wave fades from the previous block's position to
    // the current one.
    const int32_t g16 = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &wavetable_smoother));
    const int32_t sum = 3 * position + 2 * g16;
    const uint8_t wave_a = synth_dsp_zarni_wave_line[(previous_position >> 9) & 63];
    position = sum >> 2;
    previous_position = sum >> 3;
    const uint8_t wave_b = synth_dsp_zarni_wave_line[(position >> 10) & 63];
    const uint32_t place = (uint32_t) (position << 6) & 0xFFFFu;
    interpolation = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 5, &interpolation_smoother));
    const int32_t o = interpolation;
    const uint32_t v = (uint32_t) (8 * o) & 0xFFF8u, vn = v ^ 0xFFFFu;

    const uint8_t* a = synth_dsp_zarni_wave_bank + 129 * (size_t) wave_a;
    const uint8_t* b = synth_dsp_zarni_wave_bank + 129 * (size_t) wave_b;
    auto lin = [&](uint32_t p, uint32_t t) {
        return fade(synth_dsp_zarni_wave_read(wave_a, p), synth_dsp_zarni_wave_read(wave_b, p), t);
    };
    // The waves held over pairs of samples (mask ~1: 64 steps per cycle) or
    // eight (~7: 16 steps).
    auto hold = [&](uint32_t p, uint32_t t, uint32_t mask) {
        const uint32_t k = (p >> 25) & mask;
        return fade((a[k] - 128) * 256, (b[k] - 128) * 256, t);
    };
    auto reading = [&](uint32_t p, uint32_t t) -> int64_t {
        int32_t first, second;
        if (o <= 8191) // stepped to smooth, fading over the block
        {
            first = hold(p, t, ~1u);
            second = lin(p, t);
        }
        else if (o <= 16383) // smooth: time fade to position fade
        {
            first = lin(p, t);
            second = lin(p, place);
        }
        else if (o <= 24575) // smooth back to stepped
        {
            first = lin(p, place);
            second = hold(p, place, ~1u);
        }
        else // 64 to 16 steps
        {
            first = hold(p, place, ~1u);
            second = hold(p, place, ~7u);
        }
        return (int64_t) first * vn + (int64_t) second * v;
    };
    const uint32_t h = block_increment(c) >> 1;
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        const uint32_t p = phase, q = phase + h;
        phase += 2 * h;
        const uint32_t t1 = 1364u * (uint32_t) i, t2 = t1 + 682u;
        const int32_t y1 = (int32_t) (reading(p, t1) >> 16), y2 = (int32_t) (reading(q, t2) >> 16);
        c->out[i] = (float) ((y1 + y2) >> 1) * kScale;
    }
}

// ---------------------------------------------------------------------------
// Four voices
// ---------------------------------------------------------------------------
void synth_dsp_zarni_wtx4_pitches(int32_t m, int32_t c, int32_t pitches[4])
{
    const int k = (c >> 11) & 15;
    const int32_t r = c & 2047;
    // A short fade to the next chord around the middle of each step.
    const uint32_t blend = r <= 959 ? 0u : r >= 1088 ? 65535u : (uint16_t) (c * 512 - 32768);
    pitches[0] = m < 16383 ? m : 16383;
    for (int v = 0; v < 3; ++v)
    {
        const int32_t lo = synth_dsp_zarni_chord_table[k][v], hi = synth_dsp_zarni_chord_table[k + 1][v];
        int32_t p = m + lo + (int32_t) (((int64_t) (hi - lo) * blend) >> 16);
        pitches[v + 1] = p < 128 ? 128 : p > 16383 ? 16383 : p;
    }
}

void synth_dsp_osc_zarni_wtx4::render(synth_dsp_osc_context_t* c)
{
    morph = synth_dsp_zarni_x16(synth_dsp_zarni_param(c, 4, &morph_smoother));
    const int32_t m16 = morph < 0 ? 0 : morph;
    const synth_dsp_zarni_wave_pair_t waves{synth_dsp_zarni_morph_line[m16 / 1024],
                                            synth_dsp_zarni_morph_line[m16 / 1024 + 1],
                                            (uint32_t) (m16 << 6) & 0xFFFFu};
    const int32_t chord = (int32_t) (synth_dsp_zarni_param(c, 5, &chord_smoother) * 32767.0f);
    chord_index = (uint16_t) ((chord >> 11) & 15);
    int32_t pitches[4];
    synth_dsp_zarni_wtx4_pitches(synth_dsp_zarni_fixed_pitch(synth_dsp_zarni_pitch(c)), chord, pitches);
    uint32_t inc[4];
    for (int v = 0; v < 4; ++v)
        inc[v] = synth_dsp_zarni_pitch_increment(pitches[v]);
    for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
    {
        int32_t sum = 0;
        for (int v = 0; v < 4; ++v)
        {
            phase[v] += inc[v];
            sum += read_pair(waves, phase[v]);
        }
        c->out[i] = (float) synth_dsp_zarni_s16(sum >> 2) * kScale;
    }
}
