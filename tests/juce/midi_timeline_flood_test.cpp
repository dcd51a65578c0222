// A flood that overfills the MIDI timeline's queue while a program change's
// delay holds the music back lets the oldest messages go before they are
// due; a note struck early so still ends when its own off is due, at that
// block's time, and sounds until then.
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace
{
using norva::test::Harness;
using norva::test::TestRender;
using Bytes = std::vector<uint8_t>;

struct Reached
{
    Bytes bytes;
    uint64_t block;
    uint32_t time;
};
std::vector<Reached>* reached = nullptr;
NorvaProcessor* watched = nullptr;

void recordAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    if (reached != nullptr && reached->size() < reached->capacity())
        reached->push_back({ Bytes(data, data + size), watched->engineBlocksRun + 1, time });
    synth_midi_process(e, data, size, time);
}

bool holdsKey(const synth_engine_t& e, int key)
{
    for (const synth_voice_input_t& in : e.voice_inputs)
        for (int i = 0; i < in.held_count && i < SYNTH_KEY_LIST_SIZE; ++i)
            if (in.held_notes[i] == key)
                return true;
    return false;
}
} // namespace

TEST(MidiTimelineFlood, ANoteStruckEarlyByAFullQueueEndsWhenItsOffIsDue)
{
    struct Case
    {
        int mode; // 0 mono, 1 poly, 2 MPE
        int flood;
    };
    const Case cases[] = { { 1, 0 }, { 1, 1101 }, { 0, 0 }, { 0, 1101 }, { 2, 0 }, { 2, 1101 }, { 1, 3000 } };
    constexpr int kFade = 31;     // blocks the stand-in sound takes to fade for a change
    constexpr int kLength = 34;   // blocks from the note's on to its off, as sent
    Harness h;
    std::vector<Reached> log;
    log.reserve(16384);
    reached = &log;
    watched = &h.p();
    h.p().midiTimeline.setSink(&recordAndPlay);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << ", flood of " << c.flood);
        h.render->output = TestRender::whileHeld;
        h.render->fadeBlocks = kFade;
        h.p().midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
        h.p().loadPatch(0);
        h.withDocument([&](synth_document_t& d) {
            d.polyMode = (uint8_t) c.mode;
            d.polyphony = SYNTH_VOICE_COUNT;
        });
        h.prepare(48000.0, SYNTH_BLOCK_SIZE);
        h.runMs(600);
        log.clear();

        // A drone held through a program change keeps the change's delay (a
        // controller sent with the change waits for it).
        std::vector<std::pair<uint64_t, bool>> held; // per block, whether the engine holds key 60
        const auto block = [&](const std::vector<Bytes>& messages) {
            h.midi.clear();
            for (const Bytes& m : messages)
                h.midi.addEvent(m.data(), (int) m.size(), 0);
            h.run(SYNTH_BLOCK_SIZE);
            held.push_back({ h.p().engineBlocksRun, holdsKey(h.p().engine, 60) });
        };
        block({ { 0x91, 36, 100 } });
        block({ { 0xC0, 1 }, { 0xB1, 1, 10 } });
        for (int b = 0; b < 80; ++b)
            block({});
        const uint32_t delay = h.p().midiTimeline.delayBlocks();
        ASSERT_GE(delay, (uint32_t) kFade) << "the drone keeps the change's delay";

        // Key 60, then key pressure of distinct keys and channels (nothing a
        // later value replaces) past the queue's room.
        std::vector<Bytes> flood = { { 0x92, 60, 100 } };
        for (int i = 0; i < c.flood; ++i)
            flood.push_back({ (uint8_t) (0xA0 | (i % 15 + 1)), (uint8_t) ((i / 15) % 128), (uint8_t) (i & 127) });
        const uint64_t onSent = h.p().engineBlocksRun + 1;
        block(flood);
        for (int b = 1; b < kLength; ++b)
            block({});
        const uint64_t offSent = h.p().engineBlocksRun + 1;
        block({ { 0x82, 60, 0 } });
        const uint64_t offDue = offSent + delay;
        while (h.p().engineBlocksRun < offDue + 20)
            block({});
        ASSERT_EQ(h.p().midiTimeline.keptMessages(), 0);

        // Blocks and times the messages reached the engine at; the
        // controller that waited for the change went at its block's time.
        uint64_t waitedAt = 0, onAt = 0, offAt = 0;
        uint32_t waitedTime = 0, offTime = 0;
        for (const Reached& r : log)
        {
            if (r.bytes == Bytes{ 0xB1, 1, 10 })
            {
                waitedAt = r.block;
                waitedTime = r.time;
            }
            if (r.bytes == Bytes{ 0x92, 60, 100 })
                onAt = r.block;
            if (r.bytes == Bytes{ 0x82, 60, 0 })
            {
                offAt = r.block;
                offTime = r.time;
            }
        }
        ASSERT_NE(waitedAt, 0u);
        ASSERT_NE(onAt, 0u);
        ASSERT_NE(offAt, 0u);
        if (c.flood == 0)
            EXPECT_EQ(onAt, onSent + delay) << "on time, the note keeps the delay";
        else
            EXPECT_LT(onAt, onSent + delay) << "the full queue let the note go early";
        EXPECT_LE(offAt > offDue ? offAt - offDue : offDue - offAt, 1u)
            << "the off reaches the engine when it is due (sent in block " << offSent << ", delay " << delay << ")";
        // The engine's clock runs 1 ms per block (48 samples at 48 kHz).
        EXPECT_EQ(offTime, waitedTime + (uint32_t) (offAt - waitedAt)) << "the off goes at its block's time";
        // The note sounds from its strike to its off, at least as long as sent.
        EXPECT_GE(offAt - onAt, (uint64_t) kLength - 1);
        for (const auto& [b, down] : held)
        {
            if (b >= onAt && b < offAt)
            {
                ASSERT_TRUE(down) << "key 60 let go in block " << b << " (on in " << onAt << ", off in " << offAt << ")";
            }
            else if (b > offAt + 1)
            {
                ASSERT_FALSE(down) << "key 60 still held in block " << b << " (off in " << offAt << ")";
            }
        }
    }
    reached = nullptr;
    h.p().midiTimeline.setSink(&synth_midi_process);
}
