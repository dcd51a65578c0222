// Drawbar organ: its tables, the wheel pitches, the silent key range, the
// drawbar levels, registrations, and the click and percussion envelopes.
#include "dsp/osc/tonewheel_organ.h"
#include "base/tables.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kOrgan = 20;
using organ_t = synth_dsp_osc_tonewheel_organ;

double wheel_hz(int w)
{
    return (double) synth_dsp_tonewheel_increment_table[w] * SYNTH_SAMPLE_RATE;
}

// Custom registration: every drawbar byte given, mix 127 so they alone count.
void set_drawbars(OscHarness& h, std::initializer_list<uint8_t> bytes)
{
    h.record[organ_t::MIX_BYTE] = 127;
    int i = 0;
    for (uint8_t b : bytes)
        h.record[organ_t::DRAWBAR_BYTE + i++] = b;
}

double rms(const std::vector<float>& y, size_t from)
{
    double s = 0.0;
    for (size_t i = from; i < y.size(); ++i)
        s += (double) y[i] * y[i];
    return std::sqrt(s / (double) (y.size() - from));
}

TEST(TonewheelOrgan, Tables)
{
    // Registrations: 76 rows and a zero row; spot rows as digit strings.
    struct Row
    {
        int index;
        const char* digits;
    };
    for (Row r : {Row{0, "888000000"}, Row{23, "888110000"}, Row{43, "888888888"}, Row{47, "768878667"},
                  Row{75, "003800460"}, Row{76, "000000000"}})
        for (int d = 0; d < 9; ++d)
            EXPECT_EQ(synth_dsp_organ_registrations[r.index][d], r.digits[d] - '0') << r.index << " " << d;

    // Drawbar curve: 0, then 3 dB per position up to 1.0, and a guard.
    EXPECT_EQ(synth_dsp_drawbar_curve_table[0], 0.0f);
    EXPECT_EQ(synth_dsp_drawbar_curve_table[8], 1.0f);
    EXPECT_EQ(synth_dsp_drawbar_curve_table[9], 1.0f);
    for (int i = 1; i < 8; ++i)
        EXPECT_NEAR(20.0 * std::log10(synth_dsp_drawbar_curve_table[i + 1] / synth_dsp_drawbar_curve_table[i]), 3.0,
                    0.02)
            << i;

    // Wheels: telling frequencies, and a strictly rising set (the top seven
    // continue the octave: 128 times their base, not 96).
    EXPECT_NEAR(wheel_hz(45), 440.0, 1e-3);
    EXPECT_NEAR(wheel_hz(36), 261.5384, 1e-3);
    EXPECT_NEAR(wheel_hz(0), 32.6923, 1e-4);
    EXPECT_NEAR(wheel_hz(84), 4184.6144, 2e-3);
    EXPECT_NEAR(wheel_hz(90), 5920.0, 2e-3);
    for (int w = 1; w < SYNTH_ORGAN_WHEELS; ++w)
        EXPECT_GT(synth_dsp_tonewheel_increment_table[w], synth_dsp_tonewheel_increment_table[w - 1]) << w;

    // Key map: 5 to 9 distinct wheels, every drawbar feeding exactly one.
    int fewest = 9, most = 0;
    for (int k = 0; k < SYNTH_ORGAN_KEYS; ++k)
    {
        const synth_dsp_tonewheel_key_t& e = synth_dsp_tonewheel_key_map[k];
        fewest = std::min(fewest, (int) e.count);
        most = std::max(most, (int) e.count);
        unsigned all = 0;
        for (int j = 0; j < e.count; ++j)
        {
            EXPECT_EQ(all & e.drawbars[j], 0u) << "key " << k + 24;
            all |= e.drawbars[j];
            EXPECT_LT(e.wheel[j], SYNTH_ORGAN_WHEELS);
        }
        EXPECT_EQ(all, 0x1FFu) << "key " << k + 24;
    }
    EXPECT_EQ(fewest, 5);
    EXPECT_EQ(most, 9);

    // Folding: key 24's sub-fundamental joins the fundamental's wheel 0;
    // key 96's top harmonics fall back into the top octave.
    const synth_dsp_tonewheel_key_t& k24 = synth_dsp_tonewheel_key_map[0];
    EXPECT_EQ(k24.wheel[0], 0);
    EXPECT_EQ(k24.drawbars[0], (1u << 0) | (1u << 2));
    const synth_dsp_tonewheel_key_t& k96 = synth_dsp_tonewheel_key_map[96 - 24];
    // Drawbar 8 of key 96 asks for wheel 108: folded to 96, then 84.
    for (int j = 0; j < k96.count; ++j)
        if (k96.drawbars[j] & (1u << 8))
        {
            EXPECT_EQ(k96.wheel[j], 84);
        }
}

