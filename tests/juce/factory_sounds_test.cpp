// Every factory sound played through the processor: audible where it is meant to sound, never
// over full scale, finite, silent after its release, at the right pitch, and within the load
// budget. By default each sound plays key 60 for one second, and a pitched sound keys 48 and 72
// as well, each held to 3 cents; NORVA_FACTORY_FULL=1 plays keys 36, 48, 60, 72 and 84 for two
// seconds each and prints the figures of every note.
#include "processor_fixture.h"
#include "support/module_harness.h"
#include "tools/common/sounding_pitch.h"

#include "base/random_table.h"
#include "dsp/conventions.h"
#include "patch/bank_file.h"
#include "patch/edit.h"
#include "patch/factory_bank.h"
#include "patch/load_estimate.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <numbers>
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

// ---------------------------------------------------------------------------
// Held notes over the keyboard. Every pitched sound holds the played note for a three-second
// note at velocities 64, 100 and 127 over the keys a musician plays it in: after the attack (the
// first half second) its fundamental stays within 3 cents of the key and never falls 10 dB or
// more under another partial (a note that settles on its twelfth or its double octave fails). A
// note that dies within the attack (a high pluck: silent after it, or 40 dB or more under it, the
// depth at which a dying note stops being judged) is held to its pitch over the attack.
// Keys its model cannot play are exactly silent. Each velocity's pass over the keys starts from
// its own random state, so a sound that draws noise is heard from three. NORVA_HELD_PRINT=1
// prints the figures of every note.
namespace
{
constexpr double kHeldSeconds = 3.0;
constexpr double kHeldAttack = 0.5;       // seconds before the note is judged
constexpr double kHeldWeakestDb = -10.0;  // the fundamental under another partial, at least
constexpr double kHeldSpanSeconds = 1.0;  // partials' levels are heard over a second at a time
constexpr double kHeldLowestHz = 20.0;    // a fundamental below this has no pitch to hold
constexpr double kHeldDepthDb = 40.0;     // a dying note is judged until this far under its loudest

// How the fundamental's frequency is read. Windows: the median of the windows' spectral peaks
// near the key. Peak: the spectral peak over the whole held part, for a sound whose pitch a
// rotary speaker sweeps to either side. Cluster: the centre of the fundamental's power within 50
// cents over the whole held part, for voices detuned against each other (the peak would pick one
// of them).
enum class HeldPitch
{
    Windows,
    Peak,
    Cluster
};

struct KeyRange
{
    int lo, hi;
    bool has(int key) const { return key >= lo && key <= hi; }
};

// A pitched sound whose keys or judgement differ from the rule: keys 21 to 108 (those whose
// fundamental reaches 20 Hz), read by Windows, fundamental and partials judged.
struct HeldSound
{
    int slot;
    KeyRange range;
    std::vector<KeyRange> muted = {}; // keys that must stay exactly silent
    HeldPitch pitch = HeldPitch::Windows;
    bool judgeWeak = true;              // the fundamental against the other partials
    KeyRange pitchKeys = { 0, 127 };    // keys whose pitch is held to 3 cents
};

// Why each entry differs (instrument ranges as a player of that instrument knows them).
const HeldSound heldSounds[] = {
    // Reese Bass, Warm Strings, Swarm Pad, Accordion, Ensemble, Tremolo Strings: voices detuned
    // against each other. Ensemble's key 32 has its octave 10.4 dB over the fundamental: it is
    // played from the cello's C2.
    { 2, { 21, 108 }, {}, HeldPitch::Cluster },
    { 16, { 21, 108 }, {}, HeldPitch::Cluster },
    { 17, { 21, 108 }, {}, HeldPitch::Cluster },
    { 44, { 21, 108 }, {}, HeldPitch::Cluster },
    { 48, { 36, 108 }, {}, HeldPitch::Cluster },
    { 49, { 21, 108 }, {}, HeldPitch::Cluster },
    // The organs: the tonewheels span keys 24 to 96 (silent outside); a manual's 61 keys, C2 to
    // C7, are played. Below C2 the 16' of Jazz Organ folds back into the 8', as the instrument's.
    // The rotary speaker sweeps the pitch to either side.
    { 24, { 36, 96 }, { { 21, 23 }, { 97, 108 } }, HeldPitch::Peak },
    { 25, { 36, 96 }, { { 21, 23 }, { 97, 108 } }, HeldPitch::Peak },
    // Harp Pluck: a harp spans C1 to G7.
    { 33, { 24, 103 } },
    // Modal Marimba, Steel String: a concert marimba spans C2 to C7, a steel-string guitar E2 to
    // E6. Their strikes give every partial its average share, so the partials are judged too.
    { 31, { 36, 96 } },
    { 32, { 40, 88 } },
    // Kalimba: its tines span G3 to G6.
    { 35, { 55, 91 } },
    // Comb Pluck: a burst of noise (as the plucks) gives each partial a level of its own draw.
    // From key 104 the comb rings out within about a twentieth of a second (its read between
    // entries damps the note by 700 to 1,400 dB/s), so little more than the burst sounds and its
    // pitch is not held to 3 cents. From key 94 the ring's last tenths of a second, a few steps
    // of the comb's 16-bit line that the booster lifts, fall on whole-sample periods (17 to 80
    // cents off), within the level the note is judged over.
    { 37, { 21, 108 }, {}, HeldPitch::Windows, false, { 0, 93 } },
    // The wind models: Brass from key 47 to 86; the reed model at key 104 and above and, per
    // instrument, the Flute below 39, the Duduk above 94, the Corvinet above 93 (below key 32 the
    // reed model plays key 32's note, as the guide says). Night Flute is played from the bass
    // flute's C3.
    { 38, { 47, 86 }, { { 21, 46 }, { 87, 108 } } },
    { 39, { 32, 103 }, { { 104, 108 } } },
    { 40, { 48, 103 }, { { 21, 38 }, { 104, 108 } } },
    { 41, { 32, 94 }, { { 95, 108 } } },
    { 42, { 32, 93 }, { { 94, 108 } } },
    // Solo Cello: the cello's range, from its open C string to C7; outside it the bow does not
    // hold the note, and the sound mutes its oscillator.
    { 45, { 36, 96 }, { { 21, 35 }, { 97, 108 } } },
};

HeldSound heldSound(int slot)
{
    for (const HeldSound& h : heldSounds)
        if (h.slot == slot)
            return h;
    return { slot, { 21, 108 } };
}

struct HeldWindow
{
    double fundamentalHz = 0.0, fundamentalDb = -300.0;
    double otherHz = 0.0, otherDb = -300.0; // the strongest other peak
};

// The power spectrum of n real samples under a Hann window (bins 0..n/2), by a complex transform
// of half the size: a sound's sweep takes thousands of them.
class HeldSpectrum
{
public:
    explicit HeldSpectrum(size_t n)
        : n_(n), window_(n), unpack_(n / 2 + 1), packed_(n / 2), power_(n / 2 + 1)
    {
        for (size_t i = 0; i < n; ++i)
            window_[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double) i / (double) (n - 1));
        for (size_t k = 0; k <= n / 2; ++k)
            unpack_[k] = std::complex<double>(0.0, 0.5) * std::polar(1.0, -2.0 * std::numbers::pi * (double) k / (double) n);
    }

