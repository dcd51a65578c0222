#pragma once
// Modulation effects driven by an internal sine oscillator: a tremolo and a
// rotating speaker, mono on one bus or stereo on both. The rotary core is a
// short modulated delay with opposite amplitude modulation on two paths mixed
// crosswise.
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

constexpr int SYNTH_ROTARY_RING = 240;

// Amount and increment each follow their targets per sample; the phase runs
// 0..1. step() returns sin(2 pi phase) after advancing.
struct synth_dsp_fx_sine_t
{
    float amount, increment, phase;
};

struct synth_dsp_rotary_state_t
{
    float* ring1; // 240 floats each, the first 1,920 bytes of the scratch share
    float* ring2;
    uint64_t write1, write2;
};

// One sample: left/right in with depth d (-1..1), left/right out.
void synth_dsp_rotary_core(synth_dsp_rotary_state_t* s, float left_in, float right_in, float d, float* left_out,
                           float* right_out);

class synth_dsp_fx_tremolo final : public synth_dsp_fx
{
public:
    void process(synth_dsp_fx_context_t* context) override;

    synth_dsp_fx_sine_t sine{};
};

class synth_dsp_fx_rotary_speaker final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = 2 * SYNTH_ROTARY_RING * sizeof(float);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;

    synth_dsp_fx_sine_t sine{};
    synth_dsp_rotary_state_t rotary{};
};

class synth_dsp_fx_rotary_speaker_stereo final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = 2 * SYNTH_ROTARY_RING * sizeof(float);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;

    synth_dsp_fx_sine_t sine{};
    synth_dsp_rotary_state_t rotary{};
};
