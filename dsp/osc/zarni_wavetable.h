#pragma once
// Macro-oscillators that play the 8-bit single-cycle waves of the wave bank:
// 20 swept wavetables, a 16 x 16 map scanned in two dimensions, a 64-wave
// line from stepped to smooth, and four voices morphing along a 33-wave line.
// The voice applies the level.
#include "dsp/osc/zarni_core.h"
#include "engine/dsp_contract.h"

// Two neighbouring waves and the fade between them (0..65534).
struct synth_dsp_zarni_wave_pair_t
{
    uint8_t a, b;
    uint32_t fade;
};

// One of the 20 wavetables swept by a parameter.
class synth_dsp_osc_zarni_wtbl final : public synth_dsp_osc
{
public:
    static constexpr int WAVETABLE_BYTE = 5;
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase = 0;
    int32_t sweep = 0;
    int32_t table = 0;
    int16_t last_table_value = 0;
    float sweep_smoother = 0.0f;
};

// Waves of `table` at 16-bit sweep s16 (0..32767).
synth_dsp_zarni_wave_pair_t synth_dsp_zarni_wtbl_waves(int table, int32_t s16);

// A 16 x 16 grid of waves scanned in X and Y.
class synth_dsp_osc_zarni_wmap final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase = 0;
    uint16_t x_fraction = 0, y_fraction = 0, x_index = 0, y_index = 0;
    float x_smoother = 0.0f;
    float y_smoother = 0.0f;
};

// A 64-wave line, interpolated from stepped to smooth.
class synth_dsp_osc_zarni_wlin final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase = 0;
    int32_t position = 0;
    int32_t previous_position = 0;
    int32_t interpolation = 0;
    float wavetable_smoother = 0.0f;
    float interpolation_smoother = 0.0f;
};

// Four voices, a chord or a detune, morphing along a 33-wave line.
class synth_dsp_osc_zarni_wtx4 final : public synth_dsp_osc
{
public:
    void render(synth_dsp_osc_context_t* context) override;

    uint32_t phase[4] = {};
    uint16_t chord_index = 0;
    uint16_t chord_blend = 0;
    int32_t morph = 0;
    float morph_smoother = 0.0f;
    float chord_smoother = 0.0f;
};

// Pitches (1/128 semitone) of the four voices for pitch m and the 16-bit
// chord value c.
void synth_dsp_zarni_wtx4_pitches(int32_t m, int32_t c, int32_t pitches[4]);
