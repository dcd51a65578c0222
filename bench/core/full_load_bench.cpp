// Sixteen voices on one core at 48 kHz, rendered block by block as the
// engine block does: the default patch and the full-load patches (estimated
// load 95-100 %, tools/full_load). The counter `realtime` is seconds of audio
// per second of processing; the goals are 100x for the default patch and
// 20x for every full-load patch.
#include "full_load_patches.h"
#include "voice_bench_rig.h"

#include <memory>

using norva::bench::BenchVoice;

namespace
{
void sixteenVoices(benchmark::State& state, metapatch_patch_t& patch)
{
    norva::bench::FlushDenormals ftz;
    std::unique_ptr<BenchVoice> voices[SYNTH_VOICE_COUNT];
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        voices[v] = std::make_unique<BenchVoice>((uint8_t) (48 + 2 * v));
    for (int b = 0; b < 40; ++b) // past the start-up mute and the first ramps
        for (auto& v : voices)
            v->render(patch.bytes, false);
    for (auto _ : state)
        for (auto& v : voices)
        {
            v->render(patch.bytes, false);
            benchmark::DoNotOptimize(v->out_l[47]);
        }
    state.counters["realtime"] = benchmark::Counter((double) state.iterations() * SYNTH_BLOCK_SIZE / SYNTH_SAMPLE_RATE,
                                                    benchmark::Counter::kIsRate);
}
} // namespace

static void BM_SixteenVoicesDefaultPatch(benchmark::State& state)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    sixteenVoices(state, patch);
}
BENCHMARK(BM_SixteenVoicesDefaultPatch)->Unit(benchmark::kMicrosecond);

static void BM_SixteenVoicesFullLoad(benchmark::State& state)
{
    metapatch_patch_t patch{};
    const float load = norva_full_load_patch((int) state.range(0), &patch);
    state.SetLabel(std::string(norva_full_load_mix_name((int) state.range(0))) + " " + std::to_string((int) load) + "%");
    sixteenVoices(state, patch);
}
BENCHMARK(BM_SixteenVoicesFullLoad)->DenseRange(0, NORVA_FULL_LOAD_MIX_COUNT - 1)->Unit(benchmark::kMicrosecond);
