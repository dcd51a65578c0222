#pragma once
// How loud a factory sound is as a player stepping through the bank hears it,
// shared by the tool that sets the sounds' Volume bytes (tools/factory_loudness)
// and the test that holds their spread, so both hear a sound the same way.
//
// The note: key 60, velocity 100, held 1.5 s and followed by 1.5 s of release,
// played through the processor and the standalone application's output stage
// (its soft clipper) at 48 kHz, in mono mode, after the 0.5 s start-up mute and
// fade-in. A fresh processor plays every sound after the shared random table
// has been seeded with the same value, so every render (noise, random phases,
// random arpeggios) is the same from run to run; the table is shared by the
// whole process, so sounds are measured one after another, never at once.
//
// The measure: gated K-weighted loudness. Each channel goes through the
// K-weighting of loudness metering (a high shelf of +4 dB above about 1.5 kHz
// and a high-pass near 38 Hz, at 48 kHz); the summed channel power is taken
// in 100 ms blocks over the whole note and its release; blocks below -70 dB
// and then blocks more than 10 dB under the mean of the remaining ones are
// dropped, and the loudness is the mean power of the blocks kept, in dB
// (-0.691 dB offset, so a 1 kHz sine at full scale in both channels reads
// +3). The gate keeps the sounding part only, so a short hit and a held pad
// are measured alike (a plain RMS over the note would rate a drum by its
// silence); 100 ms blocks, shorter than the meters' 400 ms, let one hit fill
// a block. The weighting rates a bright sound louder than a dull one of the
// same RMS, and a sub bass quieter, as the ear does.
#include "base/random_table.h"
#include "patch/patch.h"
#include "processor/NorvaProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace norva::gen {

// The class of a factory sound for its loudness: a sound played as notes
// (held, plucked or sequenced) sits within 3 dB of the bank's median; a
// texture, an effect or percussion, quieter or louder on purpose, within 6 dB.
// An unmatched sound is one whose Volume byte cannot bring it there (it is
// too quiet at the top of the byte's range for a reason of its own design,
// given in its reason): it only must not stand out above the others.
enum class LoudnessClass
{
    Sustained,
    Plucked,
    Sequence,
    Texture,
    Percussion,
    Unmatched,
};

inline const char* loudness_class_name(LoudnessClass c)
{
    switch (c)
    {
    case LoudnessClass::Sustained: return "sustained";
    case LoudnessClass::Plucked: return "plucked";
    case LoudnessClass::Sequence: return "sequence";
    case LoudnessClass::Texture: return "texture";
    case LoudnessClass::Percussion: return "percussion";
    case LoudnessClass::Unmatched: return "unmatched";
    }
    return "?";
}

// The distance from the bank's median a sound of the class may keep, in dB
// (an unmatched sound: how far above it only).
inline double loudness_tolerance_db(LoudnessClass c)
{
    return c == LoudnessClass::Texture || c == LoudnessClass::Percussion ? 6.0 : 3.0;
}

inline bool loudness_within(LoudnessClass c, double loudness, double median)
{
    const double d = loudness - median;
    return c == LoudnessClass::Unmatched ? d <= loudness_tolerance_db(c) : std::fabs(d) <= loudness_tolerance_db(c);
}

struct FactoryLoudnessEntry
{
    int slot;
    const char* name;
    LoudnessClass cls;
    const char* reason;
};

constexpr LoudnessClass kSustained = LoudnessClass::Sustained;
constexpr LoudnessClass kPlucked = LoudnessClass::Plucked;
constexpr LoudnessClass kSequence = LoudnessClass::Sequence;
constexpr LoudnessClass kTexture = LoudnessClass::Texture;
constexpr LoudnessClass kPercussion = LoudnessClass::Percussion;
constexpr LoudnessClass kUnmatched = LoudnessClass::Unmatched;

