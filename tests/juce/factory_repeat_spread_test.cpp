// The same note again sounds about as loud. Struck factory sounds play key 60
// at velocity 100 eight times through the processor, in mono mode (the
// program's start mode), from three seeds of the shared random table (chosen
// here, so every run hears the same notes), in two performances:
//  - apart: a note every 3 s, held 0.5 s, each ringing out before the next;
//    every note of every seed stays within 3 dB of every other;
//  - again: a note every second, each in the release of the last; no note
//    is more than 3 dB under the first (one that still rings may add to the
//    next, as a bar struck again while it rings does).
// A note's level is the project's loudness measure (gated K-weighted
// loudness, tools/common/factory_loudness.h) over the half second after it
// starts.
#include "processor_fixture.h"
#include "tools/common/factory_loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using norva::test::dbLine;
using norva::test::kFactoryBlock;
using norva::test::kFactoryPrerollBlocks;
using norva::test::kFactoryRate;

namespace
{
constexpr int kNotes = 8;
constexpr int kHeldBlocks = 50;     // 0.5 s
constexpr size_t kMeasured = 24000; // samples measured from each note's start
constexpr double kWithinDb = 3.0;

struct Sound
{
    int slot;
    const char* name;
    const char* why;
};

const Sound sounds[] = {
    { 27, "Bell Piano", "a zero-attack envelope decaying to 0, played again in its release" },
    { 31, "Modal Marimba", "the modal resonator struck by its model" },
    { 32, "Steel String", "the string resonator plucked by its model" },
    { 34, "Tubular Bell", "a bell struck again while it rings" },
    { 35, "Kalimba", "a strike recording started again while it plays" },
    { 51, "Analog Kick", "a kick struck again" },
    { 61, "Ring Bell FX", "a zero-attack envelope decaying to 0 with a long release" },
    { 69, "Cell Sequence", "the string resonator plucked by a sequence" },
};

void PrintTo(const Sound& s, std::ostream* os) { *os << s.slot << " " << s.name; }

// The loudness of each of kNotes notes of key 60 at velocity 100, one every
// `spacing` blocks.
std::vector<double> noteLevels(int slot, uint64_t seed, int spacing)
{
    const std::unique_ptr<NorvaProcessor> processor = norva::test::factoryProcessor(slot, false, seed, kFactoryRate, kFactoryBlock);
    NorvaProcessor& p = *processor;
    juce::AudioBuffer<float> buffer(2, kFactoryBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    std::vector<float> left, right;
    std::vector<double> levels;
    for (int b = 0; b < kFactoryPrerollBlocks + (kNotes - 1) * spacing + kHeldBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        const int inNote = (b - kFactoryPrerollBlocks) % spacing;
        if (b >= kFactoryPrerollBlocks && inNote == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        if (b >= kFactoryPrerollBlocks && inNote == kHeldBlocks)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        p.processBlock(buffer, midi);
        if (b < kFactoryPrerollBlocks)
            continue;
        if (inNote == 0)
        {
            left.clear();
            right.clear();
        }
        if (left.size() >= kMeasured)
            continue;
        for (int i = 0; i < kFactoryBlock; ++i)
        {
            left.push_back(buffer.getSample(0, i));
            right.push_back(buffer.getSample(1, i));
        }
        if (left.size() == kMeasured)
            levels.push_back(norva::gen::gated_loudness_db(left, right));
    }
    p.releaseResources();
    return levels;
}

class RepeatSpread : public ::testing::TestWithParam<Sound>
{
};

TEST_P(RepeatSpread, TheSameNoteAgainStaysWithin3dB)
{
    norva::test::ensureMessageManager();
    const Sound& s = GetParam();
    const uint64_t seeds[] = { 0x5EED0001ull, 0x5EED0002ull, 0x5EED0003ull };
    std::vector<double> apart;
    for (uint64_t seed : seeds)
    {
        const std::vector<double> a = noteLevels(s.slot, seed, 300);
        const std::vector<double> again = noteLevels(s.slot, seed, 100);
        ASSERT_EQ(a.size(), (size_t) kNotes);
        ASSERT_EQ(again.size(), (size_t) kNotes);
        std::printf("[spread] %2d %-14s seed %llx apart:%s  again:%s\n", s.slot, s.name, (unsigned long long) seed,
                    dbLine(a).c_str(), dbLine(again).c_str());
        apart.insert(apart.end(), a.begin(), a.end());
        const double quietest = *std::min_element(again.begin() + 1, again.end());
        EXPECT_LE(again[0] - quietest, kWithinDb)
            << s.name << " (" << s.why << "): a note again in the release of the last, seed " << std::hex << seed;
    }
    const auto [lo, hi] = std::minmax_element(apart.begin(), apart.end());
    std::printf("[spread] %2d %-14s apart %.1f dB (%.1f .. %.1f)\n", s.slot, s.name, *hi - *lo, *lo, *hi);
    EXPECT_LE(*hi - *lo, kWithinDb) << s.name << " (" << s.why << "): notes apart, over three seeds";
}

INSTANTIATE_TEST_SUITE_P(Factory, RepeatSpread, ::testing::ValuesIn(sounds),
                         [](const ::testing::TestParamInfo<Sound>& i) { return "slot" + std::to_string(i.param.slot); });

// ---------------------------------------------------------------------------
// Repeated notes: sixteen sixteenth notes at 120 BPM (one every 125 ms) on
// key 60 at velocity 100, held 94 ms (75 % gate). A note's level is the power
// of the output over its 125 ms, in dB. In mono mode (the program's start
// mode) every note sounds within 6 dB of the first, so none is lost in the
// ringing or the release of the one before. In poly mode each note takes a
// voice of its own while the last ones still ring at the same pitch, so their
// sum beats by their phases (a pluck struck again lands up to 7 dB under the
// first): every note stays within 12 dB there. One seed of the random table,
// chosen here, so every run hears the same notes.
constexpr int kSixteenths = 16;
constexpr int kSixteenthSamples = 6000; // 125 ms

struct Performance
{
    const char* name;
    bool poly;
    int gateSamples;
    double withinDb;
    int block = kFactoryBlock; // host block
    int lateBy = 0;     // samples every note comes after its sixteenth
};

const Performance kMono75 = { "mono at 75 % gate", false, 4512, 6.0 };
const Performance kPoly75 = { "poly at 75 % gate", true, 4512, 12.0 };
const Performance kMono100 = { "mono at 100 % gate", false, kSixteenthSamples, 6.0 };
// Host blocks of 16 samples, notes 20 samples late: their host block holds no
// engine block, so a note-off and the next note-on reach the engine from the
// MIDI that block carries over to the next.
const Performance kMono100Small = { "mono 100 %, 16-smp", false, kSixteenthSamples, 6.0, 16, 20 };

// Both channels of the sixteen sixteenths of `perf`, or with `held` of one
// note held over all of them.
struct Take
{
    std::vector<float> left, right;
};

Take sixteenths(int slot, const Performance& perf, bool held = false)
{
    const std::unique_ptr<NorvaProcessor> processor =
        norva::test::factoryProcessor(slot, perf.poly, 0x5EED0001ull, kFactoryRate, perf.block);
    NorvaProcessor& p = *processor;
    const int block = perf.block;
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    const int length = kSixteenths * kSixteenthSamples;
    Take take;
    take.left.reserve((size_t) length);
    take.right.reserve((size_t) length);
    for (int start = -kFactoryPrerollBlocks * kFactoryBlock; start < length; start += block)
    {
        buffer.clear();
        midi.clear();
        // A note's off comes before the next note's on at the same sample.
        for (int i = 0; i < kSixteenths && !held; ++i)
        {
            const int off = i * kSixteenthSamples + perf.gateSamples + perf.lateBy - start;
            if (off >= 0 && off < block)
                midi.addEvent(juce::MidiMessage::noteOff(1, 60), off);
        }
        for (int i = 0; i < (held ? 1 : kSixteenths); ++i)
        {
            const int on = i * kSixteenthSamples + perf.lateBy - start;
            if (on >= 0 && on < block)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), on);
        }
        p.processBlock(buffer, midi);
        for (int n = 0; n < block; ++n)
        {
            const int at = start + n;
            if (at < 0 || at >= length)
                continue;
            take.left.push_back(buffer.getSample(0, n));
            take.right.push_back(buffer.getSample(1, n));
        }
    }
    p.releaseResources();
    return take;
}

// Mean power of both channels over [from, to), in dB; of a - b when b is given.
double powerDb(const Take& a, size_t from, size_t to, const Take* b = nullptr)
{
    double e = 0.0;
    for (size_t i = from; i < to; ++i)
    {
        const double l = a.left[i] - (b ? b->left[i] : 0.0f), r = a.right[i] - (b ? b->right[i] : 0.0f);
        e += 0.5 * (l * l + r * r);
    }
    return 10.0 * std::log10(e / (double) (to - from) + 1e-30);
}

// The level of each sixteenth: its mean power in dB.
std::vector<double> sixteenthLevels(int slot, const Performance& perf)
{
    const Take take = sixteenths(slot, perf);
    std::vector<double> levels;
    for (size_t i = 0; i < (size_t) kSixteenths; ++i)
        levels.push_back(powerDb(take, i * kSixteenthSamples, (i + 1) * kSixteenthSamples));
    return levels;
}

void expectEverySixteenthHeard(int slot, const Performance& perf)
{
    ASSERT_EQ(norva::gen::kFactoryLoudness[slot].slot, slot);
    const char* name = norva::gen::kFactoryLoudness[slot].name;
    const std::vector<double> levels = sixteenthLevels(slot, perf);
    int heard = 0;
    for (double l : levels)
        heard += levels[0] - l <= perf.withinDb ? 1 : 0;
    std::printf("[sixteenths] %2d %-15s %-18s %2d of 16:%s\n", slot, name, perf.name, heard, dbLine(levels).c_str());
    EXPECT_EQ(heard, kSixteenths) << name << ", " << perf.name << ": notes more than " << perf.withinDb
                                  << " dB under the first";
}

class RepeatedNotes : public ::testing::TestWithParam<int>
{
};

TEST_P(RepeatedNotes, EverySixteenthIsHeard)
{
    norva::test::ensureMessageManager();
    expectEverySixteenthHeard(GetParam(), kMono75);
    expectEverySixteenthHeard(GetParam(), kPoly75);
}

INSTANTIATE_TEST_SUITE_P(Factory, RepeatedNotes, ::testing::Range(0, norva::gen::kFactoryLoudnessCount),
                         [](const ::testing::TestParamInfo<int>& i) { return "slot" + std::to_string(i.param); });

} // namespace

