// Reed model: preset selection, the bore cleared on a preset change, the
// 1,200-sample cross-fade and deferred triggers, the calibrated tuning of
// every key, and the muted ends.
#include "dsp/osc/ventalo.h"
#include "support/module_harness.h"
#include "tools/ventalo_calibration/ventalo_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using norva::test::OscHarness;
using ventalo_t = synth_dsp_osc_ventalo;

constexpr uint8_t kVentalo = 14;

TEST(ReedModel, PresetByByte)
{
    struct Case
    {
        uint8_t byte;
        int preset;
    };
    for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 3}, Case{4, 0}, Case{127, 0}, Case{129, 0}, Case{255, 0}})
    {
        EXPECT_EQ(ventalo_t::preset_index(c.byte), c.preset) << (int) c.byte;
        OscHarness h(kVentalo);
        h.record[ventalo_t::PRESET_BYTE] = c.byte;
        ASSERT_TRUE(h.render_block());
        EXPECT_EQ(h.as<ventalo_t>()->preset, c.preset) << (int) c.byte;
    }
}

TEST(ReedModel, PresetChangeClearsTheBore)
{
    OscHarness h(kVentalo);
    h.triggers[SYNTH_TRIGGER_MONO] = 1;
    ASSERT_TRUE(h.render_block());
    h.triggers[SYNTH_TRIGGER_MONO] = 0;
    ASSERT_TRUE(h.render(100));
    auto* v = h.as<ventalo_t>();
    // The rings hold the running note.
    bool any = false;
    for (int i = 0; i < 4 * SYNTH_VENTALO_RING; ++i)
        any = any || v->memory[i] != 0.0f;
    ASSERT_TRUE(any);

    // A byte that keeps the preset changes nothing; a new preset starts the
    // four rings empty at index 0, so after one block only their first 48
    // entries can be written.
    h.record[ventalo_t::PRESET_BYTE] = 7; // still Reed One
    ASSERT_TRUE(h.render_block());
    EXPECT_NE(v->voice[0].write, (uint32_t) SYNTH_BLOCK_SIZE);
    h.record[ventalo_t::PRESET_BYTE] = 2;
    ASSERT_TRUE(h.render_block());
    for (int r = 0; r < 4; ++r)
        for (int i = SYNTH_BLOCK_SIZE; i < SYNTH_VENTALO_RING; ++i)
            ASSERT_EQ(v->memory[r * SYNTH_VENTALO_RING + i], 0.0f) << "ring " << r << " entry " << i;
    EXPECT_EQ(v->voice[0].write, (uint32_t) SYNTH_BLOCK_SIZE);
    EXPECT_EQ(v->voice[1].write, (uint32_t) SYNTH_BLOCK_SIZE);
}

TEST(ReedModel, TriggerCrossFadesOver1200SamplesAndDefersASecond)
{
    OscHarness h(kVentalo);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
    ASSERT_TRUE(h.render(10));
    auto* v = h.as<ventalo_t>();
    ASSERT_FALSE(v->fading);
    EXPECT_EQ(v->active, 0);

    h.pitches[SYNTH_PITCH_CONTROLLER] = 64.0f;
    h.triggers[SYNTH_TRIGGER_MONO] = 1;
    ASSERT_TRUE(h.render_block());
    h.triggers[SYNTH_TRIGGER_MONO] = 0;
    EXPECT_EQ(v->active, 1);
    EXPECT_TRUE(v->fading);
    EXPECT_NEAR(v->gain_new, 48.0f / 1200.0f, 1e-5f);
    EXPECT_NEAR(v->gain_old, 1.0f - 48.0f / 1200.0f, 1e-5f);
    EXPECT_EQ(v->voice[1].key_increment, synth_dsp_osc_increment(64.0f));

    // A second trigger while fading waits.
    h.pitches[SYNTH_PITCH_CONTROLLER] = 67.0f;
    h.triggers[SYNTH_TRIGGER_MONO] = 1;
    ASSERT_TRUE(h.render_block());
    h.triggers[SYNTH_TRIGGER_MONO] = 0;
    EXPECT_TRUE(v->pending);
    EXPECT_EQ(v->active, 1);

    // 25 blocks in all: the fade ends on its 1,200th sample.
    ASSERT_TRUE(h.render(22));
    EXPECT_TRUE(v->fading);
    ASSERT_TRUE(h.render_block());
    EXPECT_FALSE(v->fading);
    EXPECT_EQ(v->gain_new, 1.0f);
    EXPECT_EQ(v->gain_old, 0.0f);

    // The deferred note is served at the next block.
    ASSERT_TRUE(h.render_block());
    EXPECT_FALSE(v->pending);
    EXPECT_EQ(v->active, 0);
    EXPECT_EQ(v->voice[0].key_increment, synth_dsp_osc_increment(67.0f));
}

