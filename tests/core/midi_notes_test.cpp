// Notes, voice allocation and key lists of the MIDI interpreter.
#include "midi_fixture.h"

#include <string>

using V = std::vector<int>;

TEST_F(MidiTest, NoteOnFillsVoiceAndControlRecord)
{
    e->channel_state[2][SYNTH_CHANNEL_EXPRESSION] = 0.25f;
    e->channel_state[2][SYNTH_CHANNEL_BEND] = -0.5f;
    e->channel_state[2][SYNTH_CHANNEL_CONTROL_A + 3] = 0.75f;
    send({ 0x92, 60, 100 }, 42);
    const synth_voice_input_t& in = e->voice_inputs[0];
    EXPECT_EQ(voiceNotes(2), (V{ 60, -1 }));
    EXPECT_EQ(e->voice_channels[0], 2);
    EXPECT_EQ(e->voice_active[0], 1);
    EXPECT_EQ(e->voice_note_on_times[0], 42u);
    EXPECT_EQ(e->monitored_voice, 0u);
    EXPECT_EQ(held(0), V{ 60 });
    EXPECT_EQ(in.held_velocities[0], 100);
    EXPECT_EQ(in.key, 60);
    EXPECT_FLOAT_EQ(in.velocity, 100.0f / 127.0f);
    EXPECT_EQ(in.note_on_time, 42);
    EXPECT_EQ(in.new_note, 1);
    EXPECT_FLOAT_EQ(in.expression, 0.25f);
    EXPECT_FLOAT_EQ(in.bend, -0.5f);
    EXPECT_FLOAT_EQ(in.controls[3], 0.75f);
    EXPECT_NE(e->note_states[0].key_times[60], 0u);
    EXPECT_EQ(latched(0), V{ 60 });
    EXPECT_EQ(chordNotes(0), V{ 60 });
}

TEST_F(MidiTest, NoteOffAndVelocityZeroRelease)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> off;
    };
    for (const Case& c : { Case{ "note off", { 0x80, 60, 64 } }, Case{ "velocity 0", { 0x90, 60, 0 } } })
    {
        SetUp();
        send({ 0x90, 60, 100 });
        send(c.off, 20);
        EXPECT_EQ(voiceNotes(1), V{ -1 }) << c.name;
        EXPECT_EQ(e->voice_channels[0], 0xFF) << c.name;
        EXPECT_TRUE(held(0).empty()) << c.name;
        EXPECT_EQ(e->note_states[0].key_times[60], 0u) << c.name;
        EXPECT_EQ(latched(0), V{ 60 }) << c.name << ": the latch list survives the release";
        EXPECT_EQ(chordVelocities(0), V{ 0 }) << c.name;
    }
}

TEST_F(MidiTest, KeyPressedAtTimeZeroCanBeReleased)
{
    for (synth_poly_mode_t m : { SYNTH_POLY_MODE_MONO, SYNTH_POLY_MODE_POLY })
    {
        SetUp();
        setMode(m);
        send({ 0x90, 60, 100 }, 0);
        send({ 0x80, 60, 0 }, 0);
        EXPECT_TRUE(held(0).empty()) << "mode " << m;
        EXPECT_EQ(e->note_states[0].key_times[60], 0u);
    }
}

TEST_F(MidiTest, RunningStatusPlaysEveryMessage)
{
    send({ 0x90, 60, 100, 64, 100, 67, 90 });
    EXPECT_EQ(voiceNotes(4), (V{ 60, 64, 67, -1 }));
    send({ 0x90, 64, 0, 60, 0 });
    EXPECT_EQ(voiceNotes(4), (V{ -1, -1, 67, -1 }));
}

TEST_F(MidiTest, RealtimeByteInsideNoteChangesNothing)
{
    send({ 0x90, 0xF8, 60, 0xF8, 100 });
    EXPECT_EQ(voiceNotes(2), (V{ 60, -1 }));
    EXPECT_EQ(e->voice_inputs[0].held_velocities[0], 100);
    EXPECT_EQ(e->clock_seen, 1);
    EXPECT_EQ(e->realtime_byte, 0);
}

