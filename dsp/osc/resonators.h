#pragma once
// The resonator cores played as struck instruments: a modal bank and a
// delay-line string, each with a round-robin pool of core voices so that
// successive notes ring on, a noise-burst excitation on a trigger with the
// breath level as strength, and a soft peak limiter on the sum.
#include "engine/dsp_contract.h"
#include "engine/resonator_cores.h"

#include <cstddef>
#include <cstdint>

// The limiter both resonators put on their sum.
struct synth_dsp_resonator_limiter_t
{
    float envelope = 0.5f;
    void process(float* x);
};

// What both resonators keep around their cores: the round-robin pool's
// stored increments, voice count and trigger counter, the four smoothed
// controls and the limiter.
struct synth_dsp_resonator_pool_t
{
    static constexpr int MAX_VOICES = 3;
    static constexpr int STRUCTURE_BYTE = 4, BRIGHTNESS_BYTE = 5, DAMPING_BYTE = 6, POSITION_BYTE = 7,
                         VOICES_BYTE = 8;

    // One block's plan.
    struct block_t
    {
        bool voices_changed; // the caller clears its voices
        int voices;
        int current;
        float increment;
        float excitation;
    };

    // Counts the trigger, smooths the controls (position with its own
    // coefficient) and takes the voice count.
    block_t begin(const synth_dsp_osc_context_t* c, int trigger_byte, int voices, float position_coefficient);
    // Clears out, renders each voice with an increment through
    // render(voice, increment, excitation, output) and adds it, stores the
    // current voice's increment and limits the sum.
    template <class Render>
    void finish(const block_t& b, synth_dsp_osc_context_t* c, Render&& render)
    {
        float* out = c->out;
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
            out[n] = 0.0f;
        for (int v = 0; v < b.voices; ++v)
        {
            const float a = v == b.current ? b.increment : voice_increment[v];
            if (a == 0.0f)
                continue;
            render(v, a, v == b.current ? b.excitation : 0.0f, c->scratch[1]);
            for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
                out[n] += c->scratch[1][n];
        }
        voice_increment[b.current] = b.increment;
        limiter.process(out);
    }

    float voice_increment[MAX_VOICES] = {};
    int voices = 1;
    uint64_t triggers = 0;
    float structure = 0.0f, brightness = 0.0f, damping = 0.0f, position = 0.0f;
    synth_dsp_resonator_limiter_t limiter;
};

class synth_dsp_osc_modal_resonator final : public synth_dsp_osc
{
public:
    static constexpr int VOICES_BYTE = 8, QUALITY_BYTE = 9, TRIGGER_BYTE = 10;
    static constexpr int MAX_VOICES = synth_dsp_resonator_pool_t::MAX_VOICES;

    // Voice count of a voices byte: 0 gives 1, 1 and 2 as is, 3 and more 3.
    static int voice_count(uint8_t b) { return b == 0 ? 1 : b >= 3 ? 3 : b; }
    // Core quality index of a quality byte: 4 - q up to 4, else 3.
    static uint32_t quality_index(uint8_t q) { return q <= 4 ? 4u - q : 3u; }

    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    synth_dsp_modal_resonator_state_t voice[MAX_VOICES] = {};
    synth_dsp_resonator_pool_t pool;
};

class synth_dsp_osc_string_resonator final : public synth_dsp_osc
{
public:
    static constexpr int VOICES_BYTE = 8, TRIGGER_BYTE = 9;
    static constexpr int MAX_VOICES = synth_dsp_resonator_pool_t::MAX_VOICES;
    // Each voice: a ring and then a dispersion line.
    static constexpr size_t VOICE_FLOATS = synth_dsp_string_ring_size + synth_dsp_string_line_size;
    static constexpr size_t scratch_bytes = MAX_VOICES * VOICE_FLOATS * sizeof(float);

    // Voice count of a voices byte: 0 gives 1, 1 to 3 as is, 4 and more 2.
    static int voice_count(uint8_t b) { return b == 0 ? 1 : b >= 4 ? 2 : b; }

    void init(void* scratch) override;
    void render(synth_dsp_osc_context_t* context) override;
    bool handles_amplitude() override { return true; }

    float* memory = nullptr;
    synth_dsp_string_resonator_state_t voice[MAX_VOICES] = {};
    // Not struck since its reset: a string the round-robin has reached but
    // never struck plays the cheap block of a string at rest.
    bool at_rest[MAX_VOICES] = {true, true, true};
    synth_dsp_resonator_pool_t pool;

private:
    void reset_voice(int v);
};
