// Start-up steps that lie on the standalone's path to its first paint.
// Processor construction: each iteration builds and destroys a processor in
// fresh memory (tens of megabytes, larger than the allocator keeps for reuse),
// as the program does once at start-up.
#include "processor/NorvaProcessor.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void processorConstruction(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    for (auto _ : state)
    {
        auto processor = std::make_unique<NorvaProcessor>();
        benchmark::DoNotOptimize(processor.get());
    }
}
} // namespace

BENCHMARK(processorConstruction)->Unit(benchmark::kMillisecond)->UseRealTime();
