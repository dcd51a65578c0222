// One voice block: the default patch with and without meters, the default
// patch with all 32 mappings aimed at distinct parameters; each also through
// the per-sample render the block-wise one replaced (tests/support), so that
// one run gives the ratio.
#include "full_load_patches.h"
#include "support/reference_voice_render.h"
#include "voice_bench_rig.h"

using norva::bench::BenchVoice;

namespace
{
void voiceBlock(benchmark::State& state, bool metered, bool mappings, norva::bench::voice_render_fn fn)
{
    norva::bench::FlushDenormals ftz;
    BenchVoice v;
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    if (mappings)
        norva_all_mappings(&patch);
    for (auto _ : state)
    {
        const bool faded = v.render(patch.bytes, metered, fn);
        benchmark::DoNotOptimize(faded);
        benchmark::DoNotOptimize(v.out_l[47]);
    }
    state.SetItemsProcessed((int64_t) state.iterations());
}
} // namespace

static void BM_VoiceBlockDefaultPatch(benchmark::State& s) { voiceBlock(s, false, false, synth_voice_render); }
static void BM_VoiceBlockDefaultPatchMetered(benchmark::State& s) { voiceBlock(s, true, false, synth_voice_render); }
static void BM_VoiceBlockAll32Mappings(benchmark::State& s) { voiceBlock(s, true, true, synth_voice_render); }
static void BM_VoiceBlockDefaultPatchPerSample(benchmark::State& s) { voiceBlock(s, false, false, reference_voice_render); }
static void BM_VoiceBlockDefaultPatchMeteredPerSample(benchmark::State& s)
{
    voiceBlock(s, true, false, reference_voice_render);
}
static void BM_VoiceBlockAll32MappingsPerSample(benchmark::State& s) { voiceBlock(s, true, true, reference_voice_render); }
BENCHMARK(BM_VoiceBlockDefaultPatch);
BENCHMARK(BM_VoiceBlockDefaultPatchPerSample);
BENCHMARK(BM_VoiceBlockDefaultPatchMetered);
BENCHMARK(BM_VoiceBlockDefaultPatchMeteredPerSample);
BENCHMARK(BM_VoiceBlockAll32Mappings);
BENCHMARK(BM_VoiceBlockAll32MappingsPerSample);
