// The snare drum's loops of several voices' instances run side by side
// through its group function, against the same instances processed one at a
// time. Each instance hears its own tone at the catalogue's defaults, with a
// noise burst every 40 blocks. The counter "per_instance" is the time of one
// instance's 48-sample block.
#include "bench_support.h"
#include "dsp/fx/snare_drum.h"
#include "patch/catalogue.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kSnare = 3;
constexpr int N = SYNTH_BLOCK_SIZE;
constexpr int kFeedBlocks = 80;

struct Instance
{
    alignas(SYNTH_OBJECT_ALIGN) unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    alignas(SYNTH_OBJECT_ALIGN) unsigned char share[SYNTH_FX_SCRATCH_BYTES];
    uint8_t record[20] = {};
    float main[N] = {}, aux[N] = {}, scratch[3][N] = {}, mono[N] = {}, zero[N] = {};
    float pitches[SYNTH_PITCH_COUNT] = {}, sources[SYNTH_SOURCE_COUNT] = {}, expressions[5] = {};
    uint8_t triggers[SYNTH_TRIGGER_COUNT] = {}, gates[SYNTH_GATE_COUNT] = {};
    synth_mod_slots_t slots{};
    synth_dsp_fx_context_t c{};
    float feed[kFeedBlocks * N];
    synth_dsp_fx* fx = nullptr;

    explicit Instance(int index)
    {
        const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_FX, kSnare);
        record[0] = kSnare;
        for (uint64_t k = 1; t != nullptr && k < t->param_count && k < 20; ++k)
            record[k] = t->params[k].default_value;
        fx = synth_dsp_create_fx(kSnare, slot, share);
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
        uint32_t seed = 17u + (uint32_t) index;
        for (int i = 0; i < kFeedBlocks * N; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
            feed[i] = 0.3f * std::sin(0.02f * (float) (index + 1) * (float) i) + (i / N % 40 == 0 ? noise : 0.0f);
        }
    }
    ~Instance()
    {
        if (fx != nullptr)
            fx->~synth_dsp_fx();
    }
};

// Arguments: instance count, group (1) or one at a time (0), AVX2 allowed
// (where the machine has it).
void BM_SnareDrumGroup(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool group = state.range(1) != 0;
    synth_dsp_snare_allow_avx2(state.range(2) != 0);
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<synth_dsp_fx*> fxs;
    std::vector<synth_dsp_fx_context_t*> contexts;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<Instance>(i));
        fxs.push_back(instances.back()->fx);
        contexts.push_back(&instances.back()->c);
    }
    const synth_dsp_fx::group_fn_t fn = fxs[0]->group_process();

    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        for (auto& in : instances)
        {
            std::copy(in->feed + block * N, in->feed + block * N + N, in->main);
            std::copy(in->feed + block * N, in->feed + block * N + N, in->aux);
        }
        block = block + 1 < kFeedBlocks ? block + 1 : 0;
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
    synth_dsp_snare_allow_avx2(true);
    state.counters["per_instance"] =
        benchmark::Counter((double) state.iterations() * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_SnareDrumGroup)
    ->ArgNames({"count", "group", "avx2"})
    ->ArgsProduct({{1, 4, 8, 16}, {0, 1}, {1, 0}});

} // namespace
