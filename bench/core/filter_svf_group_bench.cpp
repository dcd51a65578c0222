// The state-variable filter's group function (several voices' instances in
// vector lanes) against the same instances processed one at a time: a
// high-pass at a static cutoff, the subsonic filter of the factory's drums,
// on a bus carrying a tone. The counter "per_instance" is the time of one
// instance's 48-sample block.
#include "bench_support.h"
#include "dsp/fx/filters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kSvf = 7;

struct Instance
{
    alignas(SYNTH_OBJECT_ALIGN) unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    std::unique_ptr<unsigned char[]> share{new unsigned char[SYNTH_FX_SCRATCH_BYTES]};
    norva::bench::FxBenchRig rig{kSvf, slot, share.get()};

    Instance()
    {
        rig.record[3] = 1;  // hp2
        rig.record[4] = 29; // 65 Hz
    }
};

// Arguments: instance count, group (1) or one at a time (0).
void BM_FilterSvfGroup(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool group = state.range(1) != 0;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<synth_dsp_fx*> fxs;
    std::vector<synth_dsp_fx_context_t*> contexts;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<Instance>());
        fxs.push_back(instances.back()->rig.fx);
        contexts.push_back(&instances.back()->rig.c);
    }
    const synth_dsp_fx::group_fn_t fn = fxs[0]->group_process();
    constexpr int kBlocks = 100;
    static float feed[kBlocks * SYNTH_BLOCK_SIZE];
    for (int n = 0; n < kBlocks * SYNTH_BLOCK_SIZE; ++n)
        feed[n] = 0.5f * std::sin(0.0288f * (float) n);
    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        const float* tone = &feed[(block++ % kBlocks) * SYNTH_BLOCK_SIZE];
        for (auto& in : instances)
        {
            std::memcpy(in->rig.main, tone, sizeof in->rig.main);
            std::memcpy(in->rig.aux, tone, sizeof in->rig.aux);
        }
        norva::bench::group_block(fxs, contexts, group, fn,
                                  [](synth_dsp_fx* f, synth_dsp_fx_context_t* c) { f->process(c); });
        for (auto& in : instances)
            benchmark::DoNotOptimize(in->rig.main);
        benchmark::ClobberMemory();
    }
    norva::bench::count_per_instance(state, count);
}

BENCHMARK(BM_FilterSvfGroup)->ArgNames({"count", "group"})->ArgsProduct({{1, 4, 8, 16}, {0, 1}});

} // namespace
