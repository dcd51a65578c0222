#pragma once
// A voice rendered directly, block by block, with a held key: the rig of the
// voice and full-load benchmarks.
#include "bench_support.h"
#include "engine/engine_records.h"
#include "engine/voice_modules.h"
#include "engine/voice_render.h"
#include "patch/default_patch.h"
#include "core/voice_key_lists.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

namespace norva::bench {

using voice_render_fn = bool (*)(synth_voice_t*, const synth_voice_input_t*, const float*, const float*, float*,
                                 float*, float, uint8_t*, bool, uint32_t, const uint8_t*, const uint16_t*, float*,
                                 uint8_t);

struct BenchVoice
{
    std::unique_ptr<synth_voice_t> voice = std::make_unique<synth_voice_t>();
    std::unique_ptr<synth_voice_scratch_t> pool = std::make_unique<synth_voice_scratch_t>();
    uint8_t keys[6 * 32] = {};
    synth_voice_input_t input{};
    alignas(32) float in_l[48] = {}, in_r[48] = {}, out_l[48], out_r[48];
    float meters[27] = {}, levels[27] = {}, mapping_levels[32] = {};
    uint32_t block = 0;

    explicit BenchVoice(uint8_t key = 60)
    {
        synth_voice_init(voice.get(), pool.get());
        norva::test::pointKeyLists(input, keys);
        keys[0] = key;
        keys[32] = 100;
        input.held_count = 1;
        input.key = key;
        input.velocity = 100.0f / 127;
        input.controls[0] = 0.3f;
        input.controls[1] = 0.6f;
    }
    ~BenchVoice() { synth_voice_destroy_modules(voice.get()); }
    BenchVoice(const BenchVoice&) = delete;
    BenchVoice& operator=(const BenchVoice&) = delete;

    bool render(uint8_t* patch, bool metered, voice_render_fn fn = synth_voice_render)
    {
        voice->signal_levels = metered ? levels : nullptr;
        voice->mapping_levels = metered ? mapping_levels : nullptr;
        input.clock_ticks = block / 20;
        return fn(voice.get(), &input, in_l, in_r, out_l, out_r, 1.0f, patch, false, block++, nullptr, nullptr,
                  metered ? meters : nullptr, SYNTH_MONITOR_NONE);
    }

    // The staged render's job for the next block, with the inputs render() hands in.
    synth_voice_job_t job(bool metered)
    {
        voice->signal_levels = metered ? levels : nullptr;
        voice->mapping_levels = metered ? mapping_levels : nullptr;
        input.clock_ticks = block / 20;
        return { voice.get(), &input, in_l, in_r, out_l, out_r, metered ? meters : nullptr, false };
    }
};

// Sixteen voices on keys 48, 50, ... rendered together, one block per call:
// through the staged render as the engine block does, or one by one.
struct BenchVoices
{
    std::unique_ptr<BenchVoice> voices[SYNTH_VOICE_COUNT];
    std::unique_ptr<synth_voice_frame_t[]> frames = std::make_unique<synth_voice_frame_t[]>(SYNTH_VOICE_COUNT);
    synth_voice_job_t jobs[SYNTH_VOICE_COUNT];

    BenchVoices()
    {
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            voices[v] = std::make_unique<BenchVoice>((uint8_t) (48 + 2 * v));
    }

    void render_staged(uint8_t* patch)
    {
        const uint32_t block = voices[0]->block;
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        {
            jobs[v] = voices[v]->job(false);
            ++voices[v]->block;
        }
        synth_voices_render(jobs, SYNTH_VOICE_COUNT, frames.get(), 1.0f, patch, false, block, nullptr, nullptr,
                            SYNTH_MONITOR_NONE);
    }

    void render_each(uint8_t* patch)
    {
        for (auto& v : voices)
            v->render(patch, false);
    }
};

} // namespace norva::bench
