// Every module class alone, one 48-sample block per iteration, at the
// catalogue's defaults with the context a voice hands it (busy buses for the
// effects, copied in per block and timed with them; two sines for the
// modulators to follow). The label carries the type's
// load cost, so that bench/module_table.py can set the two side by side.
#include "bench_support.h"
#include "patch/default_patch.h"
#include "patch/load_estimate.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace
{
constexpr int N = SYNTH_BLOCK_SIZE;

// The type's share of the load, at its defaults in an otherwise empty slot.
float typeCost(int section, uint8_t type, uint8_t* record)
{
    metapatch_patch_t p{};
    metapatch_make_empty_patch(&p);
    for (int s = 0; s < metapatch_section_slots[section]; ++s)
        std::memset(p.slot(section, s), 0, metapatch_section_stride[section]);
    const float base = metapatch_estimate_load(&p);
    const metapatch_module_type_t* t = metapatch_type_by_index(section, type);
    for (uint64_t k = 0; t != nullptr && k < t->param_count && k < 20; ++k)
        record[k] = t->params[k].default_value;
    record[0] = type;
    std::memcpy(p.slot(section, 0), record, metapatch_section_stride[section]);
    return metapatch_estimate_load(&p) - base;
}

struct Feed
{
    float main[N], aux[N], zero[N] = {};
    float sources[SYNTH_SOURCE_COUNT] = {};
    float pitches[SYNTH_PITCH_COUNT];
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    synth_mod_slots_t slots{};
    uint8_t record[20] = {};
    uint32_t block = 0;

    static constexpr int kBlocks = 100;
    float buses[2][kBlocks][N]; // two sines, copied into the effect's buses block by block

    Feed()
    {
        for (int k = 0; k < kBlocks; ++k)
            for (int i = 0; i < N; ++i)
            {
                const float n = (float) (k * N + i);
                buses[0][k][i] = 0.6f * std::sin(0.0575f * n);
                buses[1][k][i] = 0.4f * std::sin(0.0131f * n);
            }
        std::memcpy(main, buses[0][0], sizeof main);
        std::memcpy(aux, buses[1][0], sizeof aux);
        for (float& p : pitches)
            p = 69.0f;
        for (uint8_t& m : slots.module)
            m = SYNTH_MOD_SLOT_NO_MODULE;
        sources[SYNTH_SOURCE_CONSTANT] = 1.0f;
        gates[SYNTH_GATE_CONTROLLER] = 1;
    }
};

void setCostLabel(benchmark::State& state, float cost)
{
    char label[32];
    std::snprintf(label, sizeof label, "cost=%.3f", (double) cost);
    state.SetLabel(label);
}

void oscClass(benchmark::State& state, uint8_t type)
{
    norva::bench::FlushDenormals ftz;
    norva::bench::OscBenchRig rig(type);
    Feed feed;
    const float cost = typeCost(METAPATCH_SECTION_OSC, type, feed.record);
    for (auto _ : state)
    {
        rig.osc->render(&rig.c);
        benchmark::DoNotOptimize(rig.out[N - 1]);
    }
    setCostLabel(state, cost);
}

void fxClass(benchmark::State& state, uint8_t type)
{
    norva::bench::FlushDenormals ftz;
    norva::bench::FxBenchRig rig(type);
    auto feed = std::make_unique<Feed>();
    const float cost = typeCost(METAPATCH_SECTION_FX, type, feed->record);
    // The feed's inputs, as the oscillators and modulators get them.
    synth_dsp_fx_context_t& c = rig.c;
    c.record = feed->record;
    c.sources = feed->sources;
    c.triggers = feed->triggers;
    c.gates = feed->gates;
    c.pitches = feed->pitches;
    c.slots = &feed->slots;
    for (auto _ : state)
    {
        const int k = (int) (feed->block++ % Feed::kBlocks);
        std::memcpy(rig.main, feed->buses[0][k], sizeof rig.main);
        std::memcpy(rig.aux, feed->buses[1][k], sizeof rig.aux);
        rig.fx->process(&c);
        benchmark::DoNotOptimize(rig.main[N - 1]);
        benchmark::DoNotOptimize(rig.aux[N - 1]);
    }
    setCostLabel(state, cost);
}

void modClass(benchmark::State& state, uint8_t type)
{
    norva::bench::FlushDenormals ftz;
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_MOD_OBJECT_BYTES];
    static std::unique_ptr<unsigned char[]> share(new unsigned char[SYNTH_MOD_SCRATCH_BYTES]);
    auto feed = std::make_unique<Feed>();
    const float cost = typeCost(METAPATCH_SECTION_MOD, type, feed->record);
    synth_dsp_mod* mod = synth_dsp_create_mod(type, slot, share.get());
    synth_dsp_mod_context_t c{};
    c.record = feed->record;
    c.module_code = 17;
    c.audio[SYNTH_AUDIO_ZERO] = c.audio[SYNTH_AUDIO_INPUT_LEFT] = c.audio[SYNTH_AUDIO_INPUT_RIGHT] = feed->zero;
    c.audio[SYNTH_AUDIO_MAIN] = feed->main;
    c.audio[SYNTH_AUDIO_AUX] = feed->aux;
    c.sources = feed->sources;
    c.triggers = feed->triggers;
    c.gates = feed->gates;
    c.pitches = feed->pitches;
    c.slots = &feed->slots;
    for (auto _ : state)
    {
        c.clock_ticks = feed->block / 20;
        ++feed->block;
        mod->process(&c);
        benchmark::DoNotOptimize(c.out);
    }
    mod->~synth_dsp_mod();
    setCostLabel(state, cost);
}

bool hasClass(int section, uint8_t type)
{
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_OSC_OBJECT_BYTES];
    static std::unique_ptr<unsigned char[]> share(new unsigned char[SYNTH_FX_SCRATCH_BYTES]);
    if (section == METAPATCH_SECTION_OSC)
    {
        synth_dsp_osc* o = synth_dsp_create_osc(type, slot, share.get());
        if (o != nullptr)
            o->~synth_dsp_osc();
        return o != nullptr;
    }
    if (section == METAPATCH_SECTION_FX)
    {
        synth_dsp_fx* o = synth_dsp_create_fx(type, slot, share.get());
        if (o != nullptr)
            o->~synth_dsp_fx();
        return o != nullptr;
    }
    synth_dsp_mod* o = synth_dsp_create_mod(type, slot, share.get());
    if (o != nullptr)
        o->~synth_dsp_mod();
    return o != nullptr;
}

const bool registered = [] {
    const struct
    {
        int section, count;
        const char* name;
        void (*fn)(benchmark::State&, uint8_t);
    } sections[] = { { METAPATCH_SECTION_OSC, METAPATCH_OSC_TYPE_COUNT, "osc", oscClass },
                     { METAPATCH_SECTION_FX, METAPATCH_FX_TYPE_COUNT, "fx", fxClass },
                     { METAPATCH_SECTION_MOD, METAPATCH_MOD_TYPE_COUNT, "mod", modClass } };
    for (const auto& s : sections)
        for (int t = 1; t < s.count; ++t)
        {
            if ((s.section == METAPATCH_SECTION_OSC && t == METAPATCH_OSC_REPLICANT) || !hasClass(s.section, (uint8_t) t))
                continue;
            const std::string name = std::string("BM_ModuleClass/") + s.name + "/" +
                                     metapatch_type_by_index(s.section, t)->id;
            benchmark::RegisterBenchmark(name.c_str(), s.fn, (uint8_t) t);
        }
    return true;
}();
} // namespace
