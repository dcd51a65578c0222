// The standalone output stage's ceiling holds at every device rate. Its soft
// clipper keeps each 48 kHz sample within +-1; at another rate the converter
// rebuilds the wave between those samples, whose peaks stood over the ceiling
// (to 1.105 in this test). The knee after the converter bends them under it.
//
// The bank through the real processor and its output stage at 44.1, 96 and
// 192 kHz: every sound at every rate, each time in device blocks of a size a
// fixed generator draws from those devices use (powers of two, 441 and odd
// ones), at the default or the full master volume, playing a phrase of notes
// of several lengths and velocities and two chords. The full product of
// sounds, rates, block sizes and volumes would cost about thirty times as
// much; the block size only moves where a message lands, so each sound meets
// a different one at each rate and the bank meets all of them. `[ceiling]`
// lines give the peaks.
#include "processor_fixture.h"

#include "patch/factory_bank.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
constexpr int kSounds = 71;
constexpr double kRates[] = { 44100.0, 96000.0, 192000.0 };
constexpr int kBlockSizes[] = { 32, 64, 128, 256, 441, 512, 1024, 2048, 7, 100, 333, 480, 999, 1536 };
constexpr int kBlockSizeCount = (int) (sizeof kBlockSizes / sizeof kBlockSizes[0]);
constexpr uint8_t kVolumes[] = { 160, 255 }; // the default and the full master volume

// splitmix64: the same draw on every machine.
uint64_t draw(uint64_t x)
{
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

struct Note
{
    int startMs, key, velocity, lengthMs;
};

// After the 0.5 s start-up: a chord of every voice struck hard out of
// silence (the clipper's fastest swing), short and long notes at several
// velocities, a second chord over a held bass, a last high stab.
const Note kPhrase[] = {
    { 500, 36, 127, 150 },  { 500, 39, 127, 150 },  { 500, 43, 127, 150 },  { 500, 46, 127, 150 },
    { 500, 48, 127, 150 },  { 500, 51, 127, 150 },  { 500, 55, 127, 150 },  { 500, 58, 127, 150 },
    { 500, 60, 127, 150 },  { 500, 63, 127, 150 },  { 500, 67, 127, 150 },  { 500, 70, 127, 150 },
    { 500, 72, 127, 150 },  { 500, 75, 127, 150 },  { 500, 79, 127, 150 },  { 500, 84, 127, 150 },
    { 800, 72, 100, 60 },   { 850, 67, 40, 150 },   { 900, 36, 127, 500 },   { 950, 79, 80, 20 },
    { 1000, 60, 90, 300 },  { 1000, 64, 110, 300 }, { 1000, 67, 127, 300 }, { 1000, 71, 64, 300 },
    { 1000, 74, 127, 300 }, { 1350, 84, 127, 40 },  { 1400, 43, 1, 100 },
};
constexpr int kRenderMs = 1600;

struct Case
{
    int slot;
    double rate;
    int block;
    uint8_t volume;
};

Case caseOf(int slot, int rateIndex)
{
    const uint64_t r = draw((uint64_t) slot * 3u + (uint64_t) rateIndex);
    return { slot, kRates[rateIndex], kBlockSizes[r % kBlockSizeCount], kVolumes[(r >> 32) % 2] };
}

std::vector<norva::test::TimedMessage> phraseAt(double rate)
{
    std::vector<norva::test::TimedMessage> messages;
    auto at = [rate](int ms) { return (int) std::llround(ms * rate / 1000.0); };
    for (const Note& n : kPhrase)
    {
        messages.push_back({ at(n.startMs), juce::MidiMessage::noteOn(1, n.key, (juce::uint8) n.velocity) });
        messages.push_back({ at(n.startMs + n.lengthMs), juce::MidiMessage::noteOff(1, n.key) });
    }
    return messages;
}

// The largest |sample| of either channel.
double peakOf(const std::vector<float>& frames)
{
    double peak = 0.0;
    for (float x : frames)
        peak = std::max(peak, (double) std::fabs(x));
    return peak;
}

class OutputCeiling : public ::testing::TestWithParam<int>
{
};

TEST_P(OutputCeiling, NoSamplePastTheCeilingAtAnyDeviceRate)
{
    norva::test::ensureMessageManager();
    const int slot = GetParam();
    for (int ri = 0; ri < 3; ++ri)
    {
        const Case c = caseOf(slot, ri);
        const std::unique_ptr<NorvaProcessor> p = norva::test::factoryProcessor(
            c.slot, true, 0x5EED0096ull + (uint64_t) slot, c.rate, c.block, nullptr, NorvaProcessor::OutputStage::always);
        p->documentLock.lock();
        p->document.masterVolume = c.volume;
        p->documentLock.unlock();
        const int samples = (int) std::llround(kRenderMs * c.rate / 1000.0);
        const std::vector<float> out = norva::test::renderTimeline(*p, c.block, phraseAt(c.rate), samples);
        const double peak = peakOf(out);
        std::printf("[ceiling] %2d %-15s %6.0f Hz block %4d volume %3d: peak %.6f\n", slot,
                    p->document.currentPatch.name(), c.rate, c.block, (int) c.volume, peak);
        EXPECT_LE(peak, 1.0) << c.rate << " Hz, blocks of " << c.block << ", volume " << (int) c.volume;
        EXPECT_GT(peak, 0.0) << "the phrase was heard";
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, OutputCeiling, ::testing::Range(0, kSounds));

// The knee itself: the identity up to 0.95, then rising (slope 1 down to 0)
// to the ceiling it never passes, odd, and every value finite or passed on.
TEST(OutputKnee, BendsOnlyWhatPassesItsStartAndNeverPassesTheCeiling)
{
    EXPECT_EQ(0.0f, synth_output_knee(0.0f));
    EXPECT_TRUE(std::signbit(synth_output_knee(-0.0f)));
    EXPECT_EQ(1.0f, synth_output_knee(std::numeric_limits<float>::infinity()));
    EXPECT_EQ(-1.0f, synth_output_knee(-std::numeric_limits<float>::infinity()));
    EXPECT_TRUE(std::isnan(synth_output_knee(std::numeric_limits<float>::quiet_NaN())));

    // Every float from 0 to 4 whose bits are a multiple of 64 apart (every one
    // up to the knee's start region as well, densely).
    float before = 0.0f;
    uint32_t bits;
    const float start = SYNTH_OUTPUT_KNEE;
    for (float x = 0.0f; x <= 4.0f;)
    {
        const float y = synth_output_knee(x);
        if (x <= start)
            ASSERT_EQ(x, y) << x;
        else
        {
            ASSERT_LE(y, 1.0f) << x;
            ASSERT_LE(y, x) << x;
            ASSERT_GE(y, before - 1e-7f) << x; // rising (to the rounding of its top)
        }
        ASSERT_EQ(-y, synth_output_knee(-x)) << x;
        before = y;
        std::memcpy(&bits, &x, sizeof bits);
        bits += x < 0.9f ? 4096u : 64u;
        std::memcpy(&x, &bits, sizeof bits);
    }
    // Smooth where it starts: just past it, the knee still follows its input.
    EXPECT_NEAR(0.951, synth_output_knee(0.951f), 1e-5);
    // The largest peaks the converter gave land just under the ceiling.
    EXPECT_GT(synth_output_knee(1.0578f), 0.999f);
    EXPECT_EQ(1.0f, synth_output_knee(1.1f));
}
} // namespace
