#pragma once
// Read-only tables of the physical-model, percussion, noise and digital
// macro-oscillators. The computed ones live in
// resources/generated/zarni_model_tables.cpp, written by
// tools/zarni_model_tables (each rule is stated there).
#include <cstdint>

// Bowed string: friction against the bow's slip, 32768 / (1 + (i - 16)/64)^4.
extern const uint16_t synth_dsp_zarni_bow_friction_table[257];
// Reed and flute body filter coefficient by semitone: 32768 min(f / 8800, 0.0875).
extern const uint16_t synth_dsp_zarni_body_filter_table[128];
// Flute jet: the cubic 4096 t^3 - 16384 t, t = i / 64, limited to 32767.
extern const int16_t synth_dsp_zarni_jet_table[257];
// Largest filter-noise cutoff coefficient that stays in range by resonance.
extern const uint16_t synth_dsp_zarni_svf_scale_table[257];
// Two-pole resonator cosine by semitone, 65536 cos(2 pi f / 48000).
extern const uint16_t synth_dsp_zarni_resonator_coefficient_table[129];
// Resonator excitation gain by semitone: an octave more every 8 semitones.
extern const uint16_t synth_dsp_zarni_resonator_gain_table[129];
// Grain envelope rate by density, 2048 * 2^(i / 64).
extern const uint16_t synth_dsp_zarni_grain_rate_table[257];
// Hann window over entries 0..256, silence after it.
extern const uint16_t synth_dsp_zarni_grain_window_table[512];

// In-phase and quadrature amplitude of the four data symbols.
inline constexpr int16_t synth_dsp_zarni_qpsk_symbol_table[4][2] = {
    {23100, 23100}, {-23100, 23100}, {-23100, -23100}, {23100, -23100}};
