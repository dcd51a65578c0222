// The basic waveforms and noise: pitch, starting state, the square's width,
// band limiting, and the noise as a function of the random table.
#include "dsp/osc/basic.h"
#include "base/random_table.h"
#include "base/tables.h"
#include "patch/catalogue.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kNoise = 4, kSine = 27, kTriangle = 28, kSquare = 29, kSawtooth = 30;
constexpr uint8_t kPitched[] = {kSine, kTriangle, kSquare, kSawtooth};

double cents(double f, double reference)
{
    return 1200.0 * std::log2(f / reference);
}

std::vector<float> render(OscHarness& h, int blocks)
{
    std::vector<float> y;
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

TEST(BasicOscillators, PlayTheirIncrementWithinACent)
{
    for (uint8_t type : kPitched)
        for (float pitch : {24.0f, 69.0f, 108.0f})
        {
            SCOPED_TRACE(::testing::Message() << "type " << (int) type << " pitch " << pitch);
            OscHarness h(type);
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            const std::vector<float> y = render(h, 1000); // one second
            const double expected = (double) synth_dsp_note_increment_table[(int) pitch] * SYNTH_SAMPLE_RATE;
            // After the square's width has settled.
            const double measured = norva::test::measure_frequency_hz(y, 300 * SYNTH_BLOCK_SIZE);
            EXPECT_NEAR(cents(measured, expected), 0.0, 1.0) << measured << " Hz";
            if (pitch == 69.0f)
            {
                EXPECT_NEAR(cents(measured, 440.0), 0.0, 1.0) << measured << " Hz";
            }
        }
}

// Voices detuned by opposite fine bytes stay centred on the key up to the top keys: the fine byte
// moves the pitch by 1.5625 cents a step at every pitch (its fine table's step adds at most 0.4
// cents), never by a fixed number of hertz or a step that grows with the pitch.
TEST(BasicOscillators, OppositeFineBytesCentreOnTheKeyAtEveryPitch)
{
    struct Pair
    {
        uint8_t flat, sharp;
    };
    for (uint8_t type : kPitched)
        for (Pair pair : {Pair{62, 66}, Pair{60, 68}, Pair{63, 65}})
            for (float pitch : {21.0f, 60.0f, 94.0f, 100.0f, 104.0f, 108.0f})
            {
                SCOPED_TRACE(::testing::Message() << "type " << (int) type << " fine " << (int) pair.flat << "/"
                                                  << (int) pair.sharp << " pitch " << pitch);
                const double key = 440.0 * std::exp2((pitch - 69.0) / 12.0);
                double centre = 0.0;
                for (uint8_t fine : {pair.flat, pair.sharp})
                {
                    OscHarness h(type);
                    h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
                    h.record[3] = fine;
                    const std::vector<float> y = render(h, 1000);
                    const double c = cents(norva::test::measure_frequency_hz(y, 300 * SYNTH_BLOCK_SIZE), key);
                    EXPECT_NEAR(c, (fine - 64) * 1.5625, 0.45) << "fine " << (int) fine;
                    centre += 0.5 * c;
                }
                EXPECT_NEAR(centre, 0.0, 0.3);
            }
}

TEST(BasicOscillators, FineEndsAreExactlyOneSemitone)
{
    // Fine 127 at semitone 64 plays exactly what semitone 65 plays; fine 0
    // exactly what semitone 63 plays.
    struct Case
    {
        uint8_t fine, semitone;
    };
    for (uint8_t type : kPitched)
        for (Case c : {Case{127, 65}, Case{0, 63}})
        {
            SCOPED_TRACE(::testing::Message() << "type " << (int) type << " fine " << (int) c.fine);
            OscHarness a(type), b(type);
            a.record[3] = c.fine;
            b.record[2] = c.semitone;
            EXPECT_EQ(render(a, 20), render(b, 20));
        }
}

TEST(BasicOscillators, ReplicantPitchBytesComeFromItsOwnRecord)
{
    OscHarness copy(kSawtooth), direct(kSawtooth);
    copy.use_replicant = true;
    copy.replicant_record[0] = METAPATCH_OSC_REPLICANT;
    copy.replicant_record[1] = 1;
    copy.replicant_record[2] = 76;
    copy.replicant_record[3] = 70;
    copy.record[2] = 10; // ignored: the replicant's own pitch bytes hold
    direct.record[2] = 76;
    direct.record[3] = 70;
    EXPECT_EQ(render(copy, 10), render(direct, 10));
}

TEST(BasicOscillators, FirstSampleIsMinusOne)
{
    for (uint8_t type : {kTriangle, kSquare, kSawtooth})
        for (float pitch : {1.0f, 69.0f, 127.0f})
        {
            OscHarness h(type);
            h.pitches[SYNTH_PITCH_CONTROLLER] = pitch;
            ASSERT_TRUE(h.render_block());
            EXPECT_EQ(h.out()[0], -1.0f) << "type " << (int) type << " pitch " << pitch;
        }
}

TEST(BasicOscillators, FirstBlockGlidesLinearlyFromTheStartIncrement)
{
    // The sawtooth's output rises by twice the current increment per sample
    // between wraps: its second difference is twice the ramp step.
    OscHarness h(kSawtooth);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 50.0f;
    ASSERT_TRUE(h.render_block());
    const float target = synth_dsp_note_increment_table[50];
    const float step = (target - SYNTH_OSC_START_INCREMENT) / 48.0f;
    const float* y = h.out();
    for (int n = 1; n + 1 < SYNTH_BLOCK_SIZE; ++n)
    {
        EXPECT_NEAR(y[n + 1] - y[n], 2.0f * (SYNTH_OSC_START_INCREMENT + (n + 1) * step), 2e-6f) << n;
    }
    EXPECT_EQ(h.as<synth_dsp_osc_sawtooth>()->previous_increment, target);

    // The sine's phase after the first block is the ramp's sum.
    OscHarness s(kSine);
    s.pitches[SYNTH_PITCH_CONTROLLER] = 50.0f;
    ASSERT_TRUE(s.render_block());
    double sum = 0.0;
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
        sum += SYNTH_OSC_START_INCREMENT + (n + 1) * (double) step;
    EXPECT_NEAR(s.as<synth_dsp_osc_sine>()->phase, sum, 1e-5);
}

TEST(BasicOscillators, SquareWidthIsSmoothedPerBlock)
{
    OscHarness h(kSquare);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 40.0f;
    auto* sq = h.as<synth_dsp_osc_square>();
    ASSERT_TRUE(h.render(400)); // settles at width 64: 0.5
    EXPECT_NEAR(sq->smoothed_width, 0.5f, 1e-6f);

    h.record[synth_dsp_osc_square::PULSE_WIDTH_BYTE] = 127; // reads exactly 1.0
    float previous_difference = 1.0f - sq->smoothed_width;
    for (int block = 1; block <= 16; ++block)
    {
        ASSERT_TRUE(h.render_block());
        const float difference = 1.0f - sq->smoothed_width;
        EXPECT_NEAR(difference, previous_difference * 0.870924473f, 1e-6f);
        previous_difference = difference;
    }
    // About 89 percent of the step after 16 blocks.
    EXPECT_NEAR((sq->smoothed_width - 0.5f) / 0.5f, 0.89, 0.005);
}

TEST(BasicOscillators, SquareWidthIsClampedToTwoIncrements)
{
    struct Case
    {
        float pitch;
        uint8_t width;
        bool upper; // the bound that holds: 1 - 2 inc, else 2 inc
    };
    const Case cases[] = {
        {69.0f, 0, false}, {69.0f, 127, true}, {100.0f, 0, false}, {100.0f, 127, true},
        // Above an increment of 0.25 the bounds cross and the upper one wins.
        {127.0f, 0, true}, {127.0f, 127, true}, {127.0f, 64, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "pitch " << c.pitch << " width " << (int) c.width);
        OscHarness h(kSquare);
        h.pitches[SYNTH_PITCH_CONTROLLER] = c.pitch;
        h.record[synth_dsp_osc_square::PULSE_WIDTH_BYTE] = c.width;
        ASSERT_TRUE(h.render(300));
        const float inc = synth_dsp_note_increment_table[(int) c.pitch];
        EXPECT_FLOAT_EQ(h.as<synth_dsp_osc_square>()->previous_width, c.upper ? 1.0f - 2.0f * inc : 2.0f * inc);
    }
}

TEST(BasicOscillators, SquareDutyCycleFollowsTheWidth)
{
    for (uint8_t width : {16, 32, 64, 96})
    {
        OscHarness h(kSquare);
        h.pitches[SYNTH_PITCH_CONTROLLER] = 45.0f;
        h.record[synth_dsp_osc_square::PULSE_WIDTH_BYTE] = width;
        std::vector<float> y = render(h, 500);
        size_t high = 0;
        for (size_t i = 200 * SYNTH_BLOCK_SIZE; i < y.size(); ++i)
            high += y[i] > 0.0f;
        const double duty = (double) high / (double) (y.size() - 200 * SYNTH_BLOCK_SIZE);
        // High while the phase is at or above the width.
        EXPECT_NEAR(duty, 1.0 - width / 128.0, 0.01) << (int) width;
    }
}

TEST(BasicOscillators, SquareStaysBoundedUnderFastWidthModulation)
{
    // The width swings between its ends every block at the lowest pitch, so
    // it overtakes the slow phase; the edge corrections stay bounded.
    OscHarness h(kSquare);
    h.pitches[SYNTH_PITCH_CONTROLLER] = 0.0f;
    h.modulate(synth_dsp_osc_square::PULSE_WIDTH_BYTE, 3, 0.0f);
    h.before_block = [&h](int block) { h.slots.value[3] = (block / 2) % 2 ? 127.0f : 0.0f; };
    const std::vector<float> y = render(h, 2000);
    float peak = 0.0f;
    for (float v : y)
        peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 2.0f);
}

