#pragma once
// What the module benchmarks share: the audio thread's denormal mode and an
// oscillator slot with the context a voice hands it.
#include "dsp/conventions.h"
#include "engine/dsp_contract.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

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

// An oscillator built through the factory in a static slot, with a context
// as a voice fills it: the record at the catalogue's defaults of `type`,
// every pitch 69, level 1, the gate open, no sources, triggers or modulation.
struct OscBenchRig
{
    explicit OscBenchRig(uint8_t type)
    {
        alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_OSC_OBJECT_BYTES];
        static unsigned char share[SYNTH_OSC_SCRATCH_BYTES];
        const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_OSC, type);
        record[0] = type;
        for (uint64_t k = 1; t != nullptr && k < t->param_count && k < 20; ++k)
            record[k] = t->params[k].default_value;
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
    uint8_t record[20] = {};
    float pitches[SYNTH_PITCH_COUNT];
    float sources[SYNTH_SOURCE_COUNT] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {};
    synth_mod_slots_t slots{};
    float out[SYNTH_BLOCK_SIZE] = {}, scratch[4][SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_osc_context_t c{};
};

// An effect built through the factory in a static slot (or in the caller's
// slot and scratch share, for several at once), with a context as a voice
// fills it: the record at the catalogue's defaults of `type`, every pitch
// 57, expressions 1, no sources, triggers or modulation. The buses are the
// caller's to fill before each block.
struct FxBenchRig
{
    explicit FxBenchRig(uint8_t type) : FxBenchRig(type, static_slot(), static_share()) {}

    // In the caller's memory (a voice's slot and scratch share), for
    // several instances at once. slot: SYNTH_FX_OBJECT_BYTES aligned to
    // SYNTH_OBJECT_ALIGN; share: SYNTH_FX_SCRATCH_BYTES.
    FxBenchRig(uint8_t type, unsigned char* slot, unsigned char* share)
    {
        const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_FX, type);
        record[0] = type;
        for (uint64_t k = 1; t != nullptr && k < t->param_count && k < 20; ++k)
            record[k] = t->params[k].default_value;
        fx = synth_dsp_create_fx(type, slot, share);
        for (float& p : pitches)
            p = 57.0f;
        c.main = main;
        c.aux = aux;
        c.scratch = scratch[0];
        c.scratch2[0] = scratch[1];
        c.scratch2[1] = scratch[2];
        c.input_mono = mono;
        c.zero = c.input_left = c.input_right = zero;
        c.record = record;
        c.module_code = 11;
        c.sources = sources;
        c.triggers = triggers;
        c.gates = gates;
        c.pitches = pitches;
        c.expressions = expressions;
        c.slots = &slots;
        c.keyfollow_reference = SYNTH_KEYFOLLOW_REFERENCE;
    }
    ~FxBenchRig()
    {
        if (fx != nullptr)
            fx->~synth_dsp_fx();
    }
    FxBenchRig(const FxBenchRig&) = delete;
    FxBenchRig& operator=(const FxBenchRig&) = delete;

    static unsigned char* static_slot()
    {
        alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_FX_OBJECT_BYTES];
        return slot;
    }
    static unsigned char* static_share()
    {
        static unsigned char* share = new unsigned char[SYNTH_FX_SCRATCH_BYTES];
        return share;
    }

    // The type's estimated load for the current record, in percent.
    float load() const
    {
        const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_FX, record[0]);
        return t == nullptr ? 0.0f : t->cost_fn != nullptr ? t->cost_fn(record, t) : t->cost;
    }

    synth_dsp_fx* fx = nullptr;
    uint8_t record[20] = {};
    float pitches[SYNTH_PITCH_COUNT];
    float sources[SYNTH_SOURCE_COUNT] = {};
    float expressions[5] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    synth_mod_slots_t slots{};
    float main[SYNTH_BLOCK_SIZE] = {}, aux[SYNTH_BLOCK_SIZE] = {}, scratch[3][SYNTH_BLOCK_SIZE] = {};
    float mono[SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_fx_context_t c{};
};

// One block of several instances of a grouped class: each one's begin_block
// and then the group function `fn` once for all, or each alone (`alone`:
// its render or process).
template <class Module, class Context, class Fn, class Alone>
void group_block(std::vector<Module*>& modules, std::vector<Context*>& contexts, bool group, Fn fn, Alone alone)
{
    const int count = (int) modules.size();
    if (group)
    {
        for (int i = 0; i < count; ++i)
            modules[i]->begin_block(contexts[i]);
        fn(modules.data(), contexts.data(), count);
    }
    else
        for (int i = 0; i < count; ++i)
            alone(modules[i], contexts[i]);
}

// The counter "per_instance": the time of one instance's block.
inline void count_per_instance(benchmark::State& state, int count)
{
    state.counters["per_instance"] =
        benchmark::Counter((double) state.iterations() * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace norva::bench