// Every key 32..103 of every preset plays its fundamental within 5 cents of
// equal temperament at the calibration breath (spectral peak, cross-checked
// by the autocorrelation), unless the preset's level table mutes it (the
// bore cannot get short enough, or cannot sound the key's fundamental there);
// key 104 is muted in every preset.
TEST(ReedModel, EveryPlayableKeyIsInTune)
{
    for (int preset = 0; preset < SYNTH_VENTALO_PRESETS; ++preset)
    {
        const float* level = synth_dsp_ventalo_presets[preset].key[SYNTH_VENTALO_LEVEL];
        EXPECT_EQ(level[104], -1.0f);
        int playable = 0, worst_key = 0;
        double worst = 0.0;
        for (int key = SYNTH_VENTALO_LOWEST_KEY; key <= SYNTH_VENTALO_HIGHEST_KEY; ++key)
        {
            const std::vector<float> y =
                ventalo_calibration::render_note(synth_dsp_ventalo_presets, preset, (float) key);
            if (level[key] == -1.0f)
            {
                double peak = 0.0;
                for (size_t i = ventalo_calibration::kSettle; i < y.size(); ++i)
                    peak = std::max(peak, (double) std::fabs(y[i]));
                EXPECT_LT(peak, 1e-4) << "preset " << preset << " key " << key;
                continue;
            }
            ++playable;
            const ventalo_calibration::KeyPitch m = ventalo_calibration::measure_key(y, key);
            EXPECT_TRUE(m.fundamental) << "preset " << preset << " key " << key;
            EXPECT_NEAR(m.cents, 0.0, 5.0) << "preset " << preset << " key " << key;
            if (std::fabs(m.cents) > std::fabs(worst))
            {
                worst = m.cents;
                worst_key = key;
            }
        }
        // The instruments cover at least five octaves.
        EXPECT_GE(playable, 62) << "preset " << preset;
        RecordProperty("preset_" + std::to_string(preset) + "_worst_cents",
                       std::to_string(worst) + " at key " + std::to_string(worst_key));
    }
}

// A note plays the pitch it was calibrated at whatever the object played
// before: a voice quiet for a while (its excitation high-pass had settled
// where the breathless jet leaves it, and Corvinet's low keys fell into a
// regime of inharmonic partials, key 36 at -88 cents), another note then
// silence, or another note still blowing (legato). Velocity 102's breath.
TEST(ReedModel, NoteStartsAtRestWhateverCameBefore)
{
    using ventalo_calibration::Before;
    struct Case
    {
        int preset, key;
        Before before;
        float other;
    };
    const Case cases[] = {
        {3, 36, Before::silence, 60.0f},         {3, 32, Before::silence, 60.0f},
        {3, 38, Before::note_then_silence, 45.0f}, {3, 36, Before::legato, 43.0f},
        {3, 84, Before::silence, 60.0f},         {0, 36, Before::silence, 60.0f},
        {0, 60, Before::legato, 67.0f},          {1, 40, Before::note_then_silence, 52.0f},
        {1, 72, Before::silence, 60.0f},         {2, 48, Before::legato, 55.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "preset " << c.preset << " key " << c.key << " before "
                                          << (int) c.before << " other " << c.other);
        ASSERT_NE(synth_dsp_ventalo_presets[c.preset].key[SYNTH_VENTALO_LEVEL][c.key], -1.0f);
        const ventalo_calibration::KeyPitch m = ventalo_calibration::measure_key(
            ventalo_calibration::render_note(synth_dsp_ventalo_presets, c.preset, (float) c.key, 102.0f / 127.0f,
                                             ventalo_calibration::kSamples, c.before, c.other),
            c.key);
        EXPECT_TRUE(m.fundamental);
        EXPECT_NEAR(m.cents, 0.0, 2.0);
    }
}

