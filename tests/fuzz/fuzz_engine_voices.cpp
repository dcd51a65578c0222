// fuzz-link: norva_core
// A patch image and a MIDI stream through the engine's voices with every
// module class real, driven as the processor's engine block drives them:
// MIDI first, then the releases that waited for their shortest gates (the
// engine's own), then every active voice renders one block, all of them
// through the staged render (grouped oscillators run for all voices at once).
// No sample may be non-finite or run away, the live image keeps its bytes and
// the key lists stay consistent; once every key and the pedal are up no voice
// holds a key.
//
// Input: byte 0 settings (bits 0-1 MIDI mode, bits 2-5 polyphony - 1),
// bytes 1-960 the patch image (a shorter input leaves the rest of the
// default patch), then chunks [n][n MIDI bytes], one engine block each; at
// least 40 blocks run, at most 400.
#include "engine/engine_records.h"
#include "engine/midi_interpreter.h"
#include "engine/voice_modules.h"
#include "engine/voice_render.h"
#include "fuzz/fuzz_engine_keys_check.h"
#include "patch/default_patch.h"
#include "tuning/tuning_slot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace
{
// Far above anything a patch plays (+40 dBFS per voice): only a runaway
// feedback or a broken module gets there.
constexpr float kRunaway = 100.0f;
constexpr int kMinBlocks = 40, kMaxBlocks = 400;

void fail(const char* what, int block, int voice, float value)
{
    std::fprintf(stderr, "%s: block %d voice %d value %g\n", what, block, voice, (double) value);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<synth_engine_t> engine = [] {
        std::unique_ptr<synth_engine_t> e(new synth_engine_t);
        synth_engine_init(e.get(), nullptr);
        return e;
    }();
    if (size < 1)
        return 0;
    synth_engine_t* e = engine.get();

    // A fresh start: interpreter state, voices reset and rebuilt for the patch.
    synth_engine_init_midi(e);
    synth_engine_set_tuning(e, synth_tuning_default_table);
    e->midi_mode = (synth_poly_mode_t) (data[0] & 3 ? (data[0] & 3) - 1 : 1);
    e->polyphony = 1 + ((data[0] >> 2) & 15);
    e->midi_volume = 1.0f;
    metapatch_patch_t patch;
    metapatch_make_empty_patch(&patch);
    const size_t patch_bytes = size - 1 < SYNTH_LIVE_PATCH_SIZE ? size - 1 : SYNTH_LIVE_PATCH_SIZE;
    std::memcpy(patch.bytes, data + 1, patch_bytes);
    std::memcpy(e->live_patch, patch.bytes, SYNTH_LIVE_PATCH_SIZE);
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        synth_voice_reset(&e->voices[v]);
        synth_voice_rebuild_modules(&e->voices[v], e->live_patch);
        e->voice_active[v] = v == 0;
        e->voice_sounding[v] = 0;
    }

    float peak = 0.0f;
    size_t i = 1 + patch_bytes;
    float in[SYNTH_BLOCK_SIZE] = {};
    static std::unique_ptr<synth_voice_frame_t[]> frames(new synth_voice_frame_t[SYNTH_VOICE_COUNT]);
    float out[SYNTH_VOICE_COUNT][2][SYNTH_BLOCK_SIZE];
    synth_voice_input_t inputs[SYNTH_VOICE_COUNT];
    synth_voice_job_t jobs[SYNTH_VOICE_COUNT];
    int job_voice[SYNTH_VOICE_COUNT];
    // The block where every key and the pedal went up: the input's end, or
    // where the blocks left are just enough for the shortest gate.
    constexpr int kAfterLift = (int) SYNTH_SHORTEST_GATE_BLOCKS + 2;
    int lifted = -1;
    for (int block = 0; block < kMaxBlocks && (lifted < 0 || block < std::max(kMinBlocks, lifted + kAfterLift)); ++block)
    {
        const uint32_t time = (uint32_t) block;
        if (i < size && lifted < 0)
        {
            size_t n = data[i++];
            if (n > size - i)
                n = size - i;
            synth_midi_process(e, data + i, n, time);
            i += n;
        }
        if (lifted < 0 && (i >= size || block == kMaxBlocks - kAfterLift))
        {
            // Every key up, on every channel, then the pedal.
            lifted = block;
            uint8_t offs[16 * (1 + 2 * 128) + 16 * 3];
            size_t n = 0;
            for (int c = 0; c < 16; ++c)
            {
                offs[n++] = (uint8_t) (0x80 | c);
                for (int k = 0; k < 128; ++k)
                {
                    offs[n++] = (uint8_t) k;
                    offs[n++] = 0;
                }
            }
            for (int c = 0; c < 16; ++c)
            {
                offs[n++] = (uint8_t) (0xB0 | c);
                offs[n++] = 64;
                offs[n++] = 0;
            }
            synth_midi_process(e, offs, n, time);
        }
        synth_engine_apply_due_releases(e, time);
        fuzzCheckEngineKeys(e);
        const int polyphony = (int) e->polyphony;
        int count = 0;
        for (int v = 0; v < polyphony; ++v)
        {
            if (!e->voice_active[v])
                continue;
            inputs[v] = e->voice_inputs[v];
            inputs[v].clock_ticks = (uint32_t) block * 2;
            synth_voice_input_apply_bend(e, v, &inputs[v]);
            jobs[count] = { &e->voices[v], &inputs[v], in, in, out[count][0], out[count][1], nullptr, false };
            job_voice[count++] = v;
        }
        synth_voices_render(jobs, count, frames.get(), 1.0f, e->live_patch, false, time, e->tuning_note,
                            e->tuning_fraction, SYNTH_MONITOR_NONE);
        if (std::memcmp(e->live_patch, patch.bytes, SYNTH_LIVE_PATCH_SIZE) != 0)
            fail("live image changed", block, -1, 0.0f);
        for (int j = 0; j < count; ++j)
        {
            const float* out_left = out[j][0];
            const float* out_right = out[j][1];
            const int v = job_voice[j];
            for (int k = 0; k < SYNTH_BLOCK_SIZE; ++k)
            {
                if (!std::isfinite(out_left[k]) || !std::isfinite(out_right[k]))
                    fail("non-finite sample", block, v, out_left[k] + out_right[k]);
                if (std::fabs(out_left[k]) > kRunaway || std::fabs(out_right[k]) > kRunaway)
                    fail("runaway level", block, v, std::fmax(std::fabs(out_left[k]), std::fabs(out_right[k])));
                peak = std::fmax(peak, std::fabs(out_left[k]));
            }
        }
        for (int v = 0; v < polyphony; ++v)
            e->voice_inputs[v].new_note = 0;
    }
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        if (e->voice_inputs[v].held_count != 0)
            fail("a key held once every key and the pedal are up", -1, v, (float) e->voice_inputs[v].held_count);
    if (std::getenv("NORVA_FUZZ_VERBOSE"))
        std::fprintf(stderr, "peak %g\n", (double) peak);
    return 0;
}
