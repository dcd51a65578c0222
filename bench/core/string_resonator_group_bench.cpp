// The string resonator effect's group function (strings' loops and limiter
// followers of several voices' instances side by side) against the same
// instances processed one at a time. Each instance plays its own pitch at the
// catalogue's defaults (optionally with all three voices taking new notes),
// on a bus carrying a tone; a new note comes every 50 blocks. The counter
// "per_instance" is the time of one instance's 48-sample block.
#include "bench_support.h"
#include "dsp/fx/resonators_reverb.h"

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
    norva::bench::FxBenchRig rig{kString, slot, share.get()};

    Instance(int index, bool voices)
    {
        if (voices)
            rig.record[synth_dsp_fx_string_resonator::VOICES_BYTE] = 3;
        for (float& p : rig.pitches)
            p = 45.0f + (float) ((index * 7) % 30);
    }
};

// Arguments: instance count, group (1) or one at a time (0), three voices
// each.
void BM_StringResonatorGroup(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool group = state.range(1) != 0, voices = state.range(2) != 0;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<synth_dsp_fx*> fxs;
    std::vector<synth_dsp_fx_context_t*> contexts;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<Instance>(i, voices));
        fxs.push_back(instances.back()->rig.fx);
        contexts.push_back(&instances.back()->rig.c);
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
            norva::bench::FxBenchRig& in = instances[i]->rig;
            std::memcpy(in.main, tone, sizeof in.main);
            std::memcpy(in.aux, tone, sizeof in.aux);
            in.triggers[SYNTH_TRIGGER_MONO] = (block + i) % 50 == 0;
        }
        ++block;
        norva::bench::group_block(fxs, contexts, group, fn,
                                  [](synth_dsp_fx* f, synth_dsp_fx_context_t* c) { f->process(c); });
        for (auto& in : instances)
            benchmark::DoNotOptimize(in->rig.main);
        benchmark::ClobberMemory();
    }
    norva::bench::count_per_instance(state, count);
}

BENCHMARK(BM_StringResonatorGroup)
    ->ArgNames({"count", "group", "voices3"})
    ->ArgsProduct({{1, 4, 8, 16}, {0, 1}, {0}})
    ->Args({16, 0, 1})
    ->Args({16, 1, 1});

} // namespace
