#pragma once
#include <cstddef>
#include <cstdint>

// Shared read-only lookup tables of the engine, the modules and the value
// formatters. A displayed value and the sound read the same numbers.
//
// The computed tables live in resources/generated/dsp_tables.cpp, written by
// tools/dsp_tables (the rule of every table is stated there). Tables read
// with linear interpolation carry a guard entry so that a read at the last
// position never touches memory past the end.

// Phase increment per sample at 48000 Hz of MIDI note n = 0..128.
extern const float synth_dsp_note_increment_table[129];
// 2^(i / (255 * 12)): entry 255 is one semitone.
extern const float synth_dsp_fine_ratio_table[256];
// 2^((i - 128) / 12): entry 128 is 1.0.
extern const float synth_dsp_ratio_semitone_table[256];
// 2^(i / 3072): 1/256 semitone steps.
extern const float synth_dsp_ratio_fine_table[256];
// 10^(i / 64), i = 0..256, plus a guard equal to entry 256.
extern const float synth_dsp_decades_table[258];
// sin(2 pi i / 1024), i = 0..1280 (a cosine reads 256 entries further on),
// plus a guard equal to entry 1280.
extern const float synth_dsp_sine_table[1282];
// sin(2 pi i / 128), i = 0..128, plus a guard equal to entry 128.
extern const float synth_dsp_sine128_table[130];

// Modulation curves over 0..63; entry 64 repeats 1.0.
extern const float synth_dsp_curve_exp_table[65];
extern const float synth_dsp_curve_log_table[65];
extern const float synth_dsp_curve_linear_table[65];

// Smoothing time in blocks for a 0..127 control; entry 128 repeats entry 127.
extern const float synth_dsp_smoothing_time_table[129];
// 1 / smoothing time, entry 0 = 1.0.
extern const float synth_dsp_smoothing_recip_table[129];
// Per-block one-pole coefficient 0.001^(1 / smoothing time), entry 0 = 0.
extern const float synth_dsp_glide_coef_table[129];

// Per-block envelope increment for a segment time position 0..256
// (0.5 at 0 = 2 ms, 0.000125 at 256 = 8 s), plus a guard equal to entry 256.
extern const float synth_dsp_envelope_time_table[258];

// 32-bit phase increments per 1 ms block (full cycle 2^32).
// LFO rate: 1/15 Hz at 0 to 150 Hz at 256.
extern const int32_t synth_dsp_lfo_rate_table[257];
// Slow LFO: one cycle in about 87,652 s at 0 to one per second at 256.
extern const uint32_t synth_dsp_slow_lfo_rate_table[257];

// Clock ticks (24 per quarter note) of 4/1, 3/1, 2/1, 1/1, 1/2, 1/2T, 1/4,
// 1/4T, 1/8, 1/8T, 1/16, 1/16T, 1/32, 1/32T.
extern const uint64_t synth_dsp_tempo_division_table[14];

// Envelope segment curves indexed by phase * 256, plus a guard entry:
// linear i/256, convex (i/256)^3.32, concave (1 - e^(-4i/256)) / (1 - e^-4).
extern const float synth_dsp_envelope_linear_table[258];
extern const float synth_dsp_envelope_convex_table[258];
extern const float synth_dsp_envelope_concave_table[258];

// LFO wave tables, 1024 points plus the closing entry, signed 16-bit.
extern const int16_t synth_dsp_lfo_sine_table[1025];
extern const int16_t synth_dsp_lfo_shaping_table[1025];
extern const int16_t synth_dsp_lfo_folding_table[1025];

// Stretch step of the modal resonator's partials over structure 0..256,
// plus the repeated last entry.
extern const float synth_dsp_stiffness_table[258];
// arctan(2^(-i/12)) / pi: delay in periods that the string's critically
// damped loop low-pass adds i semitones below its cutoff; plus a guard.
extern const float synth_dsp_string_filter_delay_table[258];

// Macro-oscillator family tables shared with the comb filter and the formant
// step. Cutoff: 32767 * 2 sin(pi f(i) / 48000) by semitone, limited to 25078.
extern const uint16_t synth_dsp_zarni_svf_cutoff_table[257];
// 2^27 * 48000 / f(116 + i/8): the period of that pitch, 16.16 fixed point
// times 2^11.
extern const uint32_t synth_dsp_zarni_delay_table[97];
// 32767 tanh(2x) / tanh(2), x = (i - 128) / 128.
extern const int16_t synth_dsp_zarni_soft_clip_table[257];

// ---------------------------------------------------------------------------
// Reads
// ---------------------------------------------------------------------------

// Linear interpolation in a table of n entries at position y
// (0 <= y <= n - 1). The position is clamped to the table, so no read leaves
// it; NaN reads entry 0.
inline float synth_dsp_table_lerp(const float* table, size_t n, float y)
{
    if (!(y > 0.0f))
        return table[0];
    if (y >= (float) (n - 1))
        return table[n - 1];
    const size_t i = (size_t) y;
    const float f = y - (float) i;
    return table[i] + (table[i + 1] - table[i]) * f;
}

template <size_t N>
inline float synth_dsp_table_lerp(const float (&table)[N], float y)
{
    static_assert(N >= 2, "interpolated table needs two entries");
    return synth_dsp_table_lerp(&table[0], N, y);
}

// Increment read from a 257-entry rate table at c = 0..65535: entry c >> 8,
// interpolated toward the next by half the difference times (c & 255) >> 7,
// in integer arithmetic with arithmetic shifts.
inline int32_t synth_dsp_rate_table_read(const int32_t* table, uint32_t c)
{
    const uint32_t i = (c >> 8) & 0xFF;
    const int64_t half = (int64_t) ((table[i + 1] - table[i]) >> 1);
    return (int32_t) (table[i] + ((half * (int64_t) (c & 0xFF)) >> 7));
}

inline uint32_t synth_dsp_rate_table_read(const uint32_t* table, uint32_t c)
{
    const uint32_t i = (c >> 8) & 0xFF;
    const int64_t half = ((int64_t) table[i + 1] - (int64_t) table[i]) >> 1;
    return (uint32_t) ((int64_t) table[i] + ((half * (int64_t) (c & 0xFF)) >> 7));
}

// Ratio of a semitone position k (0 <= k < 256, 128 = unison), without
// interpolation: 2^((k - 128) / 12) to within 1/256 semitone.
inline float synth_dsp_semitone_ratio(float k)
{
    if (!(k > 0.0f))
        k = 0.0f;
    if (k > 255.99609f)
        k = 255.99609f;
    const int n = (int) k;
    const int f = (int) ((k - (float) n) * 256.0f);
    return synth_dsp_ratio_semitone_table[n] * synth_dsp_ratio_fine_table[f > 255 ? 255 : f];
}

// Phase increment per sample of a fractional MIDI note (clamped to 0..128):
// the integer part indexes the note table, the fraction times 256 the fine
// table.
inline float synth_dsp_note_increment(float note)
{
    if (!(note > 0.0f))
        note = 0.0f;
    if (note > 128.0f)
        note = 128.0f;
    const int n = (int) note;
    const int f = (int) ((note - (float) n) * 256.0f);
    return synth_dsp_note_increment_table[n] * synth_dsp_fine_ratio_table[f > 255 ? 255 : f];
}
