#pragma once
// Macro-oscillators that build their spectra directly: a synced-formant
// voice, an early speech synthesizer with consonants, five formant filters
// on a saw, twelve harmonics under a movable peak, a two-operator sine FM
// pair and phase-distortion filters. The voice applies the level (the
// synced-formant voice smooths it first).
#include "dsp/osc/zarni_core.h"
#include "engine/dsp_contract.h"

// Two formant oscillators hard-synced to a carrier under a raised-cosine
// window; computes in floating point.
class synth_dsp_osc_zarni_vosm final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    float formant2_increment = 0.0f;
    float formant3_increment = 0.0f;
    float shape_smoother = 0.0f;
    float level_smoother = 0.0f;
    float level_received = 0.0f;
    float previous_carrier = 0.001f;
    float previous_formant2 = 0.001f;
    float previous_formant3 = 0.001f;
    float previous_shape = 0.0f;
    float carrier_phase = 0.0f;
    float formant2_phase = 0.0f;
    float formant3_phase = 0.0f;
};

// Eight vowels and eight consonant shapes from three formant oscillators.
class synth_dsp_osc_zarni_vowl final : public synth_dsp_osc
{
public:
    static constexpr int CONSONANT_BYTE = 6, LENGTH_BYTE = 7, TRIGGER_BYTE = 8;
    synth_dsp_osc_zarni_vowl();
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t formant_increment[3] = {};
    uint8_t amplitude[3] = {};
    uint32_t formant_phase[3] = {};
    uint32_t carrier_phase = 0;
    uint16_t blend = 0;
    int16_t scale = 200;
    int16_t countdown = 320; // blocks of consonant left
    uint16_t noise = 0;      // 4095 for the unvoiced consonants
    uint8_t vowel = 0;
    float vowel_smoother = 0.0f;
    float age_smoother = 0.0f;

    void load_consonant(int k);
};

// Five band-pass formants on a saw.
class synth_dsp_osc_zarni_vfof final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    int16_t formants[10] = {}; // five amplitudes, then five frequency coefficients
    int16_t lowpass[5] = {};
    int16_t bandpass[5] = {};
    synth_dsp_zarni_step_t saw;
    float vowel_smoother = 0.0f;
    float age_smoother = 0.0f;
};

// Twelve harmonics whose amplitudes follow a movable peak.
class synth_dsp_osc_zarni_harm final : public synth_dsp_osc
{
public:
    static constexpr int HARMONICS = 12;
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase = 0;
    int32_t amplitude[HARMONICS] = {};
    int32_t target[HARMONICS] = {};
    float frequency_smoother = 0.0f;
    float bandwidth_smoother = 0.0f;
};

// Targets of the twelve harmonics for 16-bit frequency and bandwidth values
// and the fundamental increment; a harmonic above half the rate is 0.
void synth_dsp_zarni_harm_targets(int32_t frequency, int32_t bandwidth, uint32_t increment, int32_t target[12]);

// Two sine operators: classic, feedback and chaotic feedback.
class synth_dsp_osc_zarni_fm final : public synth_dsp_osc
{
public:
    static constexpr int TOPOLOGY_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;

    // One set per topology: switching resumes the other where it stopped.
    struct set_t
    {
        int32_t previous_index = 0;
        uint32_t carrier_phase = 0;
        uint32_t modulator_phase = 0;
        int32_t previous_output = 0;
    };
    set_t sets[3];
    float index_smoother = 0.0f;
    float ratio_smoother = 0.0f;
};

// Phase-distortion imitations of resonant low-, peak-, band- and high-pass
// filters.
class synth_dsp_osc_zarni_zpdf final : public synth_dsp_osc
{
public:
    static constexpr int MODE_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t carrier_phase = 0;
    uint32_t formant_phase = 0;
    uint32_t formant_increment = 0;
    uint32_t second_phase = 0;
    int32_t accumulator = 0;
    bool negative = true;
    float cutoff_smoother = 0.0f;
    float waveform_smoother = 0.0f;
};

// Weight of the filter part against the carrier-shaped formant for a 16-bit
// waveform value: 0 at both ends, 65532 in the middle.
uint32_t synth_dsp_zarni_zpdf_weight(int32_t waveform);
