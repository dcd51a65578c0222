#include "engine/lfo.h"

#include "base/random_table.h"
#include "base/tables.h"

namespace {

constexpr float kInv32767 = 3.0518509e-5f;

float clamp01(float x)
{
    if (!(x > 0.0f))
        return 0.0f;
    return x < 1.0f ? x : 1.0f;
}

float clamp_bipolar(float x)
{
    if (!(x > -1.0f))
        return -1.0f;
    return x < 1.0f ? x : 1.0f;
}

int16_t saturate16(int32_t x)
{
    return (int16_t) (x > 32767 ? 32767 : x < -32767 ? -32767 : x);
}

int16_t triangle(synth_dsp_lfo_state_t* st, uint32_t c, int16_t v)
{
    const uint32_t s = c & 0xFFFF;
    // A zeroed state (or the modulators' start marker) may match v without
    // slopes ever having been computed: a zero rising slope marks that case.
    if (v != st->triangle_variation || st->triangle_rising == 0)
    {
        if (s < 2)
        {
            st->triangle_rising = 0x8000000u;
            st->triangle_falling = 0x800u;
        }
        else
        {
            st->triangle_rising = 0x8000000u / s;
            st->triangle_falling = 0x8000000u / (0x10000u - s);
        }
        st->triangle_breakpoint = s << 16;
        st->triangle_variation = v;
    }
    const uint32_t phase = st->phase;
    const uint32_t y = phase < st->triangle_breakpoint
        ? (phase >> 12) * st->triangle_rising
        : ((phase - st->triangle_breakpoint) >> 12) * st->triangle_falling + 0x80000000u;
    const uint32_t e = (int32_t) y >= 0 ? (y >> 15) - 0x8000u : (y >> 15) ^ 0x7FFFu;
    return (int16_t) (uint16_t) e;
}

int16_t pulse(const synth_dsp_lfo_state_t* st, uint32_t c)
{
    // Each half lasts at least two increments.
    uint64_t lo = 2ull * st->increment;
    if (lo > 0x7FFFFFFFull)
        lo = 0x7FFFFFFFull;
    const uint32_t lo32 = (uint32_t) lo, hi32 = ~lo32;
    uint32_t threshold = c << 16;
    if (threshold < lo32)
        threshold = lo32;
    if (threshold > hi32)
        threshold = hi32;
    return st->phase < threshold ? 32767 : -32767;
}

int16_t stepped(const synth_dsp_lfo_state_t* st, uint32_t c)
{
    const uint32_t h = ((c & 0xFFFF) * 15) >> 16; // 0..14
    const uint32_t phase = st->phase;
    const uint32_t fold = (phase << 1) ^ (uint32_t) ((int32_t) phase >> 31);
    const uint32_t f = fold >> 16;
    const uint32_t level = (f * (h + 2)) >> 16;
    return (int16_t) (uint16_t) ((level * (0xFFFFu / (h + 1))) ^ 0x8000u);
}

float smooth_random(synth_dsp_lfo_state_t* st, int16_t v)
{
    const uint32_t d = st->phase << 1;
    if (d < st->random_previous_phase)
    {
        st->random_previous = st->random_next;
        st->random_next = synth_random_bipolar();
    }
    st->random_previous_phase = d;
    const float s = clamp_bipolar((float) v * kInv32767);
    const float pos = (float) d * 2.32830644e-10f;
    return clamp_bipolar(st->random_previous + pos * (st->random_next - st->random_previous) * s);
}

} // namespace

int32_t synth_dsp_lfo_table_read(const int16_t* table, uint32_t x)
{
    const uint32_t i = x >> 22;
    const int64_t w = (x >> 6) & 0xFFFF;
    return table[i] + (int32_t) (((int64_t) (table[i + 1] - table[i]) * w) >> 16);
}

int16_t synth_dsp_lfo_sine_variation(synth_dsp_lfo_state_t* st, int16_t v)
{
    const uint32_t x = st->phase;
    const int32_t s = synth_dsp_lfo_table_read(synth_dsp_lfo_sine_table, x);
    if (v > 0)
    {
        // Fold: a gain from 1/16 to 2 on the sine picks a position of the
        // folding table, crossfaded in by v.
        const int32_t g = ((v * 63487) >> 15) + 2048;
        const uint32_t d = (uint32_t) (g * s); // |g * s| < 2^31
        // The signed position -2^31..2^31 maps onto the whole table: flip
        // its sign bit, read as unsigned (never a negative index).
        const int32_t f = synth_dsp_lfo_table_read(synth_dsp_lfo_folding_table, d ^ 0x80000000u);
        return saturate16(s + (int32_t) (((int64_t) (f - s) * v) >> 15));
    }
    // Shape: the phase is mapped so that each quarter reads the shaping table
    // with the sign of the sine in that quarter (rising from 0 to 1, falling
    // back, to -1 and back to 0).
    uint32_t x2;
    if (x < 0x40000000u || x >= 0xC0000000u)
        x2 = (x << 1) - 0x80000000u;
    else
        x2 = (x << 1) ^ 0x7FFFFFFFu;
    const int32_t t = synth_dsp_lfo_table_read(synth_dsp_lfo_shaping_table, x2);
    // v is not negated: a negative v moves the result away from t. The
    // result can pass 16 bits and is saturated.
    return saturate16(s + (int32_t) (((int64_t) (t - s) * v) >> 15));
}

float synth_dsp_lfo_step(synth_dsp_lfo_state_t* st, bool reset, uint8_t* wrapped, const int32_t* increment)
{
    if (reset)
    {
        const double p = (double) clamp01(st->reset_phase) * 4294967296.0;
        st->phase = (uint32_t) ((uint64_t) p & 0xFFFFFFFFull);
        if (wrapped)
            *wrapped = 1;
    }

    uint32_t inc;
    if (increment)
        inc = (uint32_t) *increment;
    else
        inc = (uint32_t) synth_dsp_rate_table_read(synth_dsp_lfo_rate_table, (uint32_t) (clamp01(st->rate) * 65535.0f));
    st->increment = inc;

    const uint32_t before = st->phase;
    st->phase = before + inc;
    if (st->phase < before && wrapped)
        *wrapped = 1;

    const uint32_t c = (uint32_t) (clamp01(st->variation) * 65535.0f);
    const int16_t v = (int16_t) (uint16_t) (c ^ 0x8000u);
    int16_t e;
    switch (st->shape)
    {
    case synth_dsp_lfo_shape_sine: e = synth_dsp_lfo_sine_variation(st, v); break;
    case synth_dsp_lfo_shape_triangle: e = triangle(st, c, v); break;
    case synth_dsp_lfo_shape_pulse: e = pulse(st, c); break;
    case synth_dsp_lfo_shape_stepped: e = stepped(st, c); break;
    case synth_dsp_lfo_shape_random: return smooth_random(st, v);
    default: return 0.0f;
    }
    // -32768 (triangle and stepped minimum) stays at -1.
    return clamp_bipolar((float) e * kInv32767);
}
