#pragma once
// The mono delays: a fractional delay line of one second with smoothed delay
// time and feedback and a damping low-pass inside the loop, its time set by a
// knob or measured on the voice clock as a tempo division.
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

constexpr int SYNTH_DELAY_LINE_LENGTH = 48000;

struct synth_dsp_delay_line_t
{
    float* ring;     // 48,000 floats of the scratch share
    float delay;     // smoothed, samples
    float feedback;  // smoothed
    float damping;   // the damping low-pass's last output
    uint64_t write;  // 0..47,999
    uint8_t first;   // set by init: the first block starts the smoothers at their targets
};

// Keeps the ring, clears it and the line's state; the next block is the first.
void synth_dsp_delay_line_init(synth_dsp_delay_line_t* line, float* ring);

// One block; in and out may be the same buffer. time in seconds (48 samples
// to one second), feedback and damping 0..1 (the loop gain is feedback^2).
void synth_dsp_delay_line_process(synth_dsp_delay_line_t* line, const float* in, float* out, float time,
                                  float feedback, float damping);

// Delay time measured on the voice clock, each block: once the clock has
// moved on by at least the tempo division `division` (0..13; larger bytes
// leave the time alone) since the last measurement, the time becomes the
// blocks counted since then, in milliseconds, limited to one second.
// When the first block knows the running clock's tick length, the time starts
// at the division's length in whole blocks, as a measurement would find it,
// and measuring starts at the clock's next tick: a patch load or prepare then
// plays the synced time at once rather than gliding to it from 0.5 s through
// a measurement of a part of a division.
struct synth_dsp_sync_time_t
{
    uint32_t last_ticks;
    uint32_t blocks;
    float seconds;
    uint8_t started = 0;  // the first block with a division has run
    uint8_t aligning = 0; // started from the tick length; waiting for the next tick
};

// Call once per block before using `seconds`. tick_blocks: engine blocks
// (milliseconds) per tick of the running clock, 0 when not known.
void synth_dsp_sync_time_measure(synth_dsp_sync_time_t* t, uint8_t division, uint32_t clock_ticks,
                                 float tick_blocks);
// Counts the block; call after the block.
inline void synth_dsp_sync_time_count(synth_dsp_sync_time_t* t) { ++t->blocks; }

class synth_dsp_fx_delay final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = SYNTH_DELAY_LINE_LENGTH * sizeof(float);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: the delay time the bytes set.
    static uint32_t memory_ms(const uint8_t* record);

    synth_dsp_delay_line_t line{};
    float send = 0.0f, mix = 0.0f;
};

class synth_dsp_fx_delay_sync final : public synth_dsp_fx
{
public:
    static constexpr size_t scratch_bytes = SYNTH_DELAY_LINE_LENGTH * sizeof(float);

    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: the whole line, as the measured time can reach it.
    static uint32_t memory_ms(const uint8_t* record);

    synth_dsp_delay_line_t line{};
    float send = 0.0f, mix = 0.0f;
    synth_dsp_sync_time_t time{0, 0, 0.5f};
};
