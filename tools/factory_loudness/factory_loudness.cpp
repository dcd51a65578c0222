// norva_factory_loudness: measures every factory sound's loudness as a player
// stepping through the bank hears it (tools/common/factory_loudness.h says how)
// and sets each sound's levels so that the bank sits at one loudness: the
// sounds played as notes within 3 dB of the bank's median, textures and
// percussion within 6 dB, the median at the target (-25.5 dB).
//
//   norva_factory_loudness             the bank as its source stands: a table, and exit
//                                      status 1 when a sound is out of its bounds or a
//                                      chord over its limit
//   norva_factory_loudness --propose   also the levels that would bring every sound to its
//                                      place, each sound measured again with them
//   norva_factory_loudness --apply     as --propose, then writes the levels into the bank
//                                      source, regenerates the bank image and the figures
//                                      the loudness test holds the bank to, and lists what
//                                      it changed
//   norva_factory_loudness --at SLOT BYTE   one sound measured at another Volume byte
//
// It reads the bank source (resources/factory_bank/factory_bank.txt), not the
// image built into the program, so it measures what it writes; `--root DIR`
// names another source tree. After --apply, rebuild: the program embeds the
// new image, and the tests measure it. Run it again after any change to a
// factory sound or to a module a factory sound uses: it moves only the sounds
// that left their place (by more than 0.5 dB, or 0.25 dB near the edge of
// their class's bounds), and says which.
//
// How the levels are chosen. Each sound has an aim: the target for a sound
// played as notes; for a texture or percussion, the target plus its distance
// from the bank's median as it stood, kept within 5 of its 6 dB. A held or
// plucked sound whose chord (the 8-note chord of factory_loudness.h) stands
// far above its loudness aims lower, so that the chord stays 0.5 dB under its
// -1 dBFS limit (or halfway between the limit and the class's lowest place,
// where the two leave less room).
//
// The Volume byte moves first. A voice's output gain and its fade gain both aim
// at (unipolar(Volume) x output gain)^2, capped at 1, so the output follows
// the fourth power of the byte's reading: 80 dB per decade, a step near the top
// about 0.28 dB. Lifting, the byte stops at the ceiling (116): there the master
// volume, turned up from its default, still lifts the sound by 2.9 dB or more,
// where at 127 the cap leaves it nothing; so the master volume keeps room for
// the sounds and lifts them together for its first 2.9 dB. A sound still too
// quiet at the ceiling has its lever raised: the levels inside the patch that
// its row of the class table names (oscillator mix levels, an effect's gain),
// all scaled by one factor so that their balance stays, the factor found by
// measuring. The row says why the lever is neutral to the sound's character,
// and the tool checks it: the note with the lever raised must be the note as
// it was, only louder (a render before the output stage, scaled by its best
// gain, departs from the old one by less than -35 dB of its energy). A lever
// that departs further is held back to the most it can give as a pure gain. A
// sound without a lever, or whose lever is at its top, takes its Volume byte
// above the ceiling as far as it must, up to 127; a texture or percussion
// sound stays at the ceiling when that leaves it within 1 dB under its aim. A
// sound too loud comes down by its Volume byte alone.
#include "tools/common/factory_bank_source.h"
#include "tools/common/factory_loudness.h"

#include "processor/output_stage.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

using namespace norva::gen;
namespace bs = norva::gen::bank_source;

namespace {

constexpr double kTargetMedianDb = -25.5;
constexpr int kVolumeCeiling = 116;
constexpr double kLeaveWithinDb = 0.5; // a sound this near its aim keeps its levels
constexpr double kAimWithinDb = 0.25;  // a sound that moves lands this near its aim
constexpr double kNeutralResidualDb = -35.0;
constexpr double kChordMarginDb = 0.5;

struct Options
{
    bool propose = false, apply = false;
    std::string root = NORVA_SOURCE_DIR;
    int atSlot = -1, atByte = -1;
};

[[noreturn]] void usage(const std::string& message)
{
    std::fprintf(stderr,
                 "norva_factory_loudness: %s\n"
                 "usage: norva_factory_loudness [--propose | --apply | --at SLOT BYTE] [--root SOURCE_TREE]\n",
                 message.c_str());
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        if (a == "--propose")
            o.propose = true;
        else if (a == "--apply")
            o.propose = o.apply = true;
        else if (a == "--root" && i + 1 < argc)
            o.root = argv[++i];
        else if (a == "--at" && i + 2 < argc)
        {
            o.atSlot = std::atoi(argv[++i]);
            o.atByte = std::atoi(argv[++i]);
            if (o.atSlot < 0 || o.atSlot >= kFactoryLoudnessCount || o.atByte < 0 || o.atByte > 127)
                usage("--at takes a factory slot and a byte 0-127");
        }
        else
            usage("unknown argument \"" + a + "\"");
    }
    return o;
}

