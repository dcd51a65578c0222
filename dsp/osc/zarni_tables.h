#pragma once
// Read-only tables of the fixed-point macro-oscillator family. The computed
// and designed ones live in resources/generated/zarni_tables.cpp, written by
// tools/zarni_tables (each rule is stated there); the wave-index tables below
// are fixed lists. The cutoff, delay and soft-clip tables are shared with the
// engine and live in base/tables.h.
#include <cstdint>

// Phase increment of pitch 116 + i/8 at 48000 Hz, doubled: 2^33 f / 48000.
extern const uint32_t synth_dsp_zarni_increment_table[97];
// One cycle from its minimum: 127 - 32639 cos(2 pi i / 256).
extern const int16_t synth_dsp_zarni_sine_table[257];
// Resonance to damping: 2 (1 - (i/260)^0.25) 32767.
extern const uint16_t synth_dsp_zarni_svf_damp_table[257];
// 32766 tanh(8 (i - 128) / 128).
extern const int16_t synth_dsp_zarni_overdrive_table[257];
// Wave shapers of the folding oscillator.
extern const int16_t synth_dsp_zarni_sine_fold_table[257];
extern const int16_t synth_dsp_zarni_triangle_fold_table[257];
// 15 band-limited pulse trains of 257 entries, densest first; table 14 a sine.
extern const int16_t synth_dsp_zarni_comb_bank[15 * 257];
// 256 single-cycle waves of 128 unsigned 8-bit samples plus the first again;
// 128 is the zero level.
extern const uint8_t synth_dsp_zarni_wave_bank[256 * 129];
// 16 x 16 grid of waves: entry 16 x + y.
extern const uint8_t synth_dsp_zarni_wave_map[256];

// The 20 wavetables: a step count n (16, 8 or 4), then n + 1 waves (the last
// repeated so the top step can interpolate); unused bytes 0.
inline constexpr uint8_t synth_dsp_zarni_wavetable_defs[20][18] = {
    {16, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 15},
    {16, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 31},
    {16, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 47},
    {16, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 63},
    {16, 64, 65, 66, 67, 68, 68, 69, 70, 71, 72, 73, 73, 74, 75, 75, 76, 76},
    {16, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 92},
    {16, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 108},
    {16, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 124},
    {16, 125, 126, 127, 128, 129, 130, 131, 132, 132, 132, 132, 132, 132, 132, 132, 132, 132},
    {16, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 144, 144, 145, 145, 145},
    {16, 146, 147, 148, 149, 150, 151, 151, 151, 152, 152, 152, 152, 153, 153, 153, 153, 153},
    {8, 154, 154, 154, 154, 154, 154, 155, 156, 156, 0, 0, 0, 0, 0, 0, 0, 0},
    {16, 176, 157, 158, 159, 160, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 171},
    {16, 172, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 183, 184, 185, 186, 187, 187},
    {16, 176, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 202},
    {16, 203, 205, 204, 205, 212, 206, 207, 208, 208, 209, 210, 210, 211, 211, 212, 212, 212},
    {8, 213, 213, 213, 214, 215, 216, 217, 218, 219, 0, 0, 0, 0, 0, 0, 0, 0},
    {16, 220, 221, 222, 223, 224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 235},
    {16, 236, 237, 238, 239, 240, 241, 242, 243, 244, 245, 246, 247, 248, 249, 250, 251, 251},
    {4, 252, 253, 254, 255, 254, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
};

// The 64-wave line of the line-scanning oscillator.
inline constexpr uint8_t synth_dsp_zarni_wave_line[64] = {
    187, 179, 154, 155, 135, 134, 137, 19,  24,  3,   8,   66,  79,  25,  180, 174, 64,  127, 198, 15,  10, 7,
    11,  0,   191, 192, 115, 238, 237, 236, 241, 47,  70,  76,  235, 26,  133, 208, 34,  175, 183, 146, 147, 148,
    150, 151, 152, 153, 117, 138, 32,  33,  35,  125, 199, 201, 30,  31,  193, 27,  29,  21,  18,  182};

// The 33-wave morph line of the four-voice oscillator.
inline constexpr uint8_t synth_dsp_zarni_morph_line[33] = {157, 161, 171, 188, 189, 191, 192, 193, 196, 198, 201,
                                                           234, 232, 229, 226, 224, 1,   2,   3,   4,   5,   8,
                                                           12,  32,  36,  42,  47,  252, 254, 141, 139, 135, 174};

// Offsets of voices 2, 3 and 4 in 1/128 semitone; entry 16 is only the upper
// neighbour of entry 15.
inline constexpr int16_t synth_dsp_zarni_chord_table[17][3] = {
    {2, 4, 6},        {16, 32, 48},     {256, 896, 1536}, {384, 896, 1280}, {384, 896, 1536}, {384, 896, 1792},
    {384, 896, 2176}, {896, 1536, 2432}, {896, 1539, 2437}, {512, 896, 2176}, {512, 896, 1792}, {512, 896, 1536},
    {512, 896, 1408}, {640, 896, 1536}, {4, 896, 1536},   {4, 1540, 1536},  {4, 1540, 1536}};
