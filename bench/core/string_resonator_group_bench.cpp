// The string resonator effect's group function (strings' loops and limiter
// followers of several voices' instances side by side) against the same
// instances processed one at a time. Each instance plays its own pitch at the
// catalogue's defaults (optionally with all three voices taking new notes),
// on a bus carrying a tone; a new note comes every 50 blocks. The counter
// "per_instance" is the time of one instance's 48-sample block.
#include "bench_support.h"
#include "dsp/fx/resonators_reverb.h"
#include "engine/dsp_factories.h"
#include "engine/resonator_cores.h"
#include "patch/catalogue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kString = 2;

// One instance in voice-sized memory with the buffers a voice hands it.
struct Instance
{
    alignas(SYNTH_OBJECT_ALIGN) unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    std::unique_ptr<unsigned char[]> share{new unsigned char[SYNTH_FX_SCRATCH_BYTES]};
    uint8_t record[20] = {};
    float pitches[SYNTH_PITCH_COUNT];
    float sources[SYNTH_SOURCE_COUNT] = {};
    float expressions[5] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    synth_mod_slots_t slots{};
    float main[SYNTH_BLOCK_SIZE] = {}, aux[SYNTH_BLOCK_SIZE] = {}, scratch[3][SYNTH_BLOCK_SIZE] = {};
    float mono[SYNTH_BLOCK_SIZE] = {}, zero[SYNTH_BLOCK_SIZE] = {};
    synth_dsp_fx_context_t c{};
    synth_dsp_fx* fx = nullptr;

    Instance(int index, bool voices)
    {
        const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_FX, kString);
        record[0] = kString;
        for (uint64_t k = 1; t != nullptr && k < t->param_count && k < 20; ++k)
            record[k] = t->params[k].default_value;
        if (voices)
            record[synth_dsp_fx_string_resonator::VOICES_BYTE] = 3;
        for (float& p : pitches)
            p = 45.0f + (float) ((index * 7) % 30);
        fx = synth_dsp_create_fx(kString, slot, share.get());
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
    ~Instance()
    {
        if (fx != nullptr)
            fx->~synth_dsp_fx();
    }
};

// Arguments: instance count, group (1) or one at a time (0), three voices
// each, AVX2 allowed (where the machine has it).
void BM_StringResonatorGroup(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool group = state.range(1) != 0, voices = state.range(2) != 0;
    synth_dsp_string_resonator_allow_avx2(state.range(3) != 0);
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<synth_dsp_fx*> fxs;
    std::vector<synth_dsp_fx_context_t*> contexts;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<Instance>(i, voices));
        fxs.push_back(instances.back()->fx);
        contexts.push_back(&instances.back()->c);
    }
    const synth_dsp_fx::group_fn_t fn = fxs[0]->group_process();
    // 100 blocks of the tone, computed once and copied in per block.
    constexpr int kBlocks = 100;
    static float feed[kBlocks * SYNTH_BLOCK_SIZE];
    for (int n = 0; n < kBlocks * SYNTH_BLOCK_SIZE; ++n)
        feed[n] = 0.5f * std::sin(0.0288f * (float) n);
    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        const float* tone = &feed[(block % kBlocks) * SYNTH_BLOCK_SIZE];
        for (int i = 0; i < count; ++i)
        {
            Instance& in = *instances[i];
            std::memcpy(in.main, tone, sizeof in.main);
            std::memcpy(in.aux, tone, sizeof in.aux);
            in.triggers[SYNTH_TRIGGER_MONO] = (block + i) % 50 == 0;
        }
        ++block;
        if (group)
        {
            for (int i = 0; i < count; ++i)
                fxs[i]->begin_block(contexts[i]);
            fn(fxs.data(), contexts.data(), count);
        }
        else
            for (int i = 0; i < count; ++i)
                fxs[i]->process(contexts[i]);
        for (auto& in : instances)
            benchmark::DoNotOptimize(in->main);
        benchmark::ClobberMemory();
    }
    synth_dsp_string_resonator_allow_avx2(true);
    state.counters["per_instance"] =
        benchmark::Counter((double) state.iterations() * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_StringResonatorGroup)
    ->ArgNames({"count", "group", "voices3", "avx2"})
    ->ArgsProduct({{1, 4, 8, 16}, {0, 1}, {0}, {1, 0}})
    ->Args({16, 0, 1, 1})
    ->Args({16, 1, 1, 1});

} // namespace
