// What the standalone's autosave costs on the message thread: one document
// write of a bank with all 200 slots in use (distinct sounds and names). The
// state alone (the processor's saved state and its base64 form, as the
// window stores it), and the whole write: the state, the settings file's XML
// and the atomic replace with its fsync, into a folder of the temporary
// directory's file system.
#include "processor/NorvaProcessor.h"
#include "ui/editor/NOESavedFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace
{
std::unique_ptr<NorvaProcessor> fullBank()
{
    auto p = std::make_unique<NorvaProcessor>();
    p->documentLock.lock();
    int used = 0;
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        if (p->document.bank[i].name()[0] != 0)
            ++used;
    for (int i = used; i < SYNTH_BANK_SIZE; ++i)
    {
        p->document.bank[i] = p->document.bank[i % used];
        // A byte of each copy moved, so that no two slots are alike.
        p->document.bank[i].bytes[40] = (uint8_t) (p->document.bank[i].bytes[40] + 1 + i);
    }
    p->documentLock.unlock();
    for (int i = 0; i < SYNTH_BANK_SIZE; ++i)
        p->changeProgramName(i, "Slot " + juce::String(i + 1) + " Work");
    return p;
}

juce::String stateText(NorvaProcessor& p)
{
    juce::MemoryBlock data;
    p.getStateInformation(data);
    return data.toBase64Encoding();
}

void BM_DocumentState(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto p = fullBank();
    size_t size = 0;
    for (auto _ : state)
    {
        const auto text = stateText(*p);
        size = (size_t) text.length();
        benchmark::DoNotOptimize(size);
    }
    state.counters["state_chars"] = (double) size;
}
BENCHMARK(BM_DocumentState)->Unit(benchmark::kMillisecond);

void BM_DocumentWrite(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    auto p = fullBank();
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                            .getNonexistentChildFile("norva_document_write_bench", "");
    folder.createDirectory();
    juce::PropertiesFile::Options options;
    options.millisecondsBeforeSaving = -1;
    juce::PropertiesFile settings(folder.getChildFile("Norva V.settings"), options);
    int flip = 0;
    for (auto _ : state)
    {
        // Every write stores a changed document, as the autosave does.
        p->documentLock.lock();
        p->document.masterVolume = (uint8_t) (100 + (++flip & 1));
        p->documentLock.unlock();
        settings.setValue(NOESavedFiles::stateKey, stateText(*p));
        if (NOESavedFiles::saveIfNeeded(settings).failed())
            state.SkipWithError("the write failed");
    }
    state.counters["file_bytes"] = (double) settings.getFile().getSize();
    settings.setNeedsToBeSaved(false);
    folder.deleteRecursively();
}
BENCHMARK(BM_DocumentWrite)->Unit(benchmark::kMillisecond);
} // namespace
