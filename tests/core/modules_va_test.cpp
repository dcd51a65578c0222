// Virtual analog and saw FM: the waveform control's end points against the
// plain shapes, the saw FM's crossfade and frequency ratio, and its bounds
// where the modulated core runs faster than one cycle per sample.
#include "dsp/osc/basic.h"
#include "dsp/osc/va.h"
#include "base/tables.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kTriangle = 28, kSquare = 29, kSawtooth = 30, kSine = 27, kVa = 31, kMeow = 47;

double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

double note_hz(int pitch)
{
    return (double) synth_dsp_note_increment_table[pitch] * SYNTH_SAMPLE_RATE;
}

std::vector<float> render(OscHarness& h, int blocks)
{
    std::vector<float> y;
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

TEST(VirtualAnalog, WaveformZeroIsTheSineSampleForSample)
{
    // Gliding between three pitches, from construction on.
    OscHarness va(kVa), sine(kSine);
    for (OscHarness* h : {&va, &sine})
        h->before_block = [h](int block) { h->pitches[SYNTH_PITCH_CONTROLLER] = block < 20 ? 30.0f : block < 40 ? 69.0f : 101.5f; };
    EXPECT_EQ(render(va, 60), render(sine, 60));
}

TEST(VirtualAnalog, SettledWaveformsAreTheBasicShapes)
{
    // Once the smoothing has settled, waveform 32, 64 and 96 play what the
    // triangle, sawtooth and square play (all three start half a period away
    // from the sine). The two phases round apart by a few millionths of a
    // cycle over the run, which moves the edge corrections a little.
    struct Case
    {
        uint8_t waveform, type;
    };
    for (Case c : {Case{32, kTriangle}, Case{64, kSawtooth}, Case{96, kSquare}})
        for (float pitch : {40.0f, 81.0f})
        {
            SCOPED_TRACE(::testing::Message() << "waveform " << (int) c.waveform << " pitch " << pitch);
            OscHarness va(kVa), plain(c.type);
            va.record[synth_dsp_osc_va::WAVEFORM_BYTE] = c.waveform;
            va.pitches[SYNTH_PITCH_CONTROLLER] = plain.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            const std::vector<float> a = render(va, 500), b = render(plain, 500);
            double worst = 0.0, energy = 0.0;
            size_t count = 0;
            for (size_t i = 400 * SYNTH_BLOCK_SIZE; i < a.size(); ++i, ++count)
            {
                const double d = std::fabs(a[i] - b[i]);
                worst = std::max(worst, d);
                energy += d * d;
            }
            EXPECT_LT(worst, 0.02);
            EXPECT_LT(std::sqrt(energy / (double) count), 1e-3);
        }
}

TEST(VirtualAnalog, Waveform127IsANarrowPulse)
{
    // Low for 1 percent of the period, or for two increments when that is
    // more (from pitch 59 on).
    for (float pitch : {40.0f, 60.0f, 100.0f})
    {
        OscHarness h(kVa);
        h.record[synth_dsp_osc_va::WAVEFORM_BYTE] = 127;
        h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
        const std::vector<float> y = render(h, 1500);
        size_t low = 0, counted = 0;
        for (size_t i = 500 * SYNTH_BLOCK_SIZE; i < y.size(); ++i, ++counted)
            low += y[i] < 0.0f;
        const double expected = std::max(0.01, 2.0 * synth_dsp_note_increment_table[(int) pitch]);
        EXPECT_NEAR((double) low / (double) counted, expected, 0.0005) << "pitch " << pitch;
    }
}

TEST(VirtualAnalog, WaveformGlidesPerSample)
{
    // A jump from 0 to 127 passes through every shape: the smoothed waveform
    // is 1 - 0.998561442^n after n samples.
    for (int blocks : {1, 10, 40})
    {
        OscHarness g(kVa);
        g.record[synth_dsp_osc_va::WAVEFORM_BYTE] = 127;
        ASSERT_TRUE(g.render(blocks));
        EXPECT_NEAR(g.as<synth_dsp_osc_va>()->waveform, 1.0 - std::pow(0.998561442, 48.0 * blocks), 1e-5);
    }
}

TEST(SawFm, CrossfadeZeroIsAPlainSawWhateverIndexAndFeedback)
{
    struct Case
    {
        uint8_t index, feedback;
    };
    for (float pitch : {45.0f, 69.0f})
    {
        std::vector<float> reference;
        for (Case c : {Case{0, 0}, Case{127, 127}, Case{64, 20}, Case{5, 100}})
        {
            SCOPED_TRACE(::testing::Message() << "pitch " << pitch << " index " << (int) c.index << " feedback "
                                              << (int) c.feedback);
            OscHarness h(kMeow);
            h.record[synth_dsp_osc_meow::INDEX_BYTE] = c.index;
            h.record[synth_dsp_osc_meow::FEEDBACK_BYTE] = c.feedback;
            h.record[synth_dsp_osc_meow::CROSSFADE_BYTE] = 0;
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            const std::vector<float> y = render(h, 500);
            if (reference.empty())
            {
                reference = y;
                EXPECT_NEAR(cents(norva::test::measure_frequency_hz(y, 100 * SYNTH_BLOCK_SIZE), note_hz((int) pitch)),
                            0.0, 1.0);
                const auto [lo, hi] = std::minmax_element(y.begin() + 100 * SYNTH_BLOCK_SIZE, y.end());
                EXPECT_NEAR(*lo, -0.5f, 0.02f);
                EXPECT_NEAR(*hi, 0.5f, 0.02f);
            }
            else
                EXPECT_EQ(y, reference);
        }
    }
}

TEST(SawFm, FeedbackZeroPlaysOnePlusRatioTimesThePitch)
{
    struct Case
    {
        uint8_t index;
        double ratio;
    };
    for (Case c : {Case{0, 3.0}, Case{64, 3.5}, Case{127, 4.0}})
        for (int pitch : {33, 45})
        {
            OscHarness h(kMeow);
            h.record[synth_dsp_osc_meow::INDEX_BYTE] = c.index;
            h.record[synth_dsp_osc_meow::FEEDBACK_BYTE] = 0;
            h.record[synth_dsp_osc_meow::CROSSFADE_BYTE] = 127;
            h.pitches[SYNTH_PITCH_CONTROLLER] = (float) pitch;
            const std::vector<float> y = render(h, 1000);
            const double f = norva::test::measure_frequency_hz(y, 300 * SYNTH_BLOCK_SIZE);
            EXPECT_NEAR(cents(f, (1.0 + c.ratio) * note_hz(pitch)), 0.0, 1.0)
                << "index " << (int) c.index << " pitch " << pitch << ": " << f << " Hz";
        }
}

TEST(SawFm, StaysBoundedWhenTheModulatedCoreOutrunsTheSampleRate)
{
    // At the top pitch with full ratio and feedback the modulated core's
    // increment reaches 2.5 cycles per sample; its phase must not run away.
    for (float pitch : {127.0f, 110.0f, 1.0f})
    {
        OscHarness h(kMeow);
        h.record[synth_dsp_osc_meow::INDEX_BYTE] = 127;
        h.record[synth_dsp_osc_meow::FEEDBACK_BYTE] = 127;
        h.record[synth_dsp_osc_meow::CROSSFADE_BYTE] = 127;
        h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
        const std::vector<float> y = render(h, 3000);
        float peak = 0.0f;
        for (float v : y)
            peak = std::max(peak, std::fabs(v));
        EXPECT_LE(peak, 0.75f) << "pitch " << pitch;
        EXPECT_LT(h.as<synth_dsp_osc_meow>()->b.phase, 1.0f);
        EXPECT_FALSE(h.object()->handles_amplitude());
    }
}

} // namespace
