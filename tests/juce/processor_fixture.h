#pragma once
// Drives a heap-allocated NorvaProcessor in process: prepare, device blocks
// with MIDI, and a deterministic stand-in for the voice render so that the
// block frame can be checked sample by sample.
#include "processor/NorvaProcessor.h"

#include "base/random_table.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace norva::test
{
// The message manager comes from the test environment (processor_environment.cpp).
inline void ensureMessageManager()
{
    ASSERT_NE(nullptr, juce::MessageManager::getInstanceWithoutCreating());
}

// Stand-in voice render. Every call is recorded (fixed storage, no allocation).
struct TestRender
{
    enum Output
    {
        silent,   // zeros
        constant, // `level` on both channels while the voice is rendered
        whileHeld, // `level` while the voice's control record holds a key
        ramp,     // a per-engine-block ramp: sample i of call c is (c * 48 + i) mod 997 / 997
    };
    struct Call
    {
        int voice;
        uint32_t blockCounter;
        uint64_t engineBlock; // the processor's engine-block count at the call
        uint8_t heldCount;
        bool fading;
        bool levelsAttached;
        float gain;
        float inLeft0;
    };

    NorvaProcessor* processor = nullptr;
    Output output = silent;
    float level = 0.5f;
    int fadeBlocks = 0;        // fading calls per voice before the voice reports faded
    int fadingCalls[SYNTH_VOICE_COUNT] = {};
    uint64_t rampCalls = 0;
    static constexpr int capacity = 1 << 14;
    Call calls[capacity];
    int callCount = 0;

    static bool render(void* user, synth_voice_t* voice, const synth_voice_input_t* input, const float* inLeft,
                       const float*, float* outLeft, float* outRight, float gain, uint8_t*, bool fading,
                       uint32_t blockCounter, const synth_tuning_t*, float*, uint8_t)
    {
        auto& self = *static_cast<TestRender*>(user);
        const int v = (int) (voice - self.processor->engine.voices);
        if (self.callCount < capacity)
            self.calls[self.callCount++] = { v, blockCounter, self.processor->engineBlocksRun, input->held_count, fading,
                                             voice->signal_levels != nullptr, gain, inLeft[0] };
        voice->sources[SYNTH_SOURCE_CONSTANT] = 1.0f;
        voice->sources[SYNTH_SOURCE_RANDOM] = (float) v;
        voice->last_block = blockCounter;
        if (voice->signal_levels != nullptr)
            voice->signal_levels[0] = 0.25f + (float) v;
        if (voice->mapping_levels != nullptr)
            voice->mapping_levels[31] = 0.75f;
        for (int i = 0; i < SYNTH_BLOCK_SIZE; ++i)
        {
            float x = 0.0f;
            switch (self.output)
            {
            case silent:
                break;
            case constant:
                x = self.level;
                break;
            case whileHeld:
                x = input->held_count > 0 ? self.level : 0.0f;
                break;
            case ramp:
                x = (float) ((self.rampCalls * SYNTH_BLOCK_SIZE + (uint64_t) i) % 997) / 997.0f;
                break;
            }
            outLeft[i] = x;
            outRight[i] = x;
        }
        if (self.output == ramp)
            ++self.rampCalls;
        if (!fading)
        {
            self.fadingCalls[v] = 0;
            return false;
        }
        return ++self.fadingCalls[v] > self.fadeBlocks;
    }
};

struct Harness
{
    std::unique_ptr<NorvaProcessor> processor;
    std::unique_ptr<TestRender> render = std::make_unique<TestRender>();
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double rate = 48000.0;
    int blockSize = 512;
    uint64_t samplesRun = 0;

    explicit Harness(bool useTestRender = true)
    {
        ensureMessageManager();
        processor = std::make_unique<NorvaProcessor>();
        render->processor = processor.get();
        if (useTestRender)
        {
            processor->voiceRender = &TestRender::render;
            processor->voiceRenderUser = render.get();
        }
    }

    NorvaProcessor& p() { return *processor; }

    void prepare(double sampleRate, int maxBlock)
    {
        rate = sampleRate;
        blockSize = maxBlock;
        processor->setRateAndBufferSizeDetails(sampleRate, maxBlock);
        processor->prepareToPlay(sampleRate, maxBlock);
        buffer.setSize(2, maxBlock);
        midi.ensureSize(4096);
    }

    // One device block of n samples (the input is `inputValue` on both channels).
    void run(int n, float inputValue = 0.0f)
    {
        buffer.setSize(2, n, false, false, true);
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(c), inputValue, n);
        processor->processBlock(buffer, midi);
        samplesRun += (uint64_t) n;
    }

    // Device blocks of blockSize until at least ms milliseconds have passed.
    void runMs(double ms)
    {
        const uint64_t target = samplesRun + (uint64_t) (ms * rate / 1000.0 + 0.5);
        while (samplesRun < target)
            run((int) std::min<uint64_t>((uint64_t) blockSize, target - samplesRun));
    }

    void send(const juce::MidiMessage& m, int position = 0) { midi.addEvent(m, position); }

    // Runs one block of n samples with just this message at position.
    void runWith(const juce::MidiMessage& m, int position, int n)
    {
        send(m, position);
        run(n);
    }

    template <typename F>
    void withDocument(F&& f)
    {
        processor->documentLock.lock();
        f(processor->document);
        processor->documentLock.unlock();
    }
};

