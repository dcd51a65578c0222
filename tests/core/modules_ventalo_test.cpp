// Reed model: preset selection, the bore cleared on a preset change, the
// 1,200-sample cross-fade and deferred triggers, the calibrated tuning of
// every key, and the muted ends.
#include "dsp/osc/ventalo.h"
#include "support/module_harness.h"
#include "tools/ventalo_calibration/ventalo_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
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

// Every key 32..103 of every preset plays within 5 cents of equal
// temperament at the calibration breath, unless the preset's level table
// mutes it (the bore cannot get short enough there); key 104 is muted in
// every preset.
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
            const double target = ventalo_calibration::key_hz(key);
            const auto m = ventalo_calibration::measure(y, target);
            const double c = m.hz > 0.0 ? 1200.0 * std::log2(m.hz / target) : 1e9;
            EXPECT_NEAR(c, 0.0, 5.0) << "preset " << preset << " key " << key;
            if (std::fabs(c) > std::fabs(worst))
            {
                worst = c;
                worst_key = key;
            }
        }
        // The instruments cover at least five octaves from key 32.
        EXPECT_GE(playable, 62) << "preset " << preset;
        RecordProperty("preset_" + std::to_string(preset) + "_worst_cents",
                       std::to_string(worst) + " at key " + std::to_string(worst_key));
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
