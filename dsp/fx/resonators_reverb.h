#pragma once
// Effects around the shared reverb and resonator cores: the reverb on the
// sent signal, and the modal and string resonators, up to three voices each,
// excited by the sent signal and tuned to a pitch source. A new pitch (the
// "Mono" trigger) moves the excitation to the next voice while the others
// ring on at the pitch they last had.
#include "engine/dsp_contract.h"
#include "engine/resonator_cores.h"
#include "engine/reverb_core.h"

#include <cstddef>
#include <cstdint>

class synth_dsp_fx_reverb final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = 65536;
    static constexpr int TIME_BYTE = 4, DIFFUSION_BYTE = 5, DAMPING_BYTE = 6;

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;

    synth_dsp_reverb_state_t core{};
    float send_gain = 0.0f;
    float mix = 0.0f;
};

// What the two resonator effects share: parameters, voice rotation, the
// output limiter. Core is the per-voice core state.
template <class Core>
class synth_dsp_fx_resonator_base : public synth_dsp_fx
{
public:
    static constexpr int STRUCTURE_BYTE = 4, BRIGHTNESS_BYTE = 5, DAMPING_BYTE = 6, POSITION_BYTE = 7,
                         VOICES_BYTE = 8, PITCH_SOURCE_BYTE = 9, SEMITONE_BYTE = 10, FINE_BYTE = 11,
                         QUALITY_BYTE = 12;
    static constexpr int MAX_VOICES = 3;

    Core voices[MAX_VOICES]{};
    float level = 0.5f; // output level follower of the limiter
    float increments[MAX_VOICES] = {};
    int64_t voices_in_use = 1;
    float send_gain = 0.0f;
    float mix = 0.0f;
    float structure = 0.0f, brightness = 0.0f, damping = 0.0f, position = 0.0f;
    uint64_t voice_counter = 0;
};

class synth_dsp_fx_modal_resonator final : public synth_dsp_fx_resonator_base<synth_dsp_modal_resonator_state_t>
{
public:
    void process(synth_dsp_fx_context_t* context) override;
};

class synth_dsp_fx_string_resonator final : public synth_dsp_fx_resonator_base<synth_dsp_string_resonator_state_t>
{
public:
    // Per voice k: a ring of 1,024 floats at byte 5,120 k and a line of 256
    // floats right after it.
    static constexpr size_t VOICE_BYTES = 5120;
    static constexpr size_t scratch_bytes = 3 * VOICE_BYTES;

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;

    // The strings' loops of the common form, and the output limiter's level
    // follower, run for several voices' instances side by side.
    group_fn_t group_process() const override { return &process_group; }
    void begin_block(synth_dsp_fx_context_t* context) override;
    static void process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count);

    unsigned char* share = nullptr;

    // Between begin_block and the group function: the voices that run this
    // block, in order. The k-th one's 48 floats wait in one of the
    // context's buffers (scratch2[0], scratch2[1], then scratch, free until
    // the voices' sum lands there): the string's loop input where it runs in
    // lanes, its finished output otherwise.
    struct running_t
    {
        uint8_t voice;
        bool in_lanes;
        bool jitter_later;
        synth_dsp_string_pickup_t pickup;
        float last_input, ai;
        float jitter_in[SYNTH_BLOCK_SIZE];
    };
    int running = 0;
    running_t run[MAX_VOICES] = {};
    float* bus = nullptr;
    float mix_target = 0.0f;
};

// Voice count of byte 8 as stored: 0 plays one voice, a value above 3 plays
// `above_three` (3 in the modal, 2 in the string resonator).
inline int synth_dsp_fx_resonator_voice_count(uint8_t b, int above_three)
{
    return b == 0 ? 1 : b > 3 ? above_three : (int) b;
}

// Modal quality byte to the core's quality index: "Lowest" 0 -> 4 ...
// "Highest" 4 -> 0; anything else 3.
inline uint32_t synth_dsp_fx_modal_quality_index(uint8_t b)
{
    return b <= 4 ? 4u - b : 3u;
}
