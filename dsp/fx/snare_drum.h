#pragma once
// Physical model of a snare drum driven by the sent bus signal: delay lines
// joined by rotations, a head delay jittered by noise and following the
// input's low-frequency content, a loop low-pass/high-pass pair and a loop
// gain that sets the rattle. Draws three random values per sample. Several
// voices' instances finish their blocks side by side through the group
// function (process_group).
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

struct synth_dsp_snare_line_t
{
    float* data;
    int64_t length;
    int64_t write;
};

class synth_dsp_fx_snare_drum final : public synth_dsp_fx
{
public:
    static constexpr int TUNING_BYTE = 4, BUZZ_BYTE = 5, DAMPING_BYTE = 6, DISTANCE_BYTE = 7;
    static constexpr int LINE_COUNT = 5;
    static constexpr int64_t LINE_LENGTH = 2400;
    static constexpr size_t scratch_bytes = LINE_COUNT * LINE_LENGTH * sizeof(float); // 48,000

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    void begin_block(synth_dsp_fx_context_t* context) override;
    group_fn_t group_process() const override { return &process_group; }
    // Finishes the blocks of several instances begun by begin_block: their
    // per-sample recursions run side by side, each instance's samples the
    // same as process() gives.
    static void process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count);

    // What begin_block leaves for the rest of the block: the per-sample
    // targets that come from the draws and the block's settings.
    struct block_t
    {
        float head_target[SYNTH_BLOCK_SIZE];
        float p1[SYNTH_BLOCK_SIZE];
        float p2[SYNTH_BLOCK_SIZE];
        float a_lp, a_hp, g, oa, gain_target;
    };

    synth_dsp_snare_line_t lines[LINE_COUNT]{};
    float input_lowpass = 0.0f;
    float input_highpass[3] = {};
    float loop_lowpass = 0.0f; // Z
    float lowpass_coefficient = 0.0f;
    float loop_highpass = 0.0f; // H
    float highpass_coefficient = 0.0f;
    float phi1 = 0.0f, phi2 = 0.0f;
    float head_delay = 0.0f;   // Db
    float strike_delay = 0.0f; // Da
    float low_follower = 0.0f; // t
    float loop_gain = 0.0f;    // G
    float lowpass_cutoff = 0.0f, highpass_cutoff = 0.0f;
    float activity = 1.0f;
    float send_gain = 0.0f;
    float mix = 0.0f;
    block_t block{};
};

// Test seam: false makes the group's loops take the plain x86-64 code that a
// machine without AVX2 runs (the same samples); true (the default) lets them
// use AVX2 where the machine has it.
void synth_dsp_snare_allow_avx2(bool allowed);

// Square root of x in 0..1 from its binary exponent and a polynomial in the
// mantissa (within 0.23 %); 0 for x <= 0.
float synth_dsp_snare_sqrt(float x);
