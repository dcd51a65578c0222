// The costliest device block (512 samples at 48 kHz) of a held chord (keys
// 48/55/60/64, Round Sub, poly) when a burst of messages comes at one
// instant: controller values across the 16 channels (controllers 0-119, as
// a sequencer chases them at playback start) with a zero-length note after
// every 16 values. `change` 1: a program change comes just before the burst,
// so the burst waits while the voices fade; 0: the burst alone. `carried` 1:
// the burst comes in a 16-sample device block that reaches no engine block,
// so the processor keeps it for the next block. The manual time is the
// costliest block from the burst's to the last one the queue drains in.
//
// For instruction counts run one case under callgrind (each measured block
// is dumped on its own) and take the largest dump:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredBlock*'
//            build/bench/norva_bench --benchmark_filter='midiBurst/burst:2000/change:1/carried:0/'
#include "processor/NorvaProcessor.h"

#include <benchmark/benchmark.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else
#define CALLGRIND_DUMP_STATS_AT(x)
#endif

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <memory>

namespace
{
constexpr int kBlock = 512;

__attribute__((noinline)) void measuredBlock(NorvaProcessor& p, juce::AudioBuffer<float>& buffer,
                                             juce::MidiBuffer& midi)
{
    p.processBlock(buffer, midi);
}

void addBurst(juce::MidiBuffer& midi, int size)
{
    int sent = 0;
    for (int i = 0; sent < size; ++i)
    {
        const int channel = i % 16, cc = (i / 16) % 120;
        const juce::uint8 value[3] = { (juce::uint8) (0xB0 | channel), (juce::uint8) cc, (juce::uint8) (i & 127) };
        midi.addEvent(value, 3, 0);
        ++sent;
        if (i % 16 == 15 && sent + 2 <= size)
        {
            const juce::uint8 key = (juce::uint8) (72 + (i / 16) % 24);
            const juce::uint8 on[3] = { 0x90, key, 90 }, off[3] = { 0x80, key, 0 };
            midi.addEvent(on, 3, 0);
            midi.addEvent(off, 3, 0);
            sent += 2;
        }
    }
}

// A processor in poly mode past its start-up mute, holding a chord of `keys`
// (Round Sub) from its 60th device block on, 100 blocks in.
std::unique_ptr<NorvaProcessor> holdingChord(std::initializer_list<int> keys, juce::AudioBuffer<float>& buffer,
                                             juce::MidiBuffer& midi)
{
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessor& p = *processor;
    p.documentLock.lock();
    p.document.polyMode = 1;
    p.document.polyphony = 16;
    p.documentLock.unlock();
    p.setRateAndBufferSizeDetails(48000.0, kBlock);
    p.prepareToPlay(48000.0, kBlock);
    for (int b = 0; b < 100; ++b)
    {
        if (b == 60)
            for (const int key : keys)
                midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8) 100), 0);
        buffer.clear();
        p.processBlock(buffer, midi);
        midi.clear();
    }
    return processor;
}

// The costliest device block (seconds) from the one `midi` comes in (of
// `first` samples) to the last one the queue drains in.
double costliestBlock(NorvaProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi, int first)
{
    double worst = 0.0;
    for (int b = 0; b < 200 && (b == 0 || p.midiTimeline.keptMessages() > 0 || b < 60); ++b)
    {
        buffer.setSize(2, b == 0 ? first : kBlock, false, false, true);
        buffer.clear();
        const auto t0 = std::chrono::steady_clock::now();
        measuredBlock(p, buffer, midi);
        const auto t1 = std::chrono::steady_clock::now();
        CALLGRIND_DUMP_STATS_AT("measured block");
        worst = std::max(worst, std::chrono::duration<double>(t1 - t0).count());
        midi.clear();
    }
    return worst;
}

void midiBurst(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int size = (int) state.range(0);
    const bool change = state.range(1) != 0, carried = state.range(2) != 0;
    double kept = 0.0, thinned = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        auto processor = holdingChord({ 48, 55, 60, 64 }, buffer, midi);
        NorvaProcessor& p = *processor;
        int first = kBlock;
        if (carried)
        {
            // One-sample blocks until 16 converted frames wait: the next 16
            // samples then need no engine block.
            const synth_resampler_pair_t& rs = p.resamplers[0];
            juce::AudioBuffer<float> one(2, 1);
            while (rs.available < rs.read + 16)
                p.processBlock(one, midi);
            first = 16;
        }
        if (change)
            midi.addEvent(juce::MidiMessage::programChange(1, 1), 0);
        addBurst(midi, size);
        state.ResumeTiming();

        state.SetIterationTime(costliestBlock(p, buffer, midi, first));
        state.PauseTiming();
        kept = p.midiTimeline.keptMessages();
        thinned = (double) p.midiTimeline.thinnedMessages();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["kept"] = kept; // still waiting at the end: 0
    state.counters["thinned"] = thinned;
}
} // namespace

