// Fingerprints of whole voice renders: the samples, the value sources and the
// meters of several patches through a held note, moving controls, a release
// and a fade, hashed block by block. The patches use only the engine's own
// parts (matrix, control layer, modulators, general reverb) and the plain
// oscillators, so that a faster matrix, control layer, modulator, reverb or
// sine must give the same bits.
//
// The expected hashes were printed by this test (see the failure message)
// from the render as it stood before the speed work on the voice framework:
// they are that render's output, not values worked out by hand.
#include "support/fnv_hash.h"
#include "support/voice_scenarios.h"
#include "voice_fixture.h"

#include "patch/catalogue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
constexpr int N = SYNTH_BLOCK_SIZE;

using norva::test::Fnv;

void setSlot(metapatch_patch_t* p, int section, int slot, uint8_t type)
{
    uint8_t* b = p->slot(section, slot);
    std::memset(b, 0, metapatch_section_stride[section]);
    const metapatch_module_type_t* t = metapatch_type_by_index(section, type);
    if (t != nullptr)
        for (uint64_t k = 0; k < t->param_count && k < metapatch_section_stride[section]; ++k)
            b[k] = t->params[k].default_value;
    b[0] = type;
}

void defaultPatch(metapatch_patch_t* p) { metapatch_make_empty_patch(p); }

void allMappings(metapatch_patch_t* p) { voice_scenario_all_mappings(p); }

// Sixteen modulators (followers and the drum trigger among them), a sine and
// a sawtooth, the aux bus open, and mappings from the modulators onto
// oscillator, mix and reverb parameters.
void modulators(metapatch_patch_t* p)
{
    metapatch_make_empty_patch(p);
    const uint8_t types[16] = { 1, 2, 5, 6, 7, 10, 11, 12, 13, 17, 20, 22, 23, 28, 33, 46 };
    for (int i = 0; i < 16; ++i)
        setSlot(p, METAPATCH_SECTION_MOD, i, types[i]);
    setSlot(p, METAPATCH_SECTION_OSC, 1, 30);
    p->slot(METAPATCH_SECTION_OSC, 1)[1] = 1;
    p->slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MIX_AUX)[4] = 110;
    p->slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MIX_AUX)[5] = 60;
    const uint8_t dest[][2] = { { 1, 2 }, { 2, 3 }, { 2, 4 }, { 4, 3 }, { 4, 1 }, { 1, 4 }, { 3, 6 }, { 2, 6 } };
    for (int m = 3; m < 32; ++m)
    {
        uint8_t* r = p->bytes + 608 + m * 11;
        const uint8_t* d = dest[m % 8];
        const uint8_t bytes[11] = { (uint8_t) (12 + m % 16), d[0], d[1], (uint8_t) (30 + m * 3), 0, 127,
                                    (uint8_t) (m * 4), 64, 127, (uint8_t) (m % 3 == 0 ? 12 + (m + 5) % 16 : 0), 90 };
        std::memcpy(r, bytes, sizeof bytes);
    }
}

// A random patch kept to the engine's own parts: plain oscillators only, no
// effects.
void randomPatch(metapatch_patch_t* p, uint64_t seed)
{
    voice_scenario_random(p, seed);
    for (int k = 0; k < 3; ++k)
    {
        uint8_t* osc = p->slot(METAPATCH_SECTION_OSC, k);
        osc[0] = osc[0] == 0 ? 0 : (uint8_t) (26 + osc[0] % 5); // noise, sine, triangle, square, sawtooth
        osc[0] = osc[0] == 26 ? 4 : osc[0];
    }
    for (int j = 0; j < SYNTH_FX_SLOTS; ++j)
        p->slot(METAPATCH_SECTION_FX, j)[0] = 0;
}
void randomA(metapatch_patch_t* p) { randomPatch(p, 0x1234567); }
void randomB(metapatch_patch_t* p) { randomPatch(p, 0xBADC0FFEE); }
void randomC(metapatch_patch_t* p) { randomPatch(p, 77); }

