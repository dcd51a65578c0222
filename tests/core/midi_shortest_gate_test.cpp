// A note's shortest gate, the pedal and mode changes in the MIDI interpreter,
// driven block by block as the engine block drives it (the block's MIDI,
// then the releases that waited for their shortest gates).
#include "midi_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace
{
using V = std::vector<int>;
constexpr int kGate = (int) SYNTH_SHORTEST_GATE_BLOCKS;
constexpr synth_poly_mode_t kMono = SYNTH_POLY_MODE_MONO, kPoly = SYNTH_POLY_MODE_POLY, kMpe = SYNTH_POLY_MODE_MPE;

class ShortestGateTest : public MidiTest
{
protected:
    uint32_t time = 1000;

    void SetUp() override
    {
        MidiTest::SetUp();
        e->shortest_gate = SYNTH_SHORTEST_GATE_BLOCKS;
        time = 1000;
    }
    // One engine block (1 ms): its messages, then the releases now due.
    void block(std::initializer_list<int> bytes = {})
    {
        if (bytes.size() > 0)
            send(bytes, time);
        synth_engine_apply_due_releases(e, time);
        ++time;
    }
    // Every key down in any voice.
    V keysDown() const
    {
        V keys;
        for (const synth_note_state_t& ns : e->note_states)
            for (int k = 0; k < SYNTH_KEY_COUNT; ++k)
                if (ns.key_times[k] != 0)
                    keys.push_back(k);
        return keys;
    }
};

const char* nameOf(synth_poly_mode_t m) { return m == kMono ? "mono" : m == kPoly ? "poly" : "MPE"; }
} // namespace

// A short note's release waits for its shortest gate, and is then applied as
// the pedal stood at its note-off: a note released before the pedal went
// down ends as it would with no pedal, however short.
TEST_F(ShortestGateTest, AWaitingReleaseKeepsThePedalOfItsNoteOff)
{
    const std::initializer_list<int> down = { 0xB0, 64, 127 }, up = { 0xB0, 64, 0 };
    struct Case
    {
        const char* what;
        std::vector<std::vector<int>> afterOff; // one block each, from the block after the note-off
        bool sustained;                         // held once its gate has passed
    };
    const Case cases[] = {
        { "the pedal down 1 ms after the off", { down }, false },
        { "the pedal down in the off's own block", {}, false },
        { "the pedal down before the off, still down", {}, true },
        { "the pedal down before the off, up before the gate passed", { up }, false },
        { "down before the off, up and down again before the gate passed", { up, down }, false },
    };
    for (synth_poly_mode_t mode : { kMono, kPoly, kMpe })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + nameOf(mode));
            SetUp();
            setMode(mode);
            const bool pedalFirst = c.sustained || (!c.afterOff.empty() && c.afterOff[0][2] == 0);
            if (pedalFirst)
                block(down);
            block({ 0x91, 60, 100 });
            if (std::string(c.what).find("own block") != std::string::npos)
            {
                send({ 0x81, 60, 0 }, time);
                block(down);
            }
            else
                block({ 0x81, 60, 0 });
            for (const auto& m : c.afterOff)
            {
                send({ m[0], m[1], m[2] }, time);
                block();
            }
            while (time < 1000 + (pedalFirst ? 1u : 0u) + (uint32_t) kGate + 1)
                block();
            EXPECT_EQ(keysDown(), c.sustained ? V{ 60 } : V{}) << "once its shortest gate has passed";
            block(up);
            EXPECT_EQ(keysDown(), V{});
        }
}

