#pragma once
// How loud a factory sound is as a player stepping through the bank hears it,
// shared by the tool that sets the sounds' levels (tools/factory_loudness) and
// the test that holds their spread, so both hear a sound the same way.
//
// The note: key 60, velocity 100, held 1.5 s and followed by 1.5 s of release,
// played through the processor and the standalone application's output stage
// (its soft clipper) at 48 kHz, in mono mode, after the 0.5 s start-up mute and
// fade-in. A fresh processor plays each note after the shared random table has
// been seeded, so every render (noise, random phases, random arpeggios) is the
// same from run to run; the table is shared by the whole process, so sounds
// are measured one after another, never at once.
//
// The seeds: each sound plays the note once for each of five seeds of the
// random table, and its loudness is the median of the five. A sound that
// varies from note to note (a noise burst, a random strike, a random phase)
// is heard as its typical note; the median is one of the notes actually
// played and is not pulled by one unusually loud or quiet note, where the mean
// of the decibels would be, and the mean of the powers would follow the
// loudest note. Five seeds, an odd count, keep the cost low and let two of the
// five be outliers on either side without moving the figure. The peak is the
// largest of the five.
//
// The chord: keys 48, 52, 55, 60, 64, 67, 70 and 72 (a seventh chord over two
// octaves) struck together at velocity 100 in poly mode, held 1.5 s and
// released for 0.5 s; its peak is taken before the output stage (the level
// the soft clipper would have to tame), the largest over the first three
// seeds. A sustained or plucked sound's chord stays at or under -1 dBFS, so
// playing chords at the default master volume never leans on the clipper.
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
enum class LoudnessClass
{
    Sustained,
    Plucked,
    Sequence,
    Texture,
    Percussion,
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
    }
    return "?";
}

// The distance from the bank's median a sound of the class may keep, in dB.
inline double loudness_tolerance_db(LoudnessClass c)
{
    return c == LoudnessClass::Texture || c == LoudnessClass::Percussion ? 6.0 : 3.0;
}

inline bool loudness_within(LoudnessClass c, double loudness, double median)
{
    return std::fabs(loudness - median) <= loudness_tolerance_db(c);
}

struct FactoryLoudnessEntry
{
    int slot;
    const char* name;
    LoudnessClass cls;
    const char* reason;
    // Where the Volume byte cannot lift the sound far enough: the levels inside
    // the patch that norva_factory_loudness may raise together (names as in the
    // bank source, separated by spaces; "key:N" keeps the parameter at or under
    // N), and why raising them changes the sound's level and nothing else.
    // Null: the Volume byte alone.
    const char* lever = nullptr;
    const char* lever_reason = nullptr;
};

constexpr LoudnessClass kSustained = LoudnessClass::Sustained;
constexpr LoudnessClass kPlucked = LoudnessClass::Plucked;
constexpr LoudnessClass kSequence = LoudnessClass::Sequence;
constexpr LoudnessClass kTexture = LoudnessClass::Texture;
constexpr LoudnessClass kPercussion = LoudnessClass::Percussion;

// The lever of the sounds that end in a makeup amplifier (a saturating
// amplifier at its small-signal unity gain, byte 61, before the tool raised it).
inline constexpr const char kMakeupAmplifier[] =
    "the makeup amplifier at the end of the sound: its pre-gain stays under 1.9 (byte 88), where its clipper, at "
    "this sound's level, leaves the note as it was, only louder";

