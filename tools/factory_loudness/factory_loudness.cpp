// norva_factory_loudness: measures every factory sound's loudness as a player
// stepping through the bank hears it (tools/common/factory_loudness.h says how)
// and sets each sound's own Volume byte so that the sounds played as notes sit
// within 3 dB of the bank's median, textures and percussion within 6 dB.
//
//   norva_factory_loudness                  the bank built into the program: a table, and
//                                           exit status 1 when a sound is out of its bounds
//   norva_factory_loudness --propose        also the Volume bytes that would bring every
//                                           sound to its place, measured again with them
//   norva_factory_loudness --apply FILE     as --propose, and writes the bytes into the bank
//                                           source (resources/factory_bank/factory_bank.txt)
//   norva_factory_loudness --at SLOT BYTE   one sound measured at another Volume byte
//
// After --apply, regenerate the bank image (norva_factory_bank), rebuild and run
// the tool once more: it then measures the bank the program embeds.
//
// How the bytes are chosen. A voice's output gain and its fade gain both aim
// at (unipolar(Volume) x output gain)^2, capped at 1, so the output follows
// the fourth power of the byte's reading (127 reads 1, below it byte / 128):
// 80 dB per decade, 64 is -24 dB, a step near the top about 0.28 dB, and at
// the default master volume 126 is within 0.03 dB of 127 (the cap). The bytes can
// lower a sound, never raise one already at 127, so the target is the bank's
// median or, where a sound at 127 could not reach it, the level that sound
// can reach (its bound, less a 1 dB margin): the loud sounds come down to the
// quiet ones. A sound played as notes aims at the target; a texture or
// percussion keeps its distance from the median as it was, within 5 of its
// 6 dB. The byte is computed from the mapping and every sound is measured
// again with it; up to three more rounds take up what the output stage and
// the moved median change. No sound's output goes nearer the soft clipper
// than before: the bytes only come down.
#include "patch/bank_file.h"
#include "patch/factory_bank.h"
#include "processor/output_stage.h"
#include "tools/common/factory_loudness.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

using namespace norva::gen;

