// One instant reads the same wherever a device block ends: an off of a key
// not held and a note-on of that key half a millisecond later, in one
// millisecond and with no later off (a zero-length note sorted off first, as
// MIDI file readers and some sequencers send it), is a zero-length note with a
// device block's end at every frame from just before the off to just after
// the note-on, at every block size from 16 to 2,048 frames, every rate and
// every mode: once its shortest gate has passed no key is held in the engine,
// and the output is silent.
#include "processor_fixture.h"

#include "engine/midi_interpreter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace
{
using norva::test::Harness;
using norva::test::TestRender;

bool anyKeyHeld(const synth_engine_t& e)
{
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
    {
        if (e.voice_inputs[v].held_count != 0)
            return true;
        for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
            if (e.note_states[v].key_times[k] != 0 || e.note_states[v].sustained[k] != 0)
                return true;
    }
    return false;
}

float peakOf(const juce::AudioBuffer<float>& b)
{
    return std::max(b.getMagnitude(0, 0, b.getNumSamples()), b.getMagnitude(1, 0, b.getNumSamples()));
}

TEST(MidiTimelineInstant, AZeroLengthNoteEndsWhereverADeviceBlockEnds)
{
    const double rates[] = { 44100.0, 48000.0, 88200.0, 96000.0, 192000.0 };
    const int blocks[] = { 16, 33, 47, 100, 512, 2048 };
    const char* modes[] = { "mono", "poly", "MPE" };
    constexpr int kKey = 60;
    Harness h;
    h.render->output = TestRender::whileHeld;
    int pairs = 0;
    for (int mode = 0; mode < 3; ++mode)
        for (const double rate : rates)
            for (const int block : blocks)
            {
                h.p().midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
                h.withDocument([&](synth_document_t& d) {
                    d.polyMode = (uint8_t) mode;
                    d.polyphony = SYNTH_VOICE_COUNT;
                });
                h.prepare(rate, block);
                h.p().startClock(NorvaProcessor::startupMs); // past the start-up mute
                const uint8_t channel = mode == 2 ? 1 : 0; // MPE: a member channel
                const int half = (int) std::lround(0.5 * rate / 1000.0);
                const double restMs = synth_key_shortest_gate(&h.p().engine, kKey) + 4.0;
                const uint64_t start = h.samplesRun;
                auto frame = [&] { return h.samplesRun - start; }; // the clock's frame the device is at
                // A device block ends `offset` frames after the off, from one
                // frame before it to one after the note-on.
                for (int offset = -1; offset <= half + 1; ++offset)
                {
                    SCOPED_TRACE(testing::Message() << modes[mode] << ", " << rate << " Hz, blocks of " << block
                                                    << ", a block ending " << offset << " frames after the off");
                    // The off at the first frame of a millisecond a block on.
                    const uint64_t ms = (uint64_t) std::ceil((double) (frame() + (uint64_t) block) * 1000.0 / rate);
                    const uint64_t off = (uint64_t) std::ceil((double) ms * rate / 1000.0), on = off + (uint64_t) half;
                    ASSERT_EQ((uint64_t) ((double) on * 1000.0 / rate), ms) << "the note-on in the off's millisecond";
                    const std::pair<uint64_t, std::array<uint8_t, 3>> pair[] = {
                        { off, { (uint8_t) (0x80 | channel), kKey, 0 } },
                        { on, { (uint8_t) (0x90 | channel), kKey, 100 } },
                    };
                    const uint64_t end = off + (uint64_t) (offset + 1); // a block ends before this frame
                    const int align = (int) ((end - frame()) % (uint64_t) block);
                    if (align > 0)
                        h.run(align);
                    const uint64_t until = on + (uint64_t) (restMs * rate / 1000.0);
                    while (frame() < until)
                    {
                        h.midi.clear();
                        for (const auto& [at, bytes] : pair)
                            if (at >= frame() && at < frame() + (uint64_t) block)
                                h.midi.addEvent(bytes.data(), 3, (int) (at - frame()));
                        h.run(block);
                    }
                    h.midi.clear();
                    ++pairs;
                    const bool held = anyKeyHeld(h.p().engine);
                    EXPECT_FALSE(held) << "the zero-length note's key is still held";
                    if (held)
                        synth_engine_reset_keys(&h.p().engine); // the next offset starts clean
                    h.runMs(5); // past the converters' delay
                    EXPECT_LT(peakOf(h.buffer), 1e-6f);
                }
            }
    std::printf("%d off and note-on pairs across a device block's end\n", pairs);
}

// What must reach the engine before a zero-length note's note-on (room in a
// full queue, a program change at its instant, the editor's patch change
// while its off waits for the rest of its instant) does not take its off
// away from it: the off stays behind what goes, and the note ends.
TEST(MidiTimelineInstant, AZeroLengthNoteEndsWhateverMustGoBeforeItsNoteOn)
{
    constexpr int kKey = 60;
    const uint8_t off[3] = { 0x80, kKey, 0 }, on[3] = { 0x90, kKey, 100 }, program[2] = { 0xC0, 1 };
    const uint8_t otherProgram[2] = { 0xC0, 2 };
    struct Case
    {
        const char* what;
        bool changeBefore;  // a program change a millisecond before (its sound still fading)
        bool programChange; // a program change between the off and the note-on
        int values;         // key pressure values between them, each of its own key (past the queue's room)
        bool editorChange;  // the off at the end of a device block, the note-on in the next
    };
    const Case cases[] = {
        { "a program change between them while another fades", true, true, 0, false },
        { "1,500 values between them while a program change fades", true, false, 1500, false },
        { "the editor's patch change between their device blocks", false, false, 0, true },
    };
    for (const Case& c : cases)
        for (const int mode : { 0, 1 })
        {
            SCOPED_TRACE(std::string(c.what) + (mode == 0 ? ", mono" : ", poly"));
            Harness h;
            h.render->output = TestRender::whileHeld;
            h.render->fadeBlocks = 3;
            h.withDocument([&](synth_document_t& d) {
                d.polyMode = (uint8_t) mode;
                d.polyphony = SYNTH_VOICE_COUNT;
            });
            h.prepare(48000.0, 16);
            h.p().startClock(NorvaProcessor::startupMs);
            // A chord held: a change fades its sound for a few blocks.
            const uint8_t held[3] = { 0x91, 48, 100 }, heldOff[3] = { 0x81, 48, 0 };
            h.midi.addEvent(held, 3, 0);
            h.run(16);
            h.midi.clear();
            h.runMs(20);
            // The device block ends 8 frames into the off's millisecond (the
            // clock is at a whole millisecond every 48 frames).
            while (h.samplesRun % 48 != 0)
                h.run(1);
            if (c.changeBefore)
            {
                h.midi.addEvent(program, 2, 0);
                h.run(16);
                h.midi.clear();
                h.run(32);
            }
            h.midi.addEvent(off, 3, 0);
            if (c.editorChange)
            {
                h.run(8);
                h.midi.clear();
                h.p().requestPatchChange();
            }
            if (c.programChange)
                h.midi.addEvent(otherProgram, 2, 0);
            for (int v = 0; v < c.values; ++v)
            {
                const uint8_t pressure[3] = { (uint8_t) (0xA0 | (v % 16)), (uint8_t) (v / 16), 64 };
                h.midi.addEvent(pressure, 3, 0);
            }
            h.midi.addEvent(on, 3, c.editorChange ? 8 : 0);
            h.run(16);
            h.midi.clear();
            h.runMs(100); // the change's wait, the note's shortest gate
            h.midi.addEvent(heldOff, 3, 0);
            h.run(16);
            h.midi.clear();
            h.runMs(100);
            EXPECT_EQ(h.p().midiTimeline.keptMessages(), 0);
            EXPECT_FALSE(anyKeyHeld(h.p().engine)) << "the zero-length note's key is still held";
        }
}
} // namespace
