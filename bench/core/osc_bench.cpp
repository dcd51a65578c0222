// The basic oscillators, one 48-sample block per iteration, built through the
// factory as a voice builds them.

#include "bench_support.h"
#include "engine/dsp_factories.h"

#include <benchmark/benchmark.h>

#include <new>

namespace {

void BM_BasicOscillator(benchmark::State& state)
{
    const auto type = (uint8_t) state.range(0);
    alignas(norva::bench::OscBenchVoice) static unsigned char memory[sizeof(norva::bench::OscBenchVoice)];
    auto* voice = ::new (memory) norva::bench::OscBenchVoice(type);
    synth_dsp_osc* osc = synth_dsp_create_osc(type, voice->slot, voice->share);
    if (osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    float* pitches = voice->pitches;
    float* out = voice->out;
    synth_dsp_osc_context_t& c = voice->context;

    int block = 0;
    for (auto _ : state)
    {
        // A slow pitch wander keeps the per-block increment work honest.
        pitches[SYNTH_PITCH_CONTROLLER] = 60.0f + (float) (block++ & 31);
        osc->render(&c);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    osc->~synth_dsp_osc();
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

// White noise, sine, triangle, square, sawtooth.
BENCHMARK(BM_BasicOscillator)->ArgName("type")->Arg(4)->Arg(27)->Arg(28)->Arg(29)->Arg(30);

} // namespace
