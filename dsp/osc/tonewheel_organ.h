#pragma once
// Drawbar organ: nine drawbars mix the sines of up to nine of 91 tonewheels
// chosen for the played key, with a registration from 76 built-in drawbar
// settings or set by hand, a key click, a percussion on the second or third
// harmonic, richer lowest wheels and a saturating output stage.
#include "engine/dsp_contract.h"

#include <cstdint>

constexpr int SYNTH_ORGAN_DRAWBARS = 9;
constexpr int SYNTH_ORGAN_REGISTRATIONS = 76;
constexpr int SYNTH_ORGAN_WHEELS = 91;
constexpr int SYNTH_ORGAN_FIRST_KEY = 24, SYNTH_ORGAN_LAST_KEY = 96;
constexpr int SYNTH_ORGAN_KEYS = SYNTH_ORGAN_LAST_KEY - SYNTH_ORGAN_FIRST_KEY + 1;

// Drawbar positions 0..8 of each registration, then an all-zero row: the
// upper neighbour of the last one when the preset position is interpolated.
extern const uint8_t synth_dsp_organ_registrations[SYNTH_ORGAN_REGISTRATIONS + 1][SYNTH_ORGAN_DRAWBARS];
// Amplitude of a drawbar position 0..8 (3 dB per step), plus a guard entry.
extern const float synth_dsp_drawbar_curve_table[10];
// Phase increment per sample of every tonewheel.
extern const float synth_dsp_tonewheel_increment_table[SYNTH_ORGAN_WHEELS];

// The distinct wheels a key sounds, in the order drawbars 0..8 first use them,
// each with the mask of drawbars (bit d = drawbar d) that feed it.
struct synth_dsp_tonewheel_key_t
{
    uint8_t count;
    uint8_t wheel[SYNTH_ORGAN_DRAWBARS];
    uint16_t drawbars[SYNTH_ORGAN_DRAWBARS];
};
// Keys 24..96 at index key - 24.
extern const synth_dsp_tonewheel_key_t synth_dsp_tonewheel_key_map[SYNTH_ORGAN_KEYS];

class synth_dsp_osc_tonewheel_organ final : public synth_dsp_osc
{
public:
    static constexpr int GAIN_BYTE = 4, CLICK_BYTE = 5, PERCUSSION_BYTE = 6, PRESET_BYTE = 7, MIX_BYTE = 8,
                         DRAWBAR_BYTE = 9;

    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    // By position in the key's wheel list, not by wheel.
    float phase[SYNTH_ORGAN_DRAWBARS] = {};
    float amplitude[SYNTH_ORGAN_DRAWBARS] = {};
    float increment[SYNTH_ORGAN_DRAWBARS] = {};
    // The two lowest-octave wheels also sound their third and fifth harmonics.
    struct complex_slot_t
    {
        float increment, phase3, phase5, amplitude3, amplitude5;
    };
    complex_slot_t complex[2] = {};
    float drive_in = 0.0f, drive_out = 0.0f;
    float click = 0.0f, percussion = 0.0f;
    int previous_key = 0;
    float drawbar[SYNTH_ORGAN_DRAWBARS] = {};
    float gain = 0.0f, click_level = 0.0f, percussion_level = 0.0f, preset = 0.0f, mix = 0.0f;
};