// Ages of keys compare without wrapping: a key held 2^31 ms, or 2^32 ms
// less a few (once its shortest gate has been aged out), is released at once.
TEST_F(ShortestGateTest, AKeyHeldLongIsReleasedAtOnce)
{
    struct Case
    {
        const char* what;
        uint32_t heldMs;
        bool due; // the off waits for the shortest gate
    };
    const Case cases[] = {
        { "1 ms", 1, true },
        { "a gate less 1 ms", kGate - 1, true },
        { "a gate", kGate, false },
        { "2^31 ms", 0x80000000u, false },
        { "2^31 ms and 3", 0x80000003u, false },
        { "2^32 ms less 3", 0xFFFFFFFDu, false },
        { "2^32 ms", 0u, false },
    };
    for (synth_poly_mode_t mode : { kMono, kPoly })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + nameOf(mode));
            SetUp();
            setMode(mode);
            block({ 0x90, 64, 100 });
            // The blocks of its first shortest gate, then a jump.
            const uint32_t on = time - 1;
            if (c.heldMs >= (uint32_t) kGate || c.heldMs == 0)
                while (time <= on + kGate)
                    block();
            time = on + c.heldMs;
            block({ 0x80, 64, 0 });
            EXPECT_EQ(keysDown(), c.due ? V{ 64 } : V{});
            EXPECT_EQ(e->note_states[0].releases_waiting, c.due ? 1 : 0);
        }
    // A message's time may run a little ahead of its block's: an off at the
    // block time after a note-on stamped a millisecond later still waits.
    SetUp();
    send({ 0x90, 64, 100 }, time + 1);
    block({ 0x80, 64, 0 });
    EXPECT_EQ(keysDown(), V{ 64 });
}

// MPE: a note let go (its release waiting for its shortest gate, or for the
// pedal) keeps the expression it had at its off; its channel's next note and
// messages leave it alone.
TEST_F(ShortestGateTest, MpeANoteLetGoKeepsItsExpression)
{
    for (const bool pedal : { false, true })
    {
        SCOPED_TRACE(pedal ? "sustained by the pedal" : "waiting for its shortest gate");
        SetUp();
        setMode(kMpe);
        if (pedal)
            block({ 0xB0, 64, 127 });
        block({ 0x91, 60, 100 });
        block({ 0xB1, 74, 40 }); // slide
        block({ 0x81, 60, 0 });
        const synth_voice_input_t first = e->voice_inputs[0];
        block({ 0xE1, 0x00, 0x7F, 0xB1, 74, 120, 0xD1, 90, 0x91, 67, 100, 0xE1, 0x00, 0x10 });
        EXPECT_EQ(keysDown(), (V{ 60, 67 }));
        EXPECT_EQ(e->voice_notes[1], 67);
        EXPECT_FLOAT_EQ(e->voice_inputs[0].bend, first.bend);
        EXPECT_FLOAT_EQ(e->voice_inputs[0].expression, first.expression);
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(e->voice_inputs[0].controls[c], first.controls[c]);
        EXPECT_NE(e->voice_inputs[1].bend, first.bend) << "the new note takes its channel's bend";
    }
}

// A mode change ends every note, the pedal's too: its voices are faded and
// rebuilt, and a note kept over that would come back with a new attack on
// whichever voice held it. The pedal stays down for the notes that follow,
// and once every key and the pedal are up nothing is held, whatever the
// modes did meanwhile.
TEST_F(ShortestGateTest, AfterModeChangesUnderThePedalNothingIsHeldOnceItIsUp)
{
    const synth_poly_mode_t modes[] = { kMono, kPoly, kMpe };
    for (synth_poly_mode_t from : modes)
        for (synth_poly_mode_t to : modes)
            for (synth_poly_mode_t back : modes)
            {
                SCOPED_TRACE(std::string(nameOf(from)) + " -> " + nameOf(to) + " -> " + nameOf(back));
                SetUp();
                setMode(from);
                block({ 0x91, 62, 100, 0x81, 62, 0 }); // a short note let go before the pedal
                block({ 0xB0, 64, 127, 0x90, 60, 100, 0x91, 64, 100, 0x92, 67, 100 });
                synth_engine_release_keys(e);
                setMode(to);
                EXPECT_EQ(keysDown(), V{}) << "every note ends, the sustained ones too";
                EXPECT_EQ(e->hold_pedal, 1);
                block({ 0x80, 60, 0, 0x93, 72, 100, 0x83, 72, 0 });
                for (int b = 0; b <= kGate; ++b)
                    block();
                EXPECT_EQ(keysDown(), V{ 72 }) << "a note after the change is sustained by the pedal";
                synth_engine_release_keys(e);
                setMode(back);
                block({ 0x81, 64, 0, 0x82, 67, 0, 0x83, 72, 0, 0x90, 60, 90 });
                block({ 0x80, 60, 0 });
                for (int b = 0; b <= kGate; ++b)
                    block();
                block({ 0xB0, 64, 0 });
                EXPECT_EQ(keysDown(), V{});
                for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
                {
                    EXPECT_EQ(e->voice_inputs[v].held_count, 0) << "voice " << v;
                    EXPECT_EQ(e->voice_notes[v], -1) << "voice " << v;
                }
            }
}

