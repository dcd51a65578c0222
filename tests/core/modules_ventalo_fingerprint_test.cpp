// Reed model output pinned bit for bit: a 64-bit FNV-1a hash of the float
// samples of several renders (defaults, every preset at both ends of its
// bytes, bytes 128..255, a pitch sweep past both key limits, notes on and off
// with deferred triggers, controls and breath moving every block, a preset
// switch mid-note). The expected hashes are the output of the model as it
// stood before its render loop was restructured for speed (printed by this
// test with NORVA_PRINT_FINGERPRINTS=1); a faster render must reproduce them.
// The same renders, and every value of every byte, are also compared sample
// for sample with a frozen copy of that model (support/reference_ventalo).
#include "support/fnv_hash.h"
#include "base/random_table.h"
#include "dsp/osc/ventalo.h"
#include "support/module_harness.h"
#include "support/reference_ventalo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace {

using norva::test::OscHarness;
using ventalo_t = synth_dsp_osc_ventalo;

constexpr uint8_t kVentalo = 14;

uint64_t fnv1a(const std::vector<float>& y)
{
    return norva::test::fnv_of_samples(y.data(), y.size(), norva::test::kFnvBasis);
}

struct Case
{
    const char* name;
    int blocks;
    // Sets up the harness before the first block.
    std::function<void(OscHarness&)> setup;
    // Called before every block with its number.
    std::function<void(OscHarness&, int)> step;
    uint64_t expected;
};

void bytes(OscHarness& h, uint8_t loss, uint8_t noise, uint8_t growl, uint8_t am, uint8_t preset)
{
    h.record[ventalo_t::LOSS_BYTE] = loss;
    h.record[ventalo_t::NOISE_BYTE] = noise;
    h.record[ventalo_t::GROWL_BYTE] = growl;
    h.record[ventalo_t::AM_BYTE] = am;
    h.record[ventalo_t::PRESET_BYTE] = preset;
}

// A note at block 0, held.
void first_note(OscHarness& h, int block)
{
    h.triggers[SYNTH_TRIGGER_MONO] = block == 0;
}

std::vector<Case> cases()
{
    std::vector<Case> c;
    c.push_back({"defaults", 120, [](OscHarness&) {}, first_note, 0});
    // Every preset at both ends of its four controls, then mid values.
    for (uint8_t preset : {0, 1, 2, 3})
        for (uint8_t v : {0, 127, 64})
            c.push_back({"preset/controls", 100,
                         [preset, v](OscHarness& h) {
                             bytes(h, v, v, v, v, preset);
                             h.pitches[SYNTH_PITCH_CONTROLLER] = 50.0f + (float) preset * 7.0f;
                         },
                         first_note, 0});
    // Bytes 128..255 read modulation slots (beyond the slot count: 0).
    for (uint8_t v : {129, 150, 255})
        c.push_back({"high bytes", 80,
                     [v](OscHarness& h) {
                         bytes(h, v, v, v, v, v);
                         for (int s = 0; s < SYNTH_MOD_SLOT_COUNT; ++s)
                             h.slots.value[s] = (float) ((s * 37) % 128);
                     },
                     first_note, 0});
    // The pitch bytes at their ends, the played pitch back in range.
    struct PitchBytes
    {
        uint8_t semitone, fine;
        float pitch;
    };
    for (PitchBytes p : {PitchBytes{127, 0, 20.0f}, PitchBytes{0, 127, 110.0f}})
        c.push_back({"pitch bytes", 60,
                     [p](OscHarness& h) {
                         h.record[2] = p.semitone;
                         h.record[3] = p.fine;
                         h.pitches[SYNTH_PITCH_CONTROLLER] = p.pitch;
                     },
                     first_note, 0});
    // A pitch sweep from below the lowest key to above the highest, a note
    // every 10 blocks (some while a cross-fade runs), for three presets.
    for (uint8_t preset : {0, 1, 3})
        c.push_back({"pitch sweep", 160, [preset](OscHarness& h) { bytes(h, 64, 40, 30, 80, preset); },
                     [](OscHarness& h, int b) {
                         h.pitches[SYNTH_PITCH_CONTROLLER] = 20.0f + 0.6f * (float) b;
                         h.triggers[SYNTH_TRIGGER_MONO] = b % 10 == 0 || b % 10 == 3;
                     },
                     0});
    // Notes on and off: breath up and down, new pitches, a quick double note.
    for (uint8_t preset : {0, 2})
        c.push_back({"notes on and off", 200, [preset](OscHarness& h) { h.record[ventalo_t::PRESET_BYTE] = preset; },
                     [](OscHarness& h, int b) {
                         const int phase = b % 50;
                         h.level = phase < 30 ? 0.8f : 0.0f;
                         h.pitches[SYNTH_PITCH_CONTROLLER] = 48.0f + (float) ((b / 50) * 5);
                         h.triggers[SYNTH_TRIGGER_MONO] = phase == 0 || phase == 1 || phase == 31;
                     },
                     0});
    // Controls through modulation slots, the fine byte and the breath moving
    // every block, a preset switch mid-note, levels outside 0..1.
    c.push_back({"moving", 240,
                 [](OscHarness& h) {
                     h.modulate(ventalo_t::LOSS_BYTE, 0, 0.0f);
                     h.modulate(ventalo_t::NOISE_BYTE, 1, 0.0f);
                     h.modulate(ventalo_t::GROWL_BYTE, 2, 0.0f);
                     h.modulate(ventalo_t::AM_BYTE, 3, 0.0f);
                 },
                 [](OscHarness& h, int b) {
                     const float t = (float) b;
                     h.slots.value[0] = 63.5f + 63.5f * std::sin(0.11f * t);
                     h.slots.value[1] = 63.5f + 63.5f * std::sin(0.07f * t + 1.0f);
                     h.slots.value[2] = 63.5f + 63.5f * std::sin(0.05f * t + 2.0f);
                     h.slots.value[3] = 63.5f + 63.5f * std::sin(0.13f * t + 3.0f);
                     h.record[3] = (uint8_t) (64 + (b % 40) - 20);
                     h.level = 0.6f + 0.7f * std::sin(0.09f * t);
                     h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f + 3.0f * std::sin(0.03f * t);
                     h.record[ventalo_t::PRESET_BYTE] = (uint8_t) ((b / 80) % 4);
                     h.triggers[SYNTH_TRIGGER_MONO] = b % 37 == 0;
                 },
                 0});
    return c;
}

