// The fixed-point macro-oscillators, one 48-sample block per iteration, built
// through the factory as a voice builds them, at middle settings (bytes 4
// and 5 at 64, lists at 0, trigger source 1; argument 0) and at the
// heaviest setting of each (argument 1).

#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

using norva::bench::OscBenchRig;

// Bytes that make a member do the most work per sample.
std::vector<std::pair<int, uint8_t>> heaviest(uint8_t type)
{
    switch (type)
    {
    case 32: return {{6, 1}};          // sub: two-saw main
    case 34: return {{4, 40}};         // morph: square and saw both running
    case 37: return {{4, 127}, {6, 1}}; // sync: highest ratio, two-saw
    case 38: return {{6, 4}};          // x3: ring
    case 39: return {{4, 127}};
    case 40: return {{5, 127}};
    case 43: return {{6, 127}, {8, 3}}; // vowl: unvoiced consonants
    case 46: return {{6, 1}, {4, 127}};
    case 48: return {{5, 64}, {6, 1}};
    case 51: return {{5, 40}};
    case 52: return {{5, 100}};
    default: return {};
    }
}

void BM_ZarniOscillator(benchmark::State& state)
{
    const auto type = (uint8_t) state.range(0);
    OscBenchRig rig(type);
    if (rig.osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    const uint8_t defaults[] = {64, 64, 0, 0, 1};
    for (int b = 0; b < 5; ++b)
        rig.record[4 + b] = defaults[b];
    if (state.range(1) != 0)
        for (const auto& [b, v] : heaviest(type))
            rig.record[b] = v;
    int block = 0;
    for (auto _ : state)
    {
        rig.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f + (float) (block & 31);
        rig.triggers[3] = (uint8_t) ((block & 63) == 0);
        ++block;
        rig.osc->render(&rig.c);
        benchmark::DoNotOptimize(rig.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

void zarni_types(benchmark::internal::Benchmark* b)
{
    for (int type = 32; type <= 52; ++type)
        if (type != 47)
            for (int heavy : {0, 1})
                b->Args({type, heavy});
}

BENCHMARK(BM_ZarniOscillator)->ArgNames({"type", "heaviest"})->Apply(zarni_types);

} // namespace
