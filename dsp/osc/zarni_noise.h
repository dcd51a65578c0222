#pragma once
// Macro-oscillators whose sound comes from random numbers, grains or digital
// processes: filtered noise, noise through two resonant peaks, a looped
// random sample, a granular cloud, particles ringing resonators, a four-phase
// data carrier and a bit-crushed sample-and-hold toy. The voice applies the
// level.
#include "dsp/osc/zarni_model_core.h"
#include "engine/dsp_contract.h"

// White noise through a state-variable filter cross-faded from low-pass
// through band-pass to high-pass.
class synth_dsp_osc_zarni_nois final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    int32_t bandpass = 0;
    int32_t lowpass = 0;
    int16_t resonance = 0;
    int16_t mode = 0;
    float resonance_smoother = 0.0f;
    float mode_smoother = 0.0f;
};

// White noise through two tuned two-pole resonators.
class synth_dsp_osc_zarni_twnq final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    int32_t y1 = 0, y1_previous = 0;
    int32_t y2 = 0, y2_previous = 0;
    int16_t resonance = 0;
    int16_t distance = 0;
    float resonance_smoother = 0.0f;
    float distance_smoother = 0.0f;
};

// A short sequence of the family's random generator, looped, clocked from
// the pitch and quantized.
class synth_dsp_osc_zarni_clkn final : public synth_dsp_osc
{
public:
    static constexpr int TRIGGER_BYTE = 6;
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t clock_phase = 0;
    uint32_t seed = 33;
    uint32_t cycle_phase = 0;
    uint32_t cycle_increment = 0;
    uint32_t state = 0;
    int16_t value = 0;
    int16_t cycle = 0;          // kept with hysteresis
    uint16_t quantization = 0;  // kept with hysteresis
    float cycle_smoother = 0.0f;
    float quantization_smoother = 0.0f;
};

// Four sine grains under Hann windows, started at random.
class synth_dsp_osc_zarni_clou final : public synth_dsp_osc
{
public:
    static constexpr int GRAINS = 4;
    void render(synth_dsp_osc_context_t* context) override;

    struct grain_t
    {
        uint32_t phase = 0;
        uint32_t increment = 0;
        uint32_t envelope_phase = 0;
        uint32_t envelope_increment = 0;
    };
    grain_t grains[GRAINS];
    int16_t density = 0;
    int16_t randomization = 0;
    float density_smoother = 0.0f;
    float randomization_smoother = 0.0f;
};

// Random impacts ringing three randomly detuned resonators.
class synth_dsp_osc_zarni_prtc final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    int32_t y[3] = {};
    int32_t y_previous[3] = {};
    uint32_t gain[3] = {};
    uint32_t coefficient[3] = {};
    uint16_t envelope = 0;
    int32_t threshold = 1024;
    int16_t randomization = 0;
    float density_smoother = 0.0f;
    float randomization_smoother = 0.0f;
};

// A carrier keyed by four-phase symbols in frames of a preamble and data.
class synth_dsp_osc_zarni_qpsk final : public synth_dsp_osc
{
public:
    static constexpr int TRIGGER_BYTE = 6;
    static constexpr uint16_t FRAME_SYMBOLS = 1088;
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t carrier_phase = 0;
    uint32_t symbol_phase = 0;
    uint16_t symbol_counter = 0;
    int32_t data = 0;
    uint8_t byte = 0;
    int16_t baud = 0;
    int16_t modulation = 0;
    float baud_smoother = 0.0f;
    float modulation_smoother = 0.0f;
};

// A bit-crushed 8-bit saw held at a low clock, decimated from four
// sub-samples.
class synth_dsp_osc_zarni_toy final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase = 0;
    uint16_t hold_counter = 0;
    uint16_t hold_period = 0;
    uint8_t held = 0;
    uint8_t crush_mask = 0;
    float clock_smoother = 0.0f;
    float crush_smoother = 0.0f;
};