TEST_F(MidiTest, ChannelFilter)
{
    struct Case
    {
        uint8_t channel_byte;
        int channel;
        bool plays;
    };
    const Case cases[] = {
        { 3, 3, true }, { 3, 4, false }, { 0, 0, true }, { 0, 15, false }, { 14, 14, true },
        { 14, 0, false }, { 15, 0, true }, { 15, 9, true }, { 16, 7, true }, { 16, 15, true },
    };
    for (const Case& c : cases)
    {
        SetUp();
        mapping.channel = c.channel_byte;
        send({ 0x90 | c.channel, 60, 100 });
        EXPECT_EQ(e->voice_notes[0] == 60, c.plays) << "byte " << (int) c.channel_byte << " channel " << c.channel;
    }
    // MPE mode takes every channel whatever the byte says.
    SetUp();
    mapping.channel = 3;
    setMode(SYNTH_POLY_MODE_MPE);
    send({ 0x95, 60, 100 });
    EXPECT_EQ(e->voice_notes[0], 60);
}

TEST_F(MidiTest, PolyAllocationPrefersIdleThenOldestReleasedThenOldest)
{
    e->polyphony = 4;
    // Voice 1 is still rendering (active) and voice 2 still sounding: skipped.
    e->voice_active[1] = 1;
    e->voice_sounding[2] = 1;
    send({ 0x90, 60, 100 }, 1);
    send({ 0x90, 61, 100 }, 2);
    EXPECT_EQ(voiceNotes(4), (V{ 60, -1, -1, 61 }));
    // No idle voice left: the free voice with the oldest note-on.
    e->voice_note_on_times[1] = 7;
    e->voice_note_on_times[2] = 5;
    send({ 0x90, 62, 100 }, 10);
    EXPECT_EQ(voiceNotes(4), (V{ 60, -1, 62, 61 }));
    send({ 0x90, 63, 100 }, 11);
    EXPECT_EQ(voiceNotes(4), (V{ 60, 63, 62, 61 }));
    // All busy: steal the oldest note-on (voice 0, time 1), releasing its key.
    send({ 0x90, 64, 100 }, 12);
    EXPECT_EQ(voiceNotes(4), (V{ 64, 63, 62, 61 }));
    EXPECT_EQ(held(0), V{ 64 });
    EXPECT_EQ(e->note_states[0].key_times[60], 0u);
    // Released voices are reused oldest note-on first.
    send({ 0x80, 61, 0, 0x80, 62, 0 }, 13);
    send({ 0x90, 65, 100 }, 14);
    EXPECT_EQ(voiceNotes(4), (V{ 64, 63, -1, 65 })) << "voice 3 (time 2) is older than voice 2 (time 10)";
}

TEST_F(MidiTest, SeventeenthNoteStealsOldest)
{
    for (int i = 0; i < 16; ++i)
        send({ 0x90, 40 + i, 100 }, (uint32_t) (100 + i));
    for (int v = 0; v < 16; ++v)
        EXPECT_EQ(e->voice_notes[v], 40 + v);
    send({ 0x90, 80, 100 }, 200);
    EXPECT_EQ(e->voice_notes[0], 80);
    EXPECT_EQ(e->monitored_voice, 0u);
    send({ 0x90, 81, 100 }, 201);
    EXPECT_EQ(e->voice_notes[1], 81);
}

TEST_F(MidiTest, PolyphonyLimitsVoices)
{
    e->polyphony = 2;
    send({ 0x90, 60, 100, 62, 100, 64, 100 });
    EXPECT_EQ(voiceNotes(3), (V{ 64, 62, -1 }));
    // Out-of-range polyphony is read as 1..16.
    SetUp();
    e->polyphony = 0;
    send({ 0x90, 60, 100, 62, 100 });
    EXPECT_EQ(voiceNotes(2), (V{ 62, -1 }));
    SetUp();
    e->polyphony = 99;
    for (int i = 0; i < 17; ++i)
        send({ 0x90, 40 + i, 100 }, (uint32_t) i);
    EXPECT_EQ(e->voice_notes[0], 56);
}

TEST_F(MidiTest, NoteOffInPolyReleasesOnlyVoicesOfThatKey)
{
    send({ 0x90, 60, 100, 64, 100 });
    send({ 0x80, 64, 0 });
    EXPECT_EQ(voiceNotes(2), (V{ 60, -1 }));
    EXPECT_EQ(held(0), V{ 60 });
    EXPECT_EQ(e->monitored_voice, 0u) << "the held voice with the latest note-on";
    send({ 0x80, 60, 0 });
    EXPECT_EQ(e->monitored_voice, 2u) << "no voice held: the first idle voice (0 and 1 still render)";
}

TEST_F(MidiTest, MonitoredVoiceFollowsLatestHeldNote)
{
    send({ 0x90, 60, 100 }, 1);
    send({ 0x90, 62, 100 }, 2);
    send({ 0x90, 64, 100 }, 3);
    EXPECT_EQ(e->monitored_voice, 2u);
    send({ 0x80, 64, 0 }, 4);
    EXPECT_EQ(e->monitored_voice, 1u);
    send({ 0x80, 60, 0, 0x80, 62, 0 }, 5);
    EXPECT_EQ(e->monitored_voice, 3u) << "voices 0-2 still render their release";
    e->voice_active[1] = 0; // the silence release took voice 1
    send({ 0x80, 99, 0 }, 6);
    EXPECT_EQ(e->monitored_voice, 1u);
}

