#pragma once
// Stereo ping-pong delays: the main bus is the left and the aux bus the right
// channel; each line's feedback feeds the other line, so echoes alternate
// between the buses. The time is set by a knob or measured on the voice clock.
#include "dsp/fx/delays.h"
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

struct synth_dsp_pingpong_state_t
{
    float* left;     // 48,000 floats
    float* right;    // 48,000 floats, right after the left line
    float delay;     // smoothed, samples
    float feedback;  // smoothed
    float damping_left, damping_right;
    uint64_t write;
    uint8_t first;
};

void synth_dsp_pingpong_init(synth_dsp_pingpong_state_t* s, float* scratch);

// One block: left/right in -> left/right out (each pair may be the same
// buffers). time in seconds, feedback and damping 0..1.
void synth_dsp_pingpong_delay_core(synth_dsp_pingpong_state_t* s, const float* left_in, const float* right_in,
                                   float* left_out, float* right_out, float time, float feedback, float damping);

class synth_dsp_fx_pingpong_delay final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = 2 * SYNTH_DELAY_LINE_LENGTH * sizeof(float);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: twice the delay time the bytes set, as what one
    // line heard comes back on the same bus after a pass through the other.
    static uint32_t memory_ms(const uint8_t* record);

    float mix_main = 0.0f, mix_aux = 0.0f;
    float send_main = 0.0f, send_aux = 0.0f;
    synth_dsp_pingpong_state_t state{};
};

class synth_dsp_fx_pingpong_delay_sync final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = 2 * SYNTH_DELAY_LINE_LENGTH * sizeof(float);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: twice the whole line, as the measured time can
    // reach it and an echo comes back on its bus after both lines.
    static uint32_t memory_ms(const uint8_t* record);

    float mix_main = 0.0f, mix_aux = 0.0f;
    float send_main = 0.0f, send_aux = 0.0f;
    synth_dsp_pingpong_state_t state{};
    synth_dsp_sync_time_t time{0, 0, 0.5f};
};
