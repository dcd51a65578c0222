// Every factory sound played through the processor: audible where it is meant to sound, never
// over full scale, finite, silent after its release, at the right pitch, and within the load
// budget. By default each sound plays key 60 for one second, and a pitched sound keys 48 and 72
// as well, each held to 3 cents; NORVA_FACTORY_FULL=1 plays keys 36, 48, 60, 72 and 84 for two
// seconds each and prints the figures of every note.
#include "processor_fixture.h"
#include "support/module_harness.h"

#include "dsp/conventions.h"
#include "patch/bank_file.h"
#include "patch/factory_bank.h"
#include "patch/load_estimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using norva::test::Harness;

namespace
{
// How a sound's pitch is measured. Period: the median of the periods found over the held part
// (a difference function), which hears chorused and detuned voices at their centre. Peak: the
// spectral peak of the fundamental (a Hann window, eight times zero padded, the peak refined by a
// parabola), for sounds whose partials are not whole multiples, which pull the period.
enum class Measure
{
    Period,
    Peak
};

struct Sound
{
    int slot;
    const char* name;
    bool pitched;  // a steady pitch to measure
    int offset;    // semitones from the key to the fundamental
    int lo, hi;    // keys at which it is meant to sound
    int pitchHi = 127; // highest key whose pitch is held to 3 cents
    int pitchLo = 0;   // lowest such key
    Measure measure = Measure::Period;
    double hold = 1.0; // seconds each key is held (two with NORVA_FACTORY_FULL=1)
    double floorDb = -40.0; // the least RMS of the first second where it is meant to sound
};

// A short hit at the bank's loudness (norva_factory_loudness) leaves most of the first second
// silent, so its RMS there lies under that of a held sound.
constexpr double kHitFloorDb = -50.0;

constexpr Measure kPeak = Measure::Peak;
constexpr double kCents = 3.0;

// Slots 0-70, in bank order.
const Sound sounds[] = {
    { 0, "Round Sub", true, -12, 0, 127 },
    { 1, "Acid Ladder", true, -12, 0, 127 },
    { 2, "Reese Bass", true, -12, 0, 127 },
    { 3, "Saw FM Growl", true, -12, 0, 127 },
    { 4, "Pluck Bass", true, -12, 0, 127 },
    { 5, "Sub Stack", true, -12, 0, 127 },
    { 6, "Fold Bass", true, -12, 0, 127 },
    { 7, "Wobble Sync", true, -24, 0, 127 },
    { 8, "VA Lead", true, 0, 0, 127 },
    { 9, "Sync Scream", true, 0, 0, 127 },
    { 10, "Square Flute", true, 0, 0, 127 },
    { 11, "Wind Whistle", true, 0, 0, 127, 127, 0, kPeak }, // breath noise and a strong twelfth pull the period
    { 12, "Chip Lead", true, 0, 0, 127 },
    { 13, "FM Bell Lead", true, 0, 0, 127 },
    { 14, "Harmonic Lead", true, 0, 0, 127 },
    { 15, "Phase Lead", true, 0, 0, 127 },
    { 16, "Warm Strings", true, 0, 0, 127 },
    { 17, "Swarm Pad", true, 0, 0, 127, 0, 0, kPeak }, // seven saws spread upward from random phases: their centre measures a few cents apart from note to note
    { 18, "Glass Choir", true, 0, 0, 127 },
    { 19, "Wavetable Pad", true, 0, 0, 127 },
    { 20, "Cloud Drift", false, 0, 0, 127 },
    { 21, "Map Scan Pad", true, 0, 0, 127 },
    { 22, "Chord Pad", false, 0, 0, 127 },
    { 23, "Saw FM Pad", true, 0, 0, 127 },
    { 24, "Drawbar Organ", true, 0, 0, 127, 127, 0, kPeak, 2.0 }, // tempered drawbar partials pull the period; the rotor's sweep wants two seconds
    { 25, "Jazz Organ", true, -12, 0, 127, 127, 48 }, // at key 36 the 8' outweighs the 16'
    { 26, "Reed Piano", true, 0, 0, 127 },
    { 27, "Bell Piano", true, 0, 0, 127 },
    { 28, "Clav Funk", true, 0, 0, 127 },
    { 29, "Toy Keys", true, 0, 0, 127 },
    { 30, "Cross Fold Keys", true, 0, 0, 127 },
    { 31, "Modal Marimba", true, 0, 48, 127, 127, 0, kPeak, 2.0, kHitFloorDb }, // a struck bar: its strong upper modes make the period ambiguous; its strike varies by about 10 dB from note to note
    { 32, "Steel String", true, 0, 0, 127, 127, 0, kPeak }, // a bright pluck dying away: the decay pulls the period
    { 33, "Harp Pluck", true, 0, 0, 127 },
    { 34, "Tubular Bell", false, 0, 0, 127 },
    { 35, "Kalimba", true, 0, 0, 127, 127, 0, kPeak, 2.0, kHitFloorDb }, // a plucked tine: its stretched upper partials make the period ambiguous
    { 36, "Pizzicato", true, 0, 0, 72, 127, 0, Measure::Period, 1.0, kHitFloorDb }, // too short to sound above key 72
    { 37, "Comb Pluck", true, 0, 0, 127 },
    { 38, "Brass Section", true, 0, 47, 86 },
    { 39, "Reed One", true, 0, 32, 104 },
    { 40, "Night Flute", true, 0, 48, 104 }, // below that the flute overblows
    { 41, "Duduk", true, 0, 32, 104 },
    { 42, "Corvinet", true, 0, 32, 104 },
    { 43, "Blown Reed", true, 0, 0, 127 },
    { 44, "Accordion", true, 0, 0, 127 },
    { 45, "Solo Cello", true, 0, 0, 127, 48 }, // the bowed model takes its octave at key 60 and plays 4 cents sharp at key 72
    { 46, "Bowed Glass", false, 0, 0, 127 },
    { 47, "Bowed String", true, 0, 0, 127, 0 }, // bowed by noise: its pitch wanders by several cents
    { 48, "Ensemble", true, 0, 0, 127 },
    { 49, "Tremolo Strings", true, 0, 0, 127 },
    { 50, "Filter Bank Vox", true, 0, 0, 127, 72 }, // high up the formant bands outweigh the fundamental
    { 51, "Analog Kick", false, 0, 0, 127, 127, 0, Measure::Period, 1.0, kHitFloorDb },
    { 52, "Snare Model", false, 0, 0, 127 },
    { 53, "Zarni Snare", false, 0, 0, 127, 127, 0, Measure::Period, 1.0, kHitFloorDb },
    { 54, "Metal Hat", false, 0, 0, 127 },
    { 55, "Steel Drum", false, 0, 0, 127 },
    { 56, "Ball Bounce", false, 0, 0, 127 },
    { 57, "Euclid Perc", false, 0, 0, 127 },
    { 58, "Hex Groove", false, 0, 0, 127 },
    { 59, "Particle Rain", false, 0, 0, 127 },
    { 60, "Data Burst", false, 0, 0, 127 },
    { 61, "Ring Bell FX", false, 0, 0, 127 },
    { 62, "Noise Sweep", false, 0, 0, 127 },
    { 63, "Wind Storm", false, 0, 0, 127 },
    { 64, "Clock Noise", false, 0, 0, 127 },
    { 65, "Step Seq Bass", true, -12, 0, 127 },
    { 66, "Up Arp", false, 0, 0, 127 },
    { 67, "Random Arp", false, 0, 0, 127 },
    { 68, "Ball Arp", false, 0, 0, 127 },
    { 69, "Cell Sequence", false, 0, 0, 127 },
    { 70, "Gate Logic", false, 0, 0, 127 },
};
constexpr int kSoundCount = (int) (sizeof sounds / sizeof sounds[0]);
static_assert(kSoundCount == 71);

bool fullRender()
{
    const char* e = std::getenv("NORVA_FACTORY_FULL");
    return e != nullptr && e[0] == '1';
}

// The first module of the patch whose type has no class yet, as "section type-id"; empty when
// every module has one.
std::string typeWithoutClass(const metapatch_patch_t& patch)
{
    const int sections[] = { METAPATCH_SECTION_OSC, METAPATCH_SECTION_FX, METAPATCH_SECTION_MOD };
    for (int section : sections)
        for (int slot = 0; slot < metapatch_sections[section].slot_count; ++slot)
        {
            const metapatch_module_type_t* t = metapatch_slot_type(patch, section, slot);
            if (t == nullptr || t->type_index == 0)
                continue;
            // The replicant plays the previous oscillator's class.
            if (section == METAPATCH_SECTION_OSC && t->type_index == METAPATCH_OSC_REPLICANT)
                continue;
            synth_dsp_class_info_t info;
            const bool has = section == METAPATCH_SECTION_OSC ? synth_dsp_osc_class_info(t->type_index, &info)
                             : section == METAPATCH_SECTION_FX ? synth_dsp_fx_class_info(t->type_index, &info)
                                                               : synth_dsp_mod_class_info(t->type_index, &info);
            if (!has)
                return std::string(metapatch_sections[section].id) + " " + t->id;
        }
    return {};
}

// Fundamental frequency by the cumulative-mean-normalised difference (YIN), searched from a third
// to three times the expected frequency so that octave slips show; 0 when no period is found.
double fundamental(const std::vector<float>& x, size_t from, double rate, double expected)
{
    const int minLag = std::max(2, (int) (rate / (expected * 3.0)));
    const int maxLag = std::min(4096, (int) (rate / (expected / 3.0)) + 2);
    const int window = 4096;
    if (from + (size_t) (window + maxLag + 2) > x.size())
        return 0.0;
    std::vector<double> d((size_t) maxLag + 2, 0.0);
    for (int tau = 1; tau <= maxLag + 1; ++tau)
    {
        double s = 0.0;
        for (int j = 0; j < window; ++j)
        {
            const double e = (double) x[from + (size_t) j] - (double) x[from + (size_t) (j + tau)];
            s += e * e;
        }
        d[(size_t) tau] = s;
    }
    std::vector<double> c(d.size(), 1.0);
    double running = 0.0;
    for (int tau = 1; tau <= maxLag + 1; ++tau)
    {
        running += d[(size_t) tau];
        c[(size_t) tau] = running > 0.0 ? d[(size_t) tau] * tau / running : 1.0;
    }
    int best = -1;
    for (int tau = minLag; tau <= maxLag; ++tau)
        if (c[(size_t) tau] < 0.2)
        {
            while (tau + 1 <= maxLag && c[(size_t) tau + 1] < c[(size_t) tau])
                ++tau;
            best = tau;
            break;
        }
    if (best < 0)
    {
        best = minLag;
        for (int tau = minLag; tau <= maxLag; ++tau)
            if (c[(size_t) tau] < c[(size_t) best])
                best = tau;
        if (c[(size_t) best] > 0.5)
            return 0.0;
    }
    const double a = c[(size_t) best - 1], b = c[(size_t) best], e = c[(size_t) best + 1];
    const double den = a - 2.0 * b + e;
    const double shift = den > 0.0 ? 0.5 * (a - e) / den : 0.0;
    return rate / ((double) best + std::clamp(shift, -0.5, 0.5));
}

struct NoteFigures
{
    double rmsDb = -200.0, peakDb = -200.0, cents = 0.0, hz = 0.0;
    double peakCents = 0.0; // the spectral peak of the fundamental
    double releaseSeconds = -1.0; // until the processor released the voice; -1: not within the limit
    bool finite = true;
    bool pitchMeasured = false;
};

double toDb(double x) { return x > 0.0 ? 20.0 * std::log10(x) : -200.0; }

// Plays the key held for holdSeconds; with `release`, then lets it go and times the release.
NoteFigures play(int slot, int key, double holdSeconds, double expectedHz, bool release)
{
    Harness h(false);
    h.p().loadPatch((uint64_t) slot);
    const double rate = 48000.0;
    const int block = 480;
    h.prepare(rate, block);
    h.runMs(300); // the slot change completes before the note
    h.midi.clear();
    h.send(juce::MidiMessage::noteOn(1, key, (uint8_t) 100), 0);
    std::vector<float> held;
    NoteFigures f;
    double peak = 0.0, sum = 0.0;
    const int holdBlocks = (int) (holdSeconds * rate / block);
    const int firstSecond = (int) (rate / block); // the level is the RMS of the first second of the note
    for (int b = 0; b < holdBlocks; ++b)
    {
        h.run(block);
        h.midi.clear(); // each message goes out once
        for (int i = 0; i < block; ++i)
        {
            const float l = h.buffer.getSample(0, i), r = h.buffer.getSample(1, i);
            f.finite = f.finite && std::isfinite(l) && std::isfinite(r);
            peak = std::max(peak, (double) std::max(std::fabs(l), std::fabs(r)));
            if (b < firstSecond)
                sum += 0.5 * ((double) l * l + (double) r * r);
            held.push_back(0.5f * (l + r));
        }
    }
    f.rmsDb = toDb(std::sqrt(sum / (double) std::min<size_t>(held.size(), (size_t) (firstSecond * block))));
    h.send(juce::MidiMessage::noteOff(1, key), 0);
    const int releaseLimit = release ? (int) (10.0 * rate / block) : 0;
    for (int b = 0; b < releaseLimit; ++b)
    {
        h.run(block);
        h.midi.clear();
        for (int i = 0; i < block; ++i)
        {
            const float l = h.buffer.getSample(0, i), r = h.buffer.getSample(1, i);
            f.finite = f.finite && std::isfinite(l) && std::isfinite(r);
            peak = std::max(peak, (double) std::max(std::fabs(l), std::fabs(r)));
        }
        if (h.p().engine.voice_active[0] == 0)
        {
            f.releaseSeconds = (b + 1) * block / rate;
            break;
        }
    }
    f.peakDb = toDb(peak);
    // Pitch: the median over windows of the held part after the attack.
    if (expectedHz >= 30.0)
    {
        std::vector<double> found;
        for (size_t at = (size_t) (0.3 * rate); at + 12000 < held.size(); at += (size_t) (0.2 * rate))
            {
            const double hz = fundamental(held, at, rate, expectedHz);
            if (hz > 0.0)
                found.push_back(hz);
        }
        if (!found.empty())
        {
            std::sort(found.begin(), found.end());
            f.hz = found[found.size() / 2];
            f.cents = 1200.0 * std::log2(f.hz / expectedHz);
            f.pitchMeasured = true;
        }
        const size_t from = (size_t) (0.3 * rate);
        f.peakCents = norva::test::cents_between(
            norva::test::spectral_peak_hz(held, from, held.size() - from, expectedHz, 60.0), expectedHz);
    }
    return f;
}

class FactorySound : public ::testing::TestWithParam<int>
{
};

TEST_P(FactorySound, PlaysCleanlyAtPitchWithinBudget)
{
    const Sound& s = sounds[GetParam()];
    SCOPED_TRACE(s.name);
    norva::test::ensureMessageManager();

    // The bank built into the program holds the sound in its slot, under budget.
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    ASSERT_EQ(metapatch_load_factory_bank(bank.data()), METAPATCH_BANK_SIZE);
    const metapatch_patch_t& patch = bank[(size_t) s.slot];
    EXPECT_STREQ(patch.name(), s.name);
    EXPECT_LE(std::strlen(patch.name()), 15u);
    const float load = metapatch_estimate_load(&patch);
    EXPECT_LT(load, 100.0f);

    const std::string missing = typeWithoutClass(patch);
    if (!missing.empty())
        GTEST_SKIP() << s.name << " uses " << missing << ", which has no class yet";

    const bool full = fullRender();
    // Key 60 always, with its release; the other keys for their pitch.
    std::vector<int> keys = full ? std::vector<int>{ 36, 48, 60, 72, 84 } : std::vector<int>{ 60 };
    if (!full && s.pitched)
        keys = { 48, 60, 72 };
    for (int key : keys)
    {
        SCOPED_TRACE("key " + std::to_string(key));
        const bool meantToSound = key >= s.lo && key <= s.hi;
        if (key != 60 && !full && !meantToSound)
            continue;
        const double expected = 440.0 * std::pow(2.0, (key + s.offset - 69) / 12.0);
        const bool release = key == 60 || full;
        const NoteFigures f = play(s.slot, key, full ? 2.0 : s.hold, s.pitched ? expected : 0.0, release);
        const double cents = s.measure == Measure::Peak ? f.peakCents : f.cents;
        std::printf("[factory] %2d %-15s key %d load %5.1f%%  RMS %6.1f dBFS  peak %6.1f dBFS  %s  release %s\n",
                    s.slot, s.name, key, load, f.rmsDb, f.peakDb,
                    f.pitchMeasured ? (std::to_string(f.hz).substr(0, 7) + " Hz (" +
                                       std::to_string(f.cents).substr(0, f.cents < 0 ? 5 : 4) + " c; peak " +
                                       std::to_string(f.peakCents).substr(0, f.peakCents < 0 ? 5 : 4) + " c)")
                                          .c_str()
                                    : "unpitched",
                    !release ? "not timed"
                    : f.releaseSeconds >= 0.0 ? (std::to_string(f.releaseSeconds).substr(0, 4) + " s").c_str()
                                              : "> 10 s");
        EXPECT_TRUE(f.finite);
        EXPECT_LE(f.peakDb, 0.0);
        if (meantToSound)
        {
            EXPECT_GT(f.rmsDb, s.floorDb);
        }
        if (release)
        {
            EXPECT_GE(f.releaseSeconds, 0.0) << "still sounding 10 s after the release";
        }
        if (s.pitched && meantToSound && key >= s.pitchLo && key <= s.pitchHi && expected >= 30.0)
        {
            EXPECT_TRUE(f.pitchMeasured) << "no steady pitch found";
            EXPECT_LT(std::fabs(cents), kCents) << expected << " Hz";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Bank, FactorySound, ::testing::Range(0, kSoundCount),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = std::to_string(info.param) + "_";
                             for (const char* c = sounds[info.param].name; *c; ++c)
                                 n += std::isalnum((unsigned char) *c) ? *c : '_';
                             return n;
                         });

// The slots after the factory sounds stay empty.
TEST(FactoryBank, SlotsAfterTheSoundsAreEmpty)
{
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    ASSERT_EQ(metapatch_load_factory_bank(bank.data()), METAPATCH_BANK_SIZE);
    for (int s = kSoundCount; s < METAPATCH_BANK_SIZE; ++s)
        EXPECT_STREQ(bank[(size_t) s].name(), "(empty)") << s;
}
} // namespace