TEST(TonewheelOrgan, WheelPitches)
{
    // One drawbar alone: the fundamental at keys 60 and 69 plays the wheel
    // ratios, not equal temperament; the 8th harmonic from key 72 up plays
    // the top octave of wheels, two octaves above the fundamental's wheel.
    struct Case
    {
        float key;
        int drawbar;
        double hz;
    };
    for (Case c : {Case{69.0f, 2, 440.0}, Case{60.0f, 2, 261.5384}, Case{72.0f, 8, 4184.6144},
                   Case{78.0f, 8, 5920.0}, Case{36.0f, 3, 130.7692}})
    {
        SCOPED_TRACE(::testing::Message() << "key " << c.key << " drawbar " << c.drawbar);
        OscHarness h(kOrgan);
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.key;
        h.level = 0.5f;
        set_drawbars(h, {0, 0, 0, 0, 0, 0, 0, 0, 0});
        h.record[organ_t::DRAWBAR_BYTE + c.drawbar] = 127;
        h.record[organ_t::CLICK_BYTE] = 0;
        h.record[organ_t::PERCUSSION_BYTE] = 64;
        std::vector<float> y;
        ASSERT_TRUE(h.render(600, &y));
        const double f = norva::test::measure_frequency_hz(y, 100 * SYNTH_BLOCK_SIZE);
        EXPECT_NEAR(1200.0 * std::log2(f / c.hz), 0.0, 0.5) << f << " Hz";
    }
}

TEST(TonewheelOrgan, SilentOutsideKeys24To96)
{
    for (float key : {0.0f, 23.9f, 96.5f, 127.0f})
    {
        OscHarness h(kOrgan); // default registration, click and percussion
        h.pitches[SYNTH_PITCH_CONTROLLER] = key;
        h.retrigger = 1;
        std::vector<float> y;
        ASSERT_TRUE(h.render(50, &y));
        for (float v : y)
            ASSERT_EQ(v, 0.0f) << "key " << key;
    }
    OscHarness h(kOrgan);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 96.0f;
    std::vector<float> y;
    ASSERT_TRUE(h.render(50, &y));
    EXPECT_GT(rms(y, 0), 0.01);
}

TEST(TonewheelOrgan, DrawbarPositionsStepBy3dB)
{
    // A low gain byte and level keep the output stage linear; the level
    // of the fundamental alone follows its drawbar position.
    double previous = 0.0;
    for (int position = 1; position <= 8; ++position)
    {
        OscHarness h(kOrgan);
        h.pitches[SYNTH_PITCH_CONTROLLER] = 69.0f;
        h.level = 0.05f;
        h.record[organ_t::GAIN_BYTE] = 32;
        h.record[organ_t::CLICK_BYTE] = 0;
        h.record[organ_t::PERCUSSION_BYTE] = 64;
        set_drawbars(h, {0, 0, (uint8_t) (position * 16 - (position == 8)), 0, 0, 0, 0, 0, 0});
        std::vector<float> y;
        ASSERT_TRUE(h.render(400, &y));
        const double level = rms(y, 300 * SYNTH_BLOCK_SIZE);
        if (position > 1)
        {
            EXPECT_NEAR(20.0 * std::log10(level / previous), 3.0, 0.05) << position;
        }
        previous = level;
    }
}