// The bore pitch that plays a key moves with the breath (Reed One key 36 ran
// +19.8 / 0.0 / -9.7 / -18.8 cents at velocity 64 / 102 / 114 / 127 with a
// correction calibrated at 0.8 alone): calibrated at breaths 0.5, 0.8 and 1
// and interpolated between, it stays in tune across them.
TEST(ReedModel, TuningFollowsTheBreath)
{
    struct Case
    {
        int preset, key;
        float level;
    };
    const Case cases[] = {{0, 36, 1.0f}, {0, 36, 64.0f / 127.0f}, {0, 36, 114.0f / 127.0f}, {3, 36, 1.0f},
                          {3, 60, 0.9f}, {3, 84, 115.0f / 127.0f}, {0, 48, 0.5f}, {2, 60, 0.65f}, {1, 72, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "preset " << c.preset << " key " << c.key << " level " << c.level);
        const ventalo_calibration::KeyPitch m = ventalo_calibration::measure_key(
            ventalo_calibration::render_note(synth_dsp_ventalo_presets, c.preset, (float) c.key, c.level), c.key);
        EXPECT_TRUE(m.fundamental);
        EXPECT_NEAR(m.cents, 0.0, 3.0);
    }
}

// The same in the grouped render, where the voices' instances run side by
// side in vector lanes: four Corvinets, each with its own history, take their
// notes at the same block and play them in tune.
TEST(ReedModel, GroupedNotesStartAtRest)
{
    constexpr int count = 4, history = 600;
    struct alignas(32) Instance
    {
        float scratch[synth_dsp_osc_ventalo::scratch_bytes / sizeof(float)];
        synth_dsp_osc_ventalo osc;
    };
    std::vector<Instance> instances(count);
    const uint8_t record[20] = {kVentalo, 1, 64, 64, 64, 0, 0, 64, 3};
    std::vector<std::unique_ptr<norva::gen::OscNoteRig>> rigs;
    synth_dsp_osc* oscs[count];
    synth_dsp_osc_context_t* contexts[count];
    for (int i = 0; i < count; ++i)
    {
        instances[i].osc.init(instances[i].scratch);
        rigs.push_back(std::make_unique<norva::gen::OscNoteRig>(record, 36.0f, 0.0f));
        oscs[i] = &instances[i].osc;
        contexts[i] = &rigs[i]->c;
    }
    const int keys[count] = {36, 33, 40, 36};
    std::vector<float> y[count];
    const float level = 102.0f / 127.0f;
    synth_random_generator_set_state(0x5eed1234567ull);
    synth_random_table_init();
    for (int b = 0; b < history + (int) (ventalo_calibration::kSamples / SYNTH_BLOCK_SIZE) + 1; ++b)
    {
        for (int i = 0; i < count; ++i)
        {
            // Before the notes: 0 silence, 1 a note then silence, 2 silence
            // then a note still blowing, 3 a note still blowing.
            norva::gen::OscNoteRig& r = *rigs[i];
            const bool note = b >= history || (i == 1 && b < history / 2) || (i == 2 && b >= history / 2) || i == 3;
            const float key = b >= history ? (float) keys[i] : 52.0f;
            for (float& p : r.pitches)
                p = key;
            r.c.level = note ? level : 0.0f;
            r.c.gate = note;
            r.triggers[SYNTH_TRIGGER_MONO] = b == history || (note && b == (i == 2 ? history / 2 : 0));
            instances[i].osc.begin_block(contexts[i]);
        }
        synth_dsp_osc_ventalo::render_group(oscs, contexts, count);
        for (int i = 0; i < count; ++i)
            if (b >= history)
                y[i].insert(y[i].end(), rigs[i]->out, rigs[i]->out + SYNTH_BLOCK_SIZE);
    }
    for (int i = 0; i < count; ++i)
    {
        y[i].resize(ventalo_calibration::kSamples);
        const ventalo_calibration::KeyPitch m = ventalo_calibration::measure_key(y[i], keys[i]);
        EXPECT_TRUE(m.fundamental) << i;
        EXPECT_NEAR(m.cents, 0.0, 2.0) << i;
    }
}

