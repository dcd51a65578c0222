// Resonator oscillators: byte readings, the voice pool, excitation by the
// trigger and the level, the limiter's bound and the ring-on.
#include "dsp/osc/resonators.h"
#include "base/dsp_math.h"
#include "base/random_table.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kModal = 12, kString = 13;
using modal_t = synth_dsp_osc_modal_resonator;
using string_t = synth_dsp_osc_string_resonator;

double rms(const std::vector<float>& y, size_t from, size_t to)
{
    double s = 0.0;
    for (size_t i = from; i < to; ++i)
        s += (double) y[i] * y[i];
    return std::sqrt(s / (double) (to - from));
}

TEST(ResonatorOscillators, ByteReadings)
{
    struct Case
    {
        uint8_t byte;
        int modal_voices, string_voices;
    };
    for (Case c : {Case{0, 1, 1}, Case{1, 1, 1}, Case{2, 2, 2}, Case{3, 3, 3}, Case{4, 3, 2}, Case{127, 3, 2},
                   Case{200, 3, 2}})
    {
        EXPECT_EQ(modal_t::voice_count(c.byte), c.modal_voices) << (int) c.byte;
        EXPECT_EQ(string_t::voice_count(c.byte), c.string_voices) << (int) c.byte;
    }
    struct Quality
    {
        uint8_t byte;
        uint32_t index;
    };
    for (Quality q : {Quality{0, 4}, Quality{1, 3}, Quality{4, 0}, Quality{5, 3}, Quality{255, 3}})
        EXPECT_EQ(modal_t::quality_index(q.byte), q.index) << (int) q.byte;
}