BENCHMARK(midiBurst)
    ->ArgsProduct({ { 0, 500, 1000, 2000, 10000 }, { 0, 1 }, { 0, 1 } })
    ->ArgNames({ "burst", "change", "carried" })
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMicrosecond);

namespace
{
// The keys of the values behind the program change: controllers 0-119 on
// each of the 16 channels in turn, each key once.
juce::uint8 fillerChannel(int i) { return (juce::uint8) (i % 16); }
juce::uint8 fillerController(int i) { return (juce::uint8) ((i / 16) % 120); }
constexpr int kFiller = 2000;

// A burst that meets a full queue: values of the keys still queued (each
// replaces one), a bend every 16 messages, a zero-length note every 500.
void addBurstOfQueuedKeys(juce::MidiBuffer& midi, int size)
{
    const int firstQueued = kFiller - 1024;
    for (int k = 0; k < size; ++k)
    {
        if (k % 500 == 499 && k + 1 < size)
        {
            const juce::uint8 key = (juce::uint8) (72 + (k / 500) % 24);
            const juce::uint8 on[3] = { 0x90, key, 90 }, off[3] = { 0x80, key, 0 };
            midi.addEvent(on, 3, 0);
            midi.addEvent(off, 3, 0);
            ++k;
            continue;
        }
        if (k % 16 == 15)
        {
            const juce::uint8 bend[3] = { (juce::uint8) (0xE0 | ((k / 16) % 16)), 0, (juce::uint8) (k & 127) };
            midi.addEvent(bend, 3, 0);
            continue;
        }
        const int i = firstQueued + k % 1024;
        const juce::uint8 value[3] = { (juce::uint8) (0xB0 | fillerChannel(i)), fillerController(i),
                                       (juce::uint8) (k & 127) };
        midi.addEvent(value, 3, 0);
    }
}

// The costliest device block (512 samples at 48 kHz) of a held six-note
// chord when a burst comes. `full` 1: the block before, a program change
// came with 2,000 controller values of distinct keys, which fill the
// 1,024-message queue while the old sound fades; the burst then meets the
// full queue. 0: the same burst alone. Instruction counts as for midiBurst:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*measuredBlock*'
//            build/bench/norva_bench --benchmark_filter='midiBurstIntoFullQueue/burst:2000/full:1'
void midiBurstIntoFullQueue(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int size = (int) state.range(0);
    const bool full = state.range(1) != 0;
    double keptBefore = 0.0, thinned = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        auto processor = holdingChord({ 48, 52, 55, 60, 64, 67 }, buffer, midi);
        NorvaProcessor& p = *processor;
        if (full)
        {
            midi.addEvent(juce::MidiMessage::programChange(1, 1), 0);
            for (int i = 0; i < kFiller; ++i)
            {
                const juce::uint8 value[3] = { (juce::uint8) (0xB0 | fillerChannel(i)), fillerController(i),
                                               (juce::uint8) (i & 127) };
                midi.addEvent(value, 3, 0);
            }
            buffer.clear();
            p.processBlock(buffer, midi);
            midi.clear();
        }
        keptBefore = p.midiTimeline.keptMessages();
        addBurstOfQueuedKeys(midi, size);
        state.ResumeTiming();

        state.SetIterationTime(costliestBlock(p, buffer, midi, kBlock));
        state.PauseTiming();
        thinned = (double) p.midiTimeline.thinnedMessages();
        processor.reset();
        state.ResumeTiming();
    }
    state.counters["queued"] = keptBefore; // waiting when the burst came: 1024 when full
    state.counters["thinned"] = thinned;
}
} // namespace

BENCHMARK(midiBurstIntoFullQueue)
    ->ArgsProduct({ { 500, 2000, 10000 }, { 0, 1 } })
    ->ArgNames({ "burst", "full" })
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMicrosecond);
