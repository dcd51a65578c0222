#pragma once
// Frozen copy of the reed model's render as it stood before it was
// restructured for speed (one voice after the other, the breath noise drawn
// sample by sample). Tests compare the real class against it; the presets and
// constants are the real ones.
#include "dsp/osc/ventalo.h"

namespace norva::test {

class reference_ventalo final : public synth_dsp_osc
{
public:
    static constexpr int LOSS_BYTE = 4, NOISE_BYTE = 5, GROWL_BYTE = 6, AM_BYTE = 7, PRESET_BYTE = 8;
    static constexpr size_t scratch_bytes = 4 * SYNTH_VENTALO_RING * sizeof(float);
    static constexpr int FADE_SAMPLES = 1200;
    // Bore filter type of the presets' entry 8: the state-variable low-pass
    // (Reed One); any other value the all-pass split.
    static constexpr float SVF_BORE_FILTER = 3.0f;

    // Preset index of a preset byte: 1, 2 and 3 as is, anything else 0.
    static int preset_index(uint8_t b) { return b >= 1 && b <= 3 ? b : 0; }

    void init(void* scratch) override;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    struct voice_t
    {
        float* ring1;
        float* ring2;
        uint32_t write;
        float return1, return2;
        float bore_pitch, increment, key_increment, target_length, length;
        float am_phase;
        float loss1, loss2; // stage 1 (z1 or za), stage 2 (z2)
        float highpass;
        float junction;
        float shaper, shaper_coefficient;
    };

    // The preset records read; the calibration tool points this at its own.
    const synth_dsp_ventalo_preset_t* presets = synth_dsp_ventalo_presets;
    float* memory = nullptr;
    voice_t voice[2] = {};
    int active = 0;
    int preset = -1; // none yet: the first block selects one
    float breath = 0.0f, breath_previous = 0.0f;
    float noise1 = 0.0f, noise2 = 0.0f;
    float breath_values[SYNTH_BLOCK_SIZE] = {};
    float gain_new = 1.0f, gain_old = 0.0f, fade_step = 0.0f;
    bool fading = false, pending = false;
    float gate = 0.0f, level = 0.0f;
    float loss_filter = 0.0f, noise = 0.0f, growl = 0.0f, am_depth = 0.0f;

private:
    void clear_bore();
};

} // namespace norva::test