namespace {

struct Options
{
    bool propose = false;
    std::string applyPath;
    int atSlot = -1, atByte = -1;
};

[[noreturn]] void usage(const std::string& message)
{
    std::fprintf(stderr,
                 "norva_factory_loudness: %s\n"
                 "usage: norva_factory_loudness [--propose | --apply FACTORY_BANK_TXT | --at SLOT BYTE]\n",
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
        else if (a == "--apply" && i + 1 < argc)
        {
            o.propose = true;
            o.applyPath = argv[++i];
        }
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

// Measures every sound, `bytes[i]` as sound i's Volume byte (its own when negative).
// One after another: the renders share the process's random table.
std::vector<LoudnessFigures> measureAll(const std::vector<metapatch_patch_t>& bank, const std::vector<int>& bytes)
{
    std::vector<LoudnessFigures> out((size_t) kFactoryLoudnessCount);
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
    {
        const int slot = kFactoryLoudness[i].slot;
        metapatch_patch_t patch = bank[(size_t) slot];
        const bool own = bytes[(size_t) i] < 0 || bytes[(size_t) i] == patch_volume_byte(patch);
        if (!own)
            patch_volume_byte(patch) = (uint8_t) bytes[(size_t) i];
        out[(size_t) i] = measure_factory_sound(slot, own ? nullptr : &patch);
    }
    return out;
}

std::vector<double> loudnessOf(const std::vector<LoudnessFigures>& f)
{
    std::vector<double> v;
    for (const auto& x : f)
        v.push_back(x.loudness_db);
    return v;
}

// The processor's output gain at the document's master volume.
double g_outputGain = 1.0;

double volumeGainDb(int byte) { return patch_volume_gain_db(byte, g_outputGain); }

// The highest byte whose gain is nearest to `gainDb` (at most 0: 127 is the top).
int byteForGain(double gainDb)
{
    int best = 127;
    for (int b = 126; b >= 1; --b)
        if (std::fabs(volumeGainDb(b) - gainDb) < std::fabs(volumeGainDb(best) - gainDb))
            best = b;
    return best;
}

constexpr double kMarginDb = 1.0;

bool outOfBounds(int i, double loudness, double median)
{
    return !loudness_within(kFactoryLoudness[i].cls, loudness, median);
}

// Writes the bytes into the bank source: each listed sound's `general.volume`
// line is set, added after its `patch` line, or removed at the default 127.
bool applyToSource(const std::string& path, const std::vector<int>& bytes)
{
    std::ifstream in(path);
    if (!in)
    {
        std::fprintf(stderr, "norva_factory_loudness: cannot read %s\n", path.c_str());
        return false;
    }
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    in.close();
    const std::regex patchLine(R"(^patch\s+(\d+)\s+")");
    const std::regex volumeLine(R"(^\s*general\.volume\s*=)");
    std::vector<std::string> out;
    int slot = -1;
    bool written = false;
    for (const std::string& line : lines)
    {
        std::smatch m;
        if (std::regex_search(line, m, patchLine))
        {
            slot = std::stoi(m[1].str());
            written = false;
            out.push_back(line);
            int index = -1;
            for (int i = 0; i < kFactoryLoudnessCount; ++i)
                if (kFactoryLoudness[i].slot == slot)
                    index = i;
            if (index >= 0 && bytes[(size_t) index] != 127)
                out.push_back("    general.volume = " + std::to_string(bytes[(size_t) index]));
            written = index >= 0;
            continue;
        }
        if (written && std::regex_search(line, volumeLine))
            continue; // replaced by the line written above
        if (line.rfind("end", 0) == 0)
            slot = -1;
        out.push_back(line);
    }
    std::ofstream o(path, std::ios::trunc);
    for (const std::string& line : out)
        o << line << '\n';
    o.close();
    if (!o)
    {
        std::fprintf(stderr, "norva_factory_loudness: cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    if (metapatch_load_factory_bank(bank.data()) != METAPATCH_BANK_SIZE)
    {
        std::fprintf(stderr, "norva_factory_loudness: the factory bank does not load\n");
        return 1;
    }
    if (o.atSlot >= 0)
    {
        metapatch_patch_t patch = bank[(size_t) o.atSlot];
        patch_volume_byte(patch) = (uint8_t) o.atByte;
        const LoudnessFigures f = measure_factory_sound(o.atSlot, &patch);
        std::printf("%s at Volume %d: loudness %.2f dB, held RMS %.2f dBFS, peak %.2f dBFS, clipper %.2f\n",
                    kFactoryLoudness[o.atSlot].name, o.atByte, f.loudness_db, f.held_rms_db, f.peak_db,
                    f.clip_envelope);
        return 0;
    }
    {
        auto p = std::make_unique<NorvaProcessor>();
        g_outputGain = synth_output_gain((float) p->document.masterVolume * 0.003921569f);
        std::printf("master volume %d: output gain %.4f\n", (int) p->document.masterVolume, g_outputGain);
    }
    std::vector<int> before((size_t) kFactoryLoudnessCount);
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
        before[(size_t) i] = patch_volume_byte(bank[(size_t) kFactoryLoudness[i].slot]);

    const std::vector<LoudnessFigures> measured = measureAll(bank, before);
    const double median = median_db(loudnessOf(measured));

    std::vector<int> after = before;
    std::vector<LoudnessFigures> remeasured = measured;
    double newMedian = median;
    if (o.propose)
    {
        // Each sound's loudness at byte 127, and the target it can reach.
        std::vector<double> top((size_t) kFactoryLoudnessCount);
        double target = median;
        for (int i = 0; i < kFactoryLoudnessCount; ++i)
        {
            top[(size_t) i] = measured[(size_t) i].loudness_db - volumeGainDb(before[(size_t) i]);
            if (kFactoryLoudness[i].cls == LoudnessClass::Unmatched)
                continue;
            target = std::min(target, top[(size_t) i] + loudness_tolerance_db(kFactoryLoudness[i].cls) - kMarginDb);
        }
        std::vector<double> aim((size_t) kFactoryLoudnessCount);
        for (int i = 0; i < kFactoryLoudnessCount; ++i)
        {
            const double tol = loudness_tolerance_db(kFactoryLoudness[i].cls);
            if (kFactoryLoudness[i].cls == LoudnessClass::Unmatched)
            {
                aim[(size_t) i] = std::min(measured[(size_t) i].loudness_db, target);
                after[(size_t) i] = byteForGain(aim[(size_t) i] - top[(size_t) i]);
                continue;
            }
            aim[(size_t) i] = tol > 3.0 ? target + std::clamp(measured[(size_t) i].loudness_db - median,
                                                              -(tol - kMarginDb), tol - kMarginDb)
                                        : target;
            after[(size_t) i] = byteForGain(aim[(size_t) i] - top[(size_t) i]);
        }
        // The output stage and the moved median: measure again, correct by what is left.
        for (int round = 0; round < 3; ++round)
        {
            remeasured = measureAll(bank, after);
            newMedian = median_db(loudnessOf(remeasured));
            std::printf("round %d: median %.2f dB (target %.2f)\n", round + 1, newMedian, target);
            bool changed = false;
            for (int i = 0; i < kFactoryLoudnessCount; ++i)
            {
                const double error = remeasured[(size_t) i].loudness_db - aim[(size_t) i];
                if (std::fabs(error) < 0.5)
                    continue;
                const int b = byteForGain(volumeGainDb(after[(size_t) i]) - error);
                changed = changed || b != after[(size_t) i];
                after[(size_t) i] = b;
            }
            if (!changed)
                break;
        }
    }

    std::printf("| slot | sound | class | loudness dB | held RMS dBFS | peak dBFS | clipper | Volume |%s\n",
                o.propose ? " loudness after | held RMS after | peak after | clipper after | Volume after |" : "");
    std::printf("|---|---|---|---|---|---|---|---|%s\n", o.propose ? "---|---|---|---|---|" : "");
    int outside = 0;
    for (int i = 0; i < kFactoryLoudnessCount; ++i)
    {
        const FactoryLoudnessEntry& e = kFactoryLoudness[i];
        const LoudnessFigures& a = measured[(size_t) i];
        std::printf("| %d | %s | %s | %.1f | %.1f | %.1f | %.2f | %d |", e.slot, e.name, loudness_class_name(e.cls),
                    a.loudness_db, a.held_rms_db, a.peak_db, a.clip_envelope, before[(size_t) i]);
        const LoudnessFigures& b = remeasured[(size_t) i];
        if (o.propose)
            std::printf(" %.1f | %.1f | %.1f | %.2f | %d |", b.loudness_db, b.held_rms_db, b.peak_db, b.clip_envelope,
                        after[(size_t) i]);
        const bool out = outOfBounds(i, b.loudness_db, newMedian);
        outside += out;
        std::printf("%s\n", out ? " OUT OF BOUNDS" : "");
    }
    const auto spread = [](const std::vector<LoudnessFigures>& f, bool tight) {
        double lo = 1e9, hi = -1e9;
        for (int i = 0; i < kFactoryLoudnessCount; ++i)
            if (kFactoryLoudness[i].cls != LoudnessClass::Unmatched
                && (loudness_tolerance_db(kFactoryLoudness[i].cls) <= 3.0) == tight)
            {
                lo = std::min(lo, f[(size_t) i].loudness_db);
                hi = std::max(hi, f[(size_t) i].loudness_db);
            }
        return std::make_pair(lo, hi);
    };
    const auto s0 = spread(measured, true), t0 = spread(measured, false);
    std::printf("median %.2f dB; notes %.1f to %.1f, textures and percussion %.1f to %.1f\n", median, s0.first,
                s0.second, t0.first, t0.second);
    if (o.propose)
    {
        const auto s1 = spread(remeasured, true), t1 = spread(remeasured, false);
        std::printf("after: median %.2f dB; notes %.1f to %.1f, textures and percussion %.1f to %.1f\n", newMedian,
                    s1.first, s1.second, t1.first, t1.second);
    }
    std::printf("%d sound(s) out of bounds\n", outside);
    if (!o.applyPath.empty())
    {
        if (!applyToSource(o.applyPath, after))
            return 1;
        std::printf("wrote the Volume bytes into %s; regenerate the bank image with norva_factory_bank\n",
                    o.applyPath.c_str());
    }
    return outside > 0 ? 1 : 0;
}