// Every factory sound, in bank order, with its class and why.
inline constexpr FactoryLoudnessEntry kFactoryLoudness[] = {
    { 0, "Round Sub", kSustained, "a held bass line" },
    { 1, "Acid Ladder", kSustained, "a held bass line" },
    { 2, "Reese Bass", kSustained, "a held bass line",
      "mix_main.osc1 mix_main.osc2",
      "both sawtooths' mix levels together, so their beat and balance stay, ahead of a gentle low-pass "
      "(resonance 30) that is linear at this level" },
    { 3, "Saw FM Growl", kSustained, "a held bass line",
      "fx2.gain:88", kMakeupAmplifier },
    { 4, "Pluck Bass", kPlucked, "a bass line of plucked notes" },
    { 5, "Sub Stack", kSustained, "a held bass line",
      "mix_main.osc1", "the oscillator's mix level ahead of the ladder low-pass, which is linear at this level" },
    { 6, "Fold Bass", kSustained, "a held bass line",
      "fx1.makeup_gain",
      "the compressor's makeup gain: it acts after the gain computer, whose detector hears the "
      "oscillator as before, so the compression stays and only the output rises" },
    { 7, "Wobble Sync", kSustained, "a held bass line",
      "mix_main.osc1 mix_aux.osc2",
      "both oscillators' levels into the cross-fader together, ahead of a linear low-pass" },
    { 8, "VA Lead", kSustained, "a held lead",
      "mix_main.osc1", "the oscillator's mix level, ahead of a low-pass and a delay that are linear" },
    { 9, "Sync Scream", kSustained, "a held lead" },
    { 10, "Square Flute", kSustained, "a held lead" },
    { 11, "Wind Whistle", kSustained, "a held lead",
      "fx2.gain:88", kMakeupAmplifier },
    { 12, "Chip Lead", kSustained, "a held lead" },
    { 13, "FM Bell Lead", kSustained, "a held lead" },
    { 14, "Harmonic Lead", kSustained, "a held lead",
      "mix_main.osc1", "the oscillator's mix level: nothing follows it but the reverb" },
    { 15, "Phase Lead", kSustained, "a held lead",
      "mix_main.osc1", "the oscillator's mix level ahead of a phaser, which is linear" },
    { 16, "Warm Strings", kSustained, "a held pad",
      "mix_main.osc1 mix_main.osc2 mix_main.osc3",
      "the three sawtooths' mix levels together, so their balance stays, ahead of a low-pass, a chorus "
      "and the reverb, all linear at this level" },
    { 17, "Swarm Pad", kSustained, "a held pad",
      "mix_main.osc1", "the oscillator's mix level ahead of a low-pass and the reverb, linear at this level" },
    { 18, "Glass Choir", kSustained, "a held pad" },
    { 19, "Wavetable Pad", kSustained, "a held pad",
      "mix_main.osc1", "the oscillator's mix level ahead of a chorus and the reverb, which are linear" },
    { 20, "Cloud Drift", kTexture, "an unpitched granular cloud under other parts",
      "mix_main.osc1", "the grain cloud's mix level; the booster after it compresses only above about -15 dB, which the "
      "grains stay under up to where the tool holds the lever back" },
    { 21, "Map Scan Pad", kSustained, "a held pad",
      "mix_main.osc1", "the oscillator's mix level: nothing follows it but the reverb" },
    { 22, "Chord Pad", kSustained, "a held pad (a chord per key)",
      "mix_main.osc1", "the oscillator's mix level ahead of a phaser and the reverb, which are linear" },
    { 23, "Saw FM Pad", kSustained, "a held pad",
      "fx2.gain:88", kMakeupAmplifier },
    { 24, "Drawbar Organ", kSustained, "an organ, held" },
    { 25, "Jazz Organ", kSustained, "an organ, held" },
    { 26, "Reed Piano", kPlucked, "a struck key dying away",
      "fx2.gain:88", kMakeupAmplifier },
    { 27, "Bell Piano", kPlucked, "a struck key dying away" },
    { 28, "Clav Funk", kPlucked, "a struck key dying away" },
    { 29, "Toy Keys", kPlucked, "a struck key dying away",
      "mix_main.osc1", "the oscillator's mix level ahead of a chorus, which is linear" },
    { 30, "Cross Fold Keys", kPlucked, "a struck key dying away",
      "fx3.gain:88", kMakeupAmplifier },
    { 31, "Modal Marimba", kPlucked, "a struck bar dying away",
      "fx3.gain:88", kMakeupAmplifier },
    { 32, "Steel String", kPlucked, "a plucked string dying away" },
    { 33, "Harp Pluck", kPlucked, "a plucked string dying away" },
    { 34, "Tubular Bell", kPlucked, "a struck bell dying away" },
    { 35, "Kalimba", kPlucked, "a plucked tine dying away" },
    { 36, "Pizzicato", kPlucked, "a plucked string dying away" },
    { 37, "Comb Pluck", kPlucked, "a plucked string dying away" },
    { 38, "Brass Section", kSustained, "a held wind",
      "fx1.gain:88", kMakeupAmplifier },
    { 39, "Reed One", kSustained, "a held wind" },
    { 40, "Night Flute", kSustained, "a held wind" },
    { 41, "Duduk", kSustained, "a held wind" },
    { 42, "Corvinet", kSustained, "a held wind" },
    { 43, "Blown Reed", kSustained, "a held wind",
      "fx3.gain:88", kMakeupAmplifier },
    { 44, "Accordion", kSustained, "a held wind",
      "mix_main.osc1 mix_main.osc2", "both reeds' mix levels together; nothing follows them but the reverb" },
    { 45, "Solo Cello", kSustained, "a bowed string, held" },
    { 46, "Bowed Glass", kSustained, "a bowed glass, held",
      "fx2.gain:88", kMakeupAmplifier },
    { 47, "Bowed String", kSustained, "a bowed string, held" },
    { 48, "Ensemble", kSustained, "a held pad",
      "mix_main.osc1 mix_main.osc2 mix_main.osc3",
      "the three sawtooths' mix levels together, ahead of a ladder low-pass and a chorus, linear at "
      "this level" },
    { 49, "Tremolo Strings", kSustained, "a held pad",
      "mix_main.osc1 mix_main.osc2",
      "both sawtooths' mix levels together, ahead of a low-pass and the tremolo VCA, which are linear" },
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
    { 61, "Ring Bell FX", kTexture, "a ring-modulated effect",
      "fx2.gain:88", kMakeupAmplifier },
    { 62, "Noise Sweep", kTexture, "a noise effect" },
    { 63, "Wind Storm", kTexture, "a noise effect" },
    { 64, "Clock Noise", kTexture, "a clocked noise effect" },
    { 65, "Step Seq Bass", kSequence, "a bass line played by a step sequencer",
      "fx2.gain:88", kMakeupAmplifier },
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

// One performance of a factory sound (`patch` in a fresh processor): `keys` struck together at `velocity` at
// the end of the 0.5 s start-up, held `heldBlocks` and released for
// `releaseBlocks` blocks of 10 ms, the random table seeded with `seed` first.
struct FactoryRender
{
    std::vector<float> left, right; // from the strike on
    double peak = 0.0;              // largest sample of either channel
    double clip_envelope = 0.0;     // the soft clipper's peak follower at its highest
};

inline FactoryRender render_factory_sound(const metapatch_patch_t& patch, const std::vector<int>& keys,
                                          bool poly, bool outputStage, uint64_t seed, int heldBlocks = 150,
                                          int releaseBlocks = 150, int velocity = 100)
{
    constexpr double kRate = 48000.0;
    constexpr int kBlock = 480;
    constexpr int kPrerollBlocks = 50; // 0.5 s: the start-up mute and fade-in
    synth_random_generator_set_state(seed);
    synth_random_table_init();
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessor& p = *processor;
    p.replacePatch(patch);
    p.documentLock.lock();
    p.document.polyMode = poly ? 1 : 0;
    p.documentLock.unlock();
    p.outputStage = outputStage ? NorvaProcessor::OutputStage::always : NorvaProcessor::OutputStage::never;
    p.setRateAndBufferSizeDetails(kRate, kBlock);
    p.prepareToPlay(kRate, kBlock);
    juce::AudioBuffer<float> buffer(2, kBlock);
    juce::MidiBuffer midi;
    midi.ensureSize(1024);
    FactoryRender r;
    r.left.reserve((size_t) (heldBlocks + releaseBlocks) * kBlock);
    r.right.reserve(r.left.capacity());
    for (int b = 0; b < kPrerollBlocks + heldBlocks + releaseBlocks; ++b)
    {
        buffer.clear();
        midi.clear();
        for (int key : keys)
        {
            if (b == kPrerollBlocks)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8) velocity), 0);
            if (b == kPrerollBlocks + heldBlocks)
                midi.addEvent(juce::MidiMessage::noteOff(1, key), 0);
        }
        p.processBlock(buffer, midi);
        if (b < kPrerollBlocks)
            continue;
        r.clip_envelope = std::max(r.clip_envelope, (double) p.engine.soft_clip_envelope);
        const float* l = buffer.getReadPointer(0);
        const float* rr = buffer.getReadPointer(1);
        for (int i = 0; i < kBlock; ++i)
        {
            r.left.push_back(l[i]);
            r.right.push_back(rr[i]);
            r.peak = std::max(r.peak, (double) std::max(std::fabs(l[i]), std::fabs(rr[i])));
        }
    }
    p.releaseResources();
    return r;
}