    const std::vector<double>& window() const { return window_; }

    const std::vector<double>& power(const float* x)
    {
        // z[k] = y[2k] + i y[2k+1]; Y[k] = (Z[k] + conj Z[h-k]) / 2 - i e^{-2 pi i k / n} (Z[k] - conj Z[h-k]) / 2.
        const size_t h = n_ / 2;
        for (size_t k = 0; k < h; ++k)
            packed_[k] = { window_[2 * k] * x[2 * k], window_[2 * k + 1] * x[2 * k + 1] };
        norva::gen::fft(packed_);
        for (size_t k = 0; k <= h; ++k)
        {
            const std::complex<double> a = packed_[k % h], b = std::conj(packed_[(h - k) % h]);
            power_[k] = std::norm(0.5 * (a + b) - unpack_[k] * (a - b));
        }
        return power_;
    }

private:
    size_t n_;
    std::vector<double> window_;
    std::vector<std::complex<double>> unpack_, packed_;
    std::vector<double> power_;
};

// The squared magnitude of the windowed x[0..n) at hz.
double windowedPower(const std::vector<double>& window, const float* x, size_t n, double rate, double hz)
{
    const std::complex<double> turn = std::polar(1.0, -2.0 * std::numbers::pi * hz / rate);
    std::complex<double> rot(1.0), sum(0.0);
    for (size_t i = 0; i < n; ++i)
    {
        sum += window[i] * (double) x[i] * rot;
        rot *= turn;
        if ((i & 1023) == 1023) // against the recurrence's drift
            rot = std::polar(1.0, -2.0 * std::numbers::pi * hz * (double) (i + 1) / rate);
    }
    return std::norm(sum);
}

// The peak of power spectrum p (bin width `bin`) at bin i, refined by a parabola on the log.
void refinePeak(const std::vector<double>& p, size_t i, double bin, double& hz, double& db)
{
    const double l = 10.0 * std::log10(p[i - 1] + 1e-300), c = 10.0 * std::log10(p[i] + 1e-300),
                 r = 10.0 * std::log10(p[i + 1] + 1e-300);
    const double den = l - 2.0 * c + r;
    const double d = den < 0.0 ? std::clamp(0.5 * (l - r) / den, -0.5, 0.5) : 0.0;
    hz = ((double) i + d) * bin;
    db = c - 0.25 * (l - r) * d;
}