// Keys that cannot sound their fundamental are muted instead of playing an
// octave up: the Flute's lowest keys (their fundamental lay 55 to 67 dB under
// the second harmonic).
TEST(ReedModel, KeysWithoutTheirFundamentalAreMuted)
{
    const float* flute = synth_dsp_ventalo_presets[1].key[SYNTH_VENTALO_LEVEL];
    for (int key = 32; key <= 38; ++key)
        EXPECT_EQ(flute[key], -1.0f) << key;
    // Above them the level rises back over five keys, as it falls at the top.
    EXPECT_LT(flute[39], flute[43]);
    EXPECT_EQ(flute[43], flute[60]);
}

// A muted key makes no sound of its own, in the grouped render and one by
// one: the Flute's keys 32-38 on a fresh instance, after a note and its
// release, and after a note still blowing (legato: the old note fades out within
// 100 ms). A muted key used to open the gate while the level smoother glided
// from the last note's level (0 on a fresh instance) to the mute: a 40 ms
// burst at about -38 dBFS started each note.
TEST(ReedModel, MutedKeysMakeNoSoundOfTheirOwn)
{
    constexpr int keys = 7, history = 400, note = 200;
    struct alignas(32) Instance
    {
        float scratch[synth_dsp_osc_ventalo::scratch_bytes / sizeof(float)];
        synth_dsp_osc_ventalo osc;
    };
    enum Before { fresh, note_then_silence, legato };
    const uint8_t record[20] = {kVentalo, 1, 64, 64, 64, 0, 0, 64, 1};
    const float level = 100.0f / 127.0f;
    for (const bool grouped : {true, false})
        for (const Before before : {fresh, note_then_silence, legato})
        {
            SCOPED_TRACE(::testing::Message() << (grouped ? "grouped" : "one by one") << ", before " << (int) before);
            std::vector<Instance> instances(keys);
            std::vector<std::unique_ptr<norva::gen::OscNoteRig>> rigs;
            synth_dsp_osc* oscs[keys];
            synth_dsp_osc_context_t* contexts[keys];
            for (int i = 0; i < keys; ++i)
            {
                instances[i].osc.init(instances[i].scratch);
                rigs.push_back(std::make_unique<norva::gen::OscNoteRig>(record, 45.0f, 0.0f));
                oscs[i] = &instances[i].osc;
                contexts[i] = &rigs[i]->c;
            }
            synth_random_generator_set_state(0x5eed1234567ull);
            synth_random_table_init();
            float earlier = 0.0f, peak[keys] = {};
            for (int b = 0; b < history + note; ++b)
            {
                for (int i = 0; i < keys; ++i)
                {
                    norva::gen::OscNoteRig& r = *rigs[i];
                    const bool blowing = b >= history || (before == note_then_silence && b < history / 2)
                                         || before == legato;
                    for (float& p : r.pitches)
                        p = b >= history ? (float) (32 + i) : 45.0f;
                    r.c.level = blowing ? level : 0.0f;
                    r.c.gate = blowing;
                    r.triggers[SYNTH_TRIGGER_MONO] = b == history || (before != fresh && b == 0);
                    if (grouped)
                        instances[i].osc.begin_block(contexts[i]);
                    else
                        instances[i].osc.render(contexts[i]);
                }
                if (grouped)
                    synth_dsp_osc_ventalo::render_group(oscs, contexts, keys);
                for (int i = 0; i < keys; ++i)
                    for (float x : rigs[i]->out)
                    {
                        if (b < history)
                            earlier = std::max(earlier, std::fabs(x));
                        // Past the legato note's fade.
                        else if (b >= history + (before == legato ? 100 : 0))
                            peak[i] = std::max(peak[i], std::fabs(x));
                    }
            }
            if (before != fresh)
            {
                EXPECT_GT(earlier, 0.01f) << "the note before sounds";
            }
            for (int i = 0; i < keys; ++i)
                EXPECT_LT(20.0f * std::log10(std::max(peak[i], 1e-12f)), -80.0f) << "key " << 32 + i;
        }
}

