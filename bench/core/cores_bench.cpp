// Shared DSP cores, one 48-sample block per iteration.

#include "bench_support.h"
#include "engine/oversampling.h"
#include "engine/resonator_cores.h"
#include "engine/reverb_core.h"
#include "base/tables.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

using norva::bench::FlushDenormals;

void fill_noise(float* x, int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    for (int i = 0; i < n; ++i)
        x[i] = d(gen);
}

void BM_ReverbCore(benchmark::State& state)
{
    std::vector<float> ring(synth_dsp_reverb_ring_size);
    synth_dsp_reverb_state_t st{};
    synth_dsp_reverb_init(&st, ring.data());
    float in[48], out[48];
    fill_noise(in, 48, 1);
    FlushDenormals ftz;
    for (auto _ : state)
    {
        synth_dsp_reverb_core(&st, in, out, 0.8f, 0.6f, 0.4f);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_ReverbCore);

// Argument: quality index (0 = 24 modes .. 4 = 4 modes).
void BM_ModalResonatorCore(benchmark::State& state)
{
    synth_dsp_modal_resonator_state_t st{};
    float in[48], work[48], out[48];
    fill_noise(in, 48, 2);
    const uint32_t quality = (uint32_t) state.range(0);
    uint64_t block = 0;
    FlushDenormals ftz;
    for (auto _ : state)
    {
        const float strike = (block++ % 500) == 0 ? 1.0f : 0.0f;
        synth_dsp_modal_resonator_core(&st, in, work, out, quality, 220.0f / 48000.0f, 0.4f, 0.6f, 0.5f, 0.3f,
            strike);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_ModalResonatorCore)->DenseRange(0, 4);

// Argument: MIDI note (a low note runs the string at a reduced rate).
void BM_StringResonatorCore(benchmark::State& state)
{
    std::vector<float> ring(synth_dsp_string_ring_size), line(synth_dsp_string_line_size);
    synth_dsp_string_resonator_state_t st{};
    synth_dsp_string_resonator_reset(&st, ring.data(), line.data());
    float in[48], work[48], out[48];
    fill_noise(in, 48, 3);
    const float a = synth_dsp_note_increment((float) state.range(0));
    uint64_t block = 0;
    FlushDenormals ftz;
    for (auto _ : state)
    {
        const float strike = (block++ % 500) == 0 ? 1.0f : 0.0f;
        synth_dsp_string_resonator_core(&st, in, work, out, a, 0.9f, 0.6f, 0.8f, 0.3f, strike);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_StringResonatorCore)->Arg(24)->Arg(57)->Arg(96);

void BM_Oversampling4xRoundTrip(benchmark::State& state)
{
    synth_dsp_upsampler_4x_t up{};
    synth_dsp_decimator_t down{};
    float in[48], high[192], out[48];
    fill_noise(in, 48, 4);
    FlushDenormals ftz;
    for (auto _ : state)
    {
        synth_dsp_upsample_4x(&up, in, high);
        synth_dsp_decimate_4x(&down, high, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * 48);
}
BENCHMARK(BM_Oversampling4xRoundTrip);

} // namespace
