#pragma once
// The modulation matrix: the 32 mappings of a patch, evaluated at the start of
// every voice block. A parameter destination is modulated by pointing its byte
// in the live patch image at one of the block's 32 modulated value slots; the
// bytes are written back at the end of the block.
#include "engine/engine_records.h"

#include <cstdint>

// Per-block working state: the slot table and which of the matrix's four
// CC outputs a mapping aimed at.
struct synth_matrix_block_t
{
    synth_mod_slots_t slots;
    uint8_t cc_flags[4];
    // Slots 0..used-1 are claimed, the rest free: a claim always takes the
    // first free slot and nothing frees one within a block.
    uint8_t used;
    uint8_t settle; // a settled block: the mapping smoothers start at their targets
};

// Module-list codes the voice reads extra destinations of.
constexpr uint8_t SYNTH_MATRIX_CODE_PATCH = 0;  // patch settings: extra 0 is the voice expression
constexpr uint8_t SYNTH_MATRIX_CODE_MACROS = 5; // the matrix: extras 0-3 are the CC outputs
constexpr uint8_t SYNTH_MATRIX_CODE_OSC_1 = 8;  // oscillators 8-10: extra 0 is their expression

// Every slot free, every value 0 (so a stray slot reference reads 0), no CC flag.
void synth_matrix_begin(synth_matrix_block_t* block);

// Visits mappings 31 down to 0 of `patch` (the 960-byte live image), claims
// slots, rewrites destination bytes and adds every mapping's output. Writes the
// voice's mapping levels when it has a level array.
void synth_matrix_run(synth_voice_t* voice, uint8_t* patch, synth_matrix_block_t* block);

// The value of the extra-destination slot (module code, extra index); false
// when no mapping claimed it in this block.
bool synth_matrix_extra_value(const synth_mod_slots_t* slots, uint8_t module, uint8_t extra, float* value);

// The five expressions handed to effects: {0, voice, oscillator 1, 2, 3}. An
// oscillator without a mapping of its own reads 0 when the voice expression is
// mapped and 1.0 when it is not.
void synth_matrix_expressions(const synth_mod_slots_t* slots, float out[5]);

// The voice's four CC-out values: the claimed slot's value clamped to 0..1,
// else 0.
void synth_matrix_cc_outs(synth_voice_t* voice, const synth_matrix_block_t* block);

// End of block: reports every parameter slot (offset in the image and value)
// and writes the modulated bytes back; other report entries read 0xFFFF.
void synth_matrix_report_and_restore(synth_voice_t* voice, uint8_t* patch, const synth_matrix_block_t* block);

// ---------------------------------------------------------------------------
// Readings of parameter bytes. A plain byte (0..127) reads from tables filled
// at start-up by the reading rules themselves (the division included), so
// they give the same values; the matrix and the control layer read many
// plain bytes every block.
// ---------------------------------------------------------------------------
struct synth_param_readings_t
{
    float over_127[128];
    float unipolar[128];
    float bipolar[128];
};
extern const synth_param_readings_t synth_param_readings;

// synth_dsp_param(rec, index, slots) / 127.
inline float synth_param_over_127(const uint8_t* rec, int index, const synth_mod_slots_t* slots)
{
    const uint8_t b = rec[index];
    return b < 128 ? synth_param_readings.over_127[b] : synth_dsp_param_byte(b, slots) / 127.0f;
}

// synth_dsp_unipolar(synth_dsp_param(rec, index, slots)).
inline float synth_param_unipolar(const uint8_t* rec, int index, const synth_mod_slots_t* slots)
{
    const uint8_t b = rec[index];
    return b < 128 ? synth_param_readings.unipolar[b] : synth_dsp_unipolar(synth_dsp_param_byte(b, slots));
}

// synth_dsp_bipolar(synth_dsp_param(rec, index, slots)).
inline float synth_param_bipolar(const uint8_t* rec, int index, const synth_mod_slots_t* slots)
{
    const uint8_t b = rec[index];
    return b < 128 ? synth_param_readings.bipolar[b] : synth_dsp_bipolar(synth_dsp_param_byte(b, slots));
}

// ---------------------------------------------------------------------------
// Steps of one mapping, also used by the glide.
// ---------------------------------------------------------------------------

// Range and curve of a source value x: min and max are 0..1 (byte / 127),
// curve is the unipolar reading of the curve byte. Result -1..1, signed like x.
float synth_matrix_shape(float x, float min, float max, float curve);

// One block of a linear ramp toward `target` whose length the smoothing
// reading k (0..1) sets through the smoothing time table: a new target or a
// new k restarts the ramp from the current value. Returns the current value.
float synth_ramp_step(synth_ramp_t* ramp, float k, float target);
