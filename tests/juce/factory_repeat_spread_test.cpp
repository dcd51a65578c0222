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

#include "base/random_table.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;         // 10 ms
constexpr int kPrerollBlocks = 50;  // the start-up mute and fade-in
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
    synth_random_generator_set_state(seed);
    synth_random_table_init();
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessor& p = *processor;
    p.loadPatch((uint64_t) slot);
    p.outputStage = NorvaProcessor::OutputStage::never;
    p.setRateAndBufferSizeDetails(kRate, kBlock);
    p.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    std::vector<float> left, right;
    std::vector<double> levels;
    for (int b = 0; b < kPrerollBlocks + (kNotes - 1) * spacing + kHeldBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        const int inNote = (b - kPrerollBlocks) % spacing;
        if (b >= kPrerollBlocks && inNote == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        if (b >= kPrerollBlocks && inNote == kHeldBlocks)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        p.processBlock(buffer, midi);
        if (b < kPrerollBlocks)
            continue;
        if (inNote == 0)
        {
            left.clear();
            right.clear();
        }
        if (left.size() >= kMeasured)
            continue;
        for (int i = 0; i < kBlock; ++i)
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

std::string line(const std::vector<double>& levels)
{
    std::string s;
    char buf[16];
    for (double l : levels)
    {
        std::snprintf(buf, sizeof buf, " %.1f", l);
        s += buf;
    }
    return s;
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
                    line(a).c_str(), line(again).c_str());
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

} // namespace
