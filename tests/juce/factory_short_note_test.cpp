// A trigger of one tick (0.5 ms at 960 ppq and 120 BPM) is heard: every
// factory sound whose attack is immediate (basses, leads, organs, keys,
// plucks, mallets, drums, percussion, struck effects, arpeggios, sequences)
// peaks within 3 dB of the same note held 20 ms, key 60 at velocity 100, in
// mono through the processor, seeded. Its voice keeps the note's gate open
// for the shortest gate, whatever the note's own length. Slow-attack sounds
// (pads, winds, brass, bowed, swells) are left out: a short note of theirs
// stays quiet, as the user guide says.
//
// Every hit of a series is alike: four such triggers 1 s apart in poly mode
// peak within 3 dB of each other (measured: 2.5 dB at most, Reese Bass's
// free detuned oscillators; 1.9 dB at most from the others). Four sounds
// hold an effect that makes each hit differ by design: an oscillator that
// runs free of the keys, as on the instruments they copy, or a model drawing
// random values every sample. The idle voice that takes each hit keeps
// rendering between hits, so a hit lands wherever the swing stands. Their
// series is checked with that effect's slot emptied, within a tolerance of
// their own; with it their spread is printed only.
#include "processor_fixture.h"

#include "patch/patch.h"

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
constexpr int kMeasuredBlocks = 100;
constexpr double kWithinDb = 3.0;
constexpr int kHits = 4;
constexpr double kAlikeDb = 3.0;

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

// Sounds with an effect that makes every hit differ: its slot (counted from
// 0), what it does (series spreads measured here, with and without it) and
// how far apart the hits may peak without it, over the measure by a margin
// that still catches a lost strike (the Jazz Organ's percussion struck on
// the first hit only: 1.2 dB).
struct Unalike
{
    int slot;
    int fx;
    double withoutDb;
    const char* why;
};

const Unalike unalike[] = {
    { 15, 0, 2.0, "its phaser's sweep runs free (3.0 dB, 1.1 dB without)" },
    { 25, 0, 0.8, "its rotary speaker's rotor runs free, swinging a held note over 8.8 dB (7.0 dB, 0.3 dB without)" },
    { 26, 0, 0.5, "its tremolo runs free, dipping a held note by up to 3.3 dB (3.2 dB, 0.0 dB without)" },
    { 52, 0, 0.5, "its snare drum draws three random values a sample (4.2 dB, 0.0 dB without)" },
};

const Unalike* unalikeOf(int slot)
{
    for (const Unalike& u : unalike)
        if (u.slot == slot)
            return &u;
    return nullptr;
}

void PrintTo(const Sound& s, std::ostream* os) { *os << s.slot << " " << s.name; }

// The peaks (dBFS) of `hits` notes of key 60 at velocity 100, `samples`
// long, one every kMeasuredBlocks blocks from the first sample after the
// preroll, each peak over its own span; effect slot `emptiedFx` (when not
// negative) holds no effect.
std::vector<double> hitPeaksDb(int slot, bool poly, int samples, int hits, int emptiedFx = -1)
{
    const std::unique_ptr<NorvaProcessor> processor = norva::test::factoryProcessor(slot, poly, 0x5EED0078ull, kFactoryRate, kFactoryBlock);
    NorvaProcessor& p = *processor;
    if (emptiedFx >= 0)
    {
        p.documentLock.lock();
        p.document.currentPatch.bytes[metapatch_section_offset[METAPATCH_SECTION_FX] +
                                      emptiedFx * metapatch_section_stride[METAPATCH_SECTION_FX]] = 0;
        p.documentLock.unlock();
    }
    juce::AudioBuffer<float> buffer(2, kFactoryBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    std::vector<float> peaks((size_t) hits, 0.0f);
    for (int b = 0; b < kFactoryPrerollBlocks + hits * kMeasuredBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        if (b >= kFactoryPrerollBlocks && (b - kFactoryPrerollBlocks) % kMeasuredBlocks == 0)
        {
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), samples);
        }
        p.processBlock(buffer, midi);
        if (b >= kFactoryPrerollBlocks)
            for (int c = 0; c < 2; ++c)
            {
                float& peak = peaks[(size_t) ((b - kFactoryPrerollBlocks) / kMeasuredBlocks)];
                peak = std::max(peak, buffer.getMagnitude(c, 0, kFactoryBlock));
            }
    }
    p.releaseResources();
    std::vector<double> db;
    for (float peak : peaks)
        db.push_back(peak > 0.0f ? 20.0 * std::log10((double) peak) : -400.0);
    return db;
}

double notePeakDb(int slot, int samples) { return hitPeaksDb(slot, false, samples, 1)[0]; }

double spread(const std::vector<double>& peaks)
{
    const auto [lo, hi] = std::minmax_element(peaks.begin(), peaks.end());
    return *hi - *lo;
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

TEST_P(FactoryShortNote, FourOneTickHitsInPolyPeakAlike)
{
    const Sound& s = GetParam();
    const std::vector<double> hits = hitPeaksDb(s.slot, true, 24, kHits);
    std::printf("[series] %2d %-15s%s: spread %.1f dB\n", s.slot, s.name, dbLine(hits).c_str(), spread(hits));
    const Unalike* u = unalikeOf(s.slot);
    if (u == nullptr)
    {
        EXPECT_LE(spread(hits), kAlikeDb) << s.name << ": hits" << dbLine(hits) << " dBFS";
        return;
    }
    const std::vector<double> still = hitPeaksDb(s.slot, true, 24, kHits, u->fx);
    std::printf("[series] %2d %-15s%s: spread %.1f dB without effect %d\n", s.slot, s.name, dbLine(still).c_str(),
                spread(still), u->fx + 1);
    EXPECT_LE(spread(still), u->withoutDb) << s.name << " (" << u->why << "), effect " << u->fx + 1
                                           << " emptied: hits" << dbLine(still) << " dBFS";
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryShortNote, ::testing::ValuesIn(sounds),
                         [](const ::testing::TestParamInfo<Sound>& info) {
                             std::string n = std::to_string(info.param.slot) + "_" + info.param.name;
                             std::replace(n.begin(), n.end(), ' ', '_');
                             return n;
                         });