// One struck note: trigger with full level in block 0, then the level falls.
std::vector<float> strike(OscHarness& h, int blocks)
{
    h.before_block = [&h](int block) {
        h.retrigger = block == 0;
        h.level = block == 0 ? 1.0f : 0.0f;
    };
    std::vector<float> y;
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

TEST(ResonatorOscillators, RingOnAfterTheLevelFallsAndStayBounded)
{
    for (uint8_t type : {kModal, kString})
    {
        OscHarness h(type);
        h.pitches[SYNTH_PITCH_CONTROLLER] = 57.0f;
        const std::vector<float> y = strike(h, 200);
        const double early = rms(y, 5 * 48, 25 * 48), late = rms(y, 100 * 48, 120 * 48);
        EXPECT_GT(early, 0.001) << (int) type;
        EXPECT_GT(late, 0.05 * early) << (int) type; // still ringing 0.1 s on
    }
}

// The string rings at its key: the loop's length counts the delay its
// filters add or take away (the loop low-pass, its cut-off clamped high up,
// the DC blocker's lead, the dispersion all-pass and the jitter's mean), so
// the fundamental lies within a cent of the note across the keyboard and the
// structure (two cents where the stiffest string's length jitters).
TEST(ResonatorOscillators, StringRingsAtItsKey)
{
    struct Case
    {
        float key;
        uint8_t structure, brightness, damping;
        double cents;
    };
    const Case cases[] = {
        {36, 0, 127, 64, 1.0},   {60, 0, 127, 64, 1.0},  {84, 0, 127, 64, 1.0},  {96, 0, 127, 64, 1.0},
        {48, 64, 127, 64, 1.0},  {72, 64, 127, 64, 1.0}, {36, 127, 127, 64, 2.0}, {60, 127, 127, 64, 2.0},
        {84, 127, 127, 64, 2.0}, {60, 0, 20, 110, 1.0},  {84, 30, 60, 0, 1.0},
    };
    for (const Case& c : cases)
    {
        synth_random_generator_set_state(0x5eed1234abcdull);
        synth_random_table_init();
        OscHarness h(kString);
        h.record[synth_dsp_resonator_pool_t::STRUCTURE_BYTE] = c.structure;
        h.record[synth_dsp_resonator_pool_t::BRIGHTNESS_BYTE] = c.brightness;
        h.record[synth_dsp_resonator_pool_t::DAMPING_BYTE] = c.damping;
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.key;
        const std::vector<float> y = strike(h, 1000);
        const double expected = 440.0 * std::exp2((c.key - 69.0f) / 12.0);
        const double hz = norva::test::spectral_peak_hz(y, 4800, 38400, expected, 60.0);
        EXPECT_NEAR(norva::test::cents_between(hz, expected), 0.0, c.cents)
            << "key " << c.key << ", structure " << (int) c.structure << ", brightness " << (int) c.brightness
            << ", damping " << (int) c.damping;
    }
}

TEST(ResonatorOscillators, NoExcitationWithoutLevel)
{
    for (uint8_t type : {kModal, kString})
    {
        OscHarness h(type);
        h.level = 0.0f;
        h.before_block = [&h](int block) { h.retrigger = block % 10 == 0; };
        std::vector<float> y;
        ASSERT_TRUE(h.render(50, &y));
        for (float v : y)
            ASSERT_EQ(v, 0.0f) << (int) type;
    }
}

TEST(ResonatorOscillators, TriggersRotateThroughTheVoices)
{
    // Three modal voices: successive notes take voices 1, 2, 0 (voice 0 is
    // the current one before any trigger) and keep their pitches; a trigger
    // byte above 25 leaves only the retrigger.
    OscHarness h(kModal);
    h.record[modal_t::VOICES_BYTE] = 3;
    h.record[modal_t::TRIGGER_BYTE] = 3; // note played
    const float keys[3] = {48.0f, 55.0f, 60.0f};
    for (int i = 0; i < 3; ++i)
    {
        h.pitches[SYNTH_PITCH_CONTROLLER] = keys[i];
        h.triggers[3] = 1;
        ASSERT_TRUE(h.render_block());
        h.triggers[3] = 0;
        ASSERT_TRUE(h.render(5));
    }
    auto* m = h.as<modal_t>();
    EXPECT_EQ(m->pool.triggers, 3u);
    EXPECT_EQ(m->pool.voice_increment[1], synth_dsp_osc_increment(48.0f));
    EXPECT_EQ(m->pool.voice_increment[2], synth_dsp_osc_increment(55.0f));
    EXPECT_EQ(m->pool.voice_increment[0], synth_dsp_osc_increment(60.0f));

    h.record[modal_t::TRIGGER_BYTE] = 26;
    h.triggers[3] = 1;
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(m->pool.triggers, 3u);
    h.retrigger = 1;
    ASSERT_TRUE(h.render_block());
    EXPECT_EQ(m->pool.triggers, 4u);
}

TEST(ResonatorOscillators, ChangingTheVoiceCountSilencesAtOnce)
{
    for (uint8_t type : {kModal, kString})
    {
        OscHarness h(type);
        (void) strike(h, 20);
        h.before_block = nullptr;
        h.record[8] = 2;
        std::vector<float> y;
        ASSERT_TRUE(h.render(5, &y));
        for (float v : y)
            ASSERT_EQ(v, 0.0f) << (int) type;
    }
}

TEST(ResonatorOscillators, LimiterKeepsTheOutputWithinOne)
{
    // Loud, bright, undamped strikes on every block, three voices.
    for (uint8_t type : {kModal, kString})
    {
        OscHarness h(type);
        h.record[4] = 127;
        h.record[5] = 127;
        h.record[6] = 0;
        h.record[8] = 3;
        h.retrigger = 1;
        h.pitches[SYNTH_PITCH_CONTROLLER] = 30.0f;
        std::vector<float> y;
        ASSERT_TRUE(h.render(400, &y));
        double peak = 0.0;
        for (float v : y)
            peak = std::max(peak, (double) std::fabs(v));
        EXPECT_LE(peak, 1.0) << (int) type;
        EXPECT_GT(peak, 0.5) << (int) type;
    }
    // Quiet signals pass at 0.8 before the soft clipper.
    synth_dsp_resonator_limiter_t limiter;
    float x[SYNTH_BLOCK_SIZE];
    for (float& v : x)
        v = 0.01f;
    limiter.process(x);
    EXPECT_NEAR(x[0], synth_dsp_soft_clip(0.008f), 1e-7f);
}

} // namespace
