#pragma once
// Read-only data of the noise exciters (strike, wind, bow): the impulse
// amplitudes and low-pass coefficients indexed by timbre, the strike's nine
// recorded hits and the wind's noise table. Written by tools/exciter_data
// into resources/generated/exciter_data.cpp (the rules are stated there).
#include <cstddef>
#include <cstdint>

// Timbre index 0..256 of the exciter filter: cutoff f rising exponentially
// from 32 Hz (log2 f = 5 + 0.035036 i) to about 16 kHz.
constexpr int SYNTH_EXCITER_FILTER_POINTS = 257;

struct synth_dsp_exciter_filter_table_t
{
    // Impulse amplitude, 630 at 0 falling nearly exponentially to 1.4674 at
    // 256, so that an impulse through the low-pass peaks at about the same
    // level whatever the cutoff.
    float amplitude[SYNTH_EXCITER_FILTER_POINTS];
    // tan(pi f / 48000): the trapezoidal low-pass coefficient.
    float g[SYNTH_EXCITER_FILTER_POINTS];
    // 1 / (1 + g)^2: its normaliser at damping 2.
    float h[SYNTH_EXCITER_FILTER_POINTS];
};

extern const synth_dsp_exciter_filter_table_t synth_dsp_exciter_filter_table;

// Nine percussive hits, signed 8-bit, from hard (0) to soft (8); hit k spans
// bytes offsets[k] .. offsets[k + 1] - 1.
constexpr int SYNTH_STRIKE_SAMPLE_COUNT = 9;
constexpr size_t SYNTH_STRIKE_SAMPLE_BANK_BYTES = 62729;
static_assert(SYNTH_STRIKE_SAMPLE_BANK_BYTES < 0xFFFF, "a resting strike's position lies past every hit");
extern const int8_t synth_dsp_strike_sample_bank[SYNTH_STRIKE_SAMPLE_BANK_BYTES];
extern const uint64_t synth_dsp_strike_sample_offsets[SYNTH_STRIKE_SAMPLE_COUNT + 1];

// Signed 8-bit noise whose spectrum brightens toward higher offsets at a
// roughly constant level.
constexpr size_t SYNTH_WIND_NOISE_BYTES = 41024;
extern const int8_t synth_dsp_wind_noise_table[SYNTH_WIND_NOISE_BYTES];
