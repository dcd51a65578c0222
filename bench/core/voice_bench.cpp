// One voice block: the default patch with and without meters, the default
// patch with all 32 mappings aimed at distinct parameters; each also through
// the per-sample render the block-wise one replaced (tests/support), so that
// one run gives the ratio.
#include "engine/matrix.h"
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

// The matrix alone on the 32-mapping patch: sources recorded from 64 blocks
// of the playing voice are replayed in turn, so ramps restart as they do in play.
void matrixBlock(benchmark::State& state)
{
    norva::bench::FlushDenormals ftz;
    BenchVoice v;
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    norva_all_mappings(&patch);
    constexpr int kTakes = 64;
    static float takes[kTakes][SYNTH_SOURCE_COUNT];
    for (int t = 0; t < kTakes; ++t)
    {
        v.render(patch.bytes, true);
        std::memcpy(takes[t], v.voice->sources, sizeof takes[t]);
    }
    synth_matrix_block_t block;
    int t = 0;
    for (auto _ : state)
    {
        std::memcpy(v.voice->sources, takes[t], sizeof takes[t]);
        t = (t + 1) % kTakes;
        synth_matrix_begin(&block);
        synth_matrix_run(v.voice.get(), patch.bytes, &block);
        synth_matrix_report_and_restore(v.voice.get(), patch.bytes, &block);
        benchmark::DoNotOptimize(v.mapping_levels[0]);
    }
    state.SetItemsProcessed((int64_t) state.iterations());
}
} // namespace

static void BM_MatrixAll32Mappings(benchmark::State& s) { matrixBlock(s); }
BENCHMARK(BM_MatrixAll32Mappings);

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