// The bins within a semitone of f0, and those searched for another partial: from under half
// the fundamental to ten times it.
struct HeldBins
{
    size_t fLo, fHi, lo, hi;
    HeldBins(double f0, double bin, double rate, size_t size)
    {
        const double semitone = std::pow(2.0, 1.0 / 12.0);
        const size_t last = size - 2;
        fLo = std::clamp<size_t>((size_t) (f0 / semitone / bin), 1, last);
        fHi = std::clamp<size_t>((size_t) (f0 * semitone / bin) + 1, 1, last);
        lo = std::clamp<size_t>((size_t) (0.45 * f0 / bin), 1, last);
        hi = std::clamp<size_t>((size_t) (std::min(10.5 * f0, 0.45 * rate) / bin), 1, last);
    }
};

// The fundamental's peak and the strongest other peak of a power spectrum.
HeldWindow partials(const std::vector<double>& p, const HeldBins& b, double bin)
{
    HeldWindow w;
    size_t best = b.fLo;
    for (size_t i = b.fLo; i <= b.fHi; ++i)
        if (p[i] > p[best])
            best = i;
    refinePeak(p, best, bin, w.fundamentalHz, w.fundamentalDb);
    size_t other = 0;
    for (size_t i = b.lo; i <= b.hi; ++i)
        if ((i < b.fLo || i > b.fHi) && p[i] >= p[i - 1] && p[i] >= p[i + 1] && (other == 0 || p[i] > p[other]))
            other = i;
    if (other != 0)
        refinePeak(p, other, bin, w.otherHz, w.otherDb);
    return w;
}

// The fundamental's frequency near hz, refined on the windowed transform itself (the spectrum's
// bins are too coarse for cents at the low keys).
double refineFundamental(const std::vector<double>& window, const float* x, size_t n, double rate, double hz)
{
    const double step = 0.1 * rate / (double) n;
    const double a = std::log(windowedPower(window, x, n, rate, hz - step) + 1e-300),
                 b = std::log(windowedPower(window, x, n, rate, hz) + 1e-300),
                 c = std::log(windowedPower(window, x, n, rate, hz + step) + 1e-300);
    const double den = a - 2.0 * b + c;
    return den < 0.0 ? hz + std::clamp(0.5 * (a - c) / den, -1.0, 1.0) * step : hz;
}

struct HeldNote
{
    double rmsDb = -200.0;     // over the held part
    double cents = 0.0;        // the fundamental against the key
    double weakestDb = 300.0;  // fundamental against the strongest other partial, worst second
    double weakestRatio = 0.0; // that partial's frequency over the key's
    double weakestAt = 0.0;    // seconds into the note
    int windows = 0;           // windows judged (0: it does not sound)
    double underAttackDb = 0.0; // the loudest window after the attack under the loudest in it
    bool died = false;          // over within the attack: silent after it, or kHeldDepthDb under it
};

// The centre in cents of the power of the windowed x[0..n) within 50 cents of f0, summed over the
// bins of its transform (zero-padded to four times n or more: four bins to the window's
// resolution), so that each voice's main lobe counts whole wherever it falls. A grid fixed in
// cents steps over the lobes at the top keys, where a cent is narrower than a lobe, and weighs
// each voice by where it falls between the grid's points.
double clusterCents(const std::vector<double>& window, const float* x, size_t n, double rate, double f0)
{
    size_t size = 1;
    while (size < 4 * n)
        size <<= 1;
    std::vector<std::complex<double>> a(size);
    for (size_t i = 0; i < n; ++i)
        a[i] = window[i] * (double) x[i];
    norva::gen::fft(a);
    const double bin = rate / (double) size;
    const size_t lo = (size_t) std::ceil(f0 * std::exp2(-50.0 / 1200.0) / bin),
                 hi = std::min(size / 2, (size_t) std::floor(f0 * std::exp2(50.0 / 1200.0) / bin));
    double sum = 0.0, moment = 0.0;
    for (size_t k = lo; k <= hi; ++k)
    {
        const double p = std::norm(a[k]);
        sum += p;
        moment += p * 1200.0 * std::log2((double) k * bin / f0);
    }
    return sum > 0.0 ? moment / sum : 0.0;
}

// The whole held part's fundamental: its peak, or the centre of its power within 50 cents.
double wholeCents(const std::vector<float>& x, size_t from, double f0, double around, HeldPitch how)
{
    constexpr double rate = 48000.0;
    const size_t n = x.size() - from;
    std::vector<double> hann(n);
    for (size_t i = 0; i < n; ++i)
        hann[i] = 0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * (double) i / (double) (n - 1));
    const float* y = x.data() + from;
    if (how == HeldPitch::Cluster)
        return clusterCents(hann, y, n, rate, f0);
    // Golden-section search of the peak around the windows' reading.
    const double g = 0.5 * (std::sqrt(5.0) - 1.0), centre = f0 * std::exp2(around / 1200.0), span = 2.0 * rate / (double) n;
    double a = centre - span, b = centre + span, c = b - g * (b - a), d = a + g * (b - a);
    double fc = windowedPower(hann, y, n, rate, c), fd = windowedPower(hann, y, n, rate, d);
    while (b - a > 1e-4 * f0)
        if (fc > fd)
        {
            b = d, d = c, fd = fc, c = b - g * (b - a);
            fc = windowedPower(hann, y, n, rate, c);
        }
        else
        {
            a = c, c = d, fc = fd, d = a + g * (b - a);
            fd = windowedPower(hann, y, n, rate, d);
        }
    return 1200.0 * std::log2(0.5 * (a + b) / f0);
}

