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

// Its smoothed coefficients at their targets for these settings (a settled
// block, as on a reverb that has run with them all along).
void synth_dsp_reverb_settle(synth_dsp_reverb_state_t* state, float time, float diffusion, float damping);

// One block of 48 samples; input and output may be the same buffer. time,
// diffusion and damping are 0..1.
void synth_dsp_reverb_core(synth_dsp_reverb_state_t* state, const float* input, float* output, float time,
    float diffusion, float damping);

// The same block in three steps, so that the damping low-pass, the one serial
// recursion of the loop, can run for several voices' reverbs side by side.
// What a split block keeps between its steps.
struct synth_dsp_reverb_split_t
{
    alignas(32) float loop_in[48]; // the low-pass input, last sample first
    alignas(32) float lowpass[48]; // the low-pass output, last sample first
    float state;                   // the low-pass state: at the start, then at the end
    float coefficient;
    float u;                       // the allpass coefficient
    float* ring_1214;              // the loop allpasses' cells of sample 0 (of sample i: [-i])
    float* ring_3395;
    float* ring_3397;
    float* ring_6086;
    float* ring_6088;
};

// Starts a block as synth_dsp_reverb_core would run it. False when the block
// ran whole (output written; a block whose taps cross the ring's end, or
// whose modulated reads leave their usual ranges, always does). True when
// it waits: then synth_dsp_reverb_lowpass runs its low-pass (with others' or
// alone) and synth_dsp_reverb_end writes its output. Between the steps
// nothing else may touch the state, its ring or the split; the input may
// change (it has been read).
bool synth_dsp_reverb_begin(synth_dsp_reverb_state_t* state, const float* input, float* output, float time,
    float diffusion, float damping, synth_dsp_reverb_split_t* split);

// The low-pass recursions of `count` waiting blocks, side by side.
void synth_dsp_reverb_lowpass(synth_dsp_reverb_split_t* const* splits, int count);

// The rest of a waiting block: the loop allpasses and the output.
void synth_dsp_reverb_end(synth_dsp_reverb_state_t* state, const synth_dsp_reverb_split_t* split, float* output);
