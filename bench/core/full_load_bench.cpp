// Sixteen voices on one core at 48 kHz, rendered block by block as the
// engine block does (and one by one, for comparison): the default patch and
// the full-load patches (estimated load 95-100 %, tools/full_load). The counter `realtime` is seconds of audio
// per second of processing; the goals are 100x for the default patch and
// 20x for every full-load patch.
#include "full_load_patches.h"
#include "voice_bench_rig.h"

#include <memory>

using norva::bench::BenchVoices;

namespace
{
// staged: as the engine block renders them, through the staged render in
// which a grouped oscillator runs once for all voices; else one by one.
void sixteenVoices(benchmark::State& state, metapatch_patch_t& patch, bool staged)
{
    norva::bench::FlushDenormals ftz;
    BenchVoices voices;
    const auto block = [&] {
        if (staged)
            voices.render_staged(patch.bytes);
        else
            voices.render_each(patch.bytes);
    };
    for (int b = 0; b < 40; ++b) // past the start-up mute and the first ramps
        block();
    for (auto _ : state)
    {
        block();
        for (auto& v : voices.voices)
            benchmark::DoNotOptimize(v->out_l[47]);
    }
    state.counters["realtime"] = benchmark::Counter((double) state.iterations() * SYNTH_BLOCK_SIZE / SYNTH_SAMPLE_RATE,
                                                    benchmark::Counter::kIsRate);
}

void fullLoad(benchmark::State& state, bool staged)
{
    metapatch_patch_t patch{};
    const float load = norva_full_load_patch((int) state.range(0), &patch);
    state.SetLabel(std::string(norva_full_load_mix_name((int) state.range(0))) + " " + std::to_string((int) load) + "%");
    sixteenVoices(state, patch, staged);
}
} // namespace

static void BM_SixteenVoicesDefaultPatch(benchmark::State& state)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    sixteenVoices(state, patch, true);
}
BENCHMARK(BM_SixteenVoicesDefaultPatch)->Unit(benchmark::kMicrosecond);

static void BM_SixteenVoicesDefaultPatchOneByOne(benchmark::State& state)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    sixteenVoices(state, patch, false);
}
BENCHMARK(BM_SixteenVoicesDefaultPatchOneByOne)->Unit(benchmark::kMicrosecond);

static void BM_SixteenVoicesFullLoad(benchmark::State& state) { fullLoad(state, true); }
BENCHMARK(BM_SixteenVoicesFullLoad)->DenseRange(0, NORVA_FULL_LOAD_MIX_COUNT - 1)->Unit(benchmark::kMicrosecond);

static void BM_SixteenVoicesFullLoadOneByOne(benchmark::State& state) { fullLoad(state, false); }
BENCHMARK(BM_SixteenVoicesFullLoadOneByOne)
    ->DenseRange(0, NORVA_FULL_LOAD_MIX_COUNT - 1)
    ->Unit(benchmark::kMicrosecond);
