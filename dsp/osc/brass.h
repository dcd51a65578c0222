#pragma once
// Lip-driven brass waveguide: a mouth pressure built from the breath and two
// sines drives a saturating lip, whose output passes a scattering junction
// into a bore of two delay lines; the returning waves feed back into the lip.
// A fixed built-in preset of 52 normalised parameters sets the model; the
// four timbre controls and the breath reach five of them through a small
// routing table. Plays only when the integer pitch lies in 47..86.
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

constexpr int SYNTH_BRASS_PARAMS = 52;
constexpr int SYNTH_BRASS_ROUTES = 5;
constexpr int SYNTH_BRASS_RING = 4096;

extern const float synth_dsp_brass_preset[SYNTH_BRASS_PARAMS];

enum synth_dsp_brass_source_t : uint8_t
{
    SYNTH_BRASS_SOURCE_GROWL,
    SYNTH_BRASS_SOURCE_LEVEL,
    SYNTH_BRASS_SOURCE_DRIVE,
    SYNTH_BRASS_SOURCE_TIMBRE,
    SYNTH_BRASS_SOURCE_REFLECTION
};

struct synth_dsp_brass_route_t
{
    synth_dsp_brass_source_t source;
    uint8_t destination;
    float amount;
    float curve;
};

extern const synth_dsp_brass_route_t synth_dsp_brass_routes[SYNTH_BRASS_ROUTES];

// Curve of a route or a breath shaping: t (0..1) through the log, linear or
// exponential modulation curve, blended by c (0..1; 0.5 is linear).
float synth_dsp_brass_curve(float t, float c);

// Low-pass of the model's output copy (its gain at 0 Hz is 1.25: the third
// feed-forward coefficient equals the second).
struct synth_dsp_brass_lowpass_t
{
    float s1 = 0.0f, s2 = 0.0f;
    float process(float x)
    {
        const float y = 0.007629f * x + s1;
        s1 = s2 + 0.015257f * x + 1.908904f * y;
        s2 = 0.015257f * x - 0.939418f * y;
        return y;
    }
};

class synth_dsp_osc_brass final : public synth_dsp_osc
{
public:
    static constexpr int TIMBRE_BYTE = 4, DRIVE_BYTE = 5, GROWL_BYTE = 6, REFLECTION_BYTE = 7;
    static constexpr size_t scratch_bytes = 2 * SYNTH_BRASS_RING * sizeof(float);
    // Blocks after a breath start during which the output stays shut and the
    // bore jumps to new pitches instead of cross-fading.
    static constexpr uint32_t ATTACK_BLOCKS = 16;

    void init(void* scratch) override;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    float* ring1 = nullptr;
    float* ring2 = nullptr;
    uint32_t write_index = 0;
    float bore1 = 0.0f, bore2 = 0.0f;
    int previous_note = 0;
    float old_length = 0.0f;
    float fade_position = 0.0f;
    bool fading = false, pending = false;
    // Blocks since the last breath start; saturates rather than wraps.
    uint32_t block_count = 65535;
    bool breath_on = false;
    float reflection = 0.0f;

    float breath = 0.0f;                 // S1
    float noise1 = 0.0f, noise2 = 0.0f;  // breath-noise low-passes
    float sub_depth = 0.0f;              // S2
    float phase_sub = 0.0f, phase_main = 0.0f;
    float allpass_cutoff = 0.0f, allpass_state = 0.0f; // S3, z
    float dc1 = 0.0f, dc1_previous = 0.0f;
    float direct_gain = 0.0f, lip_gain = 0.0f; // S4a, S4b
    float lip_lp1 = 0.0f, lip_lp2 = 0.0f;
    float junction_k = 0.0f, junction = 0.0f; // S5, J
    float length_depth = 0.0f, length_lp = 0.0f, dc2 = 0.0f, dc2_previous = 0.0f; // S6
    float length = 0.0f;                 // L-smoothed
    float share1 = 0.0f, share2 = 0.0f;  // T1, T2
    float output_mix = 0.0f;             // S9
    float filtered_share = 0.0f;         // S10
    uint32_t release_count = 0;
    synth_dsp_brass_lowpass_t lowpass;
    float gain = 0.0f;                   // S11
};