// A naive sawtooth at the same increment, to show what the measure sees
// without band limiting.
std::vector<float> naive_saw(float inc, size_t n)
{
    std::vector<float> y(n);
    float phase = 0.0f;
    for (float& v : y)
    {
        phase += inc;
        if (phase >= 1.0f)
            phase -= 1.0f;
        v = 2.0f * phase - 1.0f;
    }
    return y;
}

// Strongest aliased component at pitch 96 (2093 Hz), in dB below the
// fundamental, over the whole band and below 10 kHz. Measured: sawtooth
// -29.7 dB (the 12th harmonic folded to 22884 Hz) and -53.3 dB below 10 kHz;
// square -32.5 dB (20791 Hz) and -53.3 dB below 10 kHz (both at 8233 Hz). A naive sawtooth
// reads -21 dB. Guarded with 1 dB of margin.
TEST(BasicOscillators, AliasingAtPitch96)
{
    constexpr size_t kStart = 300 * SYNTH_BLOCK_SIZE, kLength = 16384;
    const double f0 = (double) synth_dsp_note_increment_table[96] * SYNTH_SAMPLE_RATE;
    struct Case
    {
        uint8_t type;
        double limit_db, limit_below_10k_db;
    };
    for (Case c : {Case{kSawtooth, -28.7, -52.3}, Case{kSquare, -31.5, -52.3}})
    {
        OscHarness h(c.type);
        h.pitches[SYNTH_PITCH_CONTROLLER] = 96.0f;
        const std::vector<float> y = render(h, (int) ((kStart + kLength) / SYNTH_BLOCK_SIZE) + 1);
        const double alias = norva::test::strongest_alias_db(y, kStart, kLength, f0);
        const double alias_10k = norva::test::strongest_alias_db(y, kStart, kLength, f0, 8, 10000.0);
        const std::string name = c.type == kSawtooth ? "sawtooth" : "square";
        RecordProperty(name + "_alias_db", std::to_string(alias));
        RecordProperty(name + "_alias_below_10k_db", std::to_string(alias_10k));
        EXPECT_LT(alias, c.limit_db) << "type " << (int) c.type;
        EXPECT_LT(alias_10k, c.limit_below_10k_db) << "type " << (int) c.type;
    }
    const double naive = norva::test::strongest_alias_db(
        naive_saw(synth_dsp_note_increment_table[96], kStart + kLength), kStart, kLength, f0);
    EXPECT_GT(naive, -24.0);
}

