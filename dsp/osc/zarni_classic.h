#pragma once
// Macro-oscillators of analog-style waveforms built from the family's
// band-limited steps: notched saw, triangle-saw-pulse morph, saw/pulse
// cross-fade, sub-oscillator, wave folder and hard sync. The voice applies
// the level.
#include "dsp/osc/zarni_core.h"
#include "engine/dsp_contract.h"

// A rising saw that holds at a step level after each falling edge until the
// phase reaches the notch, then jumps onto the ramp.
class synth_dsp_osc_zarni_csaw final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase = 0;
    float previous_increment = 0.001f;
    int32_t next = 0;
    uint32_t threshold = 0;
    int16_t held = 0;
    int16_t step_level = 0;
    int16_t bias = 0;
    bool high = false;
    float notch_smoother = 0.0f;
    float depth_smoother = 0.0f;
};

// Triangle -> saw -> square -> narrow pulse, low-passed and overdriven.
class synth_dsp_osc_zarni_morph final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    int32_t previous_pitch = 128;
    int32_t shape1 = 0;
    int32_t shape2 = 1;
    synth_dsp_zarni_step_t osc1, osc2;
    // Starts as a square, so the middle range mixes a square before the top
    // range has once been visited.
    uint32_t threshold = 0x80000000u;
    int32_t tone_level = 0;
    int32_t tone_gain = 0;
    int16_t lowpass = 0;
    uint16_t balance = 0;
    float waveform_smoother = 0.0f;
    float tone_smoother = 0.0f;
};

// Two-saw sum cross-faded into a pulse of matching width.
class synth_dsp_osc_zarni_sawsqr final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    float previous_increment = 0.001f;
    float previous_waveform = 0.0f;
    synth_dsp_zarni_step_t saw, pulse;
    float timbre_smoother = 0.0f;
    float waveform_smoother = 0.0f;
};

// A pulse or two-saw sum with a square one or two octaves down.
class synth_dsp_osc_zarni_sub final : public synth_dsp_osc
{
public:
    static constexpr int WAVEFORM_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;

    // One set per waveform: switching continues the other where it stopped.
    struct set_t
    {
        float previous_increment = 0.001f;
        synth_dsp_zarni_step_t main, sub;
    };
    set_t square_set, saw_set;
    float width_smoother = 0.0f;
    float sub_smoother = 0.0f;
};

// Sine and triangle amplified into folding curves, at twice the rate.
class synth_dsp_osc_zarni_fold final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    float previous_increment = 0.001f;
    int32_t previous_sine_gain = 0;
    int32_t previous_triangle_gain = 0;
    uint32_t sine_phase = 0;
    uint32_t triangle_phase = 0;
    float fold_smoother = 0.0f;
    float waveform_smoother = 0.0f;
};

// A master whose wraps reset a faster slave; square or two-saw.
class synth_dsp_osc_zarni_sync final : public synth_dsp_osc
{
public:
    static constexpr int WAVEFORM_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;

    struct set_t
    {
        synth_dsp_zarni_step_t master, slave;
        float previous_increment = 0.001f;
    };
    set_t square_set, saw_set;
    float sync_smoother = 0.0f;
    float balance_smoother = 0.0f;
    float width_smoother = 0.0f;
};

// Frequency ratio of the sync member at smoothed sync s: 2^(5.3333335 s).
float synth_dsp_zarni_sync_ratio(float s);