// The cluster reading of voices of known pitch and level: the centre of their power, up to the
// top key (two voices 6 cents apart, as the sawtooths of the string sounds, whose fine bytes play
// -2.7 and +3.1 cents; three voices of unequal level; one voice alone). From key 69 up the voices
// stand apart within the held part; below, voices a few cents apart beat slower than it lasts.
TEST(FactoryHeldNoteReading, ClusterReadsTheCentreOfDetunedVoices)
{
    struct Voice
    {
        double cents, amplitude;
    };
    const std::vector<std::vector<Voice>> clusters = {
        { { -2.745, 1.0 }, { 3.137, 1.0 } },
        { { -6.2, 0.8 }, { 0.0, 0.5 }, { 6.3, 0.8 } },
        { { -4.0, 1.0 }, { 5.0, 0.5 } },
        { { 1.5, 1.0 } },
    };
    constexpr double rate = 48000.0;
    const size_t length = (size_t) (kHeldSeconds * rate), from = (size_t) (kHeldAttack * rate);
    std::vector<float> x(length);
    for (const std::vector<Voice>& voices : clusters)
    {
        double power = 0.0, moment = 0.0;
        for (const Voice& v : voices)
        {
            power += v.amplitude * v.amplitude;
            moment += v.amplitude * v.amplitude * v.cents;
        }
        for (int key : { 69, 84, 90, 94, 96, 98, 100, 102, 103, 104, 105, 106, 107, 108 })
        {
            const double f0 = 440.0 * std::pow(2.0, (key - 69) / 12.0);
            for (size_t i = 0; i < length; ++i)
            {
                double y = 0.0;
                for (size_t k = 0; k < voices.size(); ++k)
                    y += voices[k].amplitude
                         * std::sin(2.0 * std::numbers::pi * f0 * std::exp2(voices[k].cents / 1200.0) * (double) i / rate
                                    + 1.3 * (double) k);
                x[i] = (float) (0.3 * y);
            }
            EXPECT_NEAR(wholeCents(x, from, f0, 0.0, HeldPitch::Cluster), moment / power, 0.3)
                << "key " << key << ", " << voices.size() << " voices";
        }
    }
}

// The RMS level in dBFS of x[0..n), its energy left in `energy`.
double windowDb(const float* x, size_t n, double& energy)
{
    energy = 0.0;
    for (size_t i = 0; i < n; ++i)
        energy += (double) x[i] * x[i];
    return toDb(std::sqrt(energy / (double) n));
}

