// A voice's start, for every factory sound, on one voice: a note on a voice
// heard for the first time since it was built (first rendered after its
// mute, so that its start plays its idle block) against the same note on a
// voice that ran idle with the patch from its mute on, for several lengths of
// idle time. The random table stands at the same state as each note starts.
// A sound whose oscillators or LFOs run free plays its note differently after
// each idle length; the fresh note must lie within the range those span, and
// a sound without such parts plays the same note each time.
#include "base/random_table.h"
#include "engine/engine_records.h"
#include "engine/voice_modules.h"
#include "engine/voice_render.h"
#include "patch/factory_bank.h"
#include "voice_key_lists.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
constexpr int kSounds = 71;
constexpr int kKeys[] = { 48, 72 };
constexpr int kIdleBlocks[] = { 800, 1013, 1237, 1511, 1777, 2003 };
constexpr int kNoteBlocks = 150, kBlocks = 200; // held, then released
constexpr double kBeyondDb = 1.0;

// Where the range of idle lengths does not hold the fresh note for a reason
// of the sound's own.
struct Exception
{
    int slot;
    double beyondDb;
    const char* why;
};

const Exception exceptions[] = {
    { 13, 2.0, "a sine and an FM operator at one pitch run free side by side: the phase between them, which "
               "shapes the FM spectrum, is set by the voice's first blocks (the idle block's, or those of a "
               "voice rendered through its mute) and stays" },
    { 27, 2.0, "as FM Bell Lead: the phase between the sine and the FM operator stays as the first blocks set it" },
};

struct Voice
{
    std::unique_ptr<synth_voice_t> voice = std::make_unique<synth_voice_t>();
    std::unique_ptr<synth_voice_scratch_t> pool = std::make_unique<synth_voice_scratch_t>();
    uint8_t keys[6 * 32] = {};
    synth_voice_input_t input{};
    alignas(32) float in_l[SYNTH_BLOCK_SIZE] = {}, in_r[SYNTH_BLOCK_SIZE] = {};
    alignas(32) float out_l[SYNTH_BLOCK_SIZE], out_r[SYNTH_BLOCK_SIZE];
    uint32_t block = 0;

    explicit Voice(uint8_t* patch)
    {
        synth_voice_init(voice.get(), pool.get());
        norva::test::pointKeyLists(input, keys);
        synth_voice_rebuild_modules(voice.get(), patch);
    }
    ~Voice() { synth_voice_destroy_modules(voice.get()); }
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    void strike(int key)
    {
        for (int list = 0; list < 6; list += 2)
        {
            keys[32 * list] = (uint8_t) key;
            keys[32 * list + 32] = 100;
        }
        input.held_count = input.latched_count = input.chord_count = 1;
        input.key = (uint8_t) key;
        input.velocity = 100.0f / 127.0f;
        input.new_note = 1;
        input.note_on_time = (int32_t) block;
    }
    void release()
    {
        input.held_count = input.latched_count = 0;
        keys[160] = 0;
    }
    void render(uint8_t* patch)
    {
        input.clock_ticks = block / 20;
        synth_voice_render(voice.get(), &input, in_l, in_r, out_l, out_r, 1.0f, patch, false, block++, nullptr,
                           nullptr, nullptr, SYNTH_MONITOR_NONE);
        input.new_note = 0;
    }
};

struct Levels
{
    double first, longer; // dB: first 20 ms (not under -90 dBFS, nor 40 dB under the 200 ms), first 200 ms
};

// The note on a voice that ran idle for `idle` blocks from its mute on; a
// negative `idle`: on a voice first rendered after its mute.
Levels noteLevels(const metapatch_patch_t& source, int key, int idle)
{
    static uint8_t patch[SYNTH_LIVE_PATCH_SIZE];
    std::memcpy(patch, source.bytes, SYNTH_LIVE_PATCH_SIZE);
    Voice v(patch);
    synth_random_generator_set_state(0x5EED0088ull);
    synth_random_table_init();
    if (idle < 0)
    {
        v.voice->fade_counter = 40;
        v.block = 2000;
    }
    for (int b = 0; b < idle; ++b)
        v.render(patch);
    synth_random_generator_set_state(0x0DDBA11ull);
    synth_random_table_init();
    v.strike(key);
    double first = 0.0, longer = 0.0;
    for (int b = 0; b < kBlocks; ++b)
    {
        if (b == kNoteBlocks)
            v.release();
        v.render(patch);
        for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
        {
            const double x = 0.5 * ((double) v.out_l[i] + v.out_r[i]);
            (b < 20 ? first : longer) += x * x;
        }
    }
    longer = (first + longer) / (kBlocks * SYNTH_BLOCK_SIZE);
    first /= 20 * SYNTH_BLOCK_SIZE;
    first = std::max({ first, longer * 1e-4, 1e-9 });
    return { 10.0 * std::log10(first), 10.0 * std::log10(longer + 1e-30) };
}

double outside(double x, double lo, double hi) { return x < lo ? x - lo : x > hi ? x - hi : 0.0; }

class FactoryVoiceStartOneVoice : public ::testing::TestWithParam<int>
{
};
} // namespace

TEST_P(FactoryVoiceStartOneVoice, AFreshVoicePlaysAsOneThatRanIdle)
{
    static metapatch_patch_t bank[200];
    static const bool loaded = metapatch_load_factory_bank(bank) >= kSounds;
    ASSERT_TRUE(loaded);
    const int slot = GetParam();
    const Exception* e = nullptr;
    for (const Exception& x : exceptions)
        if (x.slot == slot)
            e = &x;
    for (const int key : kKeys)
    {
        const Levels fresh = noteLevels(bank[slot], key, -1);
        double lo20 = 1e9, hi20 = -1e9, lo200 = 1e9, hi200 = -1e9;
        for (const int idle : kIdleBlocks)
        {
            const Levels l = noteLevels(bank[slot], key, idle);
            lo20 = std::min(lo20, l.first);
            hi20 = std::max(hi20, l.first);
            lo200 = std::min(lo200, l.longer);
            hi200 = std::max(hi200, l.longer);
        }
        const double first = outside(fresh.first, lo20, hi20), longer = outside(fresh.longer, lo200, hi200);
        std::printf("[voice start, one voice] %2d key %d: 20 ms %7.2f dB (idle %7.2f..%7.2f) %+5.2f, 200 ms %7.2f dB "
                    "(idle %7.2f..%7.2f) %+5.2f\n",
                    slot, key, fresh.first, lo20, hi20, first, fresh.longer, lo200, hi200, longer);
        const double bound = e != nullptr ? e->beyondDb : kBeyondDb;
        EXPECT_LE(std::fabs(first), bound) << "slot " << slot << " key " << key << ": first 20 ms"
                                           << (e != nullptr ? std::string(" (") + e->why + ")" : std::string());
        EXPECT_LE(std::fabs(longer), bound) << "slot " << slot << " key " << key << ": first 200 ms"
                                            << (e != nullptr ? std::string(" (") + e->why + ")" : std::string());
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryVoiceStartOneVoice, ::testing::Range(0, kSounds));
