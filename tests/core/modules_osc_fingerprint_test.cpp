// Pins the exact output of the heavy oscillators (drawbar organ, brass, free
// reed, bow, strike, virtual analog, struck cymbal) so that speed work on them cannot change
// a sample: each class renders a set of scenes (defaults, extreme and random
// bytes, a pitch sweep, notes on and off, moving modulation) and the bits of
// every sample are hashed. The hashes were taken from the classes' output
// before their block-wise rewrite (the cymbal's before its rewrite of the
// square bank; NORVA_PRINT_FINGERPRINTS=1 prints them).
#include "support/fnv_hash.h"
#include "base/random_table.h"
#include "dsp/osc/osc_block.h"
#include "dsp/osc/zarni_percussion.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using norva::test::OscHarness;

enum Scene
{
    kDefaults,
    kBytesZero,
    kBytesMax,
    kBytesAll255,
    kLowKeyMax,
    kPitchSweep,
    kNotesOnOff,
    kModulationMoving,
    kRandomBytes1,
    kRandomBytes2,
    kRandomBytes3,
    kSceneCount
};

const char* const kSceneNames[kSceneCount] = {"defaults",    "bytes_zero",   "bytes_max",     "bytes_255",
                                              "low_key_max", "pitch_sweep",  "notes_on_off",  "modulation",
                                              "random_1",    "random_2",     "random_3"};

void set_pitch(OscHarness& h, float p)
{
    for (float& x : h.pitches)
        x = p;
}

uint32_t lcg(uint32_t* s)
{
    *s = *s * 1664525u + 1013904223u;
    return *s >> 8;
}

// FNV-1a over the bits of every sample.
uint64_t fingerprint(const std::vector<float>& y)
{
    return norva::test::fnv_of_samples(y.data(), y.size(), norva::test::Fnv().h);
}