TEST_F(MidiTest, MpeAllocatesPerChannel)
{
    setMode(SYNTH_POLY_MODE_MPE);
    send({ 0x91, 60, 100, 0x92, 60, 90 });
    EXPECT_EQ(voiceNotes(3), (V{ 60, 60, -1 }));
    EXPECT_EQ(e->voice_channels[0], 1);
    EXPECT_EQ(e->voice_channels[1], 2);
    // Bend and note-off address only the voice of their channel.
    send({ 0xE2, 0x7F, 0x7F });
    EXPECT_FLOAT_EQ(e->voice_inputs[0].bend, 0.0f);
    EXPECT_FLOAT_EQ(e->voice_inputs[1].bend, 1.0f);
    send({ 0x81, 60, 0 });
    EXPECT_EQ(voiceNotes(3), (V{ -1, 60, -1 }));
    // A new note on channel 2 starts from that channel's bend (voice 0 still renders).
    send({ 0x92, 62, 90 });
    EXPECT_EQ(e->voice_notes[2], 62);
    EXPECT_FLOAT_EQ(e->voice_inputs[2].bend, 1.0f);
}

// A note-off ends every note of its key that is playing, not only the one it
// was sent for: in mono and poly whichever channel struck it, in MPE only on
// its own channel (the user guide's table). Each case ends with an off; what
// still holds a gate is read from every voice's held keys, as key/channel.
TEST_F(MidiTest, ANoteOffEndsEveryNoteOfItsKeyOnTheChannelsItsModeReaches)
{
    struct Event
    {
        int channel; // 1..16, as the guide numbers them
        int key;
        bool on;
    };
    using S = std::vector<std::string>;
    struct Case
    {
        const char* what;
        std::vector<Event> events;
        S mono, poly, mpe; // held after the events
    };
    const Case cases[] = {
        { "overlapping notes of one key on one channel, the first one's off",
          { { 2, 60, true }, { 2, 60, true }, { 2, 60, false } }, {}, {}, {} },
        { "the same key struck on another channel, the first one's off",
          { { 2, 60, true }, { 3, 60, true }, { 2, 60, false } }, {}, {}, { "60/3" } },
        { "the same key struck on another channel, the later one's off",
          { { 2, 60, true }, { 3, 60, true }, { 3, 60, false } }, {}, {}, { "60/2" } },
        { "an off on a channel that struck nothing",
          { { 2, 60, true }, { 3, 60, false } }, {}, {}, { "60/2" } },
        { "a note struck after the first off is held",
          { { 2, 60, true }, { 2, 60, true }, { 2, 60, false }, { 2, 60, true } }, { "60/2" }, { "60/2" }, { "60/2" } },
        { "and ended by the second note's own off",
          { { 2, 60, true }, { 2, 60, true }, { 2, 60, false }, { 2, 60, true }, { 2, 60, false } }, {}, {}, {} },
        { "another key of the channel plays on",
          { { 2, 60, true }, { 2, 64, true }, { 2, 60, false } }, { "64/2" }, { "64/2" }, { "64/2" } },
    };
    const std::pair<synth_poly_mode_t, const char*> modes[] = {
        { SYNTH_POLY_MODE_MONO, "mono" }, { SYNTH_POLY_MODE_POLY, "poly" }, { SYNTH_POLY_MODE_MPE, "MPE" } };
    for (const Case& c : cases)
        for (const auto& [mode, name] : modes)
        {
            SetUp();
            setMode(mode);
            uint32_t time = 100;
            for (const Event& ev : c.events)
            {
                send({ (ev.on ? 0x90 : 0x80) | (ev.channel - 1), ev.key, ev.on ? 100 : 0 }, time);
                time += 250; // far past any key's shortest gate
            }
            S holding;
            for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                for (int key : held(v))
                    holding.push_back(std::to_string(key) + "/" + std::to_string(e->voice_channels[v] + 1));
            const S& expected = mode == SYNTH_POLY_MODE_MONO ? c.mono : mode == SYNTH_POLY_MODE_POLY ? c.poly : c.mpe;
            EXPECT_EQ(holding, expected) << c.what << ", " << name;
        }
}