// At 100 % gate the note-off and the next note-on fall into one engine block;
// in mono the processor gives the repeat to the engine a block later, so the
// gate closes for that block and a drum or a pluck strikes on every note.
class StruckRepeatedNotes : public ::testing::TestWithParam<int>
{
};

static std::vector<int> struckSlots()
{
    std::vector<int> slots;
    for (int i = 0; i < norva::gen::kFactoryLoudnessCount; ++i)
    {
        const norva::gen::LoudnessClass c = norva::gen::kFactoryLoudness[i].cls;
        if (c == norva::gen::LoudnessClass::Percussion || c == norva::gen::LoudnessClass::Plucked)
            slots.push_back(i);
    }
    return slots;
}

TEST_P(StruckRepeatedNotes, EverySixteenthIsStruckAtFullGate)
{
    norva::test::ensureMessageManager();
    expectEverySixteenthHeard(GetParam(), kMono100);
}

TEST(StruckRepeatedNotesSmallBlocks, EverySixteenthIsStruckFromCarriedMidi)
{
    norva::test::ensureMessageManager();
    for (const int slot : { 36, 51, 54 }) // Pizzicato, Analog Kick, Metal Hat
        expectEverySixteenthHeard(slot, kMono100Small);
}

INSTANTIATE_TEST_SUITE_P(Factory, StruckRepeatedNotes, ::testing::ValuesIn(struckSlots()),
                         [](const ::testing::TestParamInfo<int>& i) { return "slot" + std::to_string(i.param); });