struct Scenario
{
    const char* name;
    void (*make)(metapatch_patch_t*);
    bool metered;
    uint8_t monitor;
    uint64_t expected;
};

uint64_t fingerprint(const Scenario& s, float* peak)
{
    voicetest::VoiceRig rig(false); // the catalogue's modules
    s.make(&rig.patch);
    rig.metering = s.metered;
    rig.monitor = s.monitor;
    rig.keys[0] = 57;
    rig.keys[32] = 100;
    rig.input.key = 57;
    rig.input.velocity = 100.0f / 127;

    synth_random_generator_set_state(99);
    synth_random_table_preload({}, synth_random_table_size);
    Fnv h;
    for (uint32_t block = 0; block < 400; ++block)
    {
        synth_voice_input_t& input = rig.input;
        input.held_count = block >= 10 && block < 250 ? 1 : 0;
        input.new_note = block == 10 || block == 130 ? 1 : 0;
        if (block == 130)
            rig.keys[0] = input.key = 64;
        input.controls[0] = block < 90 ? 0.3f : 0.8f;
        input.controls[1] = 0.6f + 0.3f * std::sin((float) block * 0.05f);
        input.bend = block < 200 ? 0.0f : 0.5f;
        input.bend_semitones = 2.0f * input.bend;
        input.clock_ticks = block / 3;
        for (int i = 0; i < N; ++i)
        {
            rig.in_l[i] = 0.5f * std::sin(0.01f * (float) (block * N + i));
            rig.in_r[i] = 0.25f * std::cos(0.013f * (float) (block * N + i));
        }
        rig.fading = block >= 360 && block < 370;
        rig.gain = block < 300 ? 1.0f : 0.7f;
        rig.render();
        for (int i = 0; i < N; ++i)
            *peak = std::fmax(*peak, std::fabs(rig.out_l[i]) + std::fabs(rig.out_r[i]));
        h.add(rig.out_l, sizeof rig.out_l);
        h.add(rig.out_r, sizeof rig.out_r);
        h.add(rig.voice->sources, sizeof rig.voice->sources);
        h.add(rig.voice->pitches, sizeof rig.voice->pitches);
        h.add(rig.voice->report_values, sizeof rig.voice->report_values);
        if (s.metered)
        {
            h.add(rig.signal_levels, sizeof rig.signal_levels);
            h.add(rig.mapping_levels, sizeof rig.mapping_levels);
        }
    }
    return h.h;
}
} // namespace

TEST(VoiceFingerprint, SameBitsAsBeforeTheSpeedWork)
{
    const Scenario scenarios[] = {
        { "default", defaultPatch, false, SYNTH_MONITOR_NONE, 0x5810f31bb20303beull },
        { "default metered", defaultPatch, true, SYNTH_MONITOR_NONE, 0x2278a0ba2841b1a7ull },
        { "default, monitor reverb", defaultPatch, false, SYNTH_MONITOR_REVERB, 0x4a37fd59e2f85126ull },
        { "32 mappings metered", allMappings, true, SYNTH_MONITOR_NONE, 0x112df8ac980c7780ull },
        { "16 modulators metered", modulators, true, SYNTH_MONITOR_NONE, 0x39fe9271477a24b8ull },
        { "random A", randomA, true, SYNTH_MONITOR_NONE, 0x945121b71d95248full },
        { "random B", randomB, false, SYNTH_MONITOR_NONE, 0xcb7246908c16a0e9ull },
        { "random C, monitor main", randomC, false, SYNTH_MONITOR_MAIN, 0x0067b9ee3b51c5eaull },
    };
    for (const Scenario& s : scenarios)
    {
        float peak = 0.0f;
        const uint64_t got = fingerprint(s, &peak);
        EXPECT_GT(peak, 1e-3f) << s.name << ": the scenario makes sound";
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llxull", (unsigned long long) got);
        EXPECT_EQ(got, s.expected) << s.name << ": " << text;
    }
}