// Every factory sound, in bank order, with its class and why.
inline constexpr FactoryLoudnessEntry kFactoryLoudness[] = {
    { 0, "Round Sub", kSustained, "a held bass line" },
    { 1, "Acid Ladder", kSustained, "a held bass line" },
    { 2, "Reese Bass", kSustained, "a held bass line" },
    { 3, "Saw FM Growl", kSustained, "a held bass line" },
    { 4, "Pluck Bass", kPlucked, "a bass line of plucked notes" },
    { 5, "Sub Stack", kSustained, "a held bass line" },
    { 6, "Fold Bass", kSustained, "a held bass line" },
    { 7, "Wobble Sync", kSustained, "a held bass line" },
    { 8, "VA Lead", kSustained, "a held lead" },
    { 9, "Sync Scream", kSustained, "a held lead" },
    { 10, "Square Flute", kSustained, "a held lead" },
    { 11, "Wind Whistle", kSustained, "a held lead" },
    { 12, "Chip Lead", kSustained, "a held lead" },
    { 13, "FM Bell Lead", kSustained, "a held lead" },
    { 14, "Harmonic Lead", kSustained, "a held lead" },
    { 15, "Phase Lead", kSustained, "a held lead" },
    { 16, "Warm Strings", kSustained, "a held pad" },
    { 17, "Swarm Pad", kSustained, "a held pad" },
    { 18, "Glass Choir", kSustained, "a held pad" },
    { 19, "Wavetable Pad", kSustained, "a held pad" },
    { 20, "Cloud Drift", kTexture, "an unpitched granular cloud under other parts" },
    { 21, "Map Scan Pad", kSustained, "a held pad" },
    { 22, "Chord Pad", kSustained, "a held pad (a chord per key)" },
    { 23, "Saw FM Pad", kSustained, "a held pad" },
    { 24, "Drawbar Organ", kSustained, "an organ, held" },
    { 25, "Jazz Organ", kSustained, "an organ, held" },
    { 26, "Reed Piano", kPlucked, "a struck key dying away" },
    { 27, "Bell Piano", kPlucked, "a struck key dying away" },
    { 28, "Clav Funk", kPlucked, "a struck key dying away" },
    { 29, "Toy Keys", kPlucked, "a struck key dying away" },
    { 30, "Cross Fold Keys", kPlucked, "a struck key dying away" },
    { 31, "Modal Marimba", kPlucked, "a struck bar dying away" },
    { 32, "Steel String", kPlucked, "a plucked string dying away" },
    { 33, "Harp Pluck", kPlucked, "a plucked string dying away" },
    { 34, "Tubular Bell", kPlucked, "a struck bell dying away" },
    { 35, "Kalimba", kUnmatched,
      "a struck tine whose output is mostly a 10 Hz strike pulse; its tine's partials lie about 20 dB under "
      "the bank at Volume 127" },
    { 36, "Pizzicato", kPlucked, "a plucked string dying away" },
    { 37, "Comb Pluck", kPlucked, "a plucked string dying away" },
    { 38, "Brass Section", kSustained, "a held wind" },
    { 39, "Reed One", kSustained, "a held wind" },
    { 40, "Night Flute", kSustained, "a held wind" },
    { 41, "Duduk", kSustained, "a held wind" },
    { 42, "Corvinet", kSustained, "a held wind" },
    { 43, "Blown Reed", kSustained, "a held wind" },
    { 44, "Accordion", kSustained, "a held wind" },
    { 45, "Solo Cello", kSustained, "a bowed string, held" },
    { 46, "Bowed Glass", kSustained, "a bowed glass, held" },
    { 47, "Bowed String", kSustained, "a bowed string, held" },
    { 48, "Ensemble", kSustained, "a held pad" },
    { 49, "Tremolo Strings", kSustained, "a held pad" },
    { 50, "Filter Bank Vox", kSustained, "a held voice" },
    { 51, "Analog Kick", kPercussion, "a drum hit" },
    { 52, "Snare Model", kPercussion, "a drum hit" },
    { 53, "Zarni Snare", kPercussion, "a drum hit" },
    { 54, "Metal Hat", kPercussion, "a cymbal hit" },
    { 55, "Steel Drum", kPercussion, "a drum hit" },
    { 56, "Ball Bounce", kPercussion, "bouncing hits dying away" },
    { 57, "Euclid Perc", kPercussion, "a pattern of drum hits" },
    { 58, "Hex Groove", kPercussion, "a pattern of drum hits" },
    { 59, "Particle Rain", kTexture, "an unpitched particle texture" },
    { 60, "Data Burst", kTexture, "a noise effect" },
    { 61, "Ring Bell FX", kTexture, "a ring-modulated effect" },
    { 62, "Noise Sweep", kTexture, "a noise effect" },
    { 63, "Wind Storm", kTexture, "a noise effect" },
    { 64, "Clock Noise", kTexture, "a clocked noise effect" },
    { 65, "Step Seq Bass", kSequence, "a bass line played by a step sequencer" },
    { 66, "Up Arp", kSequence, "an arpeggio played as a line" },
    { 67, "Random Arp", kSequence, "an arpeggio played as a line" },
    { 68, "Ball Arp", kSequence, "an arpeggio played as a line" },
    { 69, "Cell Sequence", kSequence, "a sequence played as a line" },
    { 70, "Gate Logic", kSequence, "a gated pattern played as a line" },
};
inline constexpr int kFactoryLoudnessCount = (int) (sizeof kFactoryLoudness / sizeof kFactoryLoudness[0]);

// The patch's own Volume byte (the patch settings module's first parameter).
inline uint8_t& patch_volume_byte(metapatch_patch_t& p) { return p.slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_PATCH)[0]; }
inline uint8_t patch_volume_byte(const metapatch_patch_t& p) { return p.slot(METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_PATCH)[0]; }

