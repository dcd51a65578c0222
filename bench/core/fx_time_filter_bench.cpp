// The filter, delay and modulation effects, one 48-sample block per
// iteration, built through the factory as a voice builds them: at the
// catalogue's default bytes and at each type's heaviest settings.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Heavy
{
    uint8_t type;
    uint8_t bytes[20]; // byte k at [k] (1..19); 255 keeps the default
};

// What costs most per type: longest lines, highest resonance, fastest sweeps,
// full feedback, every band sounding.
const Heavy kHeavy[] = {
    {5, {255, 1, 127, 127, 127, 1, 0, 0}},                 // comb: long delay, full feedback
    {6, {255, 1, 1, 127, 60, 67, 72, 76, 64, 64, 64, 64, 127, 127, 127, 127, 127, 127, 127, 127}}, // filter bank
    {7, {255, 0, 127, 2, 127, 127, 127}},                  // svf
    {8, {255, 0, 127, 7, 127, 127, 127}},                  // ladder, hp4
    {9, {255, 0, 127, 127, 64, 64, 127, 127, 127}},        // simple EQ with the peak
    {11, {255, 0, 127, 127}},                              // tremolo
    {17, {255, 0, 127, 127}},                              // stereo rotary
    {25, {255, 0, 127, 127, 127, 127, 127, 127}},          // chorus
    {26, {255, 0, 127, 127, 127, 127}},                    // phaser
    {27, {255, 0, 127, 127, 0, 127}},                      // pitch shifter, octave down, longest window
    {28, {255, 0, 127, 127}},                              // rotary
    {30, {255, 0, 127, 127, 127, 127, 0}},                 // delay
    {31, {255, 0, 127, 127, 13, 127, 0}},                  // delay (sync)
    {32, {255, 127, 127, 64, 127, 127, 0}},                // ping-pong
    {33, {255, 127, 127, 64, 13, 127, 0}},                 // ping-pong (sync)
};

void run(benchmark::State& state, bool heavy)
{
    const auto type = (uint8_t) state.range(0);
    norva::bench::FlushDenormals ftz;
    norva::bench::FxBenchRig rig(type);
    if (rig.fx == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    const metapatch_module_type_t& t = metapatch_fx_types[type];
    if (heavy)
        for (const Heavy& h : kHeavy)
            if (h.type == type)
                for (uint64_t k = 1; k < 20 && k < t.param_count; ++k)
                    if (h.bytes[k] != 255)
                        rig.record[k] = h.bytes[k];
    float* main = rig.main;
    float* aux = rig.aux;
    synth_dsp_fx_context_t& c = rig.c;

    // 109 blocks of two tones (220 Hz and 330 Hz repeat every 5232 samples),
    // made beforehand so that only the effect is timed.
    constexpr int kBlocks = 109;
    static std::vector<float> tones(2 * kBlocks * SYNTH_BLOCK_SIZE);
    for (size_t i = 0; i < tones.size() / 2; ++i)
    {
        const float ph = (float) (i % 218u) * (6.2831853f / 218.0f);
        tones[2 * i] = 0.5f * std::sin(ph);
        tones[2 * i + 1] = 0.25f * std::sin(1.5f * ph);
    }
    uint32_t block = 0;
    for (auto _ : state)
    {
        const float* t = &tones[(size_t) (block % kBlocks) * 2 * SYNTH_BLOCK_SIZE];
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = t[2 * n];
            aux[n] = t[2 * n + 1];
        }
        c.clock_ticks = block / 20u;
        ++block;
        rig.fx->process(&c);
        benchmark::DoNotOptimize(main);
        benchmark::DoNotOptimize(aux);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

void BM_FxTimeFilterDefault(benchmark::State& state) { run(state, false); }
void BM_FxTimeFilterHeaviest(benchmark::State& state) { run(state, true); }

void types(benchmark::internal::Benchmark* b)
{
    b->ArgName("type");
    for (const Heavy& h : kHeavy)
        b->Arg(h.type);
}

BENCHMARK(BM_FxTimeFilterDefault)->Apply(types);
BENCHMARK(BM_FxTimeFilterHeaviest)->Apply(types);

} // namespace
