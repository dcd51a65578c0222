#pragma once
#include <cstdint>

// Multistage envelope: up to eight segments with sustain and loop points,
// advanced once per call (once per block for every caller).

inline constexpr int synth_dsp_envelope_max_segments = 8;

struct synth_dsp_envelope_segment_t
{
    float level; // level at the start of the segment
    float time;  // 0..1, read through synth_dsp_envelope_time_table
    float shape; // 0 convex, 0.5 linear, 1 concave
};

struct synth_dsp_envelope_table_t
{
    synth_dsp_envelope_segment_t segments[synth_dsp_envelope_max_segments];
    uint64_t segment_count;
    alignas(8) float final_level;
    uint64_t sustain_index; // 0 for none
    uint64_t loop_start;
    uint64_t loop_end; // 0 for none; reaching it continues at loop_start
    alignas(8) uint8_t restart_from_level;
};

// Which level a segment runs from or to.
enum : uint8_t
{
    synth_dsp_envelope_level_none = 0,   // idle: never run, or finished
    synth_dsp_envelope_level_stored = 1, // the stored start level
    synth_dsp_envelope_level_final = 2,  // the table's final level
    synth_dsp_envelope_level_segment = 3, // + k: segment k's level (read live)
};

// Running state. Zeroed (with the table pointer set) is a valid start.
struct synth_dsp_envelope_state_t
{
    const synth_dsp_envelope_table_t* table;
    uint64_t index; // current segment
    uint8_t start_level;  // synth_dsp_envelope_level_*
    uint8_t target_level; // synth_dsp_envelope_level_*
    float stored_start;
    float output;
    float phase; // 0..1 within the segment
    uint8_t gate;
    uint8_t done;
};

// Advances the envelope by one call and returns its output. A rising gate
// retriggers; retrigger forces a restart (also with the gate clear). scales
// (may be null) holds one time scale per segment.
float synth_dsp_envelope_step(synth_dsp_envelope_state_t* state, bool gate, bool retrigger, const float* scales);

// True while no segment runs (never started, or finished).
inline bool synth_dsp_envelope_idle(const synth_dsp_envelope_state_t* state)
{
    return state->start_level == synth_dsp_envelope_level_none;
}
