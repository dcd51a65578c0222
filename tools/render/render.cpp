// norva_render: plays a Standard MIDI File or a list of notes through
// NorvaProcessor offline, at a chosen device rate and block size, and writes
// the output as a 32-bit float WAV file.
//
//   norva_render --out out.wav [--rate 48000] [--block 512]
//                [--patch file.syx | --bank-file bank.syx --slot N | --slot N]
//                (--midi file.mid | --note START_MS:KEY:VELOCITY:LENGTH_MS ...)
//                [--tail MS] [--preroll MS] [--mode mono|poly|mpe]
//                [--count-allocations]
//
// The processor is silent for 250 ms after prepare and fades in over the next
// 250 ms; the events are shifted by the pre-roll (500 ms by default) and the
// pre-roll is not written. With --count-allocations every heap allocation made
// inside processBlock is counted, and the tool fails when there was any.
#include "patch/bank_file.h"
#include "patch/patch_file.h"
#include "processor/NorvaProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------------------
// Allocation counting: the tool replaces the C allocator's entry points for
// the whole program and counts calls made while `t_counting` is set.
// (Sanitizer builds keep their own allocator.)
// ---------------------------------------------------------------------------
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__) && defined(__GLIBC__)
#define NORVA_RENDER_COUNTS_MALLOC 1
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);
}
namespace
{
thread_local bool t_counting = false;
thread_local size_t t_calls = 0;
inline void countCall()
{
    if (t_counting)
        ++t_calls;
}
} // namespace
extern "C" {
void* malloc(size_t n)
{
    countCall();
    return __libc_malloc(n);
}
void* calloc(size_t a, size_t b)
{
    countCall();
    return __libc_calloc(a, b);
}
void* realloc(void* p, size_t n)
{
    countCall();
    return __libc_realloc(p, n);
}
void free(void* p)
{
    if (p != nullptr)
        countCall();
    __libc_free(p);
}
void* memalign(size_t a, size_t n)
{
    countCall();
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n)
{
    countCall();
    return __libc_memalign(a, n);
}
int posix_memalign(void** out, size_t a, size_t n)
{
    countCall();
    void* p = __libc_memalign(a, n);
    if (p == nullptr)
        return 12; // ENOMEM
    *out = p;
    return 0;
}
}
#else
namespace
{
thread_local bool t_counting = false;
thread_local size_t t_calls = 0;
} // namespace
#endif

namespace
{
struct NoteSpec
{
    double startMs;
    int key;
    int velocity;
    double lengthMs;
};

struct Options
{
    juce::String out, midiPath, patchPath, bankPath;
    std::vector<NoteSpec> notes;
    double rate = 48000.0;
    int block = 512;
    int slot = -1;
    double tailMs = 1000.0;
    double prerollMs = 500.0;
    int mode = -1;
    bool countAllocations = false;
};

[[noreturn]] void usage(const char* error)
{
    std::fprintf(stderr, "norva_render: %s\n", error);
    std::fprintf(stderr,
                 "usage: norva_render --out FILE.wav [--rate HZ] [--block N] [--patch FILE | [--bank-file FILE] --slot N]\n"
                 "                    (--midi FILE.mid | --note START_MS:KEY:VELOCITY:LENGTH_MS ...)\n"
                 "                    [--tail MS] [--preroll MS] [--mode mono|poly|mpe] [--count-allocations]\n");
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String a = argv[i];
        auto next = [&]() -> juce::String {
            if (i + 1 >= argc)
                usage(("missing value after " + a).toRawUTF8());
            return argv[++i];
        };
        if (a == "--out")
            o.out = next();
        else if (a == "--rate")
            o.rate = next().getDoubleValue();
        else if (a == "--block")
            o.block = next().getIntValue();
        else if (a == "--patch")
            o.patchPath = next();
        else if (a == "--bank-file")
            o.bankPath = next();
        else if (a == "--slot")
            o.slot = next().getIntValue();
        else if (a == "--midi")
            o.midiPath = next();
        else if (a == "--tail")
            o.tailMs = next().getDoubleValue();
        else if (a == "--preroll")
            o.prerollMs = next().getDoubleValue();
        else if (a == "--count-allocations")
            o.countAllocations = true;
        else if (a == "--mode")
        {
            const juce::String m = next();
            o.mode = m == "mono" ? 0 : m == "poly" ? 1 : m == "mpe" ? 2 : -2;
            if (o.mode < 0)
                usage("mode must be mono, poly or mpe");
        }
        else if (a == "--note")
        {
            juce::StringArray parts;
            parts.addTokens(next(), ":", "");
            if (parts.size() != 4)
                usage("a note is START_MS:KEY:VELOCITY:LENGTH_MS");
            o.notes.push_back({ parts[0].getDoubleValue(), parts[1].getIntValue(), parts[2].getIntValue(),
                                parts[3].getDoubleValue() });
        }
        else
            usage(("unknown argument " + a).toRawUTF8());
    }
    if (o.out.isEmpty())
        usage("--out is required");
    if (o.midiPath.isEmpty() && o.notes.empty())
        usage("give --midi or at least one --note");
    if (!(o.rate >= 8000.0 && o.rate <= 384000.0))
        usage("--rate must be 8000..384000");
    if (o.block < 1 || o.block > 8192)
        usage("--block must be 1..8192");
    if (o.slot >= SYNTH_BANK_SIZE || (o.slot < 0 && o.slot != -1))
        usage("--slot must be 0..199");
    if (o.prerollMs < 0.0 || o.tailMs < 0.0)
        usage("--preroll and --tail must not be negative");
    return o;
}