// Expected hashes, in the order of cases(). The pitch sweeps cross muted
// keys: re-pinned when a muted key came to keep the gate closed.
constexpr uint64_t kExpected[] = {
    0xd13996b56aab3a2cull, // defaults #0
    0xc2b4d2bc82816d0bull, // preset/controls #1
    0x0b0a2fa92e136a38ull, // preset/controls #2
    0x2f094986312a3a0aull, // preset/controls #3
    0x397c42049b31d617ull, // preset/controls #4
    0x6b4bba16d2a995e3ull, // preset/controls #5
    0xfa1537fb8b0a1335ull, // preset/controls #6
    0x588cc0c948dc2808ull, // preset/controls #7
    0x36458e321c56fe8full, // preset/controls #8
    0x4ae8527247931df0ull, // preset/controls #9
    0xf36d7fc40210bd27ull, // preset/controls #10
    0xe565630837ce4ab8ull, // preset/controls #11
    0x8fceb2e7ffce3505ull, // preset/controls #12
    0x627bd45f589fb8c0ull, // high bytes #13
    0x1786d800858fe721ull, // high bytes #14
    0xa1b65c5e6076889dull, // high bytes #15
    0x177348c6328d58deull, // pitch bytes #16
    0x6acfcc601fcd051dull, // pitch bytes #17
    0xd9353b986a0f74acull, // pitch sweep #18
    0xd57e02c1546e0936ull, // pitch sweep #19
    0x5cd4496d33df05ceull, // pitch sweep #20
    0x3f6a29ec4a0b7eb2ull, // notes on and off #21
    0xf2a89e31ca0ee067ull, // notes on and off #22
    0xd78eddb9f4fe593cull, // moving #23
};

// Renders case k on harness h from a known random sequence.
::testing::AssertionResult render_case(OscHarness& h, const Case& k, std::vector<float>* y)
{
    h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
    k.setup(h);
    h.before_block = [&h, &k](int b) { k.step(h, b); };
    synth_random_generator_set_state(1234);
    synth_random_table_init();
    return h.render(k.blocks, y);
}

TEST(ReedModelFingerprint, OutputIsBitIdenticalToThePinnedRenders)
{
    const bool print = std::getenv("NORVA_PRINT_FINGERPRINTS") != nullptr;
    const std::vector<Case> all = cases();
    if (!print)
    {
        ASSERT_EQ(std::size(kExpected), all.size());
    }
    for (size_t i = 0; i < all.size(); ++i)
    {
        const Case& k = all[i];
        OscHarness h(kVentalo);
        std::vector<float> y;
        ASSERT_TRUE(render_case(h, k, &y)) << k.name << " #" << i;
        double energy = 0.0;
        for (float v : y)
            energy += (double) v * v;
        // Every case sounds, so the hash pins a real signal.
        EXPECT_GT(energy, 1e-3) << k.name << " #" << i;
        const uint64_t hash = fnv1a(y);
        if (print)
            std::printf("    0x%016llxull, // %s #%zu, energy %g\n", (unsigned long long) hash, k.name, i, energy);
        else
            EXPECT_EQ(hash, kExpected[i]) << k.name << " #" << i;
    }
}

