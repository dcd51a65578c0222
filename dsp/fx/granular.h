#pragma once
// Granular processor: records the sent signal, mixed with its own high-passed
// output, into a one-second ring and plays up to sixteen overlapping grains
// from it, each an enveloped, transposed segment read from a chosen distance
// back in time, then a four-stage diffuser and a soft clipper.
#include "dsp/fx/fx_common.h"
#include "engine/dsp_contract.h"

#include <cstddef>
#include <cstdint>

struct synth_dsp_grain_t
{
    int32_t start;     // buffer index of the grain's first sample
    int32_t size;      // samples, even
    // Read phase in samples from the start, 16.16 fixed point. Held in 64
    // bits: a reversed grain starts at size x increment, which reaches 2^31.
    int64_t phase;
    int32_t increment; // 16.16, negative for a reversed grain
    int32_t delay;     // sample of the current block at which the grain begins
    float steepness;   // envelope A
    float envelope_phase; // 0..2
    float envelope_increment;
    float peak;        // envelope B, 0..2
    uint8_t active;
};

class synth_dsp_fx_granular_processor final : public synth_dsp_fx
{
public:
    static constexpr int POSITION_BYTE = 4, SIZE_BYTE = 5, DENSITY_BYTE = 6, RANDOM_BYTE = 7, SHAPE_BYTE = 8,
                         DIFFUSION_BYTE = 9, REVERSE_BYTE = 10, PITCH_BYTE = 11, FEEDBACK_BYTE = 12;
    static constexpr int GRAINS = 16;
    static constexpr int RING = 2048; // diffuser
    static constexpr int32_t BUFFER = 47998;
    static constexpr int GUARD = 8;
    static constexpr size_t scratch_bytes = sizeof(float) * (RING + BUFFER + GUARD); // 200,216

    synth_dsp_fx_granular_processor();
    void init(void* scratch) override;
    void process(synth_dsp_fx_context_t* context) override;
    // Effect memory in ms: the record buffer and the diffuser's ring.
    static uint32_t memory_ms(const uint8_t*) { return synth_dsp_fx_memory_of((float) (BUFFER + RING)); }
    // Several voices' instances run the diffuser's smoothers and the
    // feedback high-pass side by side.
    group_fn_t group_process() const override { return &process_group; }
    void begin_block(synth_dsp_fx_context_t* context) override;
    static void process_group(synth_dsp_fx* const* fxs, synth_dsp_fx_context_t* const* contexts, int count);
    // The rest of a block begin_block started, for an instance alone.
    void finish_alone(synth_dsp_fx_context_t* context);
    // The block's last steps once the diffuser (now at `position`) and the
    // high-pass run ahead (its state s1, s2) are done.
    void end_block(synth_dsp_fx_context_t* context, uint32_t position, float s1, float s2);

    synth_dsp_grain_t grains[GRAINS]{};
    int32_t grain_count = GRAINS;
    float active_smoothed = 0.0f;
    float output_gain = 1.0f;
    float average_size = 512.0f;
    float since_last_grain = 0.0f;
    float feedback[SYNTH_BLOCK_SIZE] = {};
    uint32_t diffuser_position = 0;
    float* ring = nullptr;
    float diffusion_amount = 0.0f;
    float* buffer = nullptr;
    int32_t buffer_length = BUFFER;
    int32_t write_position = 0;
    float hp_g = 0.0f, hp_2r = 1.0f, hp_h = 0.0f, hp_s1 = 0.0f, hp_s2 = 0.0f;
    // The high-pass of the last output run ahead with coefficients g and h,
    // and the filter state after it.
    float feedback_ahead[SYNTH_BLOCK_SIZE] = {};
    bool ahead_valid = false;
    float ahead_g = 0.0f, ahead_h = 0.0f, ahead_s1 = 0.0f, ahead_s2 = 0.0f;
    float send_gain = 0.0f;
    float mix = 0.0f;
    float diffusion = 0.0f, shape = 0.0f;
    // Set by begin_block for the rest of the block: the output gain's target
    // and whether the gain moves in this block.
    float gain_target = 1.0f;
    bool gain_moves = false;
};

// Grain sizes by size byte: floor(512 x 2^(3 i / 64)) samples, 512 .. 32,768.
extern const uint16_t synth_dsp_grain_size_table[129];

// Nominal grain size of a size value z (0..128), interpolated in the table.
float synth_dsp_grain_size(float z);