// Events in seconds from the start of the performance.
juce::MidiMessageSequence loadEvents(const Options& o)
{
    juce::MidiMessageSequence seq;
    if (o.midiPath.isNotEmpty())
    {
        juce::FileInputStream in(juce::File::getCurrentWorkingDirectory().getChildFile(o.midiPath));
        juce::MidiFile file;
        if (!in.openedOk() || !file.readFrom(in))
            usage("cannot read the MIDI file");
        file.convertTimestampTicksToSeconds();
        for (int t = 0; t < file.getNumTracks(); ++t)
            seq.addSequence(*file.getTrack(t), 0.0);
        seq.updateMatchedPairs();
    }
    for (const auto& n : o.notes)
    {
        const int key = juce::jlimit(0, 127, n.key);
        const auto vel = (juce::uint8) juce::jlimit(1, 127, n.velocity);
        seq.addEvent(juce::MidiMessage::noteOn(1, key, vel).withTimeStamp(n.startMs / 1000.0));
        seq.addEvent(juce::MidiMessage::noteOff(1, key).withTimeStamp((n.startMs + n.lengthMs) / 1000.0));
    }
    seq.sort();
    return seq;
}

bool readFile(const juce::String& path, juce::MemoryBlock& out)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path).loadFileAsData(out);
}
} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessor& p = *processor;

    if (o.bankPath.isNotEmpty())
    {
        juce::MemoryBlock data;
        auto bank = std::make_unique<metapatch_patch_t[]>(SYNTH_BANK_SIZE);
        for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
            bank[i] = p.document.bank[i];
        if (!readFile(o.bankPath, data)
            || metapatch_read_bank(bank.get(), static_cast<const uint8_t*>(data.getData()), data.getSize()) <= 0)
            usage("cannot read the bank file");
        p.documentLock.lock();
        for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
            p.document.bank[i] = bank[i];
        p.documentLock.unlock();
    }
    if (o.slot >= 0)
        p.loadPatch((uint64_t) o.slot);
    if (o.patchPath.isNotEmpty())
    {
        juce::MemoryBlock data;
        metapatch_patch_t patch;
        if (!readFile(o.patchPath, data)
            || !metapatch_read_patch_file(static_cast<const uint8_t*>(data.getData()), data.getSize(), patch))
            usage("cannot read the patch file");
        p.replacePatch(patch);
    }
    if (o.mode >= 0)
    {
        p.documentLock.lock();
        p.document.polyMode = (uint8_t) o.mode;
        p.documentLock.unlock();
    }

    const juce::MidiMessageSequence events = loadEvents(o);
    const double lastEvent = events.getNumEvents() > 0 ? events.getEndTime() : 0.0;
    const int64_t preroll = (int64_t) std::llround(o.prerollMs * o.rate / 1000.0);
    const int64_t total = preroll + (int64_t) std::llround((lastEvent * 1000.0 + o.tailMs) * o.rate / 1000.0);

    p.setRateAndBufferSizeDetails(o.rate, o.block);
    p.prepareToPlay(o.rate, o.block);
    juce::AudioBuffer<float> buffer(2, o.block);
    juce::AudioBuffer<float> output(2, (int) std::max<int64_t>(0, total - preroll));
    juce::MidiBuffer midi;
    midi.ensureSize(65536);

    bool countingWorks = false;
    if (o.countAllocations)
    {
        // The counter must see a plain allocation, or its zero means nothing.
        t_calls = 0;
        t_counting = true;
        void* volatile probe = std::malloc(24);
        std::free(probe);
        t_counting = false;
        countingWorks = t_calls == 2;
    }

    int next = 0;
    size_t allocations = 0;
    for (int64_t start = 0; start < total; start += o.block)
    {
        const int n = (int) std::min<int64_t>(o.block, total - start);
        buffer.setSize(2, n, false, false, true);
        buffer.clear();
        midi.clear();
        while (next < events.getNumEvents())
        {
            const auto& m = events.getEventPointer(next)->message;
            const int64_t at = preroll + (int64_t) std::llround(m.getTimeStamp() * o.rate);
            if (at >= start + n)
                break;
            if (!m.isMetaEvent())
                midi.addEvent(m, (int) std::max<int64_t>(0, at - start));
            ++next;
        }
        t_calls = 0;
        t_counting = o.countAllocations;
        p.processBlock(buffer, midi);
        t_counting = false;
        allocations += t_calls;
        for (int i = 0; i < n; ++i)
        {
            const int64_t s = start + i - preroll;
            if (s >= 0)
                for (int c = 0; c < 2; ++c)
                    output.setSample(c, (int) s, buffer.getSample(c, i));
        }
    }
    p.releaseResources();

    const juce::File outFile = juce::File::getCurrentWorkingDirectory().getChildFile(o.out);
    outFile.deleteFile();
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream>(outFile);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), o.rate, 2, 32, {}, 0));
    if (writer == nullptr)
        usage("cannot write the WAV file");
    stream.release(); // the writer owns it now
    writer->writeFromAudioSampleBuffer(output, 0, output.getNumSamples());
    writer = nullptr;

    std::printf("rendered %d frames at %.0f Hz, block %d, %llu engine blocks, peak %.6f\n", output.getNumSamples(),
                o.rate, o.block, (unsigned long long) p.engineBlocksRun,
                output.getNumSamples() > 0 ? output.getMagnitude(0, output.getNumSamples()) : 0.0f);
    if (o.countAllocations)
    {
        if (!countingWorks)
        {
            std::printf("heap calls inside processBlock: not counted in this build\n");
            return 0;
        }
        std::printf("heap calls inside processBlock: %zu\n", allocations);
        if (allocations != 0)
            return 1;
    }
    return 0;
}
