// A voice's first note sounds as any other. For every factory sound, in poly,
// an 8-note chord struck on voices heard for the first time (right after a
// prepare, and at the very instant of a program change from another sound)
// against the same chord struck again eight times on the same voices, once
// they have run and the chord before has died away: the levels of the first
// 20 ms and the first 200 ms, over two seeds, so that sounds drawing random
// values are judged by their level.
//
// The warmed chords differ among themselves where the sound runs free (free
// oscillators and LFOs stand elsewhere each time, noise differs): the fresh
// chord, its power the mean over the seeds, must lie within 1 dB of the range
// the warmed chords span over both seeds. The sounds named below stand apart
// for a reason of their own, checked where a voice is heard alone
// (FactoryVoiceStartOneVoice: there the fresh voice plays as one that ran
// idle).
#include "processor_fixture.h"

#include <algorithm>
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
constexpr int kChords = 9;          // the fresh one, then eight on the warmed voices
constexpr double kLength = 0.3;     // each chord's length
constexpr double kEarliest = 0.6;   // seconds from chord to chord, at least
constexpr double kLongest = 8.0;    // and at most
constexpr double kBeyondDb = 1.0;   // beyond the warmed chords' own range
constexpr uint64_t kSeeds[] = { 0x5EED0078ull, 0x0DDBA11ull };

// A sound whose fresh chord stands apart from the warmed ones for a reason of
// its own, with its bounds beyond their range.
struct Exception
{
    int slot;
    double firstDb, longDb; // bounds beyond the warmed range: first 20 ms, first 200 ms
    const char* why;
};

// The fresh voices of a chord all start together, as voices run idle together
// would: their free oscillators and LFOs stand in step. Each warmed chord finds
// them drifted apart by the notes they played, so where a chord's first 200 ms
// sum them, the fresh one may lie outside the warmed ones' range (judged to
// 3 dB). Two sounds' warmed voices hold the last chord behind their closed VCA
// (judged on their first 200 ms alone). A fresh voice's clock starts its
// divisions at its first block, so a clocked pattern or synced LFO starts a
// fresh chord on its first step where each warmed chord finds it anywhere:
// judged as in step too.
constexpr double kInStep = 3.0, kUnjudged = 1e9;
const Exception exceptions[] = {
    { 7, kInStep, kInStep, "its LFO runs on the clock, which a fresh voice starts" },
    { 10, 2.0, kBeyondDb, "its first 20 ms, 27 dB under the note, are the breath's noise: two seeds' draws judge it to 2 dB" },
    { 15, kInStep, kInStep, "the phaser's LFO runs free" },
    { 24, kInStep, kInStep, "the rotary speaker's rotors run free" },
    { 25, kInStep, kInStep, "the rotary speaker's rotor runs free" },
    { 29, kInStep, kInStep, "the chorus' LFO runs free" },
    { 30, kInStep, kInStep, "a sine and a sawtooth an octave up run free into the cross-folder" },
    { 47, kUnjudged, 2.5, "the string resonator rings on behind the closed VCA, for seconds under the bow's slow start" },
    { 49, kInStep, kInStep, "its tremolo LFO and its two detuned sawtooths run free" },
    { 50, kUnjudged, 2.5, "the filter bank rings on behind the closed VCA, for seconds under the slow attack" },
    { 54, kInStep, kInStep, "the cymbal's six square oscillators run free at their inharmonic ratios" },
    { 57, kInStep, kInStep, "its Euclidean rhythm steps on the clock, which a fresh voice starts" },
    { 67, kInStep, kInStep, "its arpeggio steps on the clock and draws its notes at random" },
    { 69, kInStep, kInStep, "its cellular automaton steps on the clock, which a fresh voice starts" },
};

const Exception* exceptionOf(int slot)
{
    for (const Exception& e : exceptions)
        if (e.slot == slot)
            return &e;
    return nullptr;
}

double power(const std::vector<float>& stereo, int from, int frames)
{
    double sum = 0.0;
    for (int i = 2 * from; i < 2 * (from + frames); ++i)
        sum += (double) stereo[(size_t) i] * stereo[(size_t) i];
    return sum / (2.0 * frames);
}

double db(double p) { return 10.0 * std::log10(p + 1e-30); }

struct Powers
{
    double first[kChords] = {}, longer[kChords] = {};
};
constexpr int kSeedCount = (int) std::size(kSeeds);

// The first sample of a chord's output above -100 dBFS within its first four
// engine blocks (the last of them if none).
int onsetOf(const std::vector<float>& stereo)
{
    constexpr int within = 4 * SYNTH_BLOCK_SIZE;
    for (int i = 0; i < within && 2 * i + 1 < (int) stereo.size(); ++i)
        if (std::fabs(stereo[(size_t) (2 * i)]) + std::fabs(stereo[(size_t) (2 * i + 1)]) > 1e-5f)
            return i;
    return within;
}

