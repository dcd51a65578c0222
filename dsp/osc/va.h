#pragma once
// Two pitched oscillators built from the band-limited shapes of the basic
// waveforms: the virtual analog, which morphs sine -> triangle -> sawtooth ->
// square -> narrowing pulse under one waveform control, and the saw FM, which
// cross-fades from a plain sawtooth to a sawtooth whose frequency follows a
// third sawtooth. Neither shapes its own amplitude.
#include "dsp/osc/basic.h"
#include "engine/dsp_contract.h"

class synth_dsp_osc_va final : public synth_dsp_osc
{
public:
    static constexpr int WAVEFORM_BYTE = 4;

    void render(synth_dsp_osc_context_t* context) override;

    float phase = 0.0f;
    float triangle_next = 0.0f;
    float saw_next = 0.0f;
    float square_next = 0.0f;
    bool triangle_rising = true;
    bool square_high = true;
    float waveform = 0.0f; // per-sample smoothed waveform reading
    float previous_increment = SYNTH_OSC_START_INCREMENT;
};

// Saw FM: core A (the modulator) and core C play the pitch; core B plays
// (1 + ratio (1 + feedback A)) times it; the output fades from C to B.
// Output range -0.5..0.5.
class synth_dsp_osc_meow final : public synth_dsp_osc
{
public:
    static constexpr int INDEX_BYTE = 4, FEEDBACK_BYTE = 5, CROSSFADE_BYTE = 6;

    void render(synth_dsp_osc_context_t* context) override;

    struct core_t
    {
        float phase, next;
    };
    core_t a{}, b{}, c{};
    // Smoothed toward the block's targets, from 0: the first samples glide up
    // from a standstill.
    float increment = 0.0f;
    float ratio = 0.0f;
    float feedback = 0.0f;
    float crossfade = 0.0f;
};
