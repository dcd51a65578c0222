// The control layer's exact bits over many settings: the patch settings,
// velocity envelope, arpeggiator and both macro records filled with random
// bytes (plain values, 127 and up, stray slot references), random mappings
// aimed at the general modules, and keys, velocity, expression, bend and
// controls that change while the blocks run. Every block hashes what the
// control layer hands on: sources, pitches, gates and triggers.
//
// The expected hash was printed by this test's failure message from the
// control layer as it stood before the speed work on it: it is that code's
// output, not a value worked out by hand.
#include "support/fnv_hash.h"
#include "support/random_state.h"
#include "voice_fixture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace voicetest;

TEST(VoiceControlFingerprint, SameBitsAsBeforeTheSpeedWork)
{
    // The arpeggiator draws from the shared random table: start it from a known state.
    norva::test::RandomState saved;
    saved.save();
    static const uint32_t zeros[synth_random_table_size] = {};
    synth_random_table_preload(zeros, synth_random_table_size);
    synth_random_generator_set_state(0x5DEECE66Dull);

    norva::test::Fnv hash;
    uint32_t seed = 0x6C8E9CF5u;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    auto any_byte = [&next]() -> uint8_t {
        const uint32_t r = next();
        return (uint8_t) (r % 8 == 0 ? next() : r % 4 == 0 ? 120 + next() % 8 : next() % 128);
    };
    const int kGeneralRecords[] = { METAPATCH_GENERAL_PATCH, METAPATCH_GENERAL_VELOCITY_ENVELOPE,
                                    METAPATCH_GENERAL_ARP, METAPATCH_GENERAL_MACROS, METAPATCH_GENERAL_MACROS2 };
    for (int patch = 0; patch < 4; ++patch)
    {
        VoiceRig rig(false);
        for (int slot : kGeneralRecords)
            for (int p = 0; p < 16; ++p)
                rig.at(general(slot, p)) = any_byte();
        if (patch % 2 == 0)
            rig.at(general(METAPATCH_GENERAL_ARP, 7)) = 0; // arpeggiator off: the keys play
        for (int m = 0; m < 12; ++m)
            rig.setMapping(m, (uint8_t) (next() % SYNTH_SOURCE_COUNT), (uint8_t) (next() % 8),
                           (uint8_t) (next() % 16), any_byte(), any_byte(), any_byte(), any_byte(), any_byte(),
                           any_byte(), (uint8_t) (next() % SYNTH_SOURCE_COUNT), any_byte());
        for (int block = 0; block < 200; ++block)
        {
            rig.input.clock_ticks = (uint32_t) block * 3;
            const uint32_t r = next();
            if (r % 16 == 0)
                rig.hold({ 40 + (int) (next() % 40), 50 + (int) (next() % 30) }, (uint8_t) (1 + next() % 127));
            else if (r % 16 == 1)
                rig.input.held_count = 0;
            if (r % 16 == 2)
                rig.input.new_note = 1;
            if (r % 32 == 3)
                rig.input.expression_active ^= 1;
            rig.input.expression = (float) (next() % 1001) / 1000.0f;
            rig.input.bend = (float) (next() % 2001) / 1000.0f - 1.0f;
            rig.input.bend_semitones = (float) (next() % 25) - 12.0f;
            for (int c = 0; c < 4; ++c)
                rig.input.controls[c] = next() % 50 == 0 ? std::numeric_limits<float>::quiet_NaN()
                                                         : (float) (next() % 1001) / 1000.0f;
            if (r % 8 == 4)
                rig.at(general(METAPATCH_GENERAL_MACROS, 11)) = any_byte(); // the morph moves
            rig.render();
            hash.add(rig.voice->sources, sizeof rig.voice->sources);
            hash.add(rig.voice->pitches, sizeof rig.voice->pitches);
            hash.add(rig.voice->gates, sizeof rig.voice->gates);
            hash.add(rig.voice->triggers, sizeof rig.voice->triggers);
        }
    }
    saved.restore();
    EXPECT_EQ(hash.h, 0x5ca17e4af813792eull) << std::hex << "control 0x" << hash.h;
}