// The gain of a Volume byte against 127, in dB, where `gain` is the
// processor's output gain (the volume curve at the master volume). A voice's
// output gain aims at (unipolar(byte) x gain)^2, at most 1, and its fade gain
// aims at the same value, so in steady state the output is scaled by the
// square of that: 80 dB per decade of the byte's reading (64 is -24 dB); near
// the top the cap at 1 makes the last bytes equal.
inline double patch_volume_gain_db(int byte, double gain)
{
    const auto target = [gain](int b) {
        const double u = b >= 127 ? 1.0 : (double) std::max(b, 0) / 128.0;
        return std::min(1.0, (u * gain) * (u * gain));
    };
    const double t = target(byte), top = target(127);
    return t > 0.0 && top > 0.0 ? 40.0 * std::log10(t / top) : -300.0;
}

// K-weighting at 48 kHz: a high shelf, then a high-pass (direct form I).
struct KWeighting
{
    struct Biquad
    {
        double b0, b1, b2, a1, a2;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double step(double x)
        {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Biquad shelf{ 1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585 };
    Biquad highpass{ 1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621 };
    double step(double x) { return highpass.step(shelf.step(x)); }
};

struct LoudnessFigures
{
    double loudness_db = -300.0; // gated K-weighted loudness (see the top of the file)
    double held_rms_db = -300.0; // plain RMS of the 1.5 s held, both channels' mean power
    double peak_db = -300.0;     // largest output sample, after the output stage
    double clip_envelope = 0.0;  // the soft clipper's peak follower at its highest; above 1 it lowered the drive
};

inline double power_db(double p) { return p > 0.0 ? 10.0 * std::log10(p) : -300.0; }

// Gated loudness of a stereo signal at 48 kHz (see the top of the file).
inline double gated_loudness_db(const std::vector<float>& left, const std::vector<float>& right)
{
    constexpr size_t kBlock = 4800; // 100 ms
    KWeighting kl, kr;
    std::vector<double> blocks;
    const size_t n = std::min(left.size(), right.size());
    double sum = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        const double l = kl.step(left[i]), r = kr.step(right[i]);
        sum += l * l + r * r;
        if ((i + 1) % kBlock == 0)
        {
            blocks.push_back(sum / (double) kBlock);
            sum = 0.0;
        }
    }
    const auto meanAbove = [&](double thresholdDb) {
        double s = 0.0;
        int count = 0;
        for (double z : blocks)
            if (power_db(z) - 0.691 > thresholdDb)
            {
                s += z;
                ++count;
            }
        return count > 0 ? s / count : 0.0;
    };
    const double ungated = meanAbove(-70.0);
    if (ungated <= 0.0)
        return -300.0;
    return power_db(meanAbove(power_db(ungated) - 0.691 - 10.0)) - 0.691;
}

// Plays the factory sound in `slot` (with `patch` in its place when given:
// the same sound with another Volume byte) and measures it.
inline LoudnessFigures measure_factory_sound(int slot, const metapatch_patch_t* patch = nullptr)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 480;
    constexpr int kPrerollBlocks = 50;  // 0.5 s: the start-up mute and fade-in
    constexpr int kHeldBlocks = 150;    // 1.5 s
    constexpr int kReleaseBlocks = 150; // 1.5 s
    constexpr uint64_t kRandomSeed = 0x5EED1E55;
    synth_random_generator_set_state(kRandomSeed);
    synth_random_table_init();
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessor& p = *processor;
    p.loadPatch((uint64_t) slot);
    if (patch != nullptr)
        p.replacePatch(*patch);
    p.outputStage = NorvaProcessor::OutputStage::always;
    p.setRateAndBufferSizeDetails(kRate, kBlock);
    p.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    std::vector<float> left, right;
    left.reserve((size_t) (kHeldBlocks + kReleaseBlocks) * kBlock);
    right.reserve(left.capacity());
    LoudnessFigures f;
    double peak = 0.0, held = 0.0;
    for (int b = 0; b < kPrerollBlocks + kHeldBlocks + kReleaseBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        if (b == kPrerollBlocks)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        if (b == kPrerollBlocks + kHeldBlocks)
            midi.addEvent(juce::MidiMessage::noteOff(1, 60), 0);
        p.processBlock(buffer, midi);
        if (b < kPrerollBlocks)
            continue;
        f.clip_envelope = std::max(f.clip_envelope, (double) p.engine.soft_clip_envelope);
        const float* l = buffer.getReadPointer(0);
        const float* r = buffer.getReadPointer(1);
        for (int i = 0; i < kBlock; ++i)
        {
            left.push_back(l[i]);
            right.push_back(r[i]);
            peak = std::max(peak, (double) std::max(std::fabs(l[i]), std::fabs(r[i])));
            if (b < kPrerollBlocks + kHeldBlocks)
                held += 0.5 * ((double) l[i] * l[i] + (double) r[i] * r[i]);
        }
    }
    p.releaseResources();
    f.loudness_db = gated_loudness_db(left, right);
    f.held_rms_db = power_db(held / (double) (kHeldBlocks * kBlock));
    f.peak_db = peak > 0.0 ? 20.0 * std::log10(peak) : -300.0;
    return f;
}

// The median of the measures (the mean of the middle two for an even count).
inline double median_db(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 != 0 ? v[m] : 0.5 * (v[m - 1] + v[m]);
}

} // namespace norva::gen
