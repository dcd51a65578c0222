// Message assembly, SysEx, MIDI Tuning Standard, clock and allocation.
#include "support/alloc_counter.h"
#include "midi_fixture.h"

#include <random>

using V = std::vector<int>;

namespace
{
// Bulk tuning dump: F0 7E dev 08 01 program name[16] 128 x 3 bytes checksum F7.
std::vector<uint8_t> bulkDump(uint8_t device, uint8_t program, const char* name)
{
    std::vector<uint8_t> m = { 0xF0, 0x7E, device, 0x08, 0x01, program };
    for (int i = 0; i < 16; ++i)
        m.push_back((uint8_t) (i < (int) std::strlen(name) ? name[i] : 0));
    for (int k = 0; k < 128; ++k)
    {
        m.push_back((uint8_t) k);
        m.push_back((uint8_t) (k & 0x7F));
        m.push_back((uint8_t) ((k * 3) & 0x7F));
    }
    m.push_back(0x00); // checksum, not checked
    m.push_back(0xF7);
    return m;
}

// Single-note change: F0 7F dev 08 02 program count [key semitone msb lsb]... F7.
std::vector<uint8_t> noteChange(uint8_t device, uint8_t program, std::initializer_list<int> groups)
{
    std::vector<uint8_t> m = { 0xF0, 0x7F, device, 0x08, 0x02, program, (uint8_t) (groups.size() / 4) };
    for (int b : groups)
        m.push_back((uint8_t) b);
    m.push_back(0xF7);
    return m;
}
} // namespace

TEST_F(MidiTest, StrayDataAndSystemCommonAreIgnored)
{
    // Data with no status, data after song position, tune request, undefined bytes.
    send({ 60, 100, 0xF2, 1, 2, 60, 100, 0xF6, 60, 100, 0xF4, 60, 0xF5, 60, 0xF1, 5, 60, 0xF3, 1, 60, 100 });
    EXPECT_EQ(voiceNotes(2), (V{ -1, -1 }));
    // A status byte cuts the message it interrupts.
    send({ 0x90, 60, 0x90, 62, 100 });
    EXPECT_EQ(voiceNotes(2), (V{ 62, -1 }));
    // A system common message cancels running status.
    send({ 0xF3, 1, 64, 100 });
    EXPECT_EQ(voiceNotes(2), (V{ 62, -1 }));
}

TEST_F(MidiTest, MessagesSplitAcrossCalls)
{
    send({ 0x90 });
    send({ 60 });
    send({ 100, 64 });
    send({ 100 });
    EXPECT_EQ(voiceNotes(3), (V{ 60, 64, -1 }));
}

TEST_F(MidiTest, MidiClockCountsTicksAndRestarts)
{
    uint32_t t = 5000; // more than a second after the last clock: counting starts at 0
    send({ 0xF8 }, t);
    EXPECT_DOUBLE_EQ(e->clock_count, 0.0);
    send({ 0xF8 }, t += 20);
    send({ 0xF8, 0xF8 }, t += 20);
    EXPECT_DOUBLE_EQ(e->clock_count, 3.0);
    EXPECT_EQ(e->last_clock_time, t);
    EXPECT_EQ(e->clock_seen, 1);
    for (int restart : { 0xFA, 0xFB, 0xFC })
    {
        send({ restart }, t += 5);
        EXPECT_EQ(e->clock_restart, 1) << restart;
        send({ 0xF8 }, t += 5);
        EXPECT_DOUBLE_EQ(e->clock_count, 0.0) << "the first tick after a restart is tick 0";
        EXPECT_EQ(e->clock_restart, 0);
        send({ 0xF8 }, t += 20);
        EXPECT_DOUBLE_EQ(e->clock_count, 1.0);
    }
    // Exactly 1000 ms still counts; more starts again.
    send({ 0xF8 }, t += 1000);
    EXPECT_DOUBLE_EQ(e->clock_count, 2.0);
    send({ 0xF8 }, t += 1001);
    EXPECT_DOUBLE_EQ(e->clock_count, 0.0);
    // Other realtime bytes change nothing.
    send({ 0xF9, 0xFD, 0xFE, 0xFF }, t + 3);
    EXPECT_DOUBLE_EQ(e->clock_count, 0.0);
    EXPECT_EQ(e->last_clock_time, t);
}

TEST_F(MidiTest, MidiClockTimesItsTickLength)
{
    // 112 BPM: a byte every 22.32 ms, delivered on whole milliseconds.
    const double tick = 60000.0 / (112.0 * 24.0);
    const uint32_t start = 9000;
    send({ 0xF8 }, start);
    send({ 0xF8 }, start + 22);
    EXPECT_FLOAT_EQ(e->clock_tick_ms, 22.0f) << "until a whole span, the bytes so far";
    for (int k = 2; k <= 100; ++k)
        send({ 0xF8 }, start + (uint32_t) (k * tick));
    EXPECT_NEAR(e->clock_tick_ms, tick, 1.0 / 24.0) << "over spans of 24 bytes";
    // A gap starts the timing again, from the new spacing.
    const uint32_t later = start + 5000;
    send({ 0xF8 }, later);
    send({ 0xF8 }, later + 30);
    send({ 0xF8 }, later + 60);
    EXPECT_FLOAT_EQ(e->clock_tick_ms, 30.0f);
}