// The chords on slot `slot`, the first right after the start-up; with `from`
// not negative the processor starts on that slot and a program change to
// `slot` comes with the first chord. Each chord after the first waits until
// the last one has died away (80 dB under its loudest block, or below
// -120 dBFS), so that it finds its voices free and run, not sounding; a
// sound that keeps sounding gets its next chord after kLongest seconds.
// Writes each chord's powers into `powers`.
void chordPowers(int slot, int from, uint64_t seed, Powers& powers)
{
    constexpr int block = kFactoryBlock;
    const int length = (int) (kLength * kFactoryRate), earliest = (int) (kEarliest * kFactoryRate),
              latest = (int) (kLongest * kFactoryRate);
    const int first = (int) (0.02 * kFactoryRate), longer = (int) (0.2 * kFactoryRate);
    const int kept = longer + SYNTH_BLOCK_SIZE;
    const std::unique_ptr<NorvaProcessor> processor =
        norva::test::factoryProcessor(from >= 0 ? from : slot, true, seed, kFactoryRate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    std::vector<float> out[kChords]; // each chord's start, left and right side by side
    int chord = 0, at = kFactoryPrerollBlocks * block, sample = 0;
    double loudest = 0.0;
    while (chord < kChords)
    {
        buffer.clear();
        midi.clear();
        const int since = sample - at;
        if (since == 0)
        {
            if (chord == 0 && from >= 0)
                midi.addEvent(juce::MidiMessage::programChange(1, slot), 0);
            for (int key : kKeys)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8) 100), 0);
            loudest = 0.0;
        }
        if (since >= 0 && since < length && since + block >= length)
            for (int key : kKeys)
                midi.addEvent(juce::MidiMessage::noteOff(1, key), length - since);
        processor->processBlock(buffer, midi);
        double blockPower = 0.0;
        for (int i = 0; i < block; ++i)
        {
            const float l = buffer.getSample(0, i), r = buffer.getSample(1, i);
            blockPower += (double) l * l + (double) r * r;
            if (since >= 0 && since + i < kept)
            {
                out[chord].push_back(l);
                out[chord].push_back(r);
            }
        }
        blockPower /= 2.0 * block;
        sample += block;
        if (since < 0)
            continue;
        loudest = std::max(loudest, blockPower);
        const bool quiet = blockPower < loudest * 1e-8 || blockPower < 1e-12;
        if (sample - at >= std::max(kept, earliest) && (quiet || sample - at >= latest))
        {
            ++chord;
            at = sample;
        }
    }
    processor->releaseResources();
    // A note at a program change's instant may still start up to one engine
    // block after the warmed chords do (a fault of its own): the fresh chord
    // is then heard from where it starts.
    int delay = 0;
    if (from >= 0)
    {
        int warmed = 4 * SYNTH_BLOCK_SIZE;
        for (int c = 1; c < kChords; ++c)
            warmed = std::min(warmed, onsetOf(out[c]));
        delay = std::clamp(onsetOf(out[0]) - warmed, 0, SYNTH_BLOCK_SIZE);
    }
    for (int c = 0; c < kChords; ++c)
    {
        // A first 20 ms more than 40 dB under the chord's 200 ms (a slow
        // attack), or under -90 dBFS, counts as that: what stands so far under
        // the sound is not heard, be it the attack's first breath or a last
        // trace of the chord before.
        const double l = power(out[c], c == 0 ? delay : 0, longer);
        powers.first[c] = std::max({ power(out[c], c == 0 ? delay : 0, first), l * 1e-4, 1e-9 });
        powers.longer[c] = l;
    }
}


// How far the fresh chord's power, the mean over the seeds, lies outside the
// range the warmed chords span over every seed, in dB (0 within it).
double outside(const Powers (&p)[kSeedCount], double (Powers::*window)[kChords], double* lo, double* hi)
{
    double fresh = 0.0, low = 1e300, high = 0.0;
    for (const Powers& q : p)
    {
        fresh += (q.*window)[0] / kSeedCount;
        for (int c = 1; c < kChords; ++c)
        {
            low = std::min(low, (q.*window)[c]);
            high = std::max(high, (q.*window)[c]);
        }
    }
    *lo = db(low);
    *hi = db(high);
    const double f = db(fresh);
    return f < *lo ? f - *lo : f > *hi ? f - *hi : 0.0;
}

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
        Powers per_seed[kSeedCount];
        for (int k = 0; k < kSeedCount; ++k)
            chordPowers(slot, change ? (slot == 0 ? 1 : 0) : -1, kSeeds[k], per_seed[k]);
        double lo20, hi20, lo200, hi200, fresh20 = 0.0, fresh200 = 0.0;
        const double first = outside(per_seed, &Powers::first, &lo20, &hi20),
                     longer = outside(per_seed, &Powers::longer, &lo200, &hi200);
        for (const Powers& q : per_seed)
        {
            fresh20 += q.first[0] / kSeedCount;
            fresh200 += q.longer[0] / kSeedCount;
        }
        const char* how = change ? "at a program change's instant" : "after a prepare";
        std::printf("[voice start] %2d %-30s 20 ms %7.2f dB (warmed %7.2f..%7.2f) %+6.2f, 200 ms %7.2f dB "
                    "(warmed %7.2f..%7.2f) %+6.2f\n",
                    slot, how, db(fresh20), lo20, hi20, first, db(fresh200), lo200, hi200, longer);
        const std::string why = e != nullptr ? std::string(" (") + e->why + ")" : std::string();
        EXPECT_LE(std::fabs(first), e != nullptr ? e->firstDb : kBeyondDb)
            << "slot " << slot << " " << how << ": first 20 ms" << why;
        EXPECT_LE(std::fabs(longer), e != nullptr ? e->longDb : kBeyondDb)
            << "slot " << slot << " " << how << ": first 200 ms" << why;
    }
}

INSTANTIATE_TEST_SUITE_P(Factory, FactoryVoiceStart, ::testing::Range(0, kSounds));