// The factory renders' device: 48 kHz in blocks of 10 ms, heard after the
// start-up mute and fade-in (50 blocks).
constexpr double kFactoryRate = 48000.0;
constexpr int kFactoryBlock = 480;
constexpr int kFactoryPrerollBlocks = 50;

// A fresh processor playing factory slot `slot` (or `patch`) before the output stage
// (or through the one given), in mono or poly mode (every voice), prepared at
// `rate` for device blocks of `block`. The shared random table is seeded with
// `seed` first, so every run hears the same notes.
inline std::unique_ptr<NorvaProcessor> factoryProcessor(
    int slot, bool poly, uint64_t seed, double rate, int block, const metapatch_patch_t* patch = nullptr,
    NorvaProcessor::OutputStage stage = NorvaProcessor::OutputStage::never)
{
    synth_random_generator_set_state(seed);
    synth_random_table_init();
    auto p = std::make_unique<NorvaProcessor>();
    if (patch != nullptr)
        p->replacePatch(*patch);
    else
        p->loadPatch((uint64_t) slot);
    p->documentLock.lock();
    p->document.polyMode = poly ? 1 : 0;
    p->document.polyphony = SYNTH_VOICE_COUNT;
    p->documentLock.unlock();
    p->outputStage = stage;
    p->setRateAndBufferSizeDetails(rate, block);
    p->prepareToPlay(rate, block);
    return p;
}

// A MIDI message at a sample of a rendered timeline.
struct TimedMessage
{
    int sample;
    juce::MidiMessage message;
};

// `samples` frames of `p` in device blocks of `block`, each message at its
// own sample of the block it falls in; left and right side by side.
inline std::vector<float> renderTimeline(NorvaProcessor& p, int block, const std::vector<TimedMessage>& messages,
                                         int samples)
{
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    midi.ensureSize(256);
    std::vector<float> out;
    out.reserve(2 * (size_t) samples + 2 * (size_t) block);
    for (int start = 0; start < samples; start += block)
    {
        buffer.clear();
        midi.clear();
        for (const TimedMessage& m : messages)
            if (m.sample >= start && m.sample < start + block)
                midi.addEvent(m.message, m.sample - start);
        p.processBlock(buffer, midi);
        for (int i = 0; i < block; ++i)
        {
            out.push_back(buffer.getSample(0, i));
            out.push_back(buffer.getSample(1, i));
        }
    }
    return out;
}

// Levels in dB as one line, one decimal each, a space before each.
inline std::string dbLine(const std::vector<double>& levels)
{
    std::string s;
    char buf[16];
    for (double l : levels)
    {
        std::snprintf(buf, sizeof buf, " %.1f", l);
        s += buf;
    }
    return s;
}

// Frequency from the upward zero crossings (linearly interpolated) of a span;
// 0 when the span holds no whole cycle.
inline double measureFrequency(const std::vector<float>& x, double rate, size_t from, size_t to)
{
    double first = -1.0, last = -1.0;
    int cycles = -1;
    for (size_t i = from + 1; i < to && i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            const double t = (double) (i - 1) + (double) x[i - 1] / ((double) x[i - 1] - (double) x[i]);
            if (first < 0.0)
                first = t;
            last = t;
            ++cycles;
        }
    return cycles > 0 ? cycles * rate / (last - first) : 0.0;
}

// MIDI Tuning Standard messages, F0 through F7.
inline juce::MidiMessage bulkDump(uint8_t program, const char* name, const uint8_t* data384)
{
    uint8_t m[406];
    m[0] = 0x7E;
    m[1] = 0x7F;
    m[2] = 0x08;
    m[3] = 0x01;
    m[4] = program;
    std::memset(m + 5, ' ', 16);
    for (int i = 0; i < 16 && name[i] != 0; ++i)
        m[5 + i] = (uint8_t) name[i];
    std::memcpy(m + 21, data384, 384);
    m[405] = 0; // checksum, not checked
    return juce::MidiMessage::createSysExMessage(m, (int) sizeof m);
}

inline juce::MidiMessage singleNoteChange(uint8_t program, const uint8_t* groups, int byteCount)
{
    uint8_t m[600];
    m[0] = 0x7F;
    m[1] = 0x7F;
    m[2] = 0x08;
    m[3] = 0x02;
    m[4] = program;
    m[5] = (uint8_t) (byteCount / 4); // the count byte is not used
    std::memcpy(m + 6, groups, (size_t) byteCount);
    return juce::MidiMessage::createSysExMessage(m, 6 + byteCount);
}
} // namespace norva::test
