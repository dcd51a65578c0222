// The physical-model, percussion, noise and digital macro-oscillators, one
// 48-sample block per iteration, built through the factory as a voice builds
// them: at their default bytes (argument 0) and at the heaviest setting of
// each (argument 1). The struck and plucked members are struck every 16
// blocks, so their strings and partials keep sounding.

#include "bench_support.h"
#include "patch/catalogue.h"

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
    case 5: return {{4, 0}, {5, 64}};   // nois: band-pass, no resonance
    case 8: return {{4, 127}, {5, 127}}; // clou: the shortest grains, spread pitches
    case 9: return {{4, 127}, {5, 127}}; // prtc: the densest particles
    case 10: return {{4, 127}};          // qpsk: the fastest symbols
    case 16: return {{4, 0}};            // pluk: random skips, the longest ring
    case 22: return {{4, 0}};            // bell: no decay
    case 23: return {{4, 0}, {5, 127}};  // drum: no decay, the brightest noise
    default: return {};
    }
}

void BM_ZarniModelOscillator(benchmark::State& state)
{
    const auto type = (uint8_t) state.range(0);
    OscBenchRig rig(type);
    if (rig.osc == nullptr)
    {
        state.SkipWithError("type has no class");
        return;
    }
    const metapatch_module_type_t* t = metapatch_type_by_index(METAPATCH_SECTION_OSC, type);
    for (uint64_t k = 4; k < t->param_count && k < 20; ++k)
        rig.record[k] = t->params[k].default_value;
    if (state.range(1) != 0)
        for (const auto& [b, v] : heaviest(type))
            rig.record[b] = v;
    int block = 0;
    for (auto _ : state)
    {
        rig.pitches[SYNTH_PITCH_CONTROLLER] = 48.0f + (float) (block & 31);
        rig.c.retrigger = (uint8_t) ((block & 15) == 0);
        ++block;
        rig.osc->render(&rig.c);
        benchmark::DoNotOptimize(rig.out);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * SYNTH_BLOCK_SIZE);
}

void model_types(benchmark::internal::Benchmark* b)
{
    for (int type : {5, 6, 7, 8, 9, 10, 11, 16, 17, 18, 19, 22, 23, 24, 25, 26})
        for (int heavy : {0, 1})
            b->Args({type, heavy});
}

BENCHMARK(BM_ZarniModelOscillator)->ArgNames({"type", "heaviest"})->Apply(model_types);

} // namespace
