#pragma once
#include <cstdint>

// Fixed-point control-rate LFO: a 32-bit phase (a full cycle is 2^32), five
// shapes each with a continuous variation, a phase reset and a wrap report.
// A zeroed state is a valid start.
struct synth_dsp_lfo_state_t
{
    float rate;        // 0..1, read through synth_dsp_lfo_rate_table
    int32_t shape;     // 0 sine, 1 triangle, 2 pulse, 3 stepped, 4 smooth random
    float variation;   // 0..1
    float reset_phase; // 0..1
    uint32_t phase;
    uint32_t increment; // the last increment used
    // Triangle cache.
    uint32_t triangle_breakpoint;
    uint32_t triangle_falling;
    uint32_t triangle_rising;
    int16_t triangle_variation;
    // Smooth random.
    float random_previous;
    float random_next;
    uint32_t random_previous_phase; // doubled phase of the previous call
};

enum : int32_t
{
    synth_dsp_lfo_shape_sine = 0,
    synth_dsp_lfo_shape_triangle = 1,
    synth_dsp_lfo_shape_pulse = 2,
    synth_dsp_lfo_shape_stepped = 3,
    synth_dsp_lfo_shape_random = 4,
};

// One step (one block). reset restarts the phase at reset_phase; wrapped (may
// be null) is set to 1 on a reset or when the phase wraps, and left alone
// otherwise; increment (may be null) overrides the rate. Returns -1..1.
float synth_dsp_lfo_step(synth_dsp_lfo_state_t* state, bool reset, uint8_t* wrapped, const int32_t* increment);

// The sine shape at the current phase. v (-32768..32767) bends it: above 0
// toward the folding table, at 0 or below away from the shaping table.
int16_t synth_dsp_lfo_sine_variation(synth_dsp_lfo_state_t* state, int16_t v);

// Interpolated read of a 1025-entry LFO wave table at a 32-bit position:
// entry x >> 22 toward the next by ((x >> 6) & 0xFFFF) / 65536.
int32_t synth_dsp_lfo_table_read(const int16_t* table, uint32_t x);