// The processor's output gain at the document's master volume.
double g_outputGain = 1.0;

double volumeGainDb(int byte) { return patch_volume_gain_db(byte, g_outputGain); }

// The byte in [1, top] whose gain is nearest to `gainDb` (the highest of equals).
int byteForGain(double gainDb, int top)
{
    int best = top;
    for (int b = top - 1; b >= 1; --b)
        if (std::fabs(volumeGainDb(b) - gainDb) < std::fabs(volumeGainDb(best) - gainDb) - 1e-9)
            best = b;
    return best;
}

// A sound's lever: the parameters its class-table row names, with the bytes
// they hold in the source (factor 1).
struct Lever
{
    std::vector<std::string> keys;
    std::vector<size_t> bytes;
    std::vector<int> base;
    double top = 1.0; // the largest factor that keeps every byte at or under its cap (127 or the one named)

    bool empty() const { return keys.empty(); }
    void apply(metapatch_patch_t& p, double factor) const
    {
        for (size_t k = 0; k < keys.size(); ++k)
            p.bytes[bytes[k]] = (uint8_t) std::clamp((int) std::lround(base[k] * factor), 0, 127);
    }
};

Lever leverOf(const FactoryLoudnessEntry& e, const metapatch_patch_t& p)
{
    Lever lever;
    if (e.lever == nullptr)
        return lever;
    std::istringstream words(e.lever);
    double top = 1e9;
    for (std::string key; words >> key;)
    {
        // "key:N" caps the parameter at N.
        int cap = 127;
        if (const size_t colon = key.find(':'); colon != std::string::npos)
        {
            cap = std::atoi(key.c_str() + colon + 1);
            key.resize(colon);
        }
        const bs::param_ref_t ref = bs::find_param(p, key);
        if (ref.param == nullptr)
        {
            std::fprintf(stderr, "norva_factory_loudness: %s: the lever names \"%s\", which the patch does not have\n",
                         e.name, key.c_str());
            std::exit(2);
        }
        lever.keys.push_back(key);
        lever.bytes.push_back(ref.byte);
        lever.base.push_back(p.bytes[ref.byte]);
        top = std::min(top, (double) cap / std::max<int>(1, p.bytes[ref.byte]));
    }
    lever.top = std::max(1.0, top);
    return lever;
}

struct Sound
{
    const FactoryLoudnessEntry* entry = nullptr;
    metapatch_patch_t original{}, patch{};
    Lever lever;
    int byteBefore = 127, byte = 127;
    double factor = 1.0;
    double aim = 0.0;
    LoudnessFigures before, after;
    double chordBefore = -300.0, chordAfter = -300.0;
    double residualDb = -300.0; // the lever's departure from a pure gain (see the top)
    std::string note; // what kept it from its aim, when anything did
};

LoudnessFigures measureWith(Sound& s, int byte, double factor)
{
    metapatch_patch_t p = s.original;
    s.lever.apply(p, factor);
    patch_volume_byte(p) = (uint8_t) byte;
    return measure_factory_sound(p);
}