TEST_F(MidiTest, BulkTuningDumpReachesItsCallback)
{
    sendBytes(bulkDump(0x7F, 3, "Werckmeister III"));
    ASSERT_EQ(calls.dump_count, 1);
    EXPECT_EQ(calls.dumps[0].program, 3u);
    EXPECT_STREQ(calls.dumps[0].name, "Werckmeister III");
    EXPECT_EQ(calls.dumps[0].data[3 * 100 + 0], 100);
    EXPECT_EQ(calls.dumps[0].data[3 * 100 + 2], (300 & 0x7F));
    // The name stops at its first NUL.
    sendBytes(bulkDump(0x7F, 1, "Pyth"));
    ASSERT_EQ(calls.dump_count, 2);
    EXPECT_STREQ(calls.dumps[1].name, "Pyth");
}

TEST_F(MidiTest, TuningMessagesAreFilteredByFormAndDevice)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> message;
        uint8_t engine_device;
        int dumps, notes;
    };
    std::vector<uint8_t> shortDump = bulkDump(0x7F, 0, "x");
    shortDump.erase(shortDump.end() - 2); // 407 bytes
    std::vector<uint8_t> realtimeDump = bulkDump(0x7F, 0, "x");
    realtimeDump[1] = 0x7F;
    std::vector<uint8_t> nonRealtimeNote = noteChange(0x7F, 0, { 60, 61, 0, 0 });
    nonRealtimeNote[1] = 0x7E;
    std::vector<uint8_t> notTuning = noteChange(0x7F, 0, { 60, 61, 0, 0 });
    notTuning[3] = 0x09;
    std::vector<uint8_t> notUniversal = noteChange(0x7F, 0, { 60, 61, 0, 0 });
    notUniversal[1] = 0x43;
    const Case cases[] = {
        { "any device to an engine answering all", bulkDump(5, 0, "x"), 127, 1, 0 },
        { "own device", bulkDump(5, 0, "x"), 5, 1, 0 },
        { "broadcast device", bulkDump(127, 0, "x"), 5, 1, 0 },
        { "other device", bulkDump(6, 0, "x"), 5, 0, 0 },
        { "dump too short", shortDump, 127, 0, 0 },
        { "dump as realtime", realtimeDump, 127, 0, 0 },
        { "note change", noteChange(0x7F, 0, { 60, 61, 0, 0 }), 127, 0, 1 },
        { "note change as non-realtime", nonRealtimeNote, 127, 0, 0 },
        { "not a tuning message", notTuning, 127, 0, 0 },
        { "not universal", notUniversal, 127, 0, 0 },
        { "six bytes", { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0xF7 }, 127, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SetUp();
        e->sysex_device_id = c.engine_device;
        sendBytes(c.message);
        EXPECT_EQ(calls.dump_count, c.dumps) << c.what;
        EXPECT_EQ(calls.note_count, c.notes) << c.what;
    }
}

TEST_F(MidiTest, SingleNoteChangePassesDataFromTheCountByte)
{
    sendBytes(noteChange(0x7F, 2, { 60, 61, 0x40, 0x00, 62, 62, 0, 1 }));
    ASSERT_EQ(calls.note_count, 1);
    EXPECT_EQ(calls.notes[0].program, 2u);
    ASSERT_EQ(calls.notes[0].length, 9u);
    const uint8_t expected[9] = { 2, 60, 61, 0x40, 0x00, 62, 62, 0, 1 };
    EXPECT_EQ(0, std::memcmp(calls.notes[0].data, expected, 9));
    // The shortest message gives an empty payload.
    sendBytes({ 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x00, 0xF7 });
    ASSERT_EQ(calls.note_count, 2);
    EXPECT_EQ(calls.notes[1].length, 0u);
}

TEST_F(MidiTest, SysExSplitAcrossCallsWithRealtimeInside)
{
    const std::vector<uint8_t> m = bulkDump(0x7F, 4, "split");
    for (size_t i = 0; i < m.size(); i += 50)
    {
        std::vector<uint8_t> part(m.begin() + (long) i, m.begin() + (long) std::min(m.size(), i + 50));
        part.insert(part.begin() + (long) part.size() / 2, 0xF8); // clock inside the SysEx
        sendBytes(part, (uint32_t) (10 + i / 50));
    }
    ASSERT_EQ(calls.dump_count, 1);
    EXPECT_STREQ(calls.dumps[0].name, "split");
    EXPECT_EQ(calls.dumps[0].data[3 * 127], 127);
    EXPECT_GT(e->clock_count, 0.0);
}

