#pragma once
// Pitched filtering on one bus: four resonant band-passes tuned relative to a
// pitch source, summed through the soft clipper; and a feedback comb filter
// whose delay is one period of the followed note, in 16-bit fixed point.
#include "dsp/fx/fx_common.h"
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

class synth_dsp_fx_filter_bank final : public synth_dsp_fx
{
public:
    void process(synth_dsp_fx_context_t* context) override;

    struct band_t
    {
        float s1, s2;
        float frequency; // smoothed, cycles per sample
        float level;     // smoothed
    };
    band_t bands[4]{};
    float mix = 0.0f;
};

constexpr int SYNTH_COMB_RING = 8192;

// Q15 feedback coefficient from the smoothed, sigmoid-shaped amount t (0..1).
int32_t synth_dsp_comb_feedback(float t);
// Delay in 16.16 fixed point of a note (0..127), at most 8,192 samples.
int32_t synth_dsp_comb_delay(float note);
// Low 16 bits of int(x * 32767) as a signed sample (inputs beyond +-1 wrap);
// what cannot be converted reads 0.
int32_t synth_dsp_comb_sample(float x);

class synth_dsp_fx_comb_filter final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = SYNTH_COMB_RING * sizeof(int16_t);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: the whole line.
    static uint32_t memory_ms(const uint8_t*) { return synth_dsp_fx_memory_of((float) SYNTH_COMB_RING); }

    int16_t* ring = nullptr;
    uint32_t write = 0;
    int16_t feedback_q15 = 0;
    float send = 0.0f, mix = 0.0f;
    float feedback = 0.0f; // smoothed amount
    float note = 0.0f;     // smoothed
};