// How far the lever's note departs from the original note scaled by the best
// gain, in dB of the new note's energy; both before the output stage, first seed.
double leverResidualDb(const Sound& s)
{
    const FactoryRender a = render_factory_sound(s.original, { 60 }, false, false, kLoudnessSeeds[0]);
    const FactoryRender b = render_factory_sound(s.patch, { 60 }, false, false, kLoudnessSeeds[0]);
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (size_t i = 0; i < a.left.size() && i < b.left.size(); ++i)
        for (const auto& [x, y] : { std::pair{ a.left[i], b.left[i] }, std::pair{ a.right[i], b.right[i] } })
        {
            ab += (double) x * y;
            aa += (double) x * x;
            bb += (double) y * y;
        }
    if (aa <= 0.0 || bb <= 0.0)
        return -300.0;
    const double k = ab / aa;
    return power_db((bb - 2.0 * k * ab + k * k * aa) / bb);
}

// The lever's departure from a pure gain at `factor`.
double residualAt(Sound& s, double factor)
{
    s.patch = s.original;
    s.lever.apply(s.patch, factor);
    patch_volume_byte(s.patch) = (uint8_t) s.byte;
    return leverResidualDb(s);
}

// The Volume byte alone toward the aim, within [1, top]: the byte the
// mapping gives, then up to two corrections by what the measure still finds.
void settleByte(Sound& s, int top)
{
    for (int round = 0; round < 3; ++round)
    {
        const double error = s.after.loudness_db - s.aim;
        if (std::fabs(error) < kAimWithinDb)
            return;
        const int b = byteForGain(volumeGainDb(s.byte) - error, top);
        if (b == s.byte)
            return;
        s.byte = b;
        s.after = measureWith(s, s.byte, s.factor);
    }
}

// The lever toward the aim with the byte at the ceiling: the factor by the
// secant on the measured loudness against log(factor), from the mix levels'
// law (40 dB per decade) as the first guess.
void settleLever(Sound& s)
{
    double f0 = s.factor, l0 = s.after.loudness_db;
    double slope = 40.0;
    for (int round = 0; round < 6; ++round)
    {
        const double error = s.after.loudness_db - s.aim;
        if (std::fabs(error) < kAimWithinDb)
            return;
        const double f = std::clamp(s.factor * std::pow(10.0, -error / slope), 1.0, s.lever.top);
        if (std::fabs(f - s.factor) < 1e-3)
            return;
        f0 = s.factor;
        l0 = s.after.loudness_db;
        s.factor = f;
        s.after = measureWith(s, s.byte, s.factor);
        const double moved = std::log10(s.factor / f0);
        if (std::fabs(moved) > 1e-3 && (s.after.loudness_db - l0) / moved > 1.0)
            slope = (s.after.loudness_db - l0) / moved;
    }
}

// Close enough to its aim to stop: within kAimWithinDb, or for a texture or
// percussion sound being lifted (allowed 6 dB from the median), within 1 dB
// under it, so that it keeps its Volume byte at the ceiling.
bool settled(const Sound& s, bool lift)
{
    const double error = s.after.loudness_db - s.aim;
    if (std::fabs(error) < kAimWithinDb)
        return true;
    return lift && loudness_tolerance_db(s.entry->cls) > 3.0 && error > -1.0 && error < 0.0;
}