TEST(ReedModel, FullEndReflectionStaysBounded)
{
    // A preset whose end reflection reaches -1 (entry 0 at 0, T1 at 1): with
    // the breath term the loop gain would pass 1 and the bore would grow
    // without limit; held just inside, the note stays bounded.
    static synth_dsp_ventalo_preset_t presets[SYNTH_VENTALO_PRESETS];
    std::memcpy(presets, synth_dsp_ventalo_presets, sizeof presets);
    presets[0].param[0] = 0.0f;
    for (float& t : presets[0].key[SYNTH_VENTALO_REFLECTION])
        t = 1.0f;
    for (float key : {40.0f, 70.0f, 100.0f})
    {
        const std::vector<float> y = ventalo_calibration::render_note(presets, 0, key, 1.0f, 96000);
        // Below the output guard's knee: the guard is not what bounds it.
        double peak = 0.0;
        for (float v : y)
        {
            ASSERT_TRUE(std::isfinite(v)) << key;
            peak = std::max(peak, (double) std::fabs(v));
        }
        EXPECT_LT(peak, 3.0) << key;
    }
}

TEST(ReedModel, PitchesOutsideTheRangeAreHeldToIt)
{
    // Below 32 plays key 32, above 104 key 104.
    struct Case
    {
        float pitch, same_as;
    };
    for (Case c : {Case{10.0f, 32.0f}, Case{127.0f, 104.0f}})
    {
        OscHarness a(kVentalo), b(kVentalo);
        a.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
        b.pitches[SYNTH_PITCH_CONTROLLER] = c.same_as;
        std::vector<float> ya, yb;
        synth_random_generator_set_state(7);
        synth_random_table_init();
        ASSERT_TRUE(a.render(50, &ya));
        synth_random_generator_set_state(7);
        synth_random_table_init();
        ASSERT_TRUE(b.render(50, &yb));
        EXPECT_EQ(ya, yb) << c.pitch;
    }
}

TEST(ReedModel, GateClosesAndTheSoundDies)
{
    OscHarness h(kVentalo);
    h.triggers[SYNTH_TRIGGER_MONO] = 1;
    ASSERT_TRUE(h.render_block());
    h.triggers[SYNTH_TRIGGER_MONO] = 0;
    ASSERT_TRUE(h.render(200));
    h.level = 0.0f;
    std::vector<float> y;
    ASSERT_TRUE(h.render(100, &y));
    double tail = 0.0;
    for (size_t i = y.size() - 480; i < y.size(); ++i)
        tail = std::max(tail, (double) std::fabs(y[i]));
    EXPECT_LT(tail, 1e-3);
}

} // namespace
