#pragma once
// The FM operator: an oscillator in the effect chain whose frequency follows
// the bus linearly (optionally through zero) and its own previous output,
// with a waveform morphing sine - triangle - sawtooth - square - narrowing
// pulse (band-limited corrections extended to a running-backward phase),
// optional 2x or 4x oversampling, and an output gain following the
// "Expression" destination.
#include "dsp/conventions.h"

// State of the oscillator core.
struct synth_dsp_fm_operator_core_t
{
    float phase = 0.0f;
    float triangle_next = 0.0f, sawtooth_next = 0.0f, square_next = 0.0f;
    bool triangle_rising = true, square_high = true;
    float waveform = 0.0f, index = 0.0f, damping = 0.0f, selfmod = 0.0f;
    float previous_increment = 1.0f, previous_damping = 1.0f;
    float previous_output = 0.0f;
};

// count samples of input into output (may be the same buffer) at the note
// n (cycles per sample from the note tables), waveform w, index I,
// self-modulation s and damping d, all 0..1 but I (0..100); settle starts
// every smoother at its target (a settled block).
void synth_dsp_fm_operator_core(synth_dsp_fm_operator_core_t* state, const float* input, float* output, int count,
                                bool through_zero, float note, float waveform, float index, float selfmod,
                                float damping, bool settle = false);

class synth_dsp_fx_fm_operator final : public synth_dsp_fx
{
public:
    static constexpr int INDEX_BYTE = 2, SCALE_BYTE = 3, WAVEFORM_BYTE = 4, PITCH_SOURCE_BYTE = 5,
                         SEMITONE_BYTE = 6, FINE_BYTE = 7, SELFMOD_BYTE = 8, DAMPING_BYTE = 9,
                         THROUGH_ZERO_BYTE = 10, OVERSAMPLING_BYTE = 11;

    synth_dsp_fx_fm_operator() { synth_dsp_fx_oversampler_init(&os); }
    void process(synth_dsp_fx_context_t* c) override;

    // The expression: the value of the modulated slot that is this module's
    // extra destination 0, else element 1 of the context's expressions.
    static float expression(const synth_dsp_fx_context_t* c);

    synth_dsp_fx_oversampler_t os;
    synth_dsp_fm_operator_core_t core;
    float gain = 0.0f;
};