void propose(Sound& s)
{
    const double error = s.before.loudness_db - s.aim;
    // Near its aim a sound keeps its levels, unless it is near its class's
    // edge as well and not yet where a move would put it.
    const double edge = loudness_tolerance_db(s.entry->cls) - kLeaveWithinDb;
    if (std::fabs(error) < kAimWithinDb
        || (std::fabs(error) < kLeaveWithinDb && std::fabs(s.before.loudness_db - kTargetMedianDb) <= edge))
        return;
    const int wanted = byteForGain(volumeGainDb(s.byte) - error, 127);
    if (error > 0.0)
    {
        // Too loud: the Volume byte alone comes down.
        s.byte = wanted;
        s.after = measureWith(s, s.byte, s.factor);
        settleByte(s, 127);
        return;
    }
    // The Volume byte up to the ceiling.
    s.byte = std::min(wanted, kVolumeCeiling);
    s.after = measureWith(s, s.byte, s.factor);
    settleByte(s, kVolumeCeiling);
    if (settled(s, true))
        return;
    if (!s.lever.empty())
    {
        // The lever takes the rest with the byte at the ceiling; a lever that
        // is not a pure gain there is held back to the most it can give as one
        // (bisected on the factor), or refused.
        if (s.byte != kVolumeCeiling)
        {
            s.byte = kVolumeCeiling;
            s.after = measureWith(s, s.byte, s.factor);
        }
        settleLever(s);
        if (s.factor > 1.0 && (s.residualDb = residualAt(s, s.factor)) > kNeutralResidualDb)
        {
            double good = 1.0, bad = s.factor;
            for (int step = 0; step < 5; ++step)
            {
                const double mid = std::sqrt(good * bad);
                (residualAt(s, mid) <= kNeutralResidualDb ? good : bad) = mid;
            }
            s.factor = good;
            s.residualDb = good > 1.0 ? residualAt(s, good) : -300.0;
            s.after = measureWith(s, s.byte, s.factor);
            s.note = good > 1.0 ? "lever held back: beyond it not a pure gain" : "lever refused: not a pure gain";
        }
        if (settled(s, true))
            return;
        if (s.note.empty())
            s.note = "lever at its top: Volume above the ceiling";
    }
    else
        s.note = "no lever: Volume above the ceiling";
    settleByte(s, 127);
}

std::string leverText(const Sound& s, bool after)
{
    std::string t;
    metapatch_patch_t p = s.original;
    if (after)
        s.lever.apply(p, s.factor);
    for (size_t k = 0; k < s.lever.keys.size(); ++k)
        t += (k ? " " : "") + s.lever.keys[k] + "=" + std::to_string(p.bytes[s.lever.bytes[k]]);
    return t;
}

bool writeFigures(const std::string& path, const std::vector<Sound>& sounds)
{
    std::string out = "#pragma once\n"
                      "// Generated by norva_factory_loudness --apply (tools/factory_loudness). Do not edit.\n"
                      "// Each factory sound's loudness in dB (the median over the seeds of the measure of\n"
                      "// tools/common/factory_loudness.h), in bank order, as the tool left the bank.\n"
                      "inline constexpr double kFactoryLoudnessFigures[] = {\n";
    for (const Sound& s : sounds)
    {
        char line[96];
        std::snprintf(line, sizeof line, "    %.3f, // %d %s\n", s.after.loudness_db, s.entry->slot, s.entry->name);
        out += line;
    }
    out += "};\n";
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    return bs::write_lines(path, lines);
}

