// One voice block: the default patch, and the default patch with all 32
// mappings aimed at distinct parameters (smoothed, with sidechains).
#include "engine/engine_records.h"
#include "engine/voice_render.h"
#include "patch/default_patch.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
struct BenchVoice
{
    std::unique_ptr<synth_voice_t> voice = std::make_unique<synth_voice_t>();
    std::unique_ptr<synth_voice_scratch_t> pool = std::make_unique<synth_voice_scratch_t>();
    metapatch_patch_t patch{};
    uint8_t keys[6 * 32] = {};
    synth_voice_input_t input{};
    alignas(16) float in_l[48] = {}, in_r[48] = {}, out_l[48], out_r[48];
    float meters[27] = {}, levels[27] = {}, mapping_levels[32] = {};

    BenchVoice()
    {
        synth_voice_init(voice.get(), pool.get());
        metapatch_make_empty_patch(&patch);
        input.held_notes = keys;
        input.held_velocities = keys + 32;
        input.latched_notes = keys + 64;
        input.latched_velocities = keys + 96;
        input.chord_notes = keys + 128;
        input.chord_velocities = keys + 160;
        keys[0] = 60;
        keys[32] = 100;
        input.held_count = 1;
        input.key = 60;
        input.velocity = 100.0f / 127;
        input.controls[0] = 0.3f;
        input.controls[1] = 0.6f;
    }
    ~BenchVoice() { synth_voice_destroy_modules(voice.get()); }

    void allMappings()
    {
        // Destination modules (list codes) and how many of their destinations are used.
        const struct
        {
            uint8_t code, count;
        } modules[] = { { 1, 11 }, { 2, 7 }, { 3, 7 }, { 4, 5 }, { 7, 2 } };
        int m = 0;
        for (const auto& mod : modules)
            for (uint8_t p = 0; p < mod.count; ++p, ++m)
            {
                uint8_t* r = patch.bytes + 608 + m * 11;
                const uint8_t bytes[11] = { (uint8_t) (2 + m % 4), mod.code, p, 100, 0, 127, (uint8_t) (m * 4), 40, 127,
                                            (uint8_t) (12 + m % 16), 80 };
                for (int i = 0; i < 11; ++i)
                    r[i] = bytes[i];
            }
    }

    void run(benchmark::State& state, bool metered)
    {
        uint32_t block = 0;
        for (auto _ : state)
        {
            voice->signal_levels = metered ? levels : nullptr;
            voice->mapping_levels = metered ? mapping_levels : nullptr;
            input.clock_ticks = block / 20;
            const bool faded = synth_voice_render(voice.get(), &input, in_l, in_r, out_l, out_r, 1.0f, patch.bytes,
                                                  false, block++, nullptr, nullptr, metered ? meters : nullptr,
                                                  SYNTH_MONITOR_NONE);
            benchmark::DoNotOptimize(faded);
            benchmark::DoNotOptimize(out_l[47]);
        }
        state.SetItemsProcessed((int64_t) state.iterations());
    }
};
} // namespace

static void BM_VoiceBlockDefaultPatch(benchmark::State& state)
{
    BenchVoice v;
    v.run(state, false);
}
BENCHMARK(BM_VoiceBlockDefaultPatch);

static void BM_VoiceBlockDefaultPatchMetered(benchmark::State& state)
{
    BenchVoice v;
    v.run(state, true);
}
BENCHMARK(BM_VoiceBlockDefaultPatchMetered);

static void BM_VoiceBlockAll32Mappings(benchmark::State& state)
{
    BenchVoice v;
    v.allMappings();
    v.run(state, true);
}
BENCHMARK(BM_VoiceBlockAll32Mappings);
