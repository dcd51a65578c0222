// The granular processor's blocks of several voices' instances finished side
// by side through its group function, against the same instances processed
// one at a time. Each instance records its own tone at the catalogue's
// defaults (or with dense, large grains, full diffusion and feedback); the
// buses are refilled every block. The counter "per_instance" is the time of
// one instance's 48-sample block.
#include "bench_support.h"
#include "dsp/fx/granular.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kGranular = 35;
constexpr int N = SYNTH_BLOCK_SIZE;

struct Instance
{
    alignas(SYNTH_OBJECT_ALIGN) unsigned char slot[SYNTH_FX_OBJECT_BYTES];
    std::unique_ptr<unsigned char[]> share{new unsigned char[SYNTH_FX_SCRATCH_BYTES]};
    norva::bench::FxBenchRig rig{kGranular, slot, share.get()};
    // 100 blocks of the instance's tone, computed once, replayed.
    static constexpr int kToneBlocks = 100;
    std::vector<float> tone;

    Instance(int index, bool heavy) : tone((size_t) kToneBlocks * N)
    {
        const float w = 0.02f + 0.0031f * (float) index;
        for (size_t n = 0; n < tone.size(); ++n)
            tone[n] = 0.5f * std::sin(w * (float) n);
        if (heavy)
            for (int k : {synth_dsp_fx_granular_processor::DENSITY_BYTE, synth_dsp_fx_granular_processor::SIZE_BYTE,
                          synth_dsp_fx_granular_processor::DIFFUSION_BYTE,
                          synth_dsp_fx_granular_processor::FEEDBACK_BYTE})
                rig.record[k] = 127;
    }

    void feed(int block)
    {
        const float* x = &tone[(size_t) (block % kToneBlocks) * N];
        for (int n = 0; n < N; ++n)
        {
            rig.main[n] = x[n];
            rig.aux[n] = 0.25f * x[n];
        }
    }
};

// Arguments: instance count, group (1) or one at a time (0), heavy settings.
void BM_GranularGroup(benchmark::State& state)
{
    const int count = (int) state.range(0);
    const bool group = state.range(1) != 0, heavy = state.range(2) != 0;
    std::vector<std::unique_ptr<Instance>> instances;
    std::vector<synth_dsp_fx*> fxs;
    std::vector<synth_dsp_fx_context_t*> contexts;
    for (int i = 0; i < count; ++i)
    {
        instances.push_back(std::make_unique<Instance>(i, heavy));
        fxs.push_back(instances.back()->rig.fx);
        contexts.push_back(&instances.back()->rig.c);
    }
    const synth_dsp_fx::group_fn_t fn = fxs[0]->group_process();
    norva::bench::FlushDenormals ftz;
    // Past the first half second, where the grains start reading.
    int block = 0;
    for (; block < 600; ++block)
        for (int i = 0; i < count; ++i)
        {
            instances[i]->feed(block);
            fxs[i]->process(contexts[i]);
        }
    for (auto _ : state)
    {
        for (auto& in : instances)
            in->feed(block);
        ++block;
        norva::bench::group_block(fxs, contexts, group, fn,
                                  [](synth_dsp_fx* f, synth_dsp_fx_context_t* c) { f->process(c); });
        for (auto& in : instances)
            benchmark::DoNotOptimize(in->rig.main);
        benchmark::ClobberMemory();
    }
    norva::bench::count_per_instance(state, count);
}

BENCHMARK(BM_GranularGroup)->ArgNames({"count", "group", "heavy"})->ArgsProduct({{1, 4, 8, 16}, {0, 1}, {0, 1}});

} // namespace