TEST(TonewheelOrgan, RegistrationEnds)
{
    struct Case
    {
        uint8_t preset;
        int row;
    };
    for (Case c : {Case{0, 0}, Case{127, 75}})
    {
        OscHarness h(kOrgan);
        h.record[organ_t::PRESET_BYTE] = c.preset;
        ASSERT_TRUE(h.render(300));
        // The per-block smoothers settle within a few float steps of the row.
        for (int d = 0; d < 9; ++d)
            EXPECT_NEAR(h.as<organ_t>()->drawbar[d], synth_dsp_organ_registrations[c.row][d] / 8.0f, 1e-4f)
                << "preset " << (int) c.preset << " drawbar " << d;
    }
    // Mix 127: the drawbar bytes alone.
    OscHarness h(kOrgan);
    set_drawbars(h, {127, 64, 0, 32, 0, 0, 0, 0, 96});
    ASSERT_TRUE(h.render(300));
    const float expected[9] = {1.0f, 0.5f, 0.0f, 0.25f, 0.0f, 0.0f, 0.0f, 0.0f, 0.75f};
    for (int d = 0; d < 9; ++d)
        EXPECT_NEAR(h.as<organ_t>()->drawbar[d], expected[d], 1e-5f) << d;
}

TEST(TonewheelOrgan, ClickAndPercussionEnvelopes)
{
    OscHarness h(kOrgan);
    auto* o = h.as<organ_t>();
    h.record[organ_t::CLICK_BYTE] = 127;
    h.record[organ_t::PERCUSSION_BYTE] = 127;
    h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
    ASSERT_TRUE(h.render(200)); // controls settled
    const float click = o->click_level, perc = o->percussion_level;
    ASSERT_NEAR(click, 1.0f, 1e-5f);

    // A new key restarts the click only; it decays by 0.75850946 per block.
    h.pitches[SYNTH_PITCH_CONTROLLER] = 62.0f;
    ASSERT_TRUE(h.render_block());
    EXPECT_FLOAT_EQ(o->click, click * click * 3.0f * 0.75850946f);
    EXPECT_LT(o->percussion, 1e-6f);
    ASSERT_TRUE(h.render_block());
    EXPECT_FLOAT_EQ(o->click, click * click * 3.0f * 0.75850946f * 0.75850946f);

    // A pitch within the key only detunes: no click.
    h.pitches[SYNTH_PITCH_CONTROLLER] = 62.4f;
    const float before = o->click;
    ASSERT_TRUE(h.render_block());
    EXPECT_FLOAT_EQ(o->click, before * 0.75850946f);

    // Retrigger restarts both; percussion decays by 0.8709245 per block.
    h.retrigger = 1;
    ASSERT_TRUE(h.render_block());
    h.retrigger = 0;
    EXPECT_FLOAT_EQ(o->percussion, perc * perc * 3.0f * 0.8709245f);
    EXPECT_FLOAT_EQ(o->click, click * click * 3.0f * 0.75850946f);
    ASSERT_TRUE(h.render_block());
    EXPECT_FLOAT_EQ(o->percussion, perc * perc * 3.0f * 0.8709245f * 0.8709245f);
}

TEST(TonewheelOrgan, PercussionSignPicksTheHarmonic)
{
    // Only the fundamental drawbar; the percussion adds the 2nd harmonic
    // (positive byte) or the 3rd (negative byte), seen in the spectrum.
    for (uint8_t perc : {127, 0})
    {
        OscHarness h(kOrgan);
        h.pitches[SYNTH_PITCH_CONTROLLER] = 57.0f; // wheel 33: 220 Hz
        h.level = 0.3f;
        h.record[organ_t::CLICK_BYTE] = 0;
        h.record[organ_t::PERCUSSION_BYTE] = perc;
        set_drawbars(h, {0, 0, 127, 0, 0, 0, 0, 0, 0});
        ASSERT_TRUE(h.render(100));
        h.retrigger = 1;
        std::vector<float> y;
        ASSERT_TRUE(h.render_block());
        h.retrigger = 0;
        ASSERT_TRUE(h.render(40, &y));
        const auto m = norva::test::magnitude_spectrum(y, 0, 1024);
        const auto bin = [&](double hz) { return m[(size_t) std::lround(hz * 1024.0 / SYNTH_SAMPLE_RATE)]; };
        const double second = bin(440.0), third = bin(wheel_hz(33 + 19));
        if (perc == 127)
            EXPECT_GT(second, 10.0 * third);
        else
            EXPECT_GT(third, 10.0 * second);
    }
}

} // namespace
