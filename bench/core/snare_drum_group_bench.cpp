// The snare drum's loops of several voices' instances run side by side
// through its group function, against the same instances processed one at a
// time. Each instance hears its own tone at the catalogue's defaults (or,
// mixed, at a tuning and damping of its own, some of them with head delays
// short enough for reads of cells the block writes), with a noise burst
// every 40 blocks. The counter "per_instance" is the time of one instance's
// 48-sample block.
#include "bench_support.h"
#include "dsp/fx/snare_drum.h"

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
    norva::bench::FxBenchRig rig{kSnare, slot, share};
    float feed[kFeedBlocks * N];

    Instance(int index, bool mixed)
    {
        if (mixed)
        {
            rig.record[synth_dsp_fx_snare_drum::TUNING_BYTE] = (uint8_t) ((index * 37) % 128);
            rig.record[synth_dsp_fx_snare_drum::DAMPING_BYTE] = (uint8_t) ((index * 53) % 128);
        }
        uint32_t seed = 17u + (uint32_t) index;
        for (int i = 0; i < kFeedBlocks * N; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float noise = (float) (seed >> 8) / 8388608.0f - 1.0f;
            feed[i] = 0.3f * std::sin(0.02f * (float) (index + 1) * (float) i) + (i / N % 40 == 0 ? noise : 0.0f);
        }
    }
};

// Arguments: instance count, group (1) or one at a time (0), mixed
// settings, AVX2 allowed (where the machine has it).
void BM_SnareDrumGroup(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool group = state.range(1) != 0, mixed = state.range(2) != 0;
    synth_dsp_snare_allow_avx2(state.range(3) != 0);
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<synth_dsp_fx*> fxs;
    std::vector<synth_dsp_fx_context_t*> contexts;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<Instance>(i, mixed));
        fxs.push_back(instances.back()->rig.fx);
        contexts.push_back(&instances.back()->rig.c);
    }
    const synth_dsp_fx::group_fn_t fn = fxs[0]->group_process();

    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        for (auto& in : instances)
        {
            std::copy(in->feed + block * N, in->feed + block * N + N, in->rig.main);
            std::copy(in->feed + block * N, in->feed + block * N + N, in->rig.aux);
        }
        block = block + 1 < kFeedBlocks ? block + 1 : 0;
        norva::bench::group_block(fxs, contexts, group, fn,
                                  [](synth_dsp_fx* f, synth_dsp_fx_context_t* c) { f->process(c); });
        for (auto& in : instances)
            benchmark::DoNotOptimize(in->rig.main);
        benchmark::ClobberMemory();
    }
    synth_dsp_snare_allow_avx2(true);
    norva::bench::count_per_instance(state, count);
}

BENCHMARK(BM_SnareDrumGroup)
    ->ArgNames({"count", "group", "mixed", "avx2"})
    ->ArgsProduct({{1, 4, 8, 16}, {0, 1}, {0}, {1, 0}})
    ->Args({16, 0, 1, 1})
    ->Args({16, 1, 1, 1});

} // namespace
