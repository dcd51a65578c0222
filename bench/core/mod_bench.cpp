// Every modulator class, one block per iteration, built through the factory
// with its catalogue defaults as a voice builds it. The inputs move: value
// sources wander, triggers fire every fourth block, the gate toggles and the
// audio buffers carry a tone, so the stepping and follower paths all run.
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

void BM_Modulator(benchmark::State& state)
{
    const auto type = (uint8_t) state.range(0);
    alignas(SYNTH_OBJECT_ALIGN) static unsigned char slot[SYNTH_MOD_OBJECT_BYTES];
    static unsigned char share[SYNTH_MOD_SCRATCH_BYTES];
    synth_dsp_mod* mod = synth_dsp_create_mod(type, slot, share);
    if (mod == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_MOD, type);
    uint8_t record[20] = {type};
    for (uint64_t k = 1; k < t->param_count && k < 20; ++k)
        record[k] = t->params[k].default_value;
    // Followers read the main bus.
    if (type >= 10 && type <= 12)
        record[1] = SYNTH_AUDIO_MAIN;
    state.SetLabel(t->id);

    float sources[SYNTH_SOURCE_COUNT] = {};
    sources[SYNTH_SOURCE_CONSTANT] = 1.0f;
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    float pitches[SYNTH_PITCH_COUNT] = {};
    synth_mod_slots_t slots{};
    float zero[SYNTH_BLOCK_SIZE] = {}, tone[SYNTH_BLOCK_SIZE];
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        tone[n] = 0.5f * std::sin(0.3f * (float) n);

    synth_dsp_mod_context_t c{};
    c.record = record;
    c.module_code = 16;
    c.audio[SYNTH_AUDIO_ZERO] = zero;
    c.audio[SYNTH_AUDIO_INPUT_LEFT] = c.audio[SYNTH_AUDIO_INPUT_RIGHT] = tone;
    c.audio[SYNTH_AUDIO_MAIN] = c.audio[SYNTH_AUDIO_AUX] = tone;
    c.sources = sources;
    c.triggers = triggers;
    c.gates = gates;
    c.pitches = pitches;
    c.slots = &slots;

    uint32_t block = 0;
    for (auto _ : state)
    {
        std::memset(triggers, 0, sizeof triggers);
        const bool fire = (block & 3) == 0;
        for (int k = 1; k < SYNTH_TRIGGER_COUNT; ++k)
            triggers[k] = fire;
        gates[SYNTH_GATE_CONTROLLER] = (block >> 6) & 1;
        for (int s = 1; s < SYNTH_SOURCE_CONSTANT; ++s)
            sources[s] = (float) (block & 127) * 0.0078125f;
        c.clock_ticks = block / 20;
        mod->process(&c);
        benchmark::DoNotOptimize(c.out);
        benchmark::ClobberMemory();
        ++block;
    }
    mod->~synth_dsp_mod();
}

BENCHMARK(BM_Modulator)->ArgName("type")->DenseRange(1, METAPATCH_MOD_TYPE_COUNT - 1);

} // namespace
