#pragma once
#include <cstdint>

// Two block routines that turn an excitation into a ringing sound, shared by
// the resonator oscillators and the resonator effects. Each call renders one
// 48-sample block of one resonator voice. They allocate nothing; the only
// shared state they touch is the random table.

inline constexpr int synth_dsp_modal_max_modes = 24;
inline constexpr int synth_dsp_string_ring_size = 1024;
inline constexpr int synth_dsp_string_line_size = 256;

// All fields start at zero.
struct synth_dsp_modal_resonator_state_t
{
    // Six groups of four modes: s1 of the four modes, then s2.
    float modes[synth_dsp_modal_max_modes / 4][2][4];
    float exciter_s1, exciter_s2;
    uint64_t burst_samples_left;
    float burst_level;
};

struct synth_dsp_string_resonator_state_t
{
    // Loop low-pass.
    float loop_g, loop_r, loop_normaliser, loop_s1, loop_s2;
    // DC blocker.
    float dc_coefficient, dc_previous_input, dc_previous_output;
    // Delay ring (synth_dsp_string_ring_size floats) and dispersion line
    // (synth_dsp_string_line_size floats), both owned by the module.
    float* ring;
    uint64_t write_position;
    float* line;
    uint64_t line_position;
    float newest, previous;
    float delay_length, pickup_position, delay_scale, step_phase;
    float jitter;
    // Exciter low-pass.
    float exciter_g, exciter_r, exciter_normaliser, exciter_s1, exciter_s2;
    float sustain;
    uint64_t burst_samples_left;
    float burst_level;
    uint32_t burst_table, burst_phase, burst_step; // the strike's period: which table, where, how fast
};

// One mode of the modal bank for a block: frequency in cycles per sample
// (at most 0.49), quality and amplitude (strike-position weight included).
struct synth_dsp_modal_mode_t
{
    float frequency;
    float quality;
    float amplitude;
};

// The modes of the modal bank for these controls (arguments as for the core
// below); returns their count (24, 16, 12, 8 or 4).
int synth_dsp_modal_modes(synth_dsp_modal_mode_t modes[synth_dsp_modal_max_modes], uint32_t quality_index, float a,
    float structure, float brightness, float damping, float position);

// Zeroes the state, clears and attaches the ring and line, and sets the DC
// blocker coefficient (0.9995833) and the step phase (1.0) as a new or reset
// voice has them.
void synth_dsp_string_resonator_reset(synth_dsp_string_resonator_state_t* state, float* ring, float* line);

// quality_index 0..4 selects 24, 16, 12, 8 or 4 modes; a is the
// fundamental's increment in cycles per sample (above 0); structure,
// brightness, damping and position are 0..1; excitation is the strength of a
// new noise burst, 0 for none. work is scratch; output is overwritten.
void synth_dsp_modal_resonator_core(synth_dsp_modal_resonator_state_t* state, const float* input, float* work,
    float* output, uint32_t quality_index, float a, float structure, float brightness, float damping, float position,
    float excitation);

// sustain is 0..1 (the modules pass 1 - damping); the rest as above.
void synth_dsp_string_resonator_core(synth_dsp_string_resonator_state_t* state, const float* input, float* work,
    float* output, float a, float structure, float brightness, float sustain, float position, float excitation);

// The pickup's position and the delay length before a block's first step,
// and the targets their per-step smoothers move toward; the pickup's delay
// at each step is position times length after that step's smoothing.
struct synth_dsp_string_pickup_t
{
    float position, position_target, length, length_target;
};

// The string core in three parts, for callers that run the serial loops of
// several strings side by side: begin does everything before the loop (the
// exciter, the controls, the step plan and every random draw of the block);
// the loop runs the string's chain (ring reads, DC blocker, loop filter,
// ring write, pickup read); end interpolates the output. The core above is
// begin, loop and end in a row. What begin leaves for the others is kept
// here, with the work buffer it was given.
struct synth_dsp_string_block_t
{
    float* work;
    float read_d[48], pickup_d[48], newest_at[48];
    // Unless every sample steps: the sample of each step, the phase at each
    // sample.
    int32_t step_sample[48];
    float phase_at[48];
    int32_t line_tap[48];
    bool dispersed[48];
    int32_t steps;
    float ap;
    // The DC blocker's input at the last step, of the reads-first form.
    float last_input;
    // Without jitter depth the jitter's recursion runs in the loop, from
    // these inputs (one per step) with this factor.
    float jitter_in[48], ai;
    bool jitter_later;
    synth_dsp_string_pickup_t pickup;
    bool every_sample;
    // All reads come from cells written before the block: begin did them,
    // and work holds the DC blocker's input differences, one per step.
    bool reads_first;
};

void synth_dsp_string_resonator_begin(synth_dsp_string_resonator_state_t* state, synth_dsp_string_block_t* block,
    const float* input, float* work, float a, float structure, float brightness, float sustain, float position,
    float excitation);
// The block of a string at rest (never struck since its reset, no input),
// as the core would play it but for what stays zero: its output is +0 at
// every sample, so only the state that moves on is moved (smoothers, step
// phase, write and line positions, jitter and the random draws, the same
// values in the same order).
void synth_dsp_string_resonator_rest(synth_dsp_string_resonator_state_t* state, const float* zero, float* work,
    float a, float structure, float brightness, float sustain, float position);
void synth_dsp_string_resonator_loop(synth_dsp_string_resonator_state_t* state, synth_dsp_string_block_t* block);
void synth_dsp_string_resonator_end(synth_dsp_string_resonator_state_t* state, const synth_dsp_string_block_t* block,
    float* output);

// A string whose block begin found in the reads-first form, stepping every
// sample (the common one), can run its loop in the lanes of a vector beside
// other strings' loops; what that loop needs of its block is this.
inline bool synth_dsp_string_resonator_lane_form(const synth_dsp_string_block_t* block)
{
    return block->reads_first && block->every_sample;
}

struct synth_dsp_string_lane_t
{
    synth_dsp_string_resonator_state_t* state;
    // In: the block's work (the DC blocker's input differences); out: the
    // string's 48 values, for synth_dsp_string_resonator_end_every_sample().
    float* values;
    synth_dsp_string_pickup_t pickup;
    float last_input;
    const float* jitter_in; // null where begin has moved the jitter on
    float ai;
};

// The loops of `count` such strings, side by side in batches (one at a time
// where a batch would hold one). Each string ends as its own loop would
// leave it.
void synth_dsp_string_resonator_lanes(const synth_dsp_string_lane_t* strings, int count);

// end() of such a string from its values.
void synth_dsp_string_resonator_end_every_sample(synth_dsp_string_resonator_state_t* state, const float* values,
    float* output);

// One step of the level follower of the resonators' output limiters: fast
// up (0.05 of the difference), slow down (0.00002). A resonator's output is
// tonal, so the branch on the direction is mispredicted only near its peaks,
// which costs less than taking both steps every sample.
inline float synth_dsp_resonator_follow(float level, float magnitude)
{
    const float d = magnitude - level;
    return level + d * (d > 0.0f ? 0.05f : 0.00002f);
}
