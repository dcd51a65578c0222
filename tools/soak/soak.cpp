// norva_soak: plays many patches through the real processor with random MIDI
// and checks the engine as a whole: no non-finite sample, no runaway level,
// no heap call on the audio path, no block that costs more CPU time than
// its own duration.
//
//   norva_soak [--patches N] [--seconds S] [--seed N] [--only I] [--out DIR]
//              [--peak-db DB] [--replays N] [--replay-all] [--fail-slow]
//              [--quiet]
//
// Patch i (from 0) is, by i mod 3: a randomized patch; a randomized patch with
// random bytes written over it (values beyond their types, bit 7 set,
// invalid type codes); factory bank slot (i / 3) mod 200. Each plays S
// seconds (default 1) of a random MIDI stream (chords up to 16 voices, pitch
// bend, pressure, controllers, program changes, tuning messages, clock) at a
// random device rate (44.1, 48 or 96 kHz) and block size. Everything about
// patch i follows from (seed, i), so `--only I` replays it.
//
// The processor runs without its output stage, so the level measured is the
// engine's. A block's time is the thread's CPU time; a patch with a block
// slower than real time is played again (each play starts from a new
// processor, so a replay plays the same samples) and each block keeps its
// least time.
// A failing patch is written to DIR as soak_<seed>_<i>.norvaoxe-patch
// with its MIDI as soak_<seed>_<i>.mid and the settings in soak_<seed>_<i>.txt
// (play them again with norva_render --raw). Exit status: 0 when every patch
// passed, 1 when one failed, 2 for bad arguments.
#include "base/random_table.h"
#include "patch/default_patch.h"
#include "patch/factory_bank.h"
#include "patch/load_estimate.h"
#include "patch/patch_file.h"
#include "patch/randomizer.h"
#include "processor/NorvaProcessor.h"
#include "tools/common/heap_calls.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <ctime>
#include <sys/resource.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
struct Options
{
    int patches = 100;
    double seconds = 1.0;
    uint32_t seed = 1;
    int only = -1;
    std::string out = ".";
    double peakDb = 24.0;
    int replays = 2;
    bool replayAll = false;
    bool failSlow = false;
    bool quiet = false;
};

const char* const kUsage =
    "usage: norva_soak [--patches N] [--seconds S] [--seed N] [--only I] [--out DIR]\n"
    "                  [--peak-db DB] [--replays N] [--replay-all] [--fail-slow] [--quiet]\n"
    "  --patches N   patches to play, 1..1000000 (default 100)\n"
    "  --seconds S   audio per patch, 0.05..60 (default 1)\n"
    "  --seed N      seed of everything random (default 1)\n"
    "  --only I      play patch I alone\n"
    "  --out DIR     where failing patches are written (default .)\n"
    "  --peak-db DB  highest level allowed before the output stage (default 24 dBFS)\n"
    "  --replays N   when a block took longer than its own duration, play the\n"
    "                patch again up to N times and keep each block's least time\n"
    "                (default 2; 0..10)\n"
    "  --replay-all  play every patch twice; fail when the two differ\n"
    "  --fail-slow   also fail when a block took longer than its own duration\n"
    "  --quiet       print failures and the summary only\n";

[[noreturn]] void usageError(const std::string& message)
{
    std::fprintf(stderr, "norva_soak: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

double number(const char* text, const char* name, double low, double high)
{
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(v) || v < low || v > high)
        usageError(std::string("bad value for ") + name + ": " + text);
    return v;
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usageError("missing value for " + a);
            return argv[++i];
        };
        if (a == "--help" || a == "-h")
        {
            std::fputs(kUsage, stdout);
            std::exit(0);
        }
        else if (a == "--patches")
            o.patches = (int) number(value(), "--patches", 1, 1000000);
        else if (a == "--seconds")
            o.seconds = number(value(), "--seconds", 0.05, 60.0);
        else if (a == "--seed")
            o.seed = (uint32_t) number(value(), "--seed", 0, 4294967295.0);
        else if (a == "--only")
            o.only = (int) number(value(), "--only", 0, 999999);
        else if (a == "--out")
            o.out = value();
        else if (a == "--peak-db")
            o.peakDb = number(value(), "--peak-db", -60.0, 200.0);
        else if (a == "--replays")
            o.replays = (int) number(value(), "--replays", 0, 10);
        else if (a == "--replay-all")
            o.replayAll = true;
        else if (a == "--fail-slow")
            o.failSlow = true;
        else if (a == "--quiet")
            o.quiet = true;
        else
            usageError("unknown argument " + a);
    }
    return o;
}