TEST(NoiseOscillator, IsAFunctionOfTheRandomTable)
{
    uint32_t values[synth_random_table_size];
    for (int i = 0; i < synth_random_table_size; ++i)
        values[i] = (uint32_t) i * 2654435761u;
    values[10] = 0;           // -1 exactly
    values[11] = 0x80000000u; // 0
    values[12] = 0xFFFFFFFFu; // rounds to 2^32 in float: held below +1
    values[13] = 0xFFFFFF00u;
    values[14] = 0xC0000000u; // 0.5
    synth_random_table_preload(values, 10);

    OscHarness h(kNoise);
    ASSERT_TRUE(h.render_block());
    const float* y = h.out();
    EXPECT_EQ(y[0], -1.0f);
    EXPECT_EQ(y[1], 0.0f);
    EXPECT_LT(y[2], 1.0f);
    EXPECT_EQ(y[2], 0.99999994f);
    EXPECT_LT(y[3], 1.0f);
    EXPECT_EQ(y[4], 0.5f);
    for (int n = 0; n < SYNTH_BLOCK_SIZE; ++n)
    {
        const float expected = (float) values[10 + n] * 4.65661287e-10f - 1.0f;
        EXPECT_EQ(y[n], expected < 1.0f ? expected : 0.99999994f) << n;
    }
    // The block took 48 values of the shared sequence.
    EXPECT_EQ(synth_random_next(), values[10 + 48]);
    EXPECT_FALSE(OscHarness(kNoise).object()->handles_amplitude());
    synth_random_table_init();
}

} // namespace
