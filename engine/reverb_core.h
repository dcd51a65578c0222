#pragma once
#include <cstdint>

// Mono reverberator shared by the general reverb of each voice and the reverb
// effect: a smeared input diffuser of four allpass filters feeding a loop of
// a damping low-pass, two allpass filters and a modulated delay, all in one
// ring of 16,384 floats owned by the caller (65,536 bytes).

inline constexpr int synth_dsp_reverb_ring_size = 16384;

struct synth_dsp_reverb_lfo_t
{
    float s0, s1, k; // sine recurrence (s0, s1) -> (s1, k s1 - s0)
    float unused;
};

struct synth_dsp_reverb_state_t
{
    int32_t write_index; // 0..16383
    float* ring;         // synth_dsp_reverb_ring_size floats
    synth_dsp_reverb_lfo_t lfo1;
    synth_dsp_reverb_lfo_t lfo2;
    float diffusion; // smoothed allpass coefficient
    float damping;   // smoothed low-pass coefficient
    float feedback;  // smoothed loop gain
    float lowpass;   // low-pass state
};

// The initial state over a cleared ring.
void synth_dsp_reverb_init(synth_dsp_reverb_state_t* state, float* ring);

// One block of 48 samples; input and output may be the same buffer. time,
// diffusion and damping are 0..1.
void synth_dsp_reverb_core(synth_dsp_reverb_state_t* state, const float* input, float* output, float time,
    float diffusion, float damping);