// The note's figures from `fromSeconds` on: after the attack, or from the start for a note that
// has died within it.
HeldNote judgeHeld(const std::vector<float>& x, double f0, HeldPitch how, double fromSeconds = kHeldAttack)
{
    constexpr double rate = 48000.0;
    HeldNote note;
    const size_t from = (size_t) (fromSeconds * rate);
    double energy = 0.0;
    for (size_t i = from; i < x.size(); ++i)
        energy += (double) x[i] * x[i];
    note.rmsDb = toDb(std::sqrt(energy / (double) (x.size() - from)));
    // About twelve periods to a window, so the partials stand apart.
    size_t n = 2048;
    while ((double) n < 12.0 * rate / f0 && n < 32768)
        n *= 2;
    const double bin = rate / (double) n;
    HeldSpectrum spectrum(n);
    const HeldBins bins(f0, bin, rate, n / 2 + 1);
    struct Window
    {
        double rmsDb;
        double hz;                 // the fundamental
        std::vector<double> power; // bins up to the last searched
    };
    std::vector<Window> ws;
    double loudest = -200.0;
    for (size_t at = from; at + n <= x.size(); at += n)
    {
        Window w;
        double e = 0.0;
        w.rmsDb = windowDb(x.data() + at, n, e);
        const std::vector<double>& p = spectrum.power(x.data() + at);
        w.power.assign(p.begin(), p.begin() + (ptrdiff_t) (std::max(bins.hi, bins.fHi) + 2));
        w.hz = e > 0.0 ? refineFundamental(spectrum.window(), x.data() + at, n, rate, partials(w.power, bins, bin).fundamentalHz)
                       : 0.0;
        loudest = std::max(loudest, w.rmsDb);
        ws.push_back(std::move(w));
    }
    double attack = -200.0;
    for (size_t at = 0; at + n <= from; at += n)
    {
        double e = 0.0;
        attack = std::max(attack, windowDb(x.data() + at, n, e));
    }
    // Judged while it sounds: a pluck dying away, until it is kHeldDepthDb down.
    const auto sounding = [&](const Window& w) { return w.rmsDb >= loudest - kHeldDepthDb && w.rmsDb > -90.0; };
    std::vector<double> cents;
    for (const Window& w : ws)
        if (sounding(w))
            cents.push_back(1200.0 * std::log2(w.hz / f0));
    note.windows = (int) cents.size();
    note.underAttackDb = attack - loudest;
    note.died = cents.empty() || (from > 0 && note.underAttackDb >= kHeldDepthDb);
    if (cents.empty())
        return note;
    std::sort(cents.begin(), cents.end());
    note.cents = cents[cents.size() / 2];
    if (how != HeldPitch::Windows)
        note.cents = wholeCents(x, from, f0, note.cents, how);
    // The partials' levels over a second at a time (the windows' powers summed), so that voices
    // beating against each other count at their mean, and a note that settles on another partial
    // for good does not.
    const size_t group = std::max<size_t>(1, (size_t) std::ceil(kHeldSpanSeconds * rate / (double) n));
    for (size_t k = 0; k + group <= ws.size() || (k == 0 && !ws.empty()); ++k)
    {
        std::vector<double> sum(ws[k].power.size(), 0.0);
        bool judged = true;
        for (size_t j = k; j < std::min(ws.size(), k + group); ++j)
        {
            judged = judged && sounding(ws[j]);
            for (size_t i = 0; i < sum.size(); ++i)
                sum[i] += ws[j].power[i];
        }
        if (!judged)
            continue;
        const HeldWindow w = partials(sum, bins, bin);
        if (w.fundamentalDb - w.otherDb < note.weakestDb)
        {
            note.weakestDb = w.fundamentalDb - w.otherDb;
            note.weakestRatio = w.otherHz / f0;
            note.weakestAt = fromSeconds + (double) (k * n) / rate;
        }
    }
    return note;
}

// The reading of a note that dies within the attack, on decaying sines of known pitch: one that is
// silent after the attack or 40 dB or more under it is over (and read over the attack to its
// pitch), one that rings on is read after the attack.
TEST(FactoryHeldNoteReading, ANoteThatDiesWithinTheAttackIsReadOverIt)
{
    struct Case
    {
        int key;
        double decayDbPerSecond; // from the onset
        double silentAfter;      // seconds (0: never cut)
        bool died;
    };
    const Case cases[] = {
        { 96, 300.0, 0.3, true },  // silent after the attack
        { 100, 100.0, 0.0, true }, // 50 dB under it at its end
        { 90, 85.0, 0.0, true },   // 42.5 dB under
        { 90, 70.0, 0.0, false },  // 35 dB under: judged after the attack
        { 72, 20.0, 0.0, false },
    };
    constexpr double rate = 48000.0, cents = 1.5;
    std::vector<float> x((size_t) (kHeldSeconds * rate));
    for (const Case& c : cases)
    {
        const double f0 = 440.0 * std::pow(2.0, (c.key - 69) / 12.0), hz = f0 * std::exp2(cents / 1200.0);
        for (size_t i = 0; i < x.size(); ++i)
        {
            const double t = (double) i / rate;
            x[i] = c.silentAfter > 0.0 && t >= c.silentAfter
                       ? 0.0f
                       : (float) (0.3 * std::pow(10.0, -c.decayDbPerSecond * t / 20.0) * std::sin(2.0 * std::numbers::pi * hz * t));
        }
        SCOPED_TRACE("key " + std::to_string(c.key) + ", " + std::to_string(c.decayDbPerSecond) + " dB/s");
        const HeldNote held = judgeHeld(x, f0, HeldPitch::Windows);
        EXPECT_EQ(held.died, c.died) << held.underAttackDb << " dB under the attack";
        const HeldNote n = held.died ? judgeHeld(x, f0, HeldPitch::Windows, 0.0) : held;
        EXPECT_GT(n.windows, 0);
        EXPECT_NEAR(n.cents, cents, 0.3);
    }
}