// A key's shortest gate is the engine's, or one whole period of the key's
// pitch in the active tuning where that is longer, judged at its note-on:
// a 1 ms note of key 36 (65.4 Hz, 15.3 ms) holds 16 blocks.
TEST_F(ShortestGateTest, ALowKeyHoldsAPeriodOfItsPitch)
{
    uint32_t previous = SYNTH_LONGEST_KEY_GATE_BLOCKS;
    for (int key = 0; key < SYNTH_KEY_COUNT; ++key)
    {
        SCOPED_TRACE(key);
        const uint32_t gate = synth_key_shortest_gate(e, (uint8_t) key);
        const double period = 1000.0 / (440.0 * std::pow(2.0, (std::max(key, 1) - 69) / 12.0)); // ms, blocks of 1 ms
        EXPECT_GE((double) gate, period * 0.999) << "a whole period";
        if (gate > SYNTH_SHORTEST_GATE_BLOCKS)
        {
            EXPECT_LT((double) gate - 1.0, period * 1.001) << "not a block more than a period";
        }
        EXPECT_LE(gate, previous);
        previous = gate;
    }
    EXPECT_EQ(synth_key_shortest_gate(e, 0), SYNTH_LONGEST_KEY_GATE_BLOCKS);
    EXPECT_EQ(synth_key_shortest_gate(e, 24), 31u);
    EXPECT_EQ(synth_key_shortest_gate(e, 36), 16u);
    EXPECT_EQ(synth_key_shortest_gate(e, 38), 14u);
    EXPECT_EQ(synth_key_shortest_gate(e, 48), SYNTH_SHORTEST_GATE_BLOCKS);

    struct Case
    {
        const char* what;
        int key;
        int tunedTo;       // the note the key sounds at its note-on (-1: its own)
        int retunedTo;     // the note it sounds from the block after (-1: unchanged)
        uint32_t heldBlocks;
    };
    const Case cases[] = {
        { "key 36", 36, -1, -1, 16 },
        { "key 24", 24, -1, -1, 31 },
        { "key 60", 60, -1, -1, kGate },
        { "key 36 tuned to sound note 72", 36, 72, -1, kGate },
        { "key 72 tuned to sound note 36", 72, 36, -1, 16 },
        { "key 36 retuned higher while it waits: the gate of its note-on", 36, -1, 72, 16 },
        { "key 72 retuned lower while it waits: the gate of its note-on", 72, -1, 36, kGate },
    };
    static synth_tuning_table_t tuning;
    for (synth_poly_mode_t mode : { kMono, kPoly })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + nameOf(mode));
            SetUp();
            setMode(mode);
            tuning = synth_tuning_default_table;
            if (c.tunedTo >= 0)
                tuning.note[c.key] = (uint8_t) c.tunedTo;
            synth_engine_set_tuning(e, tuning);
            const uint32_t on = time;
            block({ 0x90, c.key, 100, 0x80, c.key, 0 });
            if (c.retunedTo >= 0)
                tuning.note[c.key] = (uint8_t) c.retunedTo;
            while (!keysDown().empty() && time < on + 200)
                block();
            EXPECT_EQ(time - on - 1, c.heldBlocks) << "blocks its key was held";
        }
    synth_engine_set_tuning(e, synth_tuning_default_table);
}

