// What judging a settings file costs at start-up, for files made to be slow:
// a value of references, elements by the million, a tag of many attributes,
// deep nesting; beside a real file holding a whole bank. Each should take
// time in proportion to its size (bytes_per_second about the same for all).
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"
#include "support/repeated_text.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
using norva::test::repeated;

std::string fileWith(const juce::String& key, const juce::String& value)
{
    juce::StringPairArray values(false);
    values.set("shouldMuteInput", "1");
    values.set("audioSetup", "");
    values.set(key, value);
    const auto text = NOESavedFiles::settingsFileText(values);
    return { static_cast<const char*>(text.getData()), text.getSize() };
}

std::string hostileText(int which, size_t bytes)
{
    switch (which)
    {
        case 0: return fileWith("keyOfANewerVersion", juce::String(repeated("<", bytes / 4))); // "&lt;" each
        case 1: return "<PROPERTIES>" + repeated("<V/>", bytes / 4) + "</PROPERTIES>";
        case 2:
        {
            std::string t = "<PROPERTIES";
            for (size_t i = 0; t.size() < bytes; ++i)
                t += " n" + std::to_string(i) + "=\"\"";
            return t + "/>";
        }
        case 3: return "<PROPERTIES>" + repeated("<a>", bytes / 7) + repeated("</a>", bytes / 7) + "</PROPERTIES>";
        default:
        {
            // A real file: a state value of this size (JUCE's base64 of arbitrary bytes).
            juce::MemoryBlock state(bytes * 3 / 4);
            std::memcpy(state.getData(), "VC2!", 4);
            for (size_t i = 4; i < state.getSize(); ++i)
                state[i] = (char) (i * 2654435761u >> 13);
            return fileWith(NOESavedFiles::stateKey, state.toBase64Encoding());
        }
    }
}

const char* const names[] = { "references", "empty elements", "attributes", "nesting", "state value" };

void BM_SettingsJudgement(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const auto text = hostileText((int) state.range(0), (size_t) state.range(1));
    bool sound = false;
    for (auto _ : state)
    {
        sound = NOESettings::settingsTextIsSound(text.data(), text.size(), NOESettings::standaloneKeys());
        benchmark::DoNotOptimize(sound);
    }
    state.SetLabel(std::string(names[state.range(0)]) + (sound ? ", sound" : ", set aside"));
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.size());
}
BENCHMARK(BM_SettingsJudgement)
    ->ArgsProduct({ { 0, 1, 2, 3, 4 }, { 1 << 20, 16 << 20, 60 << 20 } })
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
} // namespace
