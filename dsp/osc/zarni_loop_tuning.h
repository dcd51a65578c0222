#pragma once
// How much the bowed string's and the flute's loops are shortened at each
// pitch so that they play on the grid: the delay that the loops' filters and
// junctions add there, measured by rendering the models
// (tools/zarni_pitch_calibration writes resources/generated/zarni_loop_tuning.cpp).
#include <cstdint>

// A column holds the correction at pitch k in 16.16 samples for k = 0..127;
// entry 128 repeats entry 127. Between pitches it is interpolated.
constexpr int SYNTH_DSP_ZARNI_TUNING_ENTRIES = 129;
// Bowed string (at its default friction and position), taken off the period
// (bridge plus nut line).
extern const int32_t synth_dsp_zarni_bow_tuning_table[SYNTH_DSP_ZARNI_TUNING_ENTRIES];
// Flute (at its default geometry), taken off the jet and bore lines' total
// of two periods: one column for each of the pressure bytes below (its breath
// noise moves the pitch, most at the noisiest end).
constexpr int SYNTH_DSP_ZARNI_FLUTE_PRESSURES = 3;
inline constexpr int32_t synth_dsp_zarni_flute_tuning_pressures[SYNTH_DSP_ZARNI_FLUTE_PRESSURES] = {0, 32, 127};
extern const int32_t
    synth_dsp_zarni_flute_tuning_table[SYNTH_DSP_ZARNI_FLUTE_PRESSURES * SYNTH_DSP_ZARNI_TUNING_ENTRIES];

// Flute geometry: the jet's share of the loop (48..79 of 256) detunes the
// jet's loop and the bore's against each other, by tens of cents at either
// end. Entry share - 48 scales the corrected loop, in 1/65536 (65536 at the
// default share 64, where the pitch columns were measured).
constexpr int SYNTH_DSP_ZARNI_FLUTE_SHARES = 32;
extern const uint32_t synth_dsp_zarni_flute_geometry_table[SYNTH_DSP_ZARNI_FLUTE_SHARES];

// The correction of one column at fixed pitch m (1/128 semitone; beyond the
// column its last entry holds).
inline int64_t synth_dsp_zarni_loop_correction(const int32_t* column, int32_t m)
{
    if (m < 0)
        m = 0;
    if (m > 127 * 128)
        m = 127 * 128;
    const int32_t k = m >> 7, f = m & 127;
    return column[k] + (((int64_t) column[k + 1] - column[k]) * f >> 7);
}

// The flute's correction at fixed pitch m and 16-bit pressure p (0..32767),
// interpolated between the pressure columns.
inline int64_t synth_dsp_zarni_flute_correction(const int32_t* table, int32_t m, int32_t p)
{
    int i = 0;
    int32_t lo = 0, hi = 0;
    for (; i < SYNTH_DSP_ZARNI_FLUTE_PRESSURES - 2; ++i)
    {
        hi = synth_dsp_zarni_flute_tuning_pressures[i + 1] * 32767 / 127;
        if (p <= hi)
            break;
    }
    lo = synth_dsp_zarni_flute_tuning_pressures[i] * 32767 / 127;
    hi = synth_dsp_zarni_flute_tuning_pressures[i + 1] * 32767 / 127;
    p = p < lo ? lo : p > hi ? hi : p;
    const int64_t a = synth_dsp_zarni_loop_correction(table + i * SYNTH_DSP_ZARNI_TUNING_ENTRIES, m);
    const int64_t b = synth_dsp_zarni_loop_correction(table + (i + 1) * SYNTH_DSP_ZARNI_TUNING_ENTRIES, m);
    return a + (b - a) * (p - lo) / (hi - lo);
}

// A loop of `period` (16.16 samples) less `correction`, times scale / 65536
// (at most 2^17), never shorter than one sample.
inline uint32_t synth_dsp_zarni_tuned_loop(uint32_t period, int64_t correction, uint32_t scale = 65536)
{
    const int64_t loop = (((int64_t) period - correction) * scale) >> 16;
    return loop < 0x10000 ? 0x10000u : loop > 0xFFFFFFFF ? 0xFFFFFFFFu : (uint32_t) loop;
}
