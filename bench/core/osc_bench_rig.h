#pragma once
// An oscillator built through the factory in a static slot, with a context
// as a voice fills it: every pitch 69, no sources, triggers or modulation.
#include "engine/dsp_factories.h"

#include <cstdint>

struct OscBenchRig
{
    explicit OscBenchRig(uint8_t type)
    {
        alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_OSC_OBJECT_BYTES];
        static unsigned char share[SYNTH_OSC_SCRATCH_BYTES];
        record[0] = type;
        osc = synth_dsp_create_osc(type, slot, share);
        for (float& p : pitches)
            p = 69.0f;
        c.out = out;
        for (int i = 0; i < 4; ++i)
            c.scratch[i] = scratch[i];
        c.input_left = c.input_right = c.zero = zero;
        c.record = record;
        c.module_code = 8;
        c.sources = sources;
        c.triggers = triggers;
        c.pitches = pitches;
        c.slots = &slots;
        c.level = 1.0f;
        c.gate = 1;
    }
    ~OscBenchRig()
    {
        if (osc != nullptr)
            osc->~synth_dsp_osc();
    }
    OscBenchRig(const OscBenchRig&) = delete;
    OscBenchRig& operator=(const OscBenchRig&) = delete;

    synth_dsp_osc* osc = nullptr;
    uint8_t record[20] = {0, 1, 64, 64, 64};
    float pitches[SYNTH_PITCH_COUNT];
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {};
    synth_mod_slots_t slots{};
    float out[SYNTH_BLOCK_SIZE] = {}, scratch[4][SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_osc_context_t c{};
};