TEST_F(MidiTest, MonoKeepsHeldStackAndLatestKey)
{
    setMode(SYNTH_POLY_MODE_MONO);
    send({ 0x90, 60, 100 }, 1);
    send({ 0x90, 64, 101 }, 2);
    send({ 0x90, 67, 102 }, 3);
    EXPECT_EQ(voiceNotes(2), (V{ 67, -1 }));
    EXPECT_EQ(held(0), (V{ 60, 64, 67 }));
    EXPECT_EQ(e->voice_inputs[0].key, 67);
    EXPECT_EQ(e->voice_inputs[0].new_note, 0) << "mono note-ons are not new notes";
    send({ 0x80, 67, 0 }, 4);
    EXPECT_EQ(e->voice_inputs[0].key, 64);
    EXPECT_EQ(held(0), (V{ 60, 64 }));
    send({ 0x80, 60, 0 }, 5);
    EXPECT_EQ(e->voice_inputs[0].key, 64);
    // The same key again: released first, flagged as a new note, appended once.
    send({ 0x90, 64, 50 }, 6);
    EXPECT_EQ(held(0), V{ 64 });
    EXPECT_EQ(e->voice_inputs[0].held_velocities[0], 50);
    EXPECT_EQ(e->voice_inputs[0].new_note, 1);
}

TEST_F(MidiTest, HeldStackKeepsLatest32Keys)
{
    setMode(SYNTH_POLY_MODE_MONO);
    for (int i = 0; i < 40; ++i)
        send({ 0x90, 20 + i, 100 }, (uint32_t) i);
    ASSERT_EQ(e->voice_inputs[0].held_count, 32);
    V expected;
    for (int i = 8; i < 40; ++i)
        expected.push_back(20 + i);
    EXPECT_EQ(held(0), expected);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(e->note_states[0].key_times[20 + i], 0u);
    EXPECT_EQ(e->voice_inputs[0].latched_count, 32);
}

TEST_F(MidiTest, HeldStackRecoversFromInconsistentKeyTimes)
{
    // Another writer left 32 held keys whose key times say "up".
    setMode(SYNTH_POLY_MODE_MONO);
    synth_voice_input_t& in = e->voice_inputs[0];
    for (int i = 0; i < 32; ++i)
        in.held_notes[i] = (uint8_t) i;
    in.held_count = 32;
    send({ 0x90, 100, 100 });
    EXPECT_EQ(in.held_count, 32);
    EXPECT_EQ(in.held_notes[31], 100);
}

TEST_F(MidiTest, LatchRestartsAndToggles)
{
    setMode(SYNTH_POLY_MODE_MONO);
    send({ 0x90, 60, 100, 64, 100 });
    EXPECT_EQ(latched(0), (V{ 60, 64 }));
    send({ 0x80, 60, 0, 64, 0 });
    EXPECT_EQ(latched(0), (V{ 60, 64 })) << "kept after every key is up";
    send({ 0x90, 67, 100 });
    EXPECT_EQ(latched(0), V{ 67 }) << "a first key restarts the latch";
    send({ 0x90, 60, 100 });
    EXPECT_EQ(latched(0), (V{ 67, 60 }));
    send({ 0x80, 60, 0, 0x90, 60, 100 });
    EXPECT_EQ(latched(0), V{ 67 }) << "pressing a latched key while others are held removes it";
}

TEST_F(MidiTest, ChordKeepsFirstThreeKeysAndReusesReleasedSlots)
{
    setMode(SYNTH_POLY_MODE_MONO);
    send({ 0x90, 60, 10, 64, 20, 67, 30, 70, 40 });
    EXPECT_EQ(chordNotes(0), (V{ 60, 64, 67 }));
    EXPECT_EQ(chordVelocities(0), (V{ 10, 20, 30 }));
    send({ 0x80, 64, 0 });
    EXPECT_EQ(chordVelocities(0), (V{ 10, 0, 30 }));
    send({ 0x90, 72, 50 });
    EXPECT_EQ(chordNotes(0), (V{ 60, 72, 67 }));
    EXPECT_EQ(chordVelocities(0), (V{ 10, 50, 30 }));
    send({ 0x90, 60, 99 });
    EXPECT_EQ(chordVelocities(0), (V{ 99, 50, 30 })) << "a re-pressed key takes a released slot or its own";
}