// Success when a and b hold the same floats bit for bit.
::testing::AssertionResult same_bits(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (size_t n = 0; n < a.size(); ++n)
        if (std::memcmp(&a[n], &b[n], sizeof(float)) != 0)
            return ::testing::AssertionFailure() << "sample " << n << ": " << a[n] << " against " << b[n];
    return ::testing::AssertionSuccess();
}

// The same renders against the frozen copy of the model as it was, sample
// for sample.
TEST(ReedModelFingerprint, MatchesTheFrozenModelOverTheCases)
{
    const std::vector<Case> all = cases();
    for (size_t i = 0; i < all.size(); ++i)
    {
        const Case& k = all[i];
        OscHarness h(kVentalo);
        OscHarness r(std::in_place_type<norva::test::reference_ventalo>, kVentalo);
        std::vector<float> y, ref;
        ASSERT_TRUE(render_case(h, k, &y)) << k.name << " #" << i;
        ASSERT_TRUE(render_case(r, k, &ref)) << k.name << " #" << i;
        EXPECT_TRUE(same_bits(y, ref)) << k.name << " #" << i;
    }
}

// A preset whose whole bore sits in the second line with the deepest length
// modulation: at the lowest keys that line grows past the ring, where a read
// gives 0, and the model still matches the frozen one.
TEST(ReedModelFingerprint, MatchesTheFrozenModelWithLinesPastTheRing)
{
    static synth_dsp_ventalo_preset_t presets[SYNTH_VENTALO_PRESETS];
    std::memcpy(presets, synth_dsp_ventalo_presets, sizeof presets);
    for (synth_dsp_ventalo_preset_t& p : presets)
    {
        p.param[1] = 1.0f;  // all of the bore in the second line
        p.param[5] = 1.0f;  // full length modulation
        p.param[24] = 0.0f; // the bore at its lowest
    }
    for (uint8_t preset = 0; preset < SYNTH_VENTALO_PRESETS; ++preset)
    {
        const Case k{"long lines", 100,
                     [preset](OscHarness& h) {
                         h.pitches[SYNTH_PITCH_CONTROLLER] = 20.0f;
                         h.record[ventalo_t::PRESET_BYTE] = preset;
                     },
                     first_note, 0};
        OscHarness h(kVentalo);
        OscHarness r(std::in_place_type<norva::test::reference_ventalo>, kVentalo);
        h.as<ventalo_t>()->presets = presets;
        r.as<norva::test::reference_ventalo>()->presets = presets;
        std::vector<float> y, ref;
        ASSERT_TRUE(render_case(h, k, &y));
        ASSERT_TRUE(render_case(r, k, &ref));
        EXPECT_TRUE(same_bits(y, ref)) << (int) preset;
    }
}

// Every value 0..255 of every parameter byte, the others at their defaults:
// a few blocks with a note, a second one during its cross-fade and the
// breath falling, sample for sample as the frozen model plays them.
TEST(ReedModelFingerprint, MatchesTheFrozenModelAtEveryByteValue)
{
    const Case k{"byte", 8, [](OscHarness&) {},
                 [](OscHarness& h, int b) {
                     h.triggers[SYNTH_TRIGGER_MONO] = b == 0 || b == 3;
                     h.pitches[SYNTH_PITCH_CONTROLLER] = b < 3 ? 60.0f : 67.0f;
                     h.level = b < 6 ? 0.9f : 0.0f;
                 },
                 0};
    for (int byte = 1; byte <= ventalo_t::PRESET_BYTE; ++byte)
        for (int value = 0; value < 256; ++value)
        {
            OscHarness h(kVentalo);
            OscHarness r(std::in_place_type<norva::test::reference_ventalo>, kVentalo);
            for (OscHarness* x : {&h, &r})
            {
                x->record[byte] = (uint8_t) value;
                for (int s = 0; s < SYNTH_MOD_SLOT_COUNT; ++s)
                    x->slots.value[s] = (float) ((s * 53) % 128);
            }
            std::vector<float> y, ref;
            ASSERT_TRUE(render_case(h, k, &y)) << byte << " = " << value;
            ASSERT_TRUE(render_case(r, k, &ref)) << byte << " = " << value;
            ASSERT_TRUE(same_bits(y, ref)) << "byte " << byte << " = " << value;
        }
}

} // namespace