double medianOf(const std::vector<Sound>& sounds, bool after)
{
    std::vector<double> v;
    for (const Sound& s : sounds)
        v.push_back(after ? s.after.loudness_db : s.before.loudness_db);
    return median_db(v);
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    const std::string sourcePath = o.root + "/resources/factory_bank/factory_bank.txt";
    const std::string imagePath = o.root + "/resources/generated/factory_bank.cpp";
    const std::string figuresPath = o.root + "/tests/juce/factory_loudness_figures.h";
    static bs::source_t src;
    bs::parse_source(sourcePath, src);
    {
        auto p = std::make_unique<NorvaProcessor>();
        g_outputGain = synth_output_gain((float) p->document.masterVolume * 0.003921569f);
        std::printf("%s; master volume %d: output gain %.4f\n", sourcePath.c_str(), (int) p->document.masterVolume,
                    g_outputGain);
    }
    if (o.atSlot >= 0)
    {
        metapatch_patch_t patch = src.patches[o.atSlot];
        patch_volume_byte(patch) = (uint8_t) o.atByte;
        std::vector<double> perSeed;
        const LoudnessFigures f = measure_factory_sound(patch, &perSeed);
        std::printf("%s at Volume %d: loudness %.2f dB (seeds:", kFactoryLoudness[o.atSlot].name, o.atByte,
                    f.loudness_db);
        for (double l : perSeed)
            std::printf(" %.2f", l);
        std::printf("), held RMS %.2f dBFS, peak %.2f dBFS, clipper %.2f, chord peak %.2f dBFS before the output "
                    "stage\n",
                    f.held_rms_db, f.peak_db, f.clip_envelope, measure_chord_peak_db(patch));
        return 0;
    }

    std::vector<Sound> sounds((size_t) kFactoryLoudnessCount);
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
    {
        Sound& s = sounds[(size_t) i];
        s.entry = &kFactoryLoudness[i];
        s.original = s.patch = src.patches[s.entry->slot];
        if (std::string(s.original.name()) != s.entry->name)
        {
            std::fprintf(stderr, "norva_factory_loudness: slot %d holds \"%s\", the class table \"%s\"\n",
                         s.entry->slot, s.original.name(), s.entry->name);
            return 2;
        }
        if (o.propose)
            s.lever = leverOf(*s.entry, s.original);
        s.byteBefore = s.byte = patch_volume_byte(s.original);
        s.before = s.after = measure_factory_sound(s.original);
        if (loudness_chord_rule(s.entry->cls))
            s.chordBefore = s.chordAfter = measure_chord_peak_db(s.original);
    }
    const double medianBefore = medianOf(sounds, false);

    if (o.propose)
    {
        for (Sound& s : sounds)
        {
            const double tol = loudness_tolerance_db(s.entry->cls);
            const double distance = std::clamp(s.before.loudness_db - medianBefore, -(tol - 1.0), tol - 1.0);
            s.aim = tol > 3.0 ? kTargetMedianDb + distance : kTargetMedianDb;
            // A chord's peak moves with the level: a sound whose chord stands far
            // above its loudness aims low enough to keep the chord under its
            // limit, by the margin where the class's lowest place leaves room for
            // it, else halfway between the two.
            if (loudness_chord_rule(s.entry->cls))
            {
                const double chordTop = kChordPeakLimitDb - (s.chordBefore - s.before.loudness_db);
                const double lowest = kTargetMedianDb - tol;
                s.aim = std::min(s.aim, chordTop - kChordMarginDb >= lowest + kChordMarginDb
                                            ? chordTop - kChordMarginDb
                                            : 0.5 * (lowest + chordTop));
            }
            propose(s);
            s.patch = s.original;
            s.lever.apply(s.patch, s.factor);
            patch_volume_byte(s.patch) = (uint8_t) s.byte;
            if (s.byte != s.byteBefore || s.factor != 1.0)
            {
                s.after = measure_factory_sound(s.patch);
                if (loudness_chord_rule(s.entry->cls))
                    s.chordAfter = measure_chord_peak_db(s.patch);
            }
        }
    }
    const double median = medianOf(sounds, o.propose);

    std::printf("| slot | sound | class | loudness dB | peak dBFS | chord dBFS | Volume |%s\n",
                o.propose ? " loudness after | peak after | chord after | Volume after | lever after |" : "");
    std::printf("|---|---|---|---|---|---|---|%s\n", o.propose ? "---|---|---|---|---|" : "");
    int outside = 0;
    for (const Sound& s : sounds)
    {
        const FactoryLoudnessEntry& e = *s.entry;
        std::printf("| %d | %s | %s | %.2f | %.1f | %.1f | %d |", e.slot, e.name, loudness_class_name(e.cls),
                    s.before.loudness_db, s.before.peak_db, s.chordBefore, s.byteBefore);
        if (o.propose)
            std::printf(" %.2f | %.1f | %.1f | %d | %s |", s.after.loudness_db, s.after.peak_db, s.chordAfter, s.byte,
                        s.factor != 1.0 ? leverText(s, true).c_str() : "");
        const LoudnessFigures& now = o.propose ? s.after : s.before;
        const double chord = o.propose ? s.chordAfter : s.chordBefore;
        const bool out = !loudness_within(e.cls, now.loudness_db, median);
        const bool loudChord = loudness_chord_rule(e.cls) && chord > kChordPeakLimitDb;
        outside += out || loudChord || now.peak_db > 0.0;
        std::printf("%s%s%s%s\n", out ? " OUT OF BOUNDS" : "", loudChord ? " CHORD OVER -1 dBFS" : "",
                    now.peak_db > 0.0 ? " PEAK OVER 0 dBFS" : "", s.note.empty() ? "" : (" (" + s.note + ")").c_str());
    }
    const auto spread = [&](LoudnessClass c, bool after) {
        double lo = 1e9, hi = -1e9;
        for (const Sound& s : sounds)
            if (s.entry->cls == c)
            {
                const double l = after ? s.after.loudness_db : s.before.loudness_db;
                lo = std::min(lo, l);
                hi = std::max(hi, l);
            }
        return std::make_pair(lo, hi);
    };
    for (int pass = 0; pass < (o.propose ? 2 : 1); ++pass)
    {
        const bool after = pass == 1;
        std::printf("%s median %.2f dB;", after ? "after: " : "", after ? median : medianBefore);
        for (LoudnessClass c : { LoudnessClass::Sustained, LoudnessClass::Plucked, LoudnessClass::Sequence,
                                 LoudnessClass::Texture, LoudnessClass::Percussion })
        {
            const auto [lo, hi] = spread(c, after);
            std::printf(" %s %.1f to %.1f;", loudness_class_name(c), lo, hi);
        }
        std::printf("\n");
    }

    if (o.propose)
    {
        int changed = 0;
        for (const Sound& s : sounds)
        {
            if (s.byte == s.byteBefore && s.factor == 1.0)
                continue;
            ++changed;
            std::printf("changed %d %s: Volume %d -> %d", s.entry->slot, s.entry->name, s.byteBefore, s.byte);
            if (s.factor != 1.0)
                std::printf(", %s -> %s (about %+.1f dB; departure from a pure gain %.1f dB)",
                            leverText(s, false).c_str(), leverText(s, true).c_str(),
                            s.after.loudness_db - s.before.loudness_db - volumeGainDb(s.byte)
                                + volumeGainDb(s.byteBefore),
                            s.residualDb);
            std::printf("; loudness %.2f -> %.2f dB, peak %.1f -> %.1f dBFS", s.before.loudness_db, s.after.loudness_db,
                        s.before.peak_db, s.after.peak_db);
            if (loudness_chord_rule(s.entry->cls))
                std::printf(", chord %.1f -> %.1f dBFS", s.chordBefore, s.chordAfter);
            std::printf("\n");
        }
        std::printf("%d sound(s) changed\n", changed);
        // A new document starts with slot 0, which a processor fingerprint pins.
        if (sounds[0].byte != sounds[0].byteBefore || sounds[0].factor != 1.0)
            std::printf("%s changed: after rebuilding, ProcessorMix.SixteenVoicesSameBitsAsBeforeTheSpeedWork prints "
                        "its new hash for tests/juce/processor_mix_fingerprint_test.cpp\n",
                        sounds[0].entry->name);
    }
    std::printf("%d sound(s) out of bounds\n", outside);

    if (o.apply)
    {
        std::vector<std::string> lines = bs::read_lines(sourcePath);
        for (const Sound& s : sounds)
        {
            if (s.byte == 127)
                bs::remove_source_value(lines, s.entry->slot, "general.volume");
            else
                bs::set_source_value(lines, s.entry->slot, "general.volume", std::to_string(s.byte));
            metapatch_patch_t p = s.original;
            s.lever.apply(p, s.factor);
            for (size_t k = 0; k < s.lever.keys.size() && s.factor != 1.0; ++k)
                bs::set_source_value(lines, s.entry->slot, s.lever.keys[k], std::to_string(p.bytes[s.lever.bytes[k]]));
        }
        if (!bs::write_lines(sourcePath, lines))
        {
            std::fprintf(stderr, "norva_factory_loudness: cannot write %s\n", sourcePath.c_str());
            return 1;
        }
        if (!bs::write_generated_image(sourcePath, imagePath))
        {
            std::fprintf(stderr, "norva_factory_loudness: cannot write %s\n", imagePath.c_str());
            return 1;
        }
        if (!writeFigures(figuresPath, sounds))
        {
            std::fprintf(stderr, "norva_factory_loudness: cannot write %s\n", figuresPath.c_str());
            return 1;
        }
        std::printf("wrote %s, %s and %s; rebuild to play and test the new bank\n", sourcePath.c_str(),
                    imagePath.c_str(), figuresPath.c_str());
    }
    return outside > 0 ? 1 : 0;
}
