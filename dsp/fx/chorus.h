#pragma once
// Modulation effects on one bus: a chorus (one short delay line whose length
// an LFO sweeps, with feedback), a phaser (six first-order all-pass stages
// with a swept coefficient and feedback) and a pitch shifter (two taps on a
// delay line drifting at the pitch ratio, cross-faded at the wrap).
#include "dsp/fx/fx_common.h"
#include "engine/dsp_contract.h"
#include "engine/lfo.h"

#include <cstddef>
#include <cstdint>

constexpr int SYNTH_CHORUS_RING = 1272;
// Long enough for the older tap at the longest window: A + B < 2 * 48,001.
constexpr int SYNTH_PITCH_SHIFTER_RING = 98304;

// Sine LFO state of the chorus and the phaser, as the LFO modulators start.
void synth_dsp_fx_lfo_start(synth_dsp_lfo_state_t* lfo);

class synth_dsp_fx_chorus final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = SYNTH_CHORUS_RING * sizeof(float);

    synth_dsp_fx_chorus() { synth_dsp_fx_lfo_start(&lfo); }
    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: the whole line.
    static uint32_t memory_ms(const uint8_t*) { return synth_dsp_fx_memory_of((float) SYNTH_CHORUS_RING); }

    synth_dsp_lfo_state_t lfo{};
    float* ring = nullptr;
    float delay = 0.0f, feedback = 0.0f; // smoothed
    uint64_t write = 0;
    float send = 0.0f, mix = 0.0f;
    synth_dsp_fx_feedback_path_t loop;
};

class synth_dsp_fx_phaser final : public synth_dsp_fx
{
public:
    synth_dsp_fx_phaser() { synth_dsp_fx_lfo_start(&lfo); }
    void process(synth_dsp_fx_context_t* context) override;

    synth_dsp_lfo_state_t lfo{};
    float coefficient = 0.0f, feedback = 0.0f; // smoothed
    float stages[6] = {};
    float last = 0.0f; // the last output, fed back
    float send = 0.0f, mix = 0.0f;
    synth_dsp_fx_feedback_path_t loop;
};

class synth_dsp_fx_pitch_shifter final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = SYNTH_PITCH_SHIFTER_RING * sizeof(float);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: the older tap's reach, two windows of the size
    // the bytes set.
    static uint32_t memory_ms(const uint8_t* record);

    float* ring = nullptr;
    float fade = 0.0f;   // start fade g
    float window = 0.0f; // A, samples
    // B, samples. Kept in double: B + drift + A in single precision would
    // round the drift to 1/128 sample at the longest windows (up to ten
    // cents off the ratio).
    double offset = 0.0;
    uint32_t write = 0;  // 0 .. ring length - 1
    float send = 0.0f, mix = 0.0f;
};