// ---------------------------------------------------------------------------
// Patches
// ---------------------------------------------------------------------------
enum class Source { randomized, mutated, factory };

const char* sourceName(Source s)
{
    return s == Source::randomized ? "randomized" : s == Source::mutated ? "mutated" : "factory";
}

metapatch_patch_t makePatch(int index, Source source, std::mt19937& rng, const metapatch_patch_t* factory)
{
    metapatch_patch_t p;
    if (source == Source::factory)
        return factory[(index / 3) % 200];
    metapatch_make_empty_patch(&p);
    metapatch_randomize(&p);
    if (source == Source::mutated)
    {
        // Random bytes over random positions: values beyond their types, bit 7
        // set (modulated-slot references in a live image), invalid type codes.
        const int count = 1 + (int) (rng() % 64);
        for (int k = 0; k < count; ++k)
            p.bytes[rng() % 960] = (uint8_t) rng();
        for (int k = 0; k < 3; ++k)
            if (rng() % 4 == 0)
                p.bytes[128 + 20 * (rng() % 3)] = (uint8_t) (54 + rng() % 202); // oscillator type
        if (rng() % 4 == 0)
            p.bytes[188 + 20 * (rng() % 5)] = (uint8_t) (36 + rng() % 220); // effect type
    }
    return p;
}

// ---------------------------------------------------------------------------
// MIDI
// ---------------------------------------------------------------------------
struct MidiEvent
{
    int64_t frame;
    std::vector<uint8_t> bytes;
};

// A random performance over `frames` device frames.
std::vector<MidiEvent> makeMidi(std::mt19937& rng, int64_t frames, double rate, int mode)
{
    std::vector<MidiEvent> ev;
    auto at = [&](int64_t f, std::initializer_list<uint8_t> b) { ev.push_back({f, std::vector<uint8_t>(b)}); };
    auto pick = [&](int n) { return (int) (rng() % (uint32_t) n); };
    std::vector<std::pair<int, int>> held; // key, channel
    const int64_t step = std::max<int64_t>(1, (int64_t) (rate * 0.01)); // one decision per 10 ms
    bool clockRunning = false;
    for (int64_t f = 0; f < frames; f += step)
    {
        const int r = pick(1000);
        const int channel = mode == 2 ? 1 + pick(15) : 0;
        if (r < 60 && held.size() < 24)
        {
            // A chord of 1..16 notes.
            const int n = 1 + pick(r < 10 ? 16 : 4);
            const int root = 24 + pick(80);
            for (int k = 0; k < n; ++k)
            {
                const int key = std::clamp(root + pick(24), 0, 127);
                const int ch = mode == 2 ? 1 + pick(15) : channel;
                at(f, {(uint8_t) (0x90 | ch), (uint8_t) key, (uint8_t) (1 + pick(127))});
                held.push_back({key, ch});
            }
        }
        else if (r < 120 && !held.empty())
        {
            const size_t k = (size_t) pick((int) held.size());
            at(f, {(uint8_t) (0x80 | held[k].second), (uint8_t) held[k].first, (uint8_t) pick(128)});
            held.erase(held.begin() + (long) k);
        }
        else if (r < 250)
            at(f, {(uint8_t) (0xE0 | channel), (uint8_t) pick(128), (uint8_t) pick(128)});
        else if (r < 300)
            at(f, {(uint8_t) (0xD0 | channel), (uint8_t) pick(128)});
        else if (r < 330 && !held.empty())
            at(f, {(uint8_t) (0xA0 | channel), (uint8_t) held[0].first, (uint8_t) pick(128)});
        else if (r < 420)
        {
            static const uint8_t controllers[] = {1, 2, 4, 7, 11, 64, 74, 16, 17, 18, 19, 120, 121, 123, 126, 127};
            const uint8_t cc = controllers[pick((int) sizeof controllers)];
            at(f, {(uint8_t) (0xB0 | channel), cc, (uint8_t) pick(128)});
            if (cc == 120 || cc == 123)
                held.clear();
        }
        else if (r < 422)
            at(f, {(uint8_t) (0xC0 | channel), (uint8_t) pick(128)}); // loads a bank slot
        else if (r < 430)
        {
            // MPE configuration: RPN 6 on the manager channel.
            at(f, {0xB0, 101, 0});
            at(f, {0xB0, 100, 6});
            at(f, {0xB0, 6, (uint8_t) pick(16)});
        }
        else if (r < 445)
        {
            // Single-note tuning change, real time, 1..4 keys.
            std::vector<uint8_t> b = {0xF0, 0x7F, 0x7F, 0x08, 0x02, (uint8_t) pick(128)};
            const int n = 1 + pick(4);
            b.push_back((uint8_t) n);
            for (int k = 0; k < n; ++k)
                for (int j = 0; j < 4; ++j)
                    b.push_back((uint8_t) pick(128));
            b.push_back(0xF7);
            ev.push_back({f, b});
        }
        else if (r < 448)
        {
            // Bulk tuning dump with random entries (and a random checksum).
            std::vector<uint8_t> b = {0xF0, 0x7E, 0x7F, 0x08, 0x01, (uint8_t) pick(128)};
            for (int k = 0; k < 16; ++k)
                b.push_back((uint8_t) (32 + pick(90)));
            for (int k = 0; k < 128 * 3; ++k)
                b.push_back((uint8_t) pick(128));
            b.push_back((uint8_t) pick(128));
            b.push_back(0xF7);
            ev.push_back({f, b});
        }
        else if (r < 460)
        {
            at(f, {clockRunning ? (uint8_t) 0xFC : (uint8_t) (pick(2) ? 0xFA : 0xFB)});
            clockRunning = !clockRunning;
        }
        if (clockRunning)
            at(f, {0xF8});
    }
    for (const auto& [key, ch] : held)
        at(frames - 1, {(uint8_t) (0x80 | ch), (uint8_t) key, 0});
    std::stable_sort(ev.begin(), ev.end(), [](const MidiEvent& a, const MidiEvent& b) { return a.frame < b.frame; });
    return ev;
}