// Sustained sounds struck again. A sound whose envelope attacks in no time
// continues from where it stands when its gate opens again, so a full-gate
// repeat played as one held note; these sounds strike instead: in the 30 ms
// after each repeat their sound departs from that of one held note by no less
// than 25 dB under it, and no repeat is more than 4 dB under the first (the
// organs' rotary speakers sway their sixteenths by up to 2.5 dB).
namespace
{
constexpr size_t kStrikeSamples = 1440; // 30 ms
constexpr double kDepartsDb = -25.0, kUnderFirstDb = 4.0;

const Sound sustained[] = {
    { 3, "Saw FM Growl", "its velocity envelope attacks again from where it stands" },
    { 9, "Sync Scream", "its velocity envelope attacks again from where it stands" },
    { 12, "Chip Lead", "its velocity envelope attacks again from where it stands" },
    { 24, "Drawbar Organ", "its level is 0 while the key is up: click and percussion again" },
    { 25, "Jazz Organ", "its level is 0 while the key is up: click and percussion again" },
    { 60, "Data Burst", "its velocity envelope attacks again from where it stands" },
};

class RestruckSustainedSound : public ::testing::TestWithParam<Sound>
{
};

TEST_P(RestruckSustainedSound, AFullGateRepeatStrikesAgain)
{
    norva::test::ensureMessageManager();
    const Sound& s = GetParam();
    const Take repeated = sixteenths(s.slot, kMono100), held = sixteenths(s.slot, kMono100, true);
    const double first = powerDb(repeated, 0, kSixteenthSamples);
    double leastDeparture = 1e9, mostUnder = -1e9;
    for (size_t i = 1; i < (size_t) kSixteenths; ++i)
    {
        const size_t at = i * kSixteenthSamples;
        const double departs = powerDb(repeated, at, at + kStrikeSamples, &held) - powerDb(held, at, at + kStrikeSamples);
        const double under = first - powerDb(repeated, at, at + kSixteenthSamples);
        leastDeparture = std::min(leastDeparture, departs);
        mostUnder = std::max(mostUnder, under);
        EXPECT_GE(departs, kDepartsDb) << s.name << " (" << s.why << "): repeat " << i
                                       << " plays on as one held note";
        EXPECT_LE(under, kUnderFirstDb) << s.name << " (" << s.why << "): repeat " << i << " under the first";
    }
    std::printf("[restruck] %2d %-14s departs from a held note by %.1f dB or more; at most %.1f dB under the first\n",
                s.slot, s.name, leastDeparture, mostUnder);
}

INSTANTIATE_TEST_SUITE_P(Factory, RestruckSustainedSound, ::testing::ValuesIn(sustained),
                         [](const ::testing::TestParamInfo<Sound>& i) { return "slot" + std::to_string(i.param.slot); });
} // namespace
