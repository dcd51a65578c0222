#pragma once
#include <cstdint>

// Five formants of a voice from two continuous controls: vowel (A, E, I, O,
// U at 0, 0.25, 0.5, 0.75, 1) and age (old to young). Writes the amplitudes
// of formants 1-5 (16384 = 1.0), then their phase increments (read from
// synth_dsp_zarni_svf_cutoff_table).
void synth_dsp_formant_step(int16_t output[10], float vowel, float age);

// Formant grid by age row and vowel: five pitches in 1/128 semitone, then
// five amplitudes.
extern const int16_t synth_dsp_formant_grid[5][5][10];
