#pragma once
// The inputs of one held note for rendering an oscillator class outside a
// voice: a record, every pitch at one value, no sources, triggers or
// modulation, a level with the gate open above 0. Shared by the tools that
// calibrate a model by rendering it.
#include "engine/dsp_contract.h"

#include <cstdint>
#include <cstring>

namespace norva::gen {

struct OscNoteRig
{
    OscNoteRig(const uint8_t (&r)[20], float pitch, float level)
    {
        std::memcpy(record, r, sizeof record);
        for (float& p : pitches)
            p = pitch;
        c.out = out;
        for (int i = 0; i < 4; ++i)
            c.scratch[i] = work[i];
        c.input_left = c.input_right = c.zero = zero;
        c.record = record;
        c.module_code = 8;
        c.sources = sources;
        c.triggers = triggers;
        c.pitches = pitches;
        c.slots = &slots;
        c.level = level;
        c.gate = level > 0.0f;
    }
    OscNoteRig(const OscNoteRig&) = delete;
    OscNoteRig& operator=(const OscNoteRig&) = delete;

    uint8_t record[20];
    float pitches[SYNTH_PITCH_COUNT];
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {};
    synth_mod_slots_t slots{};
    float out[SYNTH_BLOCK_SIZE] = {}, work[4][SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_osc_context_t c{};
};

} // namespace norva::gen
