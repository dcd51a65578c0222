// The basic oscillators, one 48-sample block per iteration, built through the
// factory as a voice builds them.

#include "bench_support.h"

using norva::bench::OscBenchRig;

#include <benchmark/benchmark.h>

namespace {

void BM_BasicOscillator(benchmark::State& state)
{
    OscBenchRig rig((uint8_t) state.range(0));
    if (rig.osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    int block = 0;
    for (auto _ : state)
    {
        // A slow pitch wander keeps the per-block increment work honest.
        rig.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f + (float) (block++ & 31);
        rig.osc->render(&rig.c);
        benchmark::DoNotOptimize(rig.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

// White noise, sine, triangle, square, sawtooth.
BENCHMARK(BM_BasicOscillator)->ArgName("type")->Arg(4)->Arg(27)->Arg(28)->Arg(29)->Arg(30);

} // namespace
