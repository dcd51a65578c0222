#pragma once
// Lo-fi effects: the bitcrusher (continuously variable resolution, 16 bits
// down to a symmetric 1-bit sign, and sample-rate reduction by two sample
// holds cross-faded for periods between whole samples) and the dirty formant
// filter (five resonant state-variable filters in 16-bit fixed point, tuned
// by the formant step, whose 16-bit input and sum wrap around).
#include "dsp/conventions.h"

#include <cstdint>

// Quantiser of the bitcrusher: y in -1..1 coded as y 2^31 + 2^31 (saturated,
// so +1.0 stays +1.0), kept to its top t and top u bits, decoded and blended
// a + (b - a) q. t = 1 is a symmetric sign.
float synth_dsp_bitcrush(float y, int t, int u, float q);
// synth_dsp_bitcrush of each of a block's 48 samples, in place.
void synth_dsp_bitcrush_block(float* x, int t, int u, float q);

class synth_dsp_fx_bitcrusher final : public synth_dsp_fx
{
public:
    static constexpr int DRY_WET_BYTE = 2, DEPTH_BYTE = 3, REDUCTION_BYTE = 4;

    void process(synth_dsp_fx_context_t* c) override;

    float fade = 0.0f, mix = 0.0f;
    float held[2] = {0.0f, 0.0f};
    uint64_t counter[2] = {0, 0};
    float depth = 0.0f, reduction = 0.0f;
};

class synth_dsp_fx_formant_filter final : public synth_dsp_fx
{
public:
    static constexpr int SEND_BYTE = 2, DRY_WET_BYTE = 3, VOWEL_BYTE = 4, AGE_BYTE = 5;

    void process(synth_dsp_fx_context_t* c) override;

    // Amplitudes (16384 = 1.0), then Q15 frequency coefficients, of the five
    // formants, from the formant step.
    int16_t formants[10] = {};
    int16_t lowpass[5] = {}, bandpass[5] = {};
    float send = 0.0f, mix = 0.0f, vowel = 0.0f, age = 0.0f;
};
