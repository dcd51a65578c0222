// The engine block's mix and silence release with the real voice render:
// sixteen voices of the default patch played, held, released and freed. The
// hash pins the output samples and the voices' sounding/active state after
// every device block, so that speed work on the engine block keeps them bit
// for bit.
#include "processor_fixture.h"
#include "support/fnv_hash.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using norva::test::Fnv;
using norva::test::Harness;

namespace
{
void runAndHash(Harness& h, Fnv& f, int blocks, float& peak)
{
    for (int b = 0; b < blocks; ++b)
    {
        h.run(h.blockSize);
        for (int c = 0; c < 2; ++c)
        {
            f.add(h.buffer.getReadPointer(c), sizeof(float) * (size_t) h.blockSize);
            peak = std::max(peak, h.buffer.getMagnitude(c, 0, h.blockSize));
        }
        const synth_engine_t& e = h.p().engine;
        f.add(e.voice_active, sizeof e.voice_active);
        f.add(e.voice_sounding, sizeof e.voice_sounding);
        f.add(e.last_loud_times, sizeof e.last_loud_times);
    }
}
} // namespace

TEST(ProcessorMix, SixteenVoicesSameBitsAsBeforeTheSpeedWork)
{
    Harness h(false);
    h.withDocument([](synth_document_t& d) {
        d.polyMode = 1;
        d.polyphony = 16;
    });
    h.prepare(48000.0, 256);
    Fnv f;
    float peak = 0.0f;
    runAndHash(h, f, 100, peak); // past the start-up mute and fade-in
    for (int v = 0; v < 16; ++v)
        h.send(juce::MidiMessage::noteOn(1, 40 + 3 * v, (uint8_t) (40 + 5 * v)), 16 * v);
    runAndHash(h, f, 60, peak);
    for (int v = 0; v < 16; v += 2)
        h.send(juce::MidiMessage::noteOff(1, 40 + 3 * v), 10 * v);
    runAndHash(h, f, 150, peak); // the released voices go silent and are freed
    int active = 0;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        active += h.p().engine.voice_active[v];
    EXPECT_EQ(8, active);
    for (int v = 0; v < 6; ++v)
        h.send(juce::MidiMessage::noteOn(1, 90 - 5 * v, (uint8_t) 100), 30 * v);
    runAndHash(h, f, 40, peak);
    for (int v = 0; v < 16; ++v)
        h.send(juce::MidiMessage::noteOff(1, 40 + 3 * v));
    runAndHash(h, f, 100, peak);
    // Printed by this test from the engine block as it was before the mix and
    // silence sums were moved after the voice loop; changed on purpose when
    // the silence sum became a sum of magnitudes: the output samples stayed
    // the same, the last loud times of the sines' near-zero-sum blocks moved;
    // and again when the first factory sound (the document's patch) got its
    // Volume byte of 79 to match the bank's loudness, and when the bank was
    // lifted back (Volume 92; with 79 the hash is the one before); and when
    // a voice's mute after a prepare came to count engine blocks rather than
    // its own renders (voices first struck here, 100 blocks after the
    // prepare, had stayed mute for their first 16 blocks); and when a voice
    // first rendered after its mute came to start at its levels, as one that
    // had run idle all along (those voices had faded in at their first note);
    // and when that start became an idle block rendered before the voice's
    // first (its oscillators' phases one block on, its glide and smoothers
    // where an idle voice holds them); and when that idle block came to play
    // after the control layer of an idle voice had run (its oscillators'
    // phases moved on at the idle pitch, not at the one left by the reset);
    // and when a voice's reset came to leave no glide of the last sound (the
    // sound's glide starts at its target: through the mute after the prepare
    // its oscillators ran at the idle pitch, not gliding up from pitch 0);
    // and when an engine block's time came to be read from its own frame
    // rather than from the summed block lengths, whose rounding fell a
    // millisecond short at some whole milliseconds: the samples and the
    // voices' states stayed the same, the last loud times of those blocks
    // moved on by one.
    EXPECT_GT(peak, 0.05f);
    char printed[32];
    std::snprintf(printed, sizeof printed, "0x%016llXull", (unsigned long long) f.h);
    EXPECT_EQ(0x39616E9D17F56A94ull, f.h) << "the hash now: " << printed;
}