TEST_F(MidiTest, HoldPedalSustainsUntilLifted)
{
    for (synth_poly_mode_t m : { SYNTH_POLY_MODE_MONO, SYNTH_POLY_MODE_POLY })
    {
        SetUp();
        setMode(m);
        send({ 0xB0, 64, 127 });
        EXPECT_EQ(e->hold_pedal, 1);
        send({ 0x90, 60, 100 });
        EXPECT_EQ(e->voice_inputs[0].hold, 1);
        send({ 0x80, 60, 0 });
        EXPECT_EQ(held(0), V{ 60 }) << "mode " << m;
        EXPECT_EQ(e->note_states[0].sustained[60], 1);
        EXPECT_EQ(e->voice_notes[0], 60);
        send({ 0xB0, 64, 0 });
        EXPECT_EQ(e->voice_inputs[0].hold, 0);
        EXPECT_TRUE(held(0).empty()) << "mode " << m;
        EXPECT_EQ(e->note_states[0].sustained[60], 0);
        EXPECT_EQ(e->voice_notes[0], -1);
    }
}

TEST_F(MidiTest, PedalUpKeepsVoiceWhoseNewKeyIsHeld)
{
    // A voice stolen under the pedal keeps its sustained old key as well as
    // the new one; lifting the pedal must not free it while the new key is down.
    e->polyphony = 1;
    send({ 0xB0, 64, 127, 0x90, 60, 100, 0x80, 60, 0 });
    send({ 0x90, 64, 100 }, 20);
    EXPECT_EQ(held(0), (V{ 60, 64 }));
    send({ 0xB0, 64, 0 });
    EXPECT_EQ(held(0), V{ 64 });
    EXPECT_EQ(e->voice_notes[0], 64);
    send({ 0x80, 64, 0 });
    EXPECT_TRUE(held(0).empty());
    EXPECT_EQ(e->voice_notes[0], -1);
}

TEST_F(MidiTest, NoteStateReleaseRules)
{
    synth_note_state_t& ns = e->note_states[0];
    synth_voice_input_t& in = e->voice_inputs[0];
    setMode(SYNTH_POLY_MODE_MONO);
    send({ 0x90, 60, 100 }, 1);
    send({ 0x90, 62, 100 }, 2);
    EXPECT_FALSE(synth_note_state_release(&ns, 70, false)) << "a key that is up";
    in.hold = 1;
    EXPECT_FALSE(synth_note_state_release(&ns, 62, false));
    EXPECT_EQ(ns.sustained[62], 1);
    EXPECT_TRUE(synth_note_state_release(&ns, 62, true)) << "forced ignores the hold";
    EXPECT_EQ(ns.sustained[62], 0);
    EXPECT_EQ(in.key, 60);
    EXPECT_FALSE(synth_note_state_release(&ns, 200, true)) << "no such key";
    EXPECT_FALSE(synth_note_state_release(nullptr, 60, true));
}

TEST_F(MidiTest, ExpressionHoldTimesOutAfterOneSecond)
{
    struct Case
    {
        uint32_t note_time;
        bool kept;
    };
    for (const Case& c : { Case{ 600, true }, Case{ 1100, true }, Case{ 1101, false } })
    {
        SetUp();
        setMode(SYNTH_POLY_MODE_MONO);
        send({ 0xB0, 11, 127 }, 100);
        send({ 0x90, 60, 100 }, c.note_time);
        EXPECT_EQ(e->voice_inputs[0].expression_active, c.kept ? 1 : 0) << c.note_time;
        EXPECT_FLOAT_EQ(e->voice_inputs[0].expression, c.kept ? 1.0f : 0.0f) << c.note_time;
    }
}

TEST_F(MidiTest, KeyResetsClearVoicesAndChannels)
{
    send({ 0x90, 60, 100, 62, 100, 0xB1, 1, 127 });
    e->voice_inputs[1].hold = 1;
    e->hold_pedal = 1;
    synth_engine_release_keys(e);
    EXPECT_TRUE(held(0).empty());
    EXPECT_TRUE(held(1).empty()) << "a mode change ends the notes the pedal holds too";
    EXPECT_EQ(e->note_states[1].sustained[62], 0);
    EXPECT_EQ(voiceNotes(2), (V{ -1, -1 }));
    EXPECT_EQ(e->voice_note_on_times[0], 0xFFFFFFFFu);
    EXPECT_EQ(e->voice_note_on_times[1], 0xFFFFFFFFu);
    EXPECT_EQ(e->voice_inputs[1].hold, 1) << "the pedal stays down for the next notes";
    EXPECT_FLOAT_EQ(e->channel_state[1][SYNTH_CHANNEL_CONTROL_A], 0.0f);
    e->hold_pedal = 0;
    synth_engine_reset_keys(e);
    EXPECT_TRUE(held(1).empty());
    EXPECT_EQ(e->voice_inputs[1].hold, 0);
    EXPECT_EQ(e->monitored_voice, 0u);
}
