#pragma once
// Struck macro-oscillators: a metal drum and a bell of sine partials, a bass
// drum and a snare from decaying pulses exciting resonant filters, and a
// continuous cymbal of square waves and clocked noise. The drum, bell, kick
// and snare take the level at each strike themselves.
#include "dsp/osc/zarni_model_core.h"
#include "engine/dsp_contract.h"

// Increments of the cymbal's six squares from the base increment: ratios 1,
// 1.4815, 0.7667, 1.1241, 1.3704 and 1.9445.
void synth_dsp_zarni_cymbal_increments(uint32_t inc, uint32_t (&out)[6]);

// Test seam: false makes the cymbal take its plain block loops, which a
// machine without AVX2 runs.
void synth_dsp_zarni_cymbal_allow_avx2(bool allowed);

// Six sine partials with filtered noise ring-modulated into two of them.
class synth_dsp_osc_zarni_drum final : public synth_dsp_osc
{
public:
    static constexpr int TRIGGER_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    uint32_t phase[6] = {};
    int32_t amplitude[6] = {};
    int32_t target[6] = {};
    uint32_t increment[6] = {};
    int32_t noise[3] = {};
    int32_t brightness = 0;
    int32_t inverse_damping = 0;
    float damping_smoother = 0.0f;
    float brightness_smoother = 0.0f;
};

// Eleven sine partials; three of them are retuned per block in turn.
class synth_dsp_osc_zarni_bell final : public synth_dsp_osc
{
public:
    static constexpr int TRIGGER_BYTE = 6;
    static constexpr int PARTIALS = 11;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    uint32_t phase[PARTIALS] = {};
    int32_t amplitude[PARTIALS] = {};
    uint32_t increment[PARTIALS] = {};
    int16_t spread = 0;
    int16_t inverse_damping = 0;
    uint8_t next_partial = 0;
    uint8_t window_end = 0;
    float damping_smoother = 0.0f;
    float inharmonicity_smoother = 0.0f;
};

// Two pulses into a resonant filter that starts 17 semitones high.
class synth_dsp_osc_zarni_kick final : public synth_dsp_osc
{
public:
    static constexpr int TRIGGER_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    synth_dsp_zarni_pulse_t pulse[3];
    int32_t lowpass = 0;
    int32_t bandpass = 0;
    int32_t decay = 0;
    int32_t tone = 0;
    int32_t punch = 64;
    int32_t output = 0;
    bool initialised = false;
    float decay_smoother = 0.0f;
    float tone_smoother = 0.0f;
};

// Five pulses into two body resonances and a band of noise.
class synth_dsp_osc_zarni_snar final : public synth_dsp_osc
{
public:
    static constexpr int TRIGGER_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    synth_dsp_zarni_pulse_t pulse[5];
    int32_t lowpass[3] = {};
    int32_t bandpass[3] = {};
    int32_t body_damping[2] = {};
    int32_t noise_damping = 0;
    int32_t tone = 0;
    int32_t snappy = 0;
    bool initialised = false;
    float tone_smoother = 0.0f;
    float snappy_smoother = 0.0f;
};

// Six square waves through a band-pass, cross-faded with high-passed
// clocked noise. Sounds continuously.
class synth_dsp_osc_zarni_cymb final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    int32_t metal_lowpass = 0, metal_bandpass = 0;
    int32_t noise_lowpass = 0, noise_bandpass = 0;
    int32_t metal_damping = 0;
    int32_t noise_damping = 0;
    uint32_t square_phase[6] = {};
    uint32_t noise_clock = 0;
    uint32_t noise_state = 33;
    int32_t tone = 0;
    int32_t cutoff = 0;
    bool initialised = false;
    float filter_smoother = 0.0f;
    float tone_smoother = 0.0f;
};