TEST_F(MidiTest, SysExThatOutgrowsTheBufferIsDroppedWhole)
{
    // F0 + 8190 data bytes + F7 fill the buffer exactly and are dispatched.
    auto message = [](size_t data_bytes) {
        std::vector<uint8_t> m = { 0xF0, 0x7F, 0x7F, 0x08, 0x02, 0x01 };
        m.resize(1 + data_bytes, 0x11);
        m.push_back(0xF7);
        return m;
    };
    sendBytes(message(8190));
    ASSERT_EQ(calls.note_count, 1);
    EXPECT_EQ(calls.notes[0].length, 8192u - 7u);
    sendBytes(message(8191));
    EXPECT_EQ(calls.note_count, 1) << "one byte more: dropped";
    sendBytes(message(20000));
    EXPECT_EQ(calls.note_count, 1);
    EXPECT_LE(e->buffer_position, SYNTH_SYSEX_BUFFER_SIZE);
    // A flood of F7 after a full buffer writes nothing past it.
    std::vector<uint8_t> full = message(8190);
    full.pop_back();
    sendBytes(full);
    sendBytes(std::vector<uint8_t>(10000, 0xF7));
    EXPECT_EQ(calls.note_count, 2);
    EXPECT_EQ(e->buffer_position, 0u);
    // Assembly goes on normally afterwards.
    send({ 0x90, 60, 100 });
    EXPECT_EQ(e->voice_notes[0], 60);
    sendBytes(message(40));
    EXPECT_EQ(calls.note_count, 3);
}

TEST_F(MidiTest, StatusByteAbandonsSysEx)
{
    std::vector<uint8_t> m = bulkDump(0x7F, 0, "cut");
    m.insert(m.begin() + 100, { 0x90, 60, 100, 0xF6 }); // tune request ends running status
    sendBytes(m);
    EXPECT_EQ(calls.dump_count, 0);
    EXPECT_EQ(e->voice_notes[0], 60) << "the interrupting note plays";
}

TEST_F(MidiTest, InterpretingNeverAllocates)
{
    std::mt19937 rng(7);
    std::vector<uint8_t> stream;
    for (int i = 0; i < 4000; ++i)
        stream.push_back((uint8_t) rng());
    const std::vector<uint8_t> dump = bulkDump(0x7F, 1, "alloc");
    const std::vector<uint8_t> note = noteChange(0x7F, 1, { 60, 61, 0, 0 });
    const std::vector<uint8_t> mpe = { 0xB0, 101, 0, 100, 6, 6, 15, 0xB0, 6, 0 };
    norva::test::AllocationCounter allocations;
    for (uint32_t t = 0; t < 50; ++t)
    {
        synth_midi_process(e, stream.data() + t * 80, 80, t * 7);
        synth_midi_process(e, dump.data(), dump.size(), t * 7);
        synth_midi_process(e, note.data(), note.size(), t * 7);
        synth_midi_process(e, mpe.data(), mpe.size(), t * 7);
        e->midi_mode = (synth_poly_mode_t) (t % 3);
    }
    synth_engine_release_keys(e);
    synth_engine_reset_keys(e);
    EXPECT_EQ(allocations.count(), 0u);
    EXPECT_GE(calls.dump_count, 50);
}

TEST_F(MidiTest, RandomStreamsKeepEveryListInBounds)
{
    std::mt19937 rng(1234);
    for (int round = 0; round < 40; ++round)
    {
        SetUp();
        e->midi_mode = (synth_poly_mode_t) (round % 4);
        e->polyphony = (uint64_t) (round % 18);
        mapping.channel = (uint8_t) (round % 17);
        std::vector<uint8_t> bytes(3000);
        for (uint8_t& b : bytes)
        {
            // Mostly channel messages with plausible data, some of everything else.
            const uint32_t r = rng();
            b = (r & 3) == 0 ? (uint8_t) (0x80 | (r >> 8)) : (uint8_t) ((r >> 8) & 0x7F);
        }
        uint32_t t = 0;
        for (size_t i = 0; i < bytes.size(); i += 30)
            synth_midi_process(e, bytes.data() + i, 30, t += rng() % 700);
        for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        {
            const synth_voice_input_t& in = e->voice_inputs[v];
            ASSERT_LE(in.held_count, 32);
            ASSERT_LE(in.latched_count, 32);
            ASSERT_LE(in.chord_count, 3);
            // Every held key is down and every down key is held.
            int down = 0;
            for (int k = 0; k < 128; ++k)
                down += e->note_states[v].key_times[k] != 0;
            ASSERT_EQ(down, in.held_count) << "round " << round << " voice " << v;
            for (int i = 0; i < in.held_count; ++i)
                ASSERT_NE(e->note_states[v].key_times[in.held_notes[i]], 0u);
        }
        ASSERT_LT(e->monitored_voice, 16u);
    }
}
