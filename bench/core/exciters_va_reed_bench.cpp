// The virtual analog, saw FM, strike, wind, bow and free reed, one 48-sample
// block per iteration, built through the factory as a voice builds them, at
// their default settings and at the settings that cost the most.
#include "bench_support.h"
#include "engine/dsp_factories.h"

#include <benchmark/benchmark.h>

namespace {

using norva::bench::OscBenchRig;

// Arguments: type, a parameter byte to set (0 for none) and its value. The
// pitch wanders slowly; a retrigger comes every 50 blocks.
void BM_ExciterVaReedOscillator(benchmark::State& state)
{
    const auto type = (uint8_t) state.range(0);
    OscBenchRig rig(type);
    if (state.range(1) != 0)
        rig.record[state.range(1)] = (uint8_t) state.range(2);
    if (rig.osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        rig.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f + (float) (block & 31);
        rig.c.retrigger = block % 50 == 0;
        ++block;
        rig.osc->render(&rig.c);
        benchmark::DoNotOptimize(rig.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

BENCHMARK(BM_ExciterVaReedOscillator)
    ->ArgNames({"type", "byte", "value"})
    ->Args({1, 0, 0})    // bow
    ->Args({2, 0, 0})    // wind
    ->Args({3, 0, 0})    // strike, impulse (default mallet)
    ->Args({3, 2, 20})   // strike, samples
    ->Args({3, 2, 110})  // strike, particles
    ->Args({21, 6, 0})   // free reed at 48 kHz
    ->Args({21, 0, 0})   // free reed, default: 96 kHz
    ->Args({31, 0, 0})   // virtual analog, sine (default)
    ->Args({31, 4, 110}) // virtual analog, pulse
    ->Args({47, 0, 0});  // saw FM

} // namespace