// With the shortest gate off no key waits, however low.
TEST_F(ShortestGateTest, OffNoKeyWaits)
{
    e->shortest_gate = 0;
    for (int key : { 0, 24, 36, 60 })
    {
        EXPECT_EQ(synth_key_shortest_gate(e, (uint8_t) key), 0u);
        block({ 0x90, key, 100, 0x80, key, 0 });
        EXPECT_EQ(keysDown(), V{}) << "key " << key;
    }
}

// The engine block looks for waiting releases only in the voices marked
// young: differentially against an engine whose every voice is looked at in
// every block, generated streams of short and long notes (low keys among
// them), the pedal, All Notes Off and mode changes, on a few channels in
// every mode, leave both engines' keys the same after every block.
TEST(ShortestGateYoungVoices, NoVoiceWithAYoungKeyOrAWaitingReleaseIsMissed)
{
    std::mt19937 gen(92);
    std::unique_ptr<synth_engine_t> marked(new synth_engine_t), every(new synth_engine_t);
    for (int stream = 0; stream < 24; ++stream)
    {
        SCOPED_TRACE(stream);
        const synth_poly_mode_t mode = (synth_poly_mode_t) (stream % 3);
        for (synth_engine_t* x : { marked.get(), every.get() })
        {
            synth_engine_init(x, nullptr);
            x->midi_mode = mode;
        }
        uint32_t time = 0xFFFFFF00u + (uint32_t) stream * 7; // the clock wraps in some streams
        for (int block = 0; block < 600; ++block, ++time)
        {
            std::vector<uint8_t> bytes;
            for (int m = (int) (gen() % 3); m > 0; --m)
            {
                const uint8_t channel = (uint8_t) (gen() % 3);
                const uint8_t key = (uint8_t) (gen() % 2 ? gen() % 24 : 48 + gen() % 24);
                const uint8_t control = (uint8_t) (0xB0 | channel);
                switch (gen() % 16)
                {
                case 0: bytes.insert(bytes.end(), { control, 64, (uint8_t) (gen() % 2 ? 127 : 0) }); break;
                case 1: bytes.insert(bytes.end(), { control, 123, 0 }); break;
                case 2: bytes.insert(bytes.end(), { control, (uint8_t) (126 + gen() % 2), 0 }); break;
                default: bytes.insert(bytes.end(), { (uint8_t) ((gen() % 2 ? 0x90 : 0x80) | channel), key, 100 }); break;
                }
            }
            // A message's time may run a little ahead of its block's.
            const uint32_t at = time + (uint32_t) (gen() % 3);
            const bool cut = gen() % 50 == 0;
            for (synth_engine_t* x : { marked.get(), every.get() })
            {
                synth_midi_process(x, bytes.data(), bytes.size(), at);
                if (cut)
                    synth_engine_cut_due_releases(x, 0);
                if (x == every.get())
                    x->young_voices = (1u << SYNTH_VOICE_COUNT) - 1;
                synth_engine_apply_due_releases(x, time);
            }
            for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
            {
                const synth_note_state_t &a = marked->note_states[v], &b = every->note_states[v];
                SCOPED_TRACE("block " + std::to_string(block) + ", voice " + std::to_string(v));
                ASSERT_EQ(std::memcmp(a.key_times, b.key_times, sizeof a.key_times), 0);
                ASSERT_EQ(std::memcmp(a.release_due, b.release_due, sizeof a.release_due), 0);
                ASSERT_EQ(std::memcmp(a.sustained, b.sustained, sizeof a.sustained), 0);
                ASSERT_EQ(std::memcmp(a.young_keys, b.young_keys, sizeof a.young_keys), 0);
                ASSERT_EQ(marked->voice_notes[v], every->voice_notes[v]);
                ASSERT_EQ(marked->voice_inputs[v].key, every->voice_inputs[v].key);
            }
            ASSERT_EQ(std::memcmp(marked->key_storage, every->key_storage, sizeof marked->key_storage), 0)
                << "block " << block;
            ASSERT_EQ(marked->monitored_voice, every->monitored_voice) << "block " << block;
        }
    }
}