// Renders one scene of one type; the shared random table starts from a known
// state, so classes that draw noise repeat.
std::vector<float> render_scene(uint8_t type, int first, Scene scene)
{
    uint32_t zeros[synth_random_table_size] = {};
    synth_random_table_preload(zeros, synth_random_table_size);
    synth_random_generator_set_state(0x5DEECE66Dull);

    OscHarness h(type);
    set_pitch(h, 60.0f);
    int blocks = 80;
    uint32_t seed = 12345u + (uint32_t) scene * 777u;
    switch (scene)
    {
    case kDefaults: break;
    case kBytesZero:
        for (int b = first; b < 20; ++b)
            h.record[b] = 0;
        break;
    case kBytesMax:
    case kLowKeyMax:
        for (int b = first; b < 20; ++b)
            h.record[b] = 127;
        if (scene == kLowKeyMax)
            set_pitch(h, 30.0f);
        break;
    case kBytesAll255:
        for (int b = first; b < 20; ++b)
            h.record[b] = 255;
        break;
    case kPitchSweep:
        blocks = 160;
        h.before_block = [&h](int block) { set_pitch(h, 8.0f + 0.73f * (float) block); };
        break;
    case kNotesOnOff:
        blocks = 160;
        h.before_block = [&h](int block) {
            const int phase = block % 40;
            h.level = phase < 25 ? (block < 80 ? 1.0f : 0.6f) : 0.0f;
            h.gate = phase < 25 ? 1 : 0;
            h.retrigger = phase == 0 ? 1 : 0;
            h.triggers[SYNTH_TRIGGER_MONO] = (phase == 0 || phase == 12) ? 1 : 0;
            h.triggers[SYNTH_TRIGGER_NOTE_PLAYED] = h.triggers[SYNTH_TRIGGER_MONO];
            if (phase == 0 || phase == 12)
                set_pitch(h, 48.0f + (float) ((block * 7) % 24));
        };
        break;
    case kModulationMoving:
        blocks = 120;
        h.before_block = [&h, first](int block) {
            for (int b = first; b < 20; ++b)
                h.modulate(b, b, 0.5f + 0.5f * std::sin(0.07f * (float) (block * (b + 1))));
            h.level = 0.6f + 0.4f * std::sin(0.05f * (float) block);
        };
        break;
    case kRandomBytes1:
    case kRandomBytes2:
    case kRandomBytes3:
        for (int b = first; b < 20; ++b)
            h.record[b] = (uint8_t) (lcg(&seed) & (scene == kRandomBytes3 ? 0xFFu : 0x7Fu));
        set_pitch(h, 48.0f + (float) (lcg(&seed) % 38) + 0.25f);
        break;
    case kSceneCount: break;
    }
    if (scene != kNotesOnOff)
        h.retrigger = 1;
    std::vector<float> y;
    auto once = h.before_block;
    h.before_block = [&h, once, scene](int block) {
        if (block == 1 && scene != kNotesOnOff)
            h.retrigger = 0;
        if (once)
            once(block);
    };
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

struct Pinned
{
    uint8_t type;
    int first_byte; // of the parameters
    const char* name;
    uint64_t hashes[kSceneCount];
};

// Today's output, as described at the top.
const Pinned kPinned[] = {
    {20, 4, "tonewheel_organ", {0xdf6e84e75db4f627ull, 0x5bc912b274ba1883ull, 0x28cba3b9cfcb3ae0ull, 0x5bc912b274ba1883ull, 0x2fe0af18569e5270ull, 0xd3404efc7af8770full, 0x40d9718ebb4a1330ull, 0x38554dd8b20da7a4ull, 0xcd03019cb773d6edull, 0x7989cda340607818ull, 0x224e77f2ef8f7503ull}},
    {15, 4, "brass", {0x49898e6c27362ec0ull, 0x49898e6c27362ec0ull, 0xab9d21a9d9c4cecfull, 0x49898e6c27362ec0ull, 0x4f9197d17adbd383ull, 0x7a9882ce6ee65b92ull, 0x608a5da5d1f7c650ull, 0x747d72350bc81998ull, 0x2defdc037456f92bull, 0xb07716cdc1caeb26ull, 0xee6aa45f01e1ed75ull}},
    {21, 4, "melodica", {0x00d653c8775181b8ull, 0x60c432b35a6a9836ull, 0x33f81a2a85610f4bull, 0xd7dd0e8672d1e1d2ull, 0xd352be4dac8943d9ull, 0x5a31192fa0178ac7ull, 0x76ed0a2e374cbac3ull, 0x0da13a6f54b7df2aull, 0x1a0d245ada1357b4ull, 0x487ed4e3d2290fc7ull, 0x8d9feaf6e93099f0ull}},
    {1, 1, "bow", {0xd50f5cbd55701a0cull, 0xdea77f4e403f1677ull, 0x2d427c086494fc8full, 0xdea77f4e403f1677ull, 0x2d427c086494fc8full, 0x3263434ad17b8f37ull, 0x1848413009f8aaadull, 0x1a5d68398019b911ull, 0x5216212f7b5900faull, 0x4976c44121dec9d8ull, 0xdea77f4e403f1677ull}},
    {3, 1, "strike", {0xb5f93556c49395c9ull, 0x6b822b813025ef00ull, 0x88883bb190eb6700ull, 0x6b822b813025ef00ull, 0x88883bb190eb6700ull, 0x72f3d8f0c46eb5c9ull, 0xdcbe66bef139de31ull, 0x569bd37c992f8fdaull, 0x4b9a4b2d1e925dafull, 0x4d19d14d96ed1d7dull, 0x6b822b813025ef00ull}},
    {25, 4, "zarni_cymb", {0x7a3cc78304532b75ull, 0x8f84a1053f688e58ull, 0x2b2ddd3e555d2b2aull, 0x8f84a1053f688e58ull, 0xd29868e189ba4adbull, 0xa27f16c7aef3b44full, 0x98d43dfb5918b7edull, 0x5279a3ab24513ebfull, 0x09452a3e12f6ae0aull, 0x942331ee5f849b15ull, 0x62566e1b0b1527f2ull}},
    {31, 4, "va", {0xa9b8deed3a500004ull, 0xa9b8deed3a500004ull, 0x18d8f940a1da397bull, 0xa9b8deed3a500004ull, 0xda3c48f3b3f5c5fdull, 0x20f19988fc59ad6dull, 0xbbd1ab8afe5243cbull, 0xa177c08592ad631eull, 0x958a4c0027fb75bbull, 0xf8ab5729cf622d35ull, 0x4db7633a847fa298ull}},
};

TEST(OscFingerprint, HeavyOscillatorsKeepTheirExactOutput)
{
    const bool print = std::getenv("NORVA_PRINT_FINGERPRINTS") != nullptr;
    for (const Pinned& p : kPinned)
    {
        std::string line = "    {" + std::to_string(p.type) + ", " + std::to_string(p.first_byte) + ", \"" + p.name + "\", {";
        for (int s = 0; s < kSceneCount; ++s)
        {
            const uint64_t h = fingerprint(render_scene(p.type, p.first_byte, (Scene) s));
            char hex[32];
            std::snprintf(hex, sizeof hex, "0x%016llxull", (unsigned long long) h);
            line += std::string(s ? ", " : "") + hex;
            EXPECT_EQ(h, p.hashes[s]) << p.name << " scene " << kSceneNames[s];
        }
        if (print)
            std::printf("%s}},\n", line.c_str());
    }
}

// The plain loops, which a machine without AVX2 runs, give the same samples.
TEST(OscFingerprint, PlainTableReadsGiveTheSameOutput)
{
    synth_osc_block::allow_gathers(false);
    synth_dsp_zarni_cymbal_allow_avx2(false);
    for (const Pinned& p : kPinned)
        for (int s = 0; s < kSceneCount; ++s)
            EXPECT_EQ(fingerprint(render_scene(p.type, p.first_byte, (Scene) s)), p.hashes[s])
                << p.name << " scene " << kSceneNames[s];
    synth_osc_block::allow_gathers(true);
    synth_dsp_zarni_cymbal_allow_avx2(true);
}

} // namespace
