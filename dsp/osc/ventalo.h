#pragma once
// Waveguide wind instrument with four built-in instruments. A breath
// pressure from the level, with filtered breath noise, excites a reed or an
// air jet coupled to a bore of two delay lines with a loss filter, an end
// reflection, a scattering junction and a length that the excitation itself
// modulates. Two complete bore voices alternate: each note trigger moves the
// sound to the idle voice at the new pitch and cross-fades to it over 1,200
// samples, so legato transitions overlap.
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

constexpr int SYNTH_VENTALO_PRESETS = 4;
constexpr int SYNTH_VENTALO_PARAMS = 48;
constexpr int SYNTH_VENTALO_KEY_TABLES = 6;
constexpr int SYNTH_VENTALO_RING = 1024;
// Keys the model plays; pitches outside are held to these.
constexpr int SYNTH_VENTALO_LOWEST_KEY = 32, SYNTH_VENTALO_HIGHEST_KEY = 104;

enum synth_dsp_ventalo_key_table_t
{
    SYNTH_VENTALO_TUNING = 0,     // T0: bore pitch correction, semitones
    SYNTH_VENTALO_REFLECTION = 1, // T1: end-reflection adjustment
    SYNTH_VENTALO_GROWL = 2,      // T2: growl offset
    SYNTH_VENTALO_SHAPING = 3,    // T3: length-modulation shaping offset
    SYNTH_VENTALO_LOSS = 4,       // T4: loss-filter offset
    SYNTH_VENTALO_LEVEL = 5       // T5: output level offset, -1 mutes
};

// The bore pitch that plays a key moves with the breath (the loss filter,
// the end reflection and the reed gain follow the level): T0 holds the
// correction at the second of these breaths, `level_tuning` at the others in
// their order.
constexpr int SYNTH_VENTALO_TUNING_LEVELS = 5;
inline constexpr float synth_dsp_ventalo_tuning_levels[SYNTH_VENTALO_TUNING_LEVELS] = {0.5f, 0.8f, 0.85f, 0.9f, 1.0f};

struct synth_dsp_ventalo_preset_t
{
    float param[SYNTH_VENTALO_PARAMS];
    float key[SYNTH_VENTALO_KEY_TABLES][128];
    // T0 at the breaths of synth_dsp_ventalo_tuning_levels other than the second.
    float level_tuning[SYNTH_VENTALO_TUNING_LEVELS - 1][128];
};

// The correction column of breath i of synth_dsp_ventalo_tuning_levels.
inline const float* synth_dsp_ventalo_tuning_column(const synth_dsp_ventalo_preset_t& p, int i)
{
    return i == 1 ? p.key[SYNTH_VENTALO_TUNING] : p.level_tuning[i == 0 ? 0 : i - 1];
}

// The bore pitch correction of key k at breath `level` (0..1): interpolated
// between the breaths it was calibrated at, held beyond them.
inline float synth_dsp_ventalo_tuning(const synth_dsp_ventalo_preset_t& p, int k, float level)
{
    constexpr const float* at = synth_dsp_ventalo_tuning_levels;
    int i = 0;
    while (i < SYNTH_VENTALO_TUNING_LEVELS - 2 && !(level <= at[i + 1]))
        ++i;
    const float f = level <= at[i] ? 0.0f : level >= at[i + 1] ? 1.0f : (level - at[i]) / (at[i + 1] - at[i]);
    return synth_dsp_ventalo_tuning_column(p, i)[k] * (1.0f - f) + synth_dsp_ventalo_tuning_column(p, i + 1)[k] * f;
}

// Reed One, Flute, Duduk, Corvinet. Written by tools/ventalo_calibration.
extern const synth_dsp_ventalo_preset_t synth_dsp_ventalo_presets[SYNTH_VENTALO_PRESETS];

// Test seam: false makes the sample loops take the plain x86-64 code that a
// machine without AVX2 runs (the same samples); true (the default) lets them
// use AVX2 where the machine has it.
void synth_dsp_ventalo_allow_avx2(bool allowed);

class synth_dsp_osc_ventalo final : public synth_dsp_osc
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
    // Several voices' instances run their sample loops side by side.
    group_fn_t group_render() const override { return &render_group; }
    void begin_block(synth_dsp_osc_context_t* context) override;
    static void render_group(synth_dsp_osc* const* oscs, synth_dsp_osc_context_t* const* contexts, int count);

    // What both bore voices share in one block, set by begin_block.
    struct block_t
    {
        const float* par;
        float reflection, am_depth, am_ratio, depth, am, cin, cout, c14, level, eff, sk1, sk2, k;
        float g1[2], h1[2], a1[2], g0[2], h0[2];
        bool svf, jet, invert;
        // Breath noise: level, low-pass coefficients, reduction with pressure.
        float noise_level, c17, c18, noise_reduction;
        // Mix: gate target and the key's output level offset.
        float gate_target, level_offset;
    };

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
    // The last three read positions of the four rings (first line of voice
    // 0 and 1, second line of voice 0 and 1), newest first: only a guess
    // where the next reads fall, so that their points are fetched early.
    float read_positions[3][4] = {};
    // The block begin_block prepared: its constants, its 48 noise draws and
    // where its samples go.
    block_t block = {};
    float draws[SYNTH_BLOCK_SIZE] = {};
    float* out = nullptr;

private:
    void clear_bore();
    // Voice i's bore, filters and length at rest, as a note starts on it.
    void start_voice(int i);
};
