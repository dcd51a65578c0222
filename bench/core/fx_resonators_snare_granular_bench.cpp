// Resonator, reverb, snare drum and granular effects: one 48-sample block per
// iteration, built through the factory as a voice builds them, on a bus
// carrying a tone. Counters: the type's estimated load on the hardware (in
// percent) for the record, and ns per block per load percent.
#include "engine/dsp_factories.h"
#include "bench_support.h"
#include "patch/catalogue.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

struct Setting
{
    uint8_t type;
    std::initializer_list<std::pair<int, uint8_t>> bytes; // over the defaults
};

void FxResonatorSnareGranular(benchmark::State& state, Setting s)
{
    norva::bench::FxBenchRig rig(s.type);
    if (rig.fx == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    for (auto [k, v] : s.bytes)
        rig.record[k] = v;
    float* main = rig.main;
    float* aux = rig.aux;
    uint8_t* triggers = rig.triggers;

    norva::bench::FlushDenormals ftz;
    int block = 0;
    for (auto _ : state)
    {
        for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        {
            main[n] = 0.5f * std::sin(0.0288f * (float) (block * SYNTH_BLOCK_SIZE + n));
            aux[n] = 0.25f * main[n];
        }
        triggers[SYNTH_TRIGGER_MONO] = (block & 255) == 0; // a new note now and then
        ++block;
        rig.fx->process(&rig.c);
        benchmark::DoNotOptimize(main);
        benchmark::ClobberMemory();
    }
    state.counters["load_pct"] = rig.load();
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

} // namespace

BENCHMARK_CAPTURE(FxResonatorSnareGranular, modal_resonator_default, Setting{1, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, modal_resonator_heaviest, Setting{1, {{8, 3}, {12, 4}}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, string_resonator_default, Setting{2, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, string_resonator_heaviest, Setting{2, {{8, 3}, {4, 127}}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, snare_drum_default, Setting{3, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, reverb_default, Setting{34, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, granular_default, Setting{35, {}});
BENCHMARK_CAPTURE(FxResonatorSnareGranular, granular_heaviest, Setting{35, {{6, 127}, {5, 127}, {9, 127}, {12, 127}}});
