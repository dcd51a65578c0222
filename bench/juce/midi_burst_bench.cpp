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

void midiBurst(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int size = (int) state.range(0);
    const bool change = state.range(1) != 0, carried = state.range(2) != 0;
    double kept = 0.0, thinned = 0.0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto processor = std::make_unique<NorvaProcessor>();
        NorvaProcessor& p = *processor;
        p.documentLock.lock();
        p.document.polyMode = 1;
        p.document.polyphony = 16;
        p.documentLock.unlock();
        p.setRateAndBufferSizeDetails(48000.0, kBlock);
        p.prepareToPlay(48000.0, kBlock);
        juce::AudioBuffer<float> buffer(2, kBlock);
        juce::MidiBuffer midi;
        for (int b = 0; b < 100; ++b) // past the start-up mute, the chord held from block 60
        {
            if (b == 60)
                for (const int key : { 48, 55, 60, 64 })
                    midi.addEvent(juce::MidiMessage::noteOn(1, key, (juce::uint8) 100), 0);
            buffer.clear();
            p.processBlock(buffer, midi);
            midi.clear();
        }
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
        state.SetIterationTime(worst);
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