// ---------------------------------------------------------------------------
// One patch
// ---------------------------------------------------------------------------
// CPU time of the calling thread: what a block costs on one core, whatever
// else the machine is doing (wall-clock time would count preemption).
double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

struct Result
{
    uint64_t nonFinite = 0;
    float peak = 0.0f;
    size_t heapCalls = 0;
    double slowestBlockRatio = 0.0; // time taken / block duration
    double meanBlockRatio = 0.0;
    std::vector<double> blockRatios;  // per block, in order
    uint64_t fingerprint = 0;         // of every output sample, to check replays
    std::vector<uint64_t> blockPrints; // the fingerprint after each block
    int plays = 1;
    bool replayDiffers = false;
};

Result play(NorvaProcessor& p, const juce::MemoryBlock& initialState, const metapatch_patch_t& patch, const std::vector<MidiEvent>& midi, double rate,
            int block, int64_t frames, int mode, bool countHeap)
{
    Result r;
    // Every patch starts from the same document: tuning dumps and program
    // changes of the previous patch must not carry over.
    p.setStateInformation(initialState.getData(), (int) initialState.getSize());
    {
        p.documentLock.lock();
        p.document.polyMode = (uint8_t) mode;
        p.document.polyphony = 16;
        p.documentLock.unlock();
    }
    p.setPlayConfigDetails(2, 2, rate, block);
    p.prepareToPlay(rate, block);
    p.replacePatch(patch);
    p.requestPatchChange(); // every voice rebuilt from this patch

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer mb;
    mb.ensureSize(1 << 16);
    // Pre-roll, not measured: the processor is silent for 250 ms after prepare
    // and fades in over the next 250 ms, and the patch swap (every module
    // built and its memory cleared) happens here.
    for (int64_t f = 0; f < (int64_t) (0.5 * rate) + block; f += block)
    {
        mb.clear();
        buffer.clear();
        p.processBlock(buffer, mb);
    }
    // An engine block renders 1 ms at once, so a device block shorter than
    // that is measured against the engine block it may have to run.
    const double engineBlockSeconds = (double) SYNTH_BLOCK_SIZE / SYNTH_SAMPLE_RATE;
    size_t next = 0;
    double total = 0.0;
    int blocks = 0;
    r.fingerprint = 0xCBF29CE484222325ull;
    r.blockRatios.reserve((size_t) (frames / block + 1));
    r.blockPrints.reserve((size_t) (frames / block + 1));
    for (int64_t f = 0; f < frames; f += block)
    {
        const int n = (int) std::min<int64_t>(block, frames - f);
        mb.clear();
        std::string statuses;
        while (next < midi.size() && midi[next].frame < f + n)
        {
            if (std::getenv("NORVA_SOAK_DEBUG"))
            {
                char h[8];
                std::snprintf(h, sizeof h, "%02X ", midi[next].bytes[0]);
                statuses += h;
            }
            mb.addEvent(midi[next].bytes.data(), (int) midi[next].bytes.size(), (int) (midi[next].frame - f));
            ++next;
        }
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        const uint64_t swapsBefore = p.patchSwapsDone;
        rusage ru0{};
        getrusage(RUSAGE_THREAD, &ru0);
        const double t0 = threadSeconds();
        if (countHeap)
            norva::tools::heap_calls_begin();
        p.processBlock(buffer, mb);
        if (countHeap)
            r.heapCalls += norva::tools::heap_calls_end();
        const double took = threadSeconds() - t0;
        if (std::getenv("NORVA_SOAK_DEBUG") && took > std::max((double) n / rate, 0.001))
        {
            rusage ru1{};
            getrusage(RUSAGE_THREAD, &ru1);
            std::fprintf(stderr, "slow block at frame %lld (%d frames): %.2f ms, patch swap %s, page faults %ld, midi %s\n",
                         (long long) f, n, took * 1000.0, p.patchSwapsDone != swapsBefore ? "yes" : "no",
                         ru1.ru_minflt - ru0.ru_minflt, statuses.c_str());
        }
        const double ratio = took / std::max((double) n / rate, engineBlockSeconds);
        r.slowestBlockRatio = std::max(r.slowestBlockRatio, ratio);
        r.blockRatios.push_back(ratio);
        total += ratio;
        ++blocks;
        for (int c = 0; c < 2; ++c)
        {
            const float* x = buffer.getReadPointer(c);
            for (int i = 0; i < n; ++i)
            {
                uint32_t bits;
                std::memcpy(&bits, &x[i], sizeof bits);
                r.fingerprint = (r.fingerprint ^ bits) * 0x100000001B3ull;
                if (!std::isfinite(x[i]))
                    ++r.nonFinite;
                else
                    r.peak = std::max(r.peak, std::fabs(x[i]));
            }
        }
        p.deliverPendingNotifications();
        r.blockPrints.push_back(r.fingerprint);
    }
    r.meanBlockRatio = blocks > 0 ? total / blocks : 0.0;
    p.releaseResources();
    return r;
}

