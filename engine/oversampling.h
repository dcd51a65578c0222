#pragma once
#include <cstdint>

// 2x and 4x oversampling of one 48-sample block: polyphase FIR up-samplers
// and the matching 48-tap decimators. Each oversampled module keeps its own
// states; zeroed states are valid starts.

inline constexpr int synth_dsp_oversampling_block = 48;

struct synth_dsp_upsampler_4x_t
{
    float history[11]; // last inputs, newest first
};

struct synth_dsp_upsampler_2x_t
{
    float history[23]; // last inputs, newest first
};

// The last 48 high-rate samples stored twice in a row, so that 48
// consecutive values can be read without wrapping.
struct synth_dsp_decimator_t
{
    float history[96];
    uint32_t position; // next write cell, 0..47; steps down
};

// Prototype low-pass filters, h[0..47] (symmetric).
extern const float synth_dsp_upsample_4x_taps[48];
extern const float synth_dsp_upsample_2x_taps[48];
extern const float synth_dsp_decimate_4x_taps[48];
extern const float synth_dsp_decimate_2x_taps[48];

// input[48] -> output[192] / output[96]. Input and output must not overlap.
void synth_dsp_upsample_4x(synth_dsp_upsampler_4x_t* state, const float* input, float* output);
void synth_dsp_upsample_2x(synth_dsp_upsampler_2x_t* state, const float* input, float* output);

// input[192] / input[96] -> output[48]. Input and output must not overlap.
void synth_dsp_decimate_4x(synth_dsp_decimator_t* state, const float* input, float* output);
void synth_dsp_decimate_2x(synth_dsp_decimator_t* state, const float* input, float* output);