inline double amplitude_db(double a) { return a > 0.0 ? 20.0 * std::log10(a) : -300.0; }

// The seeds of the random table each sound is measured with (see the top).
inline constexpr uint64_t kLoudnessSeeds[] = { 0x5EED1E55, 0x2545F4914F6D, 0x9E3779B97F4A, 0x0BADC0FFEE01,
                                               0x7F4A7C159E37 };
inline constexpr int kLoudnessSeedCount = (int) (sizeof kLoudnessSeeds / sizeof kLoudnessSeeds[0]);
inline constexpr int kChordSeedCount = 3;
inline const std::vector<int> kChordKeys = { 48, 52, 55, 60, 64, 67, 70, 72 };

// The note of the top of the file with one seed.
inline LoudnessFigures measure_note(const metapatch_patch_t& patch, uint64_t seed)
{
    constexpr int kHeldBlocks = 150;
    const FactoryRender r = render_factory_sound(patch, { 60 }, false, true, seed, kHeldBlocks, 150);
    LoudnessFigures f;
    f.loudness_db = gated_loudness_db(r.left, r.right);
    double held = 0.0;
    const size_t heldSamples = (size_t) kHeldBlocks * 480;
    for (size_t i = 0; i < heldSamples && i < r.left.size(); ++i)
        held += 0.5 * ((double) r.left[i] * r.left[i] + (double) r.right[i] * r.right[i]);
    f.held_rms_db = power_db(held / (double) heldSamples);
    f.peak_db = amplitude_db(r.peak);
    f.clip_envelope = r.clip_envelope;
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

// The sound as the bank's loudness rates it: the median over the seeds of the
// loudness and of the held RMS, the largest peak and clipper envelope.
inline LoudnessFigures measure_factory_sound(const metapatch_patch_t& patch,
                                             std::vector<double>* perSeed = nullptr)
{
    std::vector<double> loudness, held;
    LoudnessFigures f;
    for (uint64_t seed : kLoudnessSeeds)
    {
        const LoudnessFigures one = measure_note(patch, seed);
        loudness.push_back(one.loudness_db);
        held.push_back(one.held_rms_db);
        f.peak_db = std::max(f.peak_db, one.peak_db);
        f.clip_envelope = std::max(f.clip_envelope, one.clip_envelope);
    }
    f.loudness_db = median_db(loudness);
    f.held_rms_db = median_db(held);
    if (perSeed != nullptr)
        *perSeed = loudness;
    return f;
}

// The chord of the top of the file: its highest peak before the output stage, in dBFS.
inline double measure_chord_peak_db(const metapatch_patch_t& patch)
{
    double peak = 0.0;
    for (int s = 0; s < kChordSeedCount; ++s)
        peak = std::max(peak, render_factory_sound(patch, kChordKeys, true, false, kLoudnessSeeds[s], 150, 50).peak);
    return amplitude_db(peak);
}

// Whether the class is held to the chord rule: the sounds played as held or
// plucked notes, which a player strikes as chords.
inline bool loudness_chord_rule(LoudnessClass c)
{
    return c == LoudnessClass::Sustained || c == LoudnessClass::Plucked;
}
inline constexpr double kChordPeakLimitDb = -1.0;

// The share of a stereo signal's energy (of the channels' mean) below `hz`:
// what an eighth-order Butterworth low-pass at `hz` lets through, over the whole.
inline double low_frequency_share(const std::vector<float>& left, const std::vector<float>& right, double hz)
{
    const size_t n = std::min(left.size(), right.size());
    std::vector<double> x(n);
    double all = 0.0;
    for (size_t i = 0; i < n; ++i)
    {
        x[i] = 0.5 * ((double) left[i] + (double) right[i]);
        all += x[i] * x[i];
    }
    // The four sections' Q of an eighth-order Butterworth response.
    for (double q : { 0.50979558, 0.60134489, 0.89997622, 2.5629154 })
    {
        const double w = 2.0 * 3.14159265358979323846 * hz / 48000.0, alpha = std::sin(w) / (2.0 * q);
        const double c = std::cos(w), a0 = 1.0 + alpha;
        const double b0 = (1.0 - c) / 2.0 / a0, b1 = (1.0 - c) / a0, a1 = -2.0 * c / a0, a2 = (1.0 - alpha) / a0;
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
        for (double& v : x)
        {
            const double y = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = v;
            y2 = y1;
            y1 = y;
            v = y;
        }
    }
    double low = 0.0;
    for (double v : x)
        low += v * v;
    return all > 0.0 ? low / all : 0.0;
}

} // namespace norva::gen
