#pragma once
// What the module benchmarks share: the audio thread's denormal mode and an
// oscillator slot with the context a voice hands it.
#include "dsp/conventions.h"
#include "engine/dsp_contract.h"
#include "patch/catalogue.h"

#include <cstdint>

#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace norva::bench {

// The audio callback runs with flush-to-zero and denormals-are-zero; so do
// the benchmarks, or decaying states would time denormal arithmetic.
struct FlushDenormals
{
#if defined(__SSE__)
    unsigned saved = _mm_getcsr();
    FlushDenormals() { _mm_setcsr(saved | 0x8040); }
    ~FlushDenormals() { _mm_setcsr(saved); }
#endif
};

// One oscillator slot and its scratch share, the record at the catalogue's
// defaults of `type`, every pitch 60, level 1 and the gate open. Large: keep
// it in static storage.
struct OscBenchVoice
{
    alignas(SYNTH_OBJECT_ALIGN) unsigned char slot[SYNTH_OSC_OBJECT_BYTES];
    unsigned char share[SYNTH_OSC_SCRATCH_BYTES];
    uint8_t record[20] = {};
    float pitches[SYNTH_PITCH_COUNT] = {};
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {};
    synth_mod_slots_t slots{};
    float out[SYNTH_BLOCK_SIZE] = {}, scratch[4][SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_osc_context_t context{};

    explicit OscBenchVoice(uint8_t type)
    {
        const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_OSC, type);
        record[0] = type;
        for (uint64_t k = 1; t != nullptr && k < t->param_count && k < 20; ++k)
            record[k] = t->params[k].default_value;
        for (float& p : pitches)
            p = 60.0f;
        context.out = out;
        for (int i = 0; i < 4; ++i)
            context.scratch[i] = scratch[i];
        context.input_left = context.input_right = context.zero = zero;
        context.record = record;
        context.module_code = 8;
        context.sources = sources;
        context.triggers = triggers;
        context.pitches = pitches;
        context.slots = &slots;
        context.level = 1.0f;
        context.gate = 1;
    }
};

} // namespace norva::bench
