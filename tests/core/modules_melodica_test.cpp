// Free reed: pitch at both rates, the breath's ramp and silence, the held
// pitch and the dip of an articulated note change, and counters that never
// wrap back into an articulation.
#include "dsp/osc/melodica.h"
#include "base/tables.h"
#include "support/module_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using norva::test::OscHarness;

constexpr uint8_t kMelodica = 21;

std::vector<float> render(OscHarness& h, int blocks)
{
    std::vector<float> y;
    EXPECT_TRUE(h.render(blocks, &y));
    return y;
}

// The reed's waveform has strong harmonics and a DC offset: its fundamental
// is isolated (DC removed, four one-pole low-passes at about the expected
// frequency) before the zero crossings are counted.
double fundamental_hz(const std::vector<float>& x, size_t skip, double expected_hz)
{
    double mean = 0.0;
    for (size_t i = skip; i < x.size(); ++i)
        mean += x[i];
    mean /= (double) (x.size() - skip);
    const double a = std::exp(-2.0 * 3.14159265358979 * expected_hz / SYNTH_SAMPLE_RATE);
    double s[4] = {};
    std::vector<float> y;
    for (size_t i = skip; i < x.size(); ++i)
    {
        double v = x[i] - mean;
        for (double& state : s)
            v = state = state + (1.0 - a) * (v - state);
        y.push_back((float) v);
    }
    return norva::test::measure_frequency_hz(y, y.size() / 4);
}

double rms(const std::vector<float>& x, size_t from, size_t to)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
        e += (double) x[i] * x[i];
    return std::sqrt(e / (double) (to - from));
}

TEST(FreeReed, PlaysItsPitchWithinACentAtBothRates)
{
    for (uint8_t oversampling : {0, 1})
        for (int pitch : {48, 69, 90})
        {
            SCOPED_TRACE(::testing::Message() << "oversampling " << (int) oversampling << " pitch " << pitch);
            OscHarness h(kMelodica);
            h.record[synth_dsp_osc_melodica::OVERSAMPLING_BYTE] = oversampling;
            h.pitches[SYNTH_PITCH_CONTROLLER] = (float) pitch;
            const std::vector<float> y = render(h, 1000);
            const double expected = (double) synth_dsp_note_increment_table[pitch] * SYNTH_SAMPLE_RATE;
            const double f = fundamental_hz(y, 200 * SYNTH_BLOCK_SIZE, expected);
            EXPECT_NEAR(1200.0 * std::log2(f / expected), 0.0, 1.0) << f << " Hz";
            EXPECT_TRUE(h.object()->handles_amplitude());
        }
}

// Two reeds detuned by opposite fine bytes stay centred on the key up to the top keys, at both
// rates: the fine byte moves the pitch 1.5625 cents a step at every pitch (its table's step adds
// at most 0.4 cents).
TEST(FreeReed, OppositeFineBytesCentreOnTheKeyAtEveryPitch)
{
    for (uint8_t oversampling : {0, 1})
        for (int pitch : {48, 94, 100, 104, 108})
        {
            SCOPED_TRACE(::testing::Message() << "oversampling " << (int) oversampling << " pitch " << pitch);
            const double key = 440.0 * std::exp2((pitch - 69.0) / 12.0);
            double centre = 0.0;
            for (uint8_t fine : {62, 66})
            {
                OscHarness h(kMelodica);
                h.record[synth_dsp_osc_melodica::OVERSAMPLING_BYTE] = oversampling;
                h.record[3] = fine;
                h.pitches[SYNTH_PITCH_CONTROLLER] = (float) pitch;
                const std::vector<float> y = render(h, 1000);
                const double c = 1200.0 * std::log2(fundamental_hz(y, 200 * SYNTH_BLOCK_SIZE, key) / key);
                EXPECT_NEAR(c, (fine - 64) * 1.5625, 0.45) << "fine " << (int) fine;
                centre += 0.5 * c;
            }
            EXPECT_NEAR(centre, 0.0, 0.3);
        }
}

TEST(FreeReed, NoBreathIsSilenceAndANewBreathRampsIn)
{
    for (uint8_t oversampling : {0, 1})
    {
        OscHarness h(kMelodica);
        h.record[synth_dsp_osc_melodica::OVERSAMPLING_BYTE] = oversampling;
        auto* reed = h.as<synth_dsp_osc_melodica>();
        ASSERT_TRUE(h.render(50));
        EXPECT_EQ(reed->blocks_with_breath, 50u);

        h.level = 0.0f;
        const std::vector<float> first = render(h, 3);
        // The gate and the breath count restart at once (the gate from 0,
        // then one step toward 1); the pressure smoothers let the sound fade
        // over a few blocks.
        EXPECT_FLOAT_EQ(reed->breath_gate, 1.0f - 0.870924473f);
        EXPECT_EQ(reed->blocks_with_breath, 0u);
        EXPECT_GT(rms(first, 0, 48), 0.0);
        ASSERT_TRUE(h.render(2000));
        for (float v : render(h, 10))
            ASSERT_LT(std::fabs(v), 1e-6f) << (int) oversampling;

        // The gate rises by the per-block coefficient.
        h.level = 0.8f;
        for (int block = 1; block <= 30; ++block)
        {
            ASSERT_TRUE(h.render_block());
            EXPECT_NEAR(reed->breath_gate, 1.0 - std::pow(0.870924473, block + 1), 1e-5) << block;
        }
        EXPECT_EQ(reed->blocks_with_breath, 30u);
    }
    // From construction with no breath, exactly silent.
    OscHarness quiet(kMelodica);
    quiet.level = 0.0f;
    for (float v : render(quiet, 20))
        ASSERT_EQ(v, 0.0f);
}

