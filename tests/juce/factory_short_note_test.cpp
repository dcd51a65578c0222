// A trigger of one tick (0.5 ms at 960 ppq and 120 BPM) is heard: every
// factory sound whose attack is immediate (basses, leads, organs, keys,
// plucks, mallets, drums, percussion, struck effects, arpeggios, sequences)
// peaks within 3 dB of the same note held 20 ms, key 60 at velocity 100, in
// mono through the processor, seeded. Its voice keeps the note's gate open
// for the shortest gate, whatever the note's own length. Slow-attack sounds
// (pads, winds, brass, bowed, swells) are left out: a short note of theirs
// stays quiet, as the user guide says.
#include "processor_fixture.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>
#include <string>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 480;         // 10 ms
constexpr int kPrerollBlocks = 50;  // the start-up mute and fade-in
constexpr int kMeasuredBlocks = 100;
constexpr double kWithinDb = 3.0;

struct Sound
{
    int slot;
    const char* name;
};

const Sound sounds[] = {
    { 0, "Round Sub" },      { 1, "Acid Ladder" },   { 2, "Reese Bass" },     { 3, "Saw FM Growl" },
    { 4, "Pluck Bass" },     { 5, "Sub Stack" },     { 6, "Fold Bass" },      { 7, "Wobble Sync" },
    { 8, "VA Lead" },        { 9, "Sync Scream" },   { 12, "Chip Lead" },     { 13, "FM Bell Lead" },
    { 14, "Harmonic Lead" }, { 15, "Phase Lead" },   { 24, "Drawbar Organ" }, { 25, "Jazz Organ" },
    { 26, "Reed Piano" },    { 27, "Bell Piano" },   { 28, "Clav Funk" },     { 29, "Toy Keys" },
    { 30, "Cross Fold Keys" }, { 31, "Modal Marimba" }, { 32, "Steel String" }, { 33, "Harp Pluck" },
    { 34, "Tubular Bell" },  { 35, "Kalimba" },      { 36, "Pizzicato" },     { 37, "Comb Pluck" },
    { 51, "Analog Kick" },   { 52, "Snare Model" },  { 53, "Zarni Snare" },   { 54, "Metal Hat" },
    { 55, "Steel Drum" },    { 56, "Ball Bounce" },    { 57, "Euclid Perc" },   { 58, "Hex Groove" },
    { 60, "Data Burst" },    { 61, "Ring Bell FX" },  { 64, "Clock Noise" },   { 65, "Step Seq Bass" },
    { 66, "Up Arp" },        { 67, "Random Arp" },    { 68, "Ball Arp" },      { 69, "Cell Sequence" },
    { 70, "Gate Logic" },
};

void PrintTo(const Sound& s, std::ostream* os) { *os << s.slot << " " << s.name; }

// The peak (dBFS) of one note of key 60 at velocity 100, `samples` long,
// starting at the first sample after the preroll.
double notePeakDb(int slot, int samples)
{
    const std::unique_ptr<NorvaProcessor> processor = norva::test::factoryProcessor(slot, false, 0x5EED0078ull, kRate, kBlock);
    NorvaProcessor& p = *processor;
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    float peak = 0.0f;
    for (int b = 0; b < kPrerollBlocks + kMeasuredBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        if (b == kPrerollBlocks)
        {
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), samples);
        }
        p.processBlock(buffer, midi);
        if (b >= kPrerollBlocks)
            for (int c = 0; c < 2; ++c)
                peak = std::max(peak, buffer.getMagnitude(c, 0, kBlock));
    }
    p.releaseResources();
    return peak > 0.0f ? 20.0 * std::log10((double) peak) : -400.0;
}

class FactoryShortNote : public ::testing::TestWithParam<Sound>
{
};

} // namespace

TEST_P(FactoryShortNote, AOneTickTriggerPeaksWithin3dBOfA20msNote)
{
    const Sound& s = GetParam();
    const double tick = notePeakDb(s.slot, 24);   // 0.5 ms
    const double held = notePeakDb(s.slot, 960);  // 20 ms
    EXPECT_GE(tick, held - kWithinDb) << s.name << ": 0.5 ms note " << tick << " dBFS, 20 ms note " << held << " dBFS";
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryShortNote, ::testing::ValuesIn(sounds),
                         [](const ::testing::TestParamInfo<Sound>& info) {
                             std::string n = std::to_string(info.param.slot) + "_" + info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });
