#pragma once
// Dynamics effects: the noise gate (threshold with hysteresis, hold, attack
// and release, attenuation depth, inverted mode, sidechain, lookahead), the
// compressor (threshold, ratio, soft knee, attack, release, makeup,
// sidechain, lookahead) and the dynamics booster (one knob that tames or
// boosts, with attack and release following the signal's crest factor).
// Levels and gains use fast decibel approximations; the compressor and the
// booster soft-clip their output.
#include "dsp/conventions.h"

#include <cstddef>
#include <cstdint>

// Level in dB of y >= 0, about 20 log10 max(y, 0.001) (NaN reads 0.001).
float synth_dsp_level_db(float y);
// Gain of g dB: 0 at -60 dB and below, else about 10^(g/20).
float synth_dsp_gain_from_db(float g);

// Delay line of the lookahead: 1,920 floats in the scratch share.
struct synth_dsp_lookahead_t
{
    static constexpr uint32_t LENGTH = 1920;
    static constexpr size_t BYTES = LENGTH * sizeof(float);
    float* ring = nullptr;
    uint32_t index = 0;

    // Keeps the ring at the start of the scratch share and clears it.
    void init(void* scratch);

    // Writes x, advances, and returns the ring read `delay` cells behind the
    // write index (linear interpolation, wrapped): x of delay - 1 samples ago.
    float push(float x, float delay);
};

class synth_dsp_fx_noise_gate final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = synth_dsp_lookahead_t::BYTES;
    static constexpr int DRY_WET_BYTE = 2, SIDECHAIN_BYTE = 3, THRESHOLD_BYTE = 4, ATTACK_BYTE = 5, HOLD_BYTE = 6,
                         RELEASE_BYTE = 7, HYSTERESIS_BYTE = 8, ATTENUATION_BYTE = 9, INVERTED_BYTE = 10,
                         LOOKAHEAD_BYTE = 11;

    void init(void* scratch) override { lookahead.init(scratch); }
    void process(synth_dsp_fx_context_t* c) override;

    synth_dsp_lookahead_t lookahead;
    float envelope = 0.0f, gain = 0.0f;
    uint32_t hold = 0;
    bool open = false;
    float mix = 0.0f, threshold = 0.0f, hysteresis = 0.0f, attenuation = 0.0f;
};

// The compressor's gain computer on one block.
struct synth_dsp_dynamics_state_t
{
    synth_dsp_lookahead_t lookahead;
    float reduction = 0.0f; // smoothed gain reduction, dB
};

struct synth_dsp_dynamics_settings_t
{
    int lookahead;       // lookahead byte: 1 is 1 ms, 2 is 10 ms, else none
    float threshold;     // t, 0..1
    float ratio;         // r, 0..1
    float knee;          // k, 0..1
    float makeup;        // g, 0..1
    float attack;        // per-sample coefficients
    float release;
};

// Writes 48 gain-controlled, soft-clipped samples of signal into out, the
// gain computed from detector; with lookahead the delayed signal is left in
// delayed (which then replaces the signal).
void synth_dsp_dynamics_gain(synth_dsp_dynamics_state_t* state, const float* signal, const float* detector,
                             float* delayed, float* out, const synth_dsp_dynamics_settings_t& s);

class synth_dsp_fx_compressor final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = synth_dsp_lookahead_t::BYTES;
    static constexpr int DRY_WET_BYTE = 2, SIDECHAIN_BYTE = 3, THRESHOLD_BYTE = 4, RATIO_BYTE = 5, ATTACK_BYTE = 6,
                         RELEASE_BYTE = 7, KNEE_BYTE = 8, MAKEUP_BYTE = 9, LOOKAHEAD_BYTE = 10;

    void init(void* scratch) override { state.lookahead.init(scratch); }
    void process(synth_dsp_fx_context_t* c) override;

    synth_dsp_dynamics_state_t state;
    float mix = 0.0f, makeup = 0.0f, threshold = 0.0f, ratio = 0.0f;
};

class synth_dsp_fx_booster final : public synth_dsp_fx
{
public:
    static constexpr int SENSITIVITY_BYTE = 2, BOOST_BYTE = 3;

    void process(synth_dsp_fx_context_t* c) override;

    float reduction = 0.0f;
    float attack = 0.0f, release = 0.0f;
    float peak = 0.0f, mean = 0.0f;
    float boost = 0.0f, sensitivity = 0.0f;
};
