// The virtual analog, saw FM, strike, wind, bow and free reed, one 48-sample
// block per iteration, built through the factory as a voice builds them, at
// their default settings and at the settings that cost the most.
#include "bench_support.h"
#include "engine/dsp_factories.h"

#include <benchmark/benchmark.h>

#include <new>

namespace {

using norva::bench::OscBenchVoice;

// Arguments: type, a parameter byte to set (0 for none) and its value. The
// pitch wanders slowly; a retrigger comes every 50 blocks.
void BM_ExciterVaReedOscillator(benchmark::State& state)
{
    const auto type = (uint8_t) state.range(0);
    alignas(OscBenchVoice) static unsigned char memory[sizeof(OscBenchVoice)];
    auto* voice = ::new (memory) OscBenchVoice(type);
    if (state.range(1) != 0)
        voice->record[state.range(1)] = (uint8_t) state.range(2);
    synth_dsp_osc* osc = synth_dsp_create_osc(type, voice->slot, voice->share);
    if (osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        voice->pitches[SYNTH_PITCH_CONTROLLER] = 60.0f + (float) (block & 31);
        voice->context.retrigger = block % 50 == 0;
        ++block;
        osc->render(&voice->context);
        benchmark::DoNotOptimize(voice->out);
        benchmark::ClobberMemory();
    }
    osc->~synth_dsp_osc();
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