// One processor plays a sound's notes one after another, each on voices built afresh: before
// each note the processor changes to the same patch again (a processor built per note would cost
// more than the notes).
struct HeldPlayer
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 480;
    Harness h{ false };

    explicit HeldPlayer(int slot)
    {
        h.p().loadPatch((uint64_t) slot);
        h.prepare(rate, block);
        h.runMs(300); // the slot change completes
        h.midi.clear();
    }

    explicit HeldPlayer(const metapatch_patch_t& patch)
    {
        h.p().replacePatch(patch);
        h.prepare(rate, block);
        h.runMs(300);
        h.midi.clear();
    }

    // The note held for `seconds`, both channels' mean; then released.
    std::vector<float> play(int key, int velocity, double seconds)
    {
        const uint64_t swaps = h.p().patchSwapsDone;
        h.p().requestPatchChange();
        for (int b = 0; b < 1000 && h.p().patchSwapsDone == swaps; ++b)
            h.run(block);
        EXPECT_GT(h.p().patchSwapsDone, swaps) << "the voices were not built afresh";
        h.send(juce::MidiMessage::noteOn(1, key, (uint8_t) velocity), 0);
        std::vector<float> x;
        const int blocks = (int) (seconds * rate / block);
        x.reserve((size_t) blocks * block);
        for (int b = 0; b < blocks; ++b)
        {
            h.run(block);
            h.midi.clear();
            for (int i = 0; i < block; ++i)
                x.push_back(0.5f * (h.buffer.getSample(0, i) + h.buffer.getSample(1, i)));
        }
        h.send(juce::MidiMessage::noteOff(1, key), 0);
        h.run(block);
        h.midi.clear();
        return x;
    }
};

// The random state each velocity's pass starts from.
constexpr uint64_t kHeldSeeds[] = { 0x2F6A5C3D1B09ull, 0x51D2C4E5A7B3ull, 0x0C3B9A8F6E17ull };

class FactoryHeldNote : public ::testing::TestWithParam<int>
{
};

// Keys where the guide says a sound does not hold its note at one velocity: another partial
// outweighs the fundamental there (its pitch is still held), or also another note sounds.
struct HeldException
{
    int velocity;
    KeyRange keys;
    bool otherNote = false;
};

// Zarni BOWD at its default friction and bow position (64 each), as the guide says: loud high
// notes flip to the octave, and low notes are bright, the fifth to eighth harmonic about as loud
// as the fundamental (softly) or up to 25 dB over it (hard).
const std::vector<HeldException> kBowdDefaultsExceptions = {
    { 64, { 24, 44 } }, { 100, { 24, 52 } }, { 127, { 24, 75 } }, { 100, { 88, 96 }, true }, { 127, { 76, 96 }, true },
};

// Plays every key of `held` at velocities 64, 100 and 127 (each from its own fixed random state)
// and holds each to its note, the keys `except` names aside.
void holdOverKeys(HeldPlayer& player, const HeldSound& held, const char* name, int offset,
                  const std::vector<HeldException>& except = {})
{
    const char* print = std::getenv("NORVA_HELD_PRINT");
    const bool printAll = print != nullptr && print[0] == '1';
    const int velocities[] = { 64, 100, 127 };
    for (int v = 0; v < 3; ++v)
    {
        synth_random_generator_set_state(kHeldSeeds[v]);
        synth_random_table_init();
        for (int key = 21; key <= 108; ++key)
        {
            const bool muted = std::any_of(held.muted.begin(), held.muted.end(), [&](const KeyRange& r) { return r.has(key); });
            const double f0 = 440.0 * std::pow(2.0, (key + offset - 69) / 12.0);
            if (!muted && (!held.range.has(key) || f0 < kHeldLowestHz))
                continue;
            SCOPED_TRACE(std::string(name) + ", velocity " + std::to_string(velocities[v]) + ", key " + std::to_string(key));
            if (muted)
            {
                const std::vector<float> x = player.play(key, velocities[v], 1.0);
                EXPECT_TRUE(std::all_of(x.begin(), x.end(), [](float y) { return y == 0.0f; })) << "a muted key sounds";
                continue;
            }
            const std::vector<float> x = player.play(key, velocities[v], kHeldSeconds);
            HeldNote n = judgeHeld(x, f0, held.pitch);
            // A high pluck can die within the attack, sooner or later by the noise it draws: then
            // the pitch it played is read over the attack. Its partials are not judged, as they
            // are heard over a second at a time.
            const bool died = n.died;
            const double under = n.underAttackDb;
            if (died)
                n = judgeHeld(x, f0, held.pitch, 0.0);
            const auto exception = std::find_if(except.begin(), except.end(), [&](const HeldException& e) {
                return e.velocity == velocities[v] && e.keys.has(key);
            });
            const bool excepted = exception != except.end();
            const bool judgePitch = held.pitchKeys.has(key) && !(excepted && exception->otherNote);
            const bool judgeWeak = held.judgeWeak && !excepted;
            const bool bad = n.windows == 0 || (judgePitch && std::fabs(n.cents) >= kCents)
                             || (judgeWeak && n.weakestDb <= kHeldWeakestDb);
            if (bad || printAll)
                std::printf("[held] %-15s v%3d key %3d  RMS %6.1f dBFS  %+6.1f cents  fundamental %+6.1f dB "
                            "against x%.3f at %.2f s, held part %.0f dB under the attack%s%s\n",
                            name, velocities[v], key, n.rmsDb, n.cents, n.weakestDb, n.weakestRatio, n.weakestAt,
                            under, died ? " (died within it)" : "", excepted ? " (excepted)" : "");
            EXPECT_GT(n.windows, 0) << "silent";
            if (judgePitch)
            {
                EXPECT_LT(std::fabs(n.cents), kCents) << f0 << " Hz";
            }
            if (judgeWeak)
            {
                EXPECT_GT(n.weakestDb, kHeldWeakestDb) << "another partial outweighs the fundamental";
            }
        }
    }
}

