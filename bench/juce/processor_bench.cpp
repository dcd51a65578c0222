// Real-time factor of NorvaProcessor::processBlock: sixteen voices of the
// default patch held at 48 kHz, 512-sample device blocks (and 44.1 kHz, where
// both converters run), of the patch the processor starts with (the factory
// bank's first), and of each full-load patch at 48 kHz. The counter
// `realtime` is seconds of audio rendered per second of processing.
#include "full_load_patches.h"
#include "patch/default_patch.h"
#include "processor/NorvaProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void run(benchmark::State& state, double rate, const metapatch_patch_t* patch)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int block = 512;
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessor& p = *processor;
    p.documentLock.lock();
    p.document.polyMode = 1;
    p.document.polyphony = 16;
    if (patch != nullptr)
        p.document.currentPatch = *patch;
    p.documentLock.unlock();
    p.setRateAndBufferSizeDetails(rate, block);
    p.prepareToPlay(rate, block);
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    for (int b = 0; b < 100; ++b) // past the start-up mute
    {
        if (b == 60)
            for (int v = 0; v < 16; ++v)
                midi.addEvent(juce::MidiMessage::noteOn(1, 48 + v * 2, (juce::uint8) 100), v);
        buffer.clear();
        p.processBlock(buffer, midi);
        midi.clear();
    }
    for (auto _ : state)
    {
        p.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0)[block - 1]);
    }
    state.counters["realtime"] =
        benchmark::Counter((double) state.iterations() * block / rate, benchmark::Counter::kIsRate);
    int active = 0;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        active += p.engine.voice_active[v];
    state.counters["voices"] = active;
}

void sixteenVoices(benchmark::State& state)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    run(state, (double) state.range(0), &patch);
}

void sixteenVoicesStartUpPatch(benchmark::State& state) { run(state, 48000.0, nullptr); }

void sixteenVoicesFullLoad(benchmark::State& state)
{
    metapatch_patch_t patch{};
    norva_full_load_patch((int) state.range(0), &patch);
    state.SetLabel(norva_full_load_mix_name((int) state.range(0)));
    run(state, 48000.0, &patch);
}
} // namespace

BENCHMARK(sixteenVoices)->Arg(48000)->Arg(44100)->Unit(benchmark::kMicrosecond);
BENCHMARK(sixteenVoicesStartUpPatch)->Unit(benchmark::kMicrosecond);
BENCHMARK(sixteenVoicesFullLoad)->DenseRange(0, NORVA_FULL_LOAD_MIX_COUNT - 1)->Unit(benchmark::kMicrosecond);