void writeReproducer(const Options& o, int index, const metapatch_patch_t& patch, const std::vector<MidiEvent>& midi,
                     double rate, int block, int mode, const char* why)
{
    const std::string stem = o.out + "/soak_" + std::to_string(o.seed) + "_" + std::to_string(index);
    std::vector<uint8_t> file;
    metapatch_write_patch_file(patch, file);
    juce::File(stem + ".norvaoxe-patch").replaceWithData(file.data(), file.size());

    // One track at 960 ticks per quarter note and 120 BPM: 1920 ticks a second.
    juce::MidiMessageSequence track;
    for (const MidiEvent& e : midi)
        track.addEvent(juce::MidiMessage(e.bytes.data(), (int) e.bytes.size(), (double) e.frame / rate * 1920.0));
    juce::MidiFile mf;
    mf.setTicksPerQuarterNote(960);
    mf.addTrack(track);
    juce::FileOutputStream out(juce::File(stem + ".mid"));
    if (out.openedOk())
    {
        out.setPosition(0);
        out.truncate();
        mf.writeTo(out);
    }
    const std::string info = std::string("why: ") + why + "\nrate: " + std::to_string((int) rate)
                             + "\nblock: " + std::to_string(block) + "\nmode: " + std::to_string(mode)
                             + "\nreplay: norva_render --raw --patch " + stem + ".norvaoxe-patch --midi " + stem
                             + ".mid --rate " + std::to_string((int) rate) + " --block " + std::to_string(block)
                             + " --mode " + (mode == 0 ? "mono" : mode == 1 ? "poly" : "mpe") + " --out out.wav\n";
    juce::File(stem + ".txt").replaceWithText(info);
}
} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    juce::ScopedJuceInitialiser_GUI juce; // the processor's broadcasters need a message manager
    juce::File(o.out).createDirectory();
    auto processor = std::make_unique<NorvaProcessor>();
    processor->outputStage = NorvaProcessor::OutputStage::never;
    juce::MemoryBlock initialState;
    processor->getStateInformation(initialState);
    std::vector<metapatch_patch_t> factory(200);
    metapatch_load_factory_bank(factory.data());

    const bool countHeap = norva::tools::heap_calls_counted();
    const float peakLimit = (float) std::pow(10.0, o.peakDb / 20.0);
    static const double rates[] = {44100.0, 48000.0, 96000.0};
    static const int blocks[] = {16, 32, 64, 100, 128, 256, 441, 512, 1024, 2048};

    int failed = 0, played = 0;
    uint64_t nonFiniteTotal = 0;
    size_t heapTotal = 0;
    float worstPeak = 0.0f;
    double slowest = 0.0;
    for (int i = o.only >= 0 ? o.only : 0; i < (o.only >= 0 ? o.only + 1 : o.patches); ++i)
    {
        // Everything about patch i follows from (seed, i), so a replay plays
        // the very same patch and MIDI from the very same state.
        metapatch_patch_t patch{};
        double rate = 0.0;
        int block = 0, mode = 0;
        std::vector<MidiEvent> midi;
        Source source = Source::randomized;
        auto playOnce = [&]() {
            std::mt19937 rng(o.seed * 1000003u + (uint32_t) i);
            source = (Source) (i % 3);
            // The randomizer draws from the shared random table, which the engine
            // reads too: load it from this patch's generator so that --only
            // replays the same patch.
            uint32_t table[synth_random_table_size];
            for (uint32_t& v : table)
                v = rng();
            synth_random_table_preload(table, 0);
            synth_random_generator_set_state(((uint64_t) o.seed << 20) ^ (uint64_t) i);
            patch = makePatch(i, source, rng, factory.data());
            rate = rates[rng() % 3];
            block = blocks[rng() % (sizeof blocks / sizeof blocks[0])];
            mode = (int) (rng() % 3);
            const int64_t frames = (int64_t) (o.seconds * rate);
            midi = makeMidi(rng, frames, rate, mode);
            // A new processor each time: the engine's MIDI state (mode
            // override, channel controllers, voice allocation) must not carry
            // over from the patch before, so that a play can be replayed.
            processor = std::make_unique<NorvaProcessor>();
            processor->outputStage = NorvaProcessor::OutputStage::never;
            return play(*processor, initialState, patch, midi, rate, block, frames, mode, countHeap);
        };
        Result r = playOnce();
        // A block's CPU time also counts what the machine did meanwhile (the
        // hypervisor taking the core, interrupts): a slow block is timed again
        // in replays of the same patch and keeps its least time, so only a
        // block that is slow every time counts.
        while ((r.slowestBlockRatio > 1.0 && r.plays <= o.replays) || (o.replayAll && r.plays == 1))
        {
            const Result again = playOnce();
            if (again.blockPrints != r.blockPrints)
            {
                r.replayDiffers = true;
                break;
            }
            r.slowestBlockRatio = 0.0;
            for (size_t b = 0; b < r.blockRatios.size(); ++b)
            {
                r.blockRatios[b] = std::min(r.blockRatios[b], again.blockRatios[b]);
                r.slowestBlockRatio = std::max(r.slowestBlockRatio, r.blockRatios[b]);
            }
            ++r.plays;
        }
        ++played;
        const float peakDb = r.peak > 0.0f ? 20.0f * std::log10(r.peak) : -200.0f;
        const char* why = r.nonFinite > 0          ? "non-finite samples"
                          : r.replayDiffers        ? "a replay of the patch played other samples"
                          : r.peak > peakLimit     ? "level above the limit"
                          : r.heapCalls > 0        ? "heap calls on the audio path"
                          : o.failSlow && r.slowestBlockRatio > 1.0 ? "a block slower than real time"
                                                                    : nullptr;
        if (why != nullptr)
        {
            ++failed;
            writeReproducer(o, i, patch, midi, rate, block, mode, why);
        }
        if (why != nullptr || !o.quiet)
            std::printf("%s patch %d (%s, %.0f Hz, block %d, mode %d): non-finite %llu, peak %.1f dBFS, heap calls %zu, "
                        "slowest block %.3f of real time (%d plays), load %.0f %%%s%s\n",
                        why ? "FAIL" : "ok", i, sourceName(source), rate, block, mode,
                        (unsigned long long) r.nonFinite, (double) peakDb, r.heapCalls, r.slowestBlockRatio, r.plays,
                        (double) metapatch_estimate_load(&patch),
                        why ? ": " : "", why ? why : "");
        nonFiniteTotal += r.nonFinite;
        heapTotal += r.heapCalls;
        worstPeak = std::max(worstPeak, r.peak);
        slowest = std::max(slowest, r.slowestBlockRatio);
    }
    std::printf("soak: %d patches, %d failed; non-finite samples %llu; loudest %.1f dBFS; heap calls %s; "
                "slowest block %.3f of real time\n",
                played, failed, (unsigned long long) nonFiniteTotal,
                worstPeak > 0.0f ? 20.0 * std::log10((double) worstPeak) : -200.0,
                countHeap ? std::to_string(heapTotal).c_str() : "not counted", slowest);
    return failed > 0 ? 1 : 0;
}