// Plays `blocks_before` blocks of breath at pitch 60, then triggers a note
// change to 67; keeps the output and, per block, the increment and the gate.
struct Articulation
{
    std::vector<float> out;
    std::vector<float> increment, gate;
};

Articulation articulate(int blocks_before, uint8_t trigger_byte)
{
    OscHarness h(kMelodica);
    h.record[synth_dsp_osc_melodica::OVERSAMPLING_BYTE] = 0;
    h.record[synth_dsp_osc_melodica::TRIGGER_BYTE] = trigger_byte;
    h.before_block = [&h, blocks_before](int block) {
        h.pitches[SYNTH_PITCH_CONTROLLER] = block < blocks_before ? 60.0f : 67.0f;
        h.triggers[SYNTH_TRIGGER_MONO] = block == blocks_before;
    };
    Articulation a;
    for (int block = 0; block < blocks_before + 60; ++block)
    {
        EXPECT_TRUE(h.render_block());
        a.out.insert(a.out.end(), h.out(), h.out() + SYNTH_BLOCK_SIZE);
        a.increment.push_back(h.as<synth_dsp_osc_melodica>()->increment);
        a.gate.push_back(h.as<synth_dsp_osc_melodica>()->breath_gate);
    }
    return a;
}

double peak_to_peak(const std::vector<float>& x, size_t from, size_t to)
{
    const auto [lo, hi] = std::minmax_element(x.begin() + (ptrdiff_t) from, x.begin() + (ptrdiff_t) to);
    return (double) *hi - (double) *lo;
}

TEST(FreeReed, NoteTriggerHoldsThePitchAndDipsOnlyALongBreath)
{
    const float from = synth_dsp_note_increment_table[60], to = synth_dsp_note_increment_table[67];
    struct Case
    {
        int blocks_before;
        uint8_t trigger_byte;
        bool holds, dips;
    };
    const Case cases[] = {
        {50, SYNTH_TRIGGER_MONO, true, false},  // within the first 100 blocks of breath: no dip
        {150, SYNTH_TRIGGER_MONO, true, true},  // after them the gate falls toward 0 while the pitch holds
        {150, 26, false, false},                // a trigger byte above 25 never triggers: the pitch glides at once
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.blocks_before << " blocks, trigger byte " << (int) c.trigger_byte);
        const Articulation a = articulate(c.blocks_before, c.trigger_byte);
        const size_t b = (size_t) c.blocks_before;
        // 20 blocks held (the trigger block included), then the glide.
        if (c.holds)
        {
            for (size_t k = b; k < b + 20; ++k)
            {
                EXPECT_EQ(a.increment[k], from) << k;
            }
        }
        EXPECT_NEAR(a.increment[b + (c.holds ? 30 : 10)], to, 1e-5f);
        EXPECT_NEAR(a.gate[b + 19], c.dips ? std::pow(0.870924473, 20) : 1.0, 1e-4);
        // The pressure smoothers turn the gate's dip into a softer, slower one.
        const size_t n = b * SYNTH_BLOCK_SIZE;
        const double before = peak_to_peak(a.out, n - 6 * SYNTH_BLOCK_SIZE, n);
        const double during = peak_to_peak(a.out, n + 14 * SYNTH_BLOCK_SIZE, n + 20 * SYNTH_BLOCK_SIZE);
        if (c.dips)
        {
            EXPECT_LT(during, 0.7 * before);
        }
        else
        {
            EXPECT_GT(during, 0.9 * before);
        }
    }
}

TEST(FreeReed, CountersSaturateInsteadOfWrapping)
{
    // Counts near the top of 32 bits: a wrap would read as a fresh trigger
    // (the pitch would hold) during a long breath (the sound would dip).
    OscHarness h(kMelodica);
    auto* reed = h.as<synth_dsp_osc_melodica>();
    h.record[synth_dsp_osc_melodica::OVERSAMPLING_BYTE] = 0;
    h.pitches[SYNTH_PITCH_CONTROLLER] = 60.0f;
    ASSERT_TRUE(h.render(200));
    const std::vector<float> steady = render(h, 10);
    const double before = peak_to_peak(steady, 0, steady.size());
    reed->blocks_since_trigger = UINT32_MAX - 2;
    reed->blocks_with_breath = UINT32_MAX - 500;
    h.pitches[SYNTH_PITCH_CONTROLLER] = 67.0f;
    std::vector<float> y = render(h, 30);
    EXPECT_EQ(reed->blocks_since_trigger, UINT32_MAX);
    EXPECT_NEAR(reed->increment, synth_dsp_note_increment_table[67], 1e-6f); // glided, not held
    EXPECT_GT(reed->breath_gate, 0.999f);
    EXPECT_GT(peak_to_peak(y, y.size() - 480, y.size()), 0.9 * before);

    reed->blocks_with_breath = UINT32_MAX - 2;
    ASSERT_TRUE(h.render(10));
    EXPECT_EQ(reed->blocks_with_breath, UINT32_MAX);
}

} // namespace
