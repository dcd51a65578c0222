// A voice's first note sounds as any other. For every factory sound, in poly,
// an 8-note chord struck on voices heard for the first time (right after a
// prepare, and at the very instant of a program change from another sound)
// against the same chord struck again on the same voices 3 s later, once
// they have run; the levels of the first 20 ms and the first 200 ms, the
// power averaged over two seeds, so that sounds drawing random values are
// judged by their level.
//
// What is left between the two chords is the sounds' own: free oscillators
// and LFOs stand elsewhere when the chord comes again, noise differs, and an
// echo or a reverb of the first chord still sounds under the second. The
// bounds below hold that; the sounds named after them are judged on their
// 200 ms level alone, with the reason.
#include "processor_fixture.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using norva::test::kFactoryBlock;
using norva::test::kFactoryPrerollBlocks;
using norva::test::kFactoryRate;

namespace
{
constexpr int kSounds = 71;
constexpr int kKeys[] = { 36, 43, 48, 55, 60, 67, 72, 79 };
constexpr double kFirstDb = 4.5;  // first 20 ms
constexpr double kLongDb = 3.0;   // first 200 ms
constexpr uint64_t kSeeds[] = { 0x5EED0078ull, 0x0DDBA11ull };

struct Exception
{
    int slot;
    double longDb; // its bound over 200 ms
    const char* why;
};

// The first 20 ms of these hold more of the first chord's echo or reverb,
// 3 s on, than of the second chord's own slow start, or swing by design.
const Exception exceptions[] = {
    { 2, 4.0, "two free sawtooths detuned against each other beat slowly: each chord lands elsewhere in the beat" },
    { 20, kLongDb, "its grains fade in slowly under a ping-pong delay that still rings" },
    { 21, kLongDb, "two free LFOs scan its map: the second chord finds them elsewhere" },
    { 38, kLongDb, "the brass model's breath builds up over 50 ms; its first 20 ms swing with the noise" },
    { 40, kLongDb, "the flute's breath noise and long reverb: the first 20 ms are mostly noise" },
    { 41, kLongDb, "the reed's bore keeps the first chord's note in its rings: the chord struck again starts from it" },
    { 47, kLongDb, "the bow builds the string up slowly; the first chord's ring still sounds" },
    { 49, 5.0, "its tremolo LFO runs free and dips each chord where it stands" },
    { 50, kLongDb, "a slow attack under the filter bank's long ring of the first chord" },
    { 59, kLongDb, "its particles start slowly under a long reverb of the first chord" },
};

const Exception* exceptionOf(int slot)
{
    for (const Exception& e : exceptions)
        if (e.slot == slot)
            return &e;
    return nullptr;
}

struct Powers
{
    double fresh20 = 0.0, fresh200 = 0.0, warm20 = 0.0, warm200 = 0.0;
};

double power(const std::vector<float>& stereo, int from, int frames)
{
    double sum = 0.0;
    for (int i = 2 * from; i < 2 * (from + frames); ++i)
        sum += (double) stereo[(size_t) i] * stereo[(size_t) i];
    return sum / (2.0 * frames);
}

// The chord at the first sample after the start-up and again 3 s later, on
// slot `slot`; with `from` not negative the processor starts on that slot
// and a program change to `slot` comes with the first chord.
Powers chordPowers(int slot, int from, uint64_t seed)
{
    const int start = kFactoryPrerollBlocks * kFactoryBlock;
    const int again = start + (int) (3.0 * kFactoryRate);
    const int length = (int) (0.3 * kFactoryRate);
    const int first = (int) (0.02 * kFactoryRate), longer = (int) (0.2 * kFactoryRate);
    const std::unique_ptr<NorvaProcessor> processor =
        norva::test::factoryProcessor(from >= 0 ? from : slot, true, seed, kFactoryRate, kFactoryBlock);
    std::vector<norva::test::TimedMessage> messages;
    if (from >= 0)
        messages.push_back({ start, juce::MidiMessage::programChange(1, slot) });
    for (int at : { start, again })
        for (int key : kKeys)
        {
            messages.push_back({ at, juce::MidiMessage::noteOn(1, key, (juce::uint8) 100) });
            messages.push_back({ at + length, juce::MidiMessage::noteOff(1, key) });
        }
    const std::vector<float> out = norva::test::renderTimeline(*processor, kFactoryBlock, messages, again + longer);
    processor->releaseResources();
    return { power(out, start, first), power(out, start, longer), power(out, again, first), power(out, again, longer) };
}

double db(double fresh, double warm) { return 10.0 * std::log10((fresh + 1e-20) / (warm + 1e-20)); }

class FactoryVoiceStart : public ::testing::TestWithParam<int>
{
};

} // namespace

TEST_P(FactoryVoiceStart, AChordOnFreshVoicesSoundsAsOnVoicesThatRan)
{
    const int slot = GetParam();
    const Exception* e = exceptionOf(slot);
    for (const bool change : { false, true })
    {
        Powers sum;
        for (const uint64_t seed : kSeeds)
        {
            const Powers p = chordPowers(slot, change ? (slot == 0 ? 1 : 0) : -1, seed);
            sum.fresh20 += p.fresh20;
            sum.fresh200 += p.fresh200;
            sum.warm20 += p.warm20;
            sum.warm200 += p.warm200;
        }
        const double first = db(sum.fresh20, sum.warm20), longer = db(sum.fresh200, sum.warm200);
        const char* how = change ? "at a program change's instant" : "after a prepare";
        std::printf("[voice start] %2d %-22s first 20 ms %+6.2f dB, 200 ms %+6.2f dB\n", slot, how, first, longer);
        if (e == nullptr)
        {
            EXPECT_LE(std::fabs(first), kFirstDb) << "slot " << slot << " " << how << ": first 20 ms";
        }
        EXPECT_LE(std::fabs(longer), e != nullptr ? e->longDb : kLongDb)
            << "slot " << slot << " " << how << ": first 200 ms" << (e != nullptr ? std::string(" (") + e->why + ")" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryVoiceStart, ::testing::Range(0, kSounds));