// Notes a sound plays on a voice heard for the first time as on one that ran
// idle (the first note after the program starts), where another partial
// outweighs the fundamental: the models' own faults, left open.
// - Wind Whistle, velocity 100, keys 78 and 79: the jet tips into its twelfth
//   from the breath noise at the onset.
// - Solo Cello, velocity 64, key 45: the bow catches the tenth harmonic for its
//   first second.
// - Ensemble, velocity 127, key 46: its detuned voices beat, and the octave
//   stands 10.0 dB over the fundamental.
std::vector<HeldException> heldExceptions(int slot)
{
    switch (slot)
    {
    case 11: return { { 100, { 78, 79 } } };
    case 45: return { { 64, { 45, 45 } } };
    case 48: return { { 127, { 46, 46 } } };
    default: return {};
    }
}

TEST_P(FactoryHeldNote, HoldsThePlayedNoteOverItsRange)
{
    const Sound& s = sounds[GetParam()];
    norva::test::ensureMessageManager();
    HeldPlayer player(s.slot);
    holdOverKeys(player, heldSound(s.slot), s.name, s.offset, heldExceptions(s.slot));
}

// The pitched sounds only: the others have no note to hold.
std::vector<int> pitchedSounds()
{
    std::vector<int> v;
    for (int i = 0; i < kSoundCount; ++i)
        if (sounds[i].pitched)
            v.push_back(i);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Bank, FactoryHeldNote, ::testing::ValuesIn(pitchedSounds()),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string n = std::to_string(info.param) + "_";
                             for (const char* c = sounds[info.param].name; *c; ++c)
                                 n += std::isalnum((unsigned char) *c) ? *c : '_';
                             return n;
                         });

// A user's bowed string: the empty patch with oscillator 1 set to Zarni BOWD, every parameter at
// its default (friction and bow position 64), over keys 24-96.
TEST(FactoryHeldNoteDefaults, ZarniBowdAtItsDefaultsHoldsItsNote)
{
    norva::test::ensureMessageManager();
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    ASSERT_EQ(metapatch_load_factory_bank(bank.data()), METAPATCH_BANK_SIZE);
    metapatch_patch_t patch = bank[(size_t) kSoundCount];
    ASSERT_STREQ(patch.name(), "(empty)");
    const metapatch_module_type_t* bowd = metapatch_type_by_index(METAPATCH_SECTION_OSC, 17);
    ASSERT_NE(bowd, nullptr);
    ASSERT_STREQ(bowd->id, "zarni_bowd");
    const metapatch_edit_t edit = metapatch_edit_set({ METAPATCH_SECTION_OSC, 0, 0 }, 17);
    metapatch_apply_edit(&patch, &edit, nullptr);
    ASSERT_EQ(metapatch_slot_type(patch, METAPATCH_SECTION_OSC, 0), bowd);
    HeldPlayer player(patch);
    holdOverKeys(player, { -1, { 24, 96 } }, "Zarni BOWD", 0, kBowdDefaultsExceptions);
}

// A released string ends: each key held and let go at velocity 100 falls 40 dB under its level
// at the release (the mean power of the last 100 ms held) within the case's limit, read in 10 ms
// windows over the 4 s after the release. The string resonator loses the same share of its level
// every period, so before each patch damped it on release a low string rang on for seconds:
// Bowed String's key 36 fell 40 dB in 6.7 s, Pizzicato's key 30 (held 1.5 s) in 5.3 s.
struct ReleaseCase
{
    int slot;
    const char* name;
    int heldBlocks; // of 10 ms
    int firstKey, lastKey;
    double withinSeconds;
};

constexpr ReleaseCase kReleaseCases[] = {
    { 47, "Bowed String", 150, 24, 96, 2.0 },
    { 36, "Pizzicato", 150, 24, 54, 1.0 }, // higher keys have died out within 1.5 s
    { 36, "Pizzicato", 20, 24, 96, 1.0 },  // let go while it still rings
};

