#pragma once
// Free reed: a sine at the played pitch drives two soft clippers whose drive
// follows the breath pressure, the timbre and the colour; the breath (the
// context's level) shapes the amplitude. After a note trigger the pitch holds
// for 20 blocks, and when the breath has been on for more than 100 blocks the
// sound dips meanwhile, so note changes articulate. It can run at 96 kHz and
// decimate back to 48 kHz.
#include "engine/dsp_contract.h"
#include "engine/oversampling.h"

#include <cstdint>

class synth_dsp_osc_melodica final : public synth_dsp_osc
{
public:
    static constexpr int TIMBRE_BYTE = 4, COLOR_BYTE = 5, OVERSAMPLING_BYTE = 6, TRIGGER_BYTE = 7;
    // Blocks after a trigger that hold the pitch, and blocks of breath after
    // which a trigger also dips the sound.
    static constexpr uint32_t HOLD_BLOCKS = 20, DIP_AFTER_BLOCKS = 100;

    synth_dsp_osc_melodica() { decimator.position = 47; }
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    synth_dsp_decimator_t decimator{};
    float phase = 0.0f;
    float pressure_1 = 0.0f, pressure_2 = 0.0f; // cascaded smoothers of the squared breath amplitude
    float timbre = 0.0f, colour = 0.0f;         // per-sample smoothed readings
    float increment = 0.0f;                     // gliding phase increment, at the rate the model runs at
    float breath_gate = 0.0f;                   // per-block, dips on articulated note changes
    // Saturating counts: a note held for years never wraps back into the
    // articulation of a fresh breath or trigger.
    uint32_t blocks_with_breath = 0;
    uint32_t blocks_since_trigger = 0;

private:
    struct coefficients_t
    {
        float pressure, control, increment;
    };
    void run(float* out, int samples, const coefficients_t& k, float amp, float t, float c, float target);
};