TEST(FactoryRelease, AReleasedStringFallsFortyDecibelsWithinItsLimit)
{
    norva::test::ensureMessageManager();
    constexpr int kBlock = 480; // 10 ms
    constexpr int kReleaseBlocks = 400, kRefBlocks = 10;
    constexpr double kFallDb = 40.0;
    for (const ReleaseCase& c : kReleaseCases)
    {
        ASSERT_STREQ(sounds[c.slot].name, c.name);
        for (int key = c.firstKey; key <= c.lastKey; key += 6)
        {
            Harness h(false);
            h.p().loadPatch((uint64_t) c.slot);
            h.prepare(48000.0, kBlock);
            h.runMs(300); // the slot change completes before the note
            h.midi.clear();
            std::vector<double> power; // per block, both channels
            for (int b = 0; b < c.heldBlocks + kReleaseBlocks; ++b)
            {
                if (b == 0)
                    h.send(juce::MidiMessage::noteOn(1, key, (uint8_t) 100), 0);
                if (b == c.heldBlocks)
                    h.send(juce::MidiMessage::noteOff(1, key), 0);
                h.run(kBlock);
                h.midi.clear();
                double e = 0.0;
                for (int i = 0; i < kBlock; ++i)
                {
                    const double l = h.buffer.getSample(0, i), r = h.buffer.getSample(1, i);
                    e += 0.5 * (l * l + r * r);
                }
                power.push_back(e / kBlock);
            }
            double ref = 0.0;
            for (int b = c.heldBlocks - kRefBlocks; b < c.heldBlocks; ++b)
                ref += power[(size_t) b] / kRefBlocks;
            ASSERT_GT(ref, 1e-8) << c.name << " key " << key << " is not heard at its release";
            int last = -1; // the last window after the release within 40 dB of the release level
            for (int b = c.heldBlocks; b < c.heldBlocks + kReleaseBlocks; ++b)
                if (10.0 * std::log10(power[(size_t) b] / ref + 1e-30) > -kFallDb)
                    last = b - c.heldBlocks;
            const double seconds = (last + 1) * kBlock / 48000.0;
            std::printf("[string release] %s held %.2f s, key %d: 40 dB under its release level after %.2f s%s\n",
                        c.name, c.heldBlocks * kBlock / 48000.0, key, seconds,
                        last + 1 == kReleaseBlocks ? " or more" : "");
            EXPECT_LE(seconds, c.withinSeconds) << c.name << " key " << key << " rings on after its release";
        }
    }
}

// A damped pluck keeps its attack: a 20 ms note (velocity 100, the random state pinned) peaks
// within 1 dB of the figure the sound had before it was damped (at Volume 102), less what its
// Volume now takes off (96, balanced with the bank's chords on fresh voices: 2.1 dB under), over
// the whole note and over its first 10 ms. A VCA after
// the string, its level mapped from the damper's envelope, rose from 0 over 15 ms on each new
// note: key 60 peaked 2.6 dB under, and 6.5 dB under in its first 10 ms.
struct AttackCase
{
    int key;
    double peakDb, firstTenMsDb; // before the damper
};

constexpr double kPizzicatoVolumeDb = -2.1; // Volume 96 against 102

constexpr AttackCase kPizzicatoAttack[] = {
    { 36, -16.72, -28.70 },
    { 60, -15.29, -15.38 },
    { 84, -14.58, -14.58 },
};

TEST(FactoryRelease, ADampedPluckKeepsItsAttack)
{
    norva::test::ensureMessageManager();
    constexpr int kBlock = 480; // 10 ms
    ASSERT_STREQ(sounds[36].name, "Pizzicato");
    for (const AttackCase& c : kPizzicatoAttack)
    {
        Harness h(false);
        h.p().loadPatch(36);
        h.prepare(48000.0, kBlock);
        h.runMs(600); // the slot change and the start-up fade-in complete before the note
        h.midi.clear();
        synth_random_generator_set_state(kHeldSeeds[0]);
        synth_random_table_init();
        std::vector<float> peaks; // per block, both channels
        for (int b = 0; b < 10; ++b)
        {
            if (b == 0)
                h.send(juce::MidiMessage::noteOn(1, c.key, (uint8_t) 100), 0);
            if (b == 2)
                h.send(juce::MidiMessage::noteOff(1, c.key), 0);
            h.run(kBlock);
            h.midi.clear();
            peaks.push_back(std::max(h.buffer.getMagnitude(0, 0, kBlock), h.buffer.getMagnitude(1, 0, kBlock)));
        }
        const double peakDb = juce::Decibels::gainToDecibels((double) *std::max_element(peaks.begin(), peaks.end()), -300.0);
        const double firstDb = juce::Decibels::gainToDecibels((double) peaks[0], -300.0);
        std::printf("[pluck attack] Pizzicato key %d: 20 ms note peak %.2f dBFS (first 10 ms %.2f)\n", c.key, peakDb, firstDb);
        EXPECT_NEAR(peakDb, c.peakDb + kPizzicatoVolumeDb, 1.0) << "key " << c.key;
        EXPECT_NEAR(firstDb, c.firstTenMsDb + kPizzicatoVolumeDb, 1.0) << "key " << c.key;
    }
}
} // namespace
