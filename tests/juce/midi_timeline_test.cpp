// The timeline between the processor's MIDI and the engine: a mono key released
// and struck again within one engine block reaches the engine a block later,
// everything else at once and in order; a short note's gate is the engine's
// own (its release is applied when the note's shortest gate has passed).
#include "core/midi_fixture.h"
#include "processor/midi_timeline.h"

#include <algorithm>
#include <random>
#include <string>

namespace
{

using Bytes = std::vector<uint8_t>;
using Block = std::vector<Bytes>;

// Every message the timeline gives the engine, by name ("on60", "off60/2" for
// channel 2, "cc1"), in order; the engine plays it too.
std::vector<std::string>* deliveries = nullptr;

std::string nameOf(const uint8_t* m, size_t size)
{
    const int kind = m[0] & 0xF0, channel = (m[0] & 0x0F) + 1;
    std::string name;
    if (size >= 3 && (kind == 0x80 || (kind == 0x90 && m[2] == 0)))
        name = "off" + std::to_string(m[1]);
    else if (size >= 3 && kind == 0x90)
        name = "on" + std::to_string(m[1]);
    else if (size >= 3 && kind == 0xB0)
        name = "cc" + std::to_string(m[1]);
    else
        name = "msg";
    return channel == 1 || m[0] >= 0xF0 ? name : name + "/" + std::to_string(channel);
}

bool changeAheadAlways(void*) { return true; }

void recordAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    if (deliveries != nullptr)
        deliveries->push_back(nameOf(data, size));
    synth_midi_process(e, data, size, time);
}

class MidiTimelineTest : public MidiTest
{
protected:
    MidiTimeline timeline{ &recordAndPlay };
    uint32_t time = 100;
    std::vector<std::string> delivered;

    void SetUp() override
    {
        MidiTest::SetUp();
        e->shortest_gate = SYNTH_SHORTEST_GATE_BLOCKS; // the engine's own, which the fixture turns off
        deliveries = &delivered;
    }
    void TearDown() override { deliveries = nullptr; }

    // The keys whose gates are open: the held keys of every voice the mode plays.
    std::string gates() const
    {
        std::vector<int> keys;
        const int voices = e->midi_mode == SYNTH_POLY_MODE_MONO ? 1 : SYNTH_VOICE_COUNT;
        for (int v = 0; v < voices; ++v)
            for (int k : held(v))
                keys.push_back(k);
        std::sort(keys.begin(), keys.end());
        std::string s;
        for (int k : keys)
            s += (s.empty() ? "" : " ") + std::to_string(k);
        return s.empty() ? "-" : s;
    }

    // Runs the blocks, then empty blocks while anything is still kept: per
    // block, what reached the engine and the gates it renders, as
    // "on60 off64 > 60".
    std::vector<std::string> play(const std::vector<Block>& blocks)
    {
        std::vector<std::string> out;
        for (size_t b = 0; b < blocks.size() || ((timeline.keptMessages() > 0 || releasesWaiting()) && b < blocks.size() + 2 * SYNTH_SHORTEST_GATE_BLOCKS + 4);
             ++b)
        {
            delivered.clear();
            runBlock(b < blocks.size() ? blocks[b] : Block{});
            std::string s;
            for (const std::string& d : delivered)
                s += d + " ";
            out.push_back(s + "> " + gates());
            endBlock();
        }
        return out;
    }

    // One engine block: what was kept goes first, then the block's messages;
    // the engine "renders" (the timeline sees the state it leaves).
    void runBlock(const Block& messages)
    {
        ++time;
        timeline.beginBlock(*e, time);
        for (const Bytes& m : messages)
            timeline.offer(*e, m.data(), m.size(), time);
        timeline.endMessages(*e, time + 1);
        synth_engine_apply_due_releases(e, time);
    }
    void endBlock() { timeline.endBlock(*e); }
    // Empty blocks until a note struck in the last one has had its shortest gate.
    void restPastShortestGate()
    {
        for (uint32_t b = 1; b < SYNTH_SHORTEST_GATE_BLOCKS; ++b)
        {
            runBlock({});
            endBlock();
        }
    }

    bool releasesWaiting() const
    {
        for (const synth_note_state_t& ns : e->note_states)
            if (ns.releases_waiting != 0)
                return true;
        return false;
    }

    struct Setting
    {
        synth_poly_mode_t mode;
        uint8_t channel; // the MIDI channel filter, 16 for every channel
    };
    void start(const Setting& s)
    {
        SetUp();
        timeline = MidiTimeline{ &recordAndPlay };
        setMode(s.mode);
        mapping.channel = s.channel;
    }
};

const Bytes on60 = { 0x90, 60, 100 }, off60 = { 0x80, 60, 0 }, on62 = { 0x90, 62, 90 }, on64 = { 0x90, 64, 80 },
            off64 = { 0x80, 64, 0 }, offByZero60 = { 0x90, 60, 0 }, wheel = { 0xB0, 1, 99 },
            slide = { 0xB0, 74, 20 }, pedalDown = { 0xB0, 64, 127 }, on60ch2 = { 0x91, 60, 100 },
            off60ch2 = { 0x81, 60, 0 }, off60ch3 = { 0x82, 60, 0 }, on64ch2 = { 0x91, 64, 70 },
            off64ch2 = { 0x81, 64, 0 }, wheelCh2 = { 0xB1, 1, 5 };
constexpr synth_poly_mode_t kMono = SYNTH_POLY_MODE_MONO, kPoly = SYNTH_POLY_MODE_POLY, kMpe = SYNTH_POLY_MODE_MPE;

// Rows of the tables below: `count` blocks of one row.
std::vector<std::string> rows(const std::string& row, int count)
{
    return std::vector<std::string>((size_t) std::max(count, 0), row);
}
std::vector<std::string> cat(std::initializer_list<std::vector<std::string>> parts)
{
    std::vector<std::string> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}
// Blocks after a note's own, up to the one where its shortest gate has passed.
constexpr int kGateRest = (int) SYNTH_SHORTEST_GATE_BLOCKS - 1;
// A note struck in the first block and held past its shortest gate.
std::vector<Block> cat(std::vector<Block> a, std::initializer_list<Block> b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<Block> struckLongAgo(const Bytes& on)
{
    std::vector<Block> blocks(1 + kGateRest);
    blocks[0] = Block{ on };
    return blocks;
}
const std::vector<std::string> held60 = cat({ { "on60 > 60" }, rows("> 60", kGateRest) });

} // namespace

TEST_F(MidiTimelineTest, OnlyAMonoRestrikeOfTheSoundingKeyWaitsABlock)
{
    struct Case
    {
        const char* what;
        synth_poly_mode_t mode;
        bool pedal;
        Block second;          // the block after the one that struck key 60
        int kept;              // messages the timeline keeps for the next block
        std::vector<int> held; // the mono voice's held keys after the next block
    };
    const Case cases[] = {
        { "same key, note-off then note-on", SYNTH_POLY_MODE_MONO, false, { off60, on60 }, 1, { 60 } },
        { "same key, note-on velocity 0 as the note-off", SYNTH_POLY_MODE_MONO, false, { offByZero60, on60 }, 1, { 60 } },
        { "another key joins legato at once", SYNTH_POLY_MODE_MONO, false, { off60, on62 }, 0, { 62 } },
        { "a key still held underneath keeps the gate open", SYNTH_POLY_MODE_MONO, false, { on64, off60, on60 }, 0, { 64, 60 } },
        { "the hold pedal: the key stays down and strikes anew", SYNTH_POLY_MODE_MONO, true, { off60, on60 }, 0, { 60 } },
        { "poly takes a voice per note", SYNTH_POLY_MODE_POLY, false, { off60, on60 }, 0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        timeline = MidiTimeline{ &recordAndPlay };
        setMode(c.mode);
        if (c.pedal)
            runBlock({ { 0xB0, 64, 127 } });
        runBlock({ on60 });
        endBlock();
        restPastShortestGate();
        runBlock(c.second);
        EXPECT_EQ(timeline.keptMessages(), c.kept);
        if (c.kept > 0)
        {
            EXPECT_EQ(held(0), std::vector<int>{}) << "the gate closes for this block";
        }
        endBlock();
        runBlock({});
        EXPECT_EQ(timeline.keptMessages(), 0);
        if (c.mode == SYNTH_POLY_MODE_MONO)
        {
            EXPECT_EQ(held(0), c.held);
            if (c.kept > 0)
            {
                EXPECT_EQ(e->voice_inputs[0].note_on_time, (int32_t) time) << "struck at the block it reaches";
            }
        }
        endBlock();
    }
}

TEST_F(MidiTimelineTest, AKeptStrikeOpensTheNextBlockBeforeThatBlocksOwnMessages)
{
    setMode(SYNTH_POLY_MODE_MONO);
    runBlock({ on60 });
    endBlock();
    restPastShortestGate();
    runBlock({ off60, on60 });
    endBlock();
    // The kept strike comes first; the voice applies this block's release of
    // it when the strike's shortest gate has passed, so that it is heard.
    delivered.clear();
    runBlock({ off60 });
    EXPECT_EQ(delivered, (std::vector<std::string>{ "on60", "off60" }));
    for (uint32_t b = 0; b < SYNTH_SHORTEST_GATE_BLOCKS; ++b)
    {
        EXPECT_EQ(held(0), std::vector<int>{ 60 });
        EXPECT_EQ(timeline.keptMessages(), 0);
        endBlock();
        runBlock({});
    }
    EXPECT_EQ(held(0), std::vector<int>{});
    endBlock();
}

// A queue past its room (a flood while a restrike or a patch change holds
// it) drops only controller values that a later value of the same control
// replaces before a note; failing that the oldest message goes: nothing is
// lost and nothing reordered.
TEST_F(MidiTimelineTest, AFullQueueDropsOnlyReplacedValuesThenLetsTheOldestGo)
{
    constexpr int kRoom = MidiTimeline::Queue::kMaxMessages;
    setMode(SYNTH_POLY_MODE_MONO);
    runBlock({ on60 });
    endBlock();
    restPastShortestGate();
    Block flood = { off60, on60 };
    for (int i = 0; i < kRoom + 200; ++i)
        flood.push_back({ 0xD0, (uint8_t) (i & 127) });
    flood.push_back(on64);
    flood.push_back({ 0xD0, 7 });
    delivered.clear();
    runBlock(flood);
    EXPECT_GT(timeline.thinnedMessages(), 0u);
    EXPECT_EQ(delivered, std::vector<std::string>{ "off60" }) << "the restrike keeps the rest for the next block";
    endBlock();
    delivered.clear();
    runBlock({});
    const std::vector<std::string> order = { "on60", "msg", "on64", "msg" };
    std::vector<std::string> kinds;
    for (const std::string& d : delivered)
        if (kinds.empty() || kinds.back() != d)
            kinds.push_back(d);
    EXPECT_EQ(kinds, order);
    EXPECT_EQ(delivered.size() + timeline.thinnedMessages(), flood.size() - 1);
    EXPECT_EQ(e->voice_inputs[0].held_count, 2);
    endBlock();

    // Notes only: nothing can be dropped, so the oldest go, in order.
    start({ kPoly, 16 });
    timeline = MidiTimeline{ &recordAndPlay, &changeAheadAlways, nullptr };
    delivered.clear();
    Block notes;
    for (int i = 0; i < kRoom + 10; ++i)
        notes.push_back({ (uint8_t) ((i & 1) ? 0x80 : 0x90), (uint8_t) (36 + (i >> 1) % 60), 100 });
    runBlock(notes);
    EXPECT_EQ(timeline.thinnedMessages(), 0u);
    EXPECT_EQ((int) delivered.size(), 10);
    EXPECT_EQ(timeline.keptMessages(), kRoom);
    for (size_t i = 0; i < delivered.size(); ++i)
        EXPECT_EQ(delivered[i], nameOf(notes[i].data(), notes[i].size())) << i;
    endBlock();

    // A SysEx larger than the whole byte store: everything goes at once, in order.
    start({ kMono, 16 });
    runBlock({ on60 });
    endBlock();
    restPastShortestGate();
    runBlock({ off60, on60 });
    EXPECT_EQ(timeline.keptMessages(), 1);
    Bytes sysex(MidiTimeline::Queue::kMaxBytes + 1, 0x01);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    timeline.offer(*e, sysex.data(), sysex.size(), time);
    EXPECT_EQ(timeline.keptMessages(), 0);
    EXPECT_EQ(held(0), std::vector<int>{ 60 });
    endBlock();
}

// Every note-on opens the gate for at least its shortest gate, whatever else
// the block holds, and no message waits for another note's: per block, what
// reaches the engine and the gates it renders.
TEST_F(MidiTimelineTest, EveryNoteOnOpensTheGateForItsShortestGate)
{
    struct Case
    {
        const char* what;
        Setting setting;
        std::vector<Block> blocks;
        std::vector<std::string> expected;
    };
    const Bytes on36 = { 0x90, 36, 100 }, off36 = { 0x80, 36, 0 }, on38 = { 0x90, 38, 100 }, off38 = { 0x80, 38, 0 },
                on48 = { 0x90, 48, 110 };
    const Case cases[] = {
        // A note that begins and ends within one block: the engine has its
        // off at once and applies it when the note's shortest gate has passed.
        { "mono: a 1 ms note", { kMono, 16 }, { { on60, off60 } }, cat({ { "on60 off60 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "poly: the same", { kPoly, 16 }, { { on60, off60 } }, cat({ { "on60 off60 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "MPE: the same on its channel", { kMpe, 16 }, { { on60ch2, off60ch2 } },
          cat({ { "on60/2 off60/2 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "MPE: another channel's off ends nothing", { kMpe, 16 }, { { on60ch2, off60ch3 } }, { "on60/2 off60/3 > 60" } },
        { "a note-on of velocity 0 as the off", { kMono, 16 }, { { on60, offByZero60 } },
          cat({ { "on60 off60 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "a 1 ms chord", { kPoly, 16 }, { { on60, on64, off60, off64 } },
          cat({ { "on60 on64 off60 off64 > 60 64" }, rows("> 60 64", kGateRest), { "> -" } }) },
        // A flam: the grace notes' shortest gates hold nothing back. Low keys
        // hold a period of their pitch: key 36 16 blocks, key 38 14.
        { "poly: a flam's main note at once", { kPoly, 16 }, { { on36, off36, on38, off38 }, {}, {}, { on48 } },
          cat({ { "on36 off36 on38 off38 > 36 38" }, rows("> 36 38", 2), { "on48 > 36 38 48" },
                rows("> 36 38 48", 14 - 4), rows("> 36 48", 2), { "> 48" } }) },
        { "mono: a flam's main note is struck anew a block after the grace note's gate is cut", { kMono, 16 },
          { { on36, off36 }, {}, {}, { on48 } }, { "on36 off36 > 36", "> 36", "> 36", "> -", "on48 > 48" } },
        { "mono: but joins a grace note still held", { kMono, 16 }, { { on36 }, {}, {}, { on48 } },
          { "on36 > 36", "> 36", "> 36", "on48 > 36 48" } },
        { "mono: the next key in the block of the short note's off joins at once", { kMono, 16 }, { { on60, off60, on62 } },
          cat({ { "on60 off60 on62 > 60 62" }, rows("> 60 62", kGateRest), { "> 62" } }) },
        { "a controller after a short note's off", { kMono, 16 }, { { on60, off60, wheel } },
          cat({ { "on60 off60 cc1 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "the hold pedal keeps it", { kMono, 16 }, { { pedalDown }, { on60, off60 } },
          cat({ { "cc64 > -", "on60 off60 > 60" }, rows("> 60", kGateRest), { "> 60" } }) },
        // At one instant a note-off sorted ahead of its own note-on (a zero-length note).
        { "mono: a zero-length note", { kMono, 16 }, { { off60, on60 } }, cat({ { "on60 off60 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "poly: a zero-length note", { kPoly, 16 }, { { off60, on60 } }, cat({ { "on60 off60 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "a zero-length repeat of the sounding key", { kMono, 16 }, cat(struckLongAgo(on60), { { off60, off60, on60 } }),
          cat({ held60, { "off60 > -", "on60 off60 > 60" }, rows("> 60", kGateRest), { "> -" } }) },
        { "the off of a sounding note stays ahead of a new one", { kPoly, 16 }, cat(struckLongAgo(on60), { { off60, on60 } }),
          cat({ held60, { "off60 on60 > 60" } }) },
        { "an off of no note changes nothing", { kMono, 16 }, cat(struckLongAgo(on60), { { off64 } }), cat({ held60, { "off64 > 60" } }) },
        // The channel filter: what the engine ignores keeps nothing back.
        { "an ignored strike of the released key", { kMono, 0 }, cat(struckLongAgo(on60), { { off60, on60ch2, on64 } }),
          cat({ held60, { "off60 on60/2 on64 > 64" } }) },
        { "an ignored note-off of a note of this block", { kMono, 0 }, { { on60, off60ch2 } }, { "on60 off60/2 > 60" } },
        // Mono repeats of the sounding key.
        // The second takes over from the first as from a let-go note: it does
        // not wait for the first's shortest gate.
        { "two repeats in one block: each struck", { kMono, 16 }, cat(struckLongAgo(on60), { { off60, on60, off60, on60 } }),
          cat({ held60, { "off60 > -", "on60 off60 > 60", "> -", "on60 > 60" } }) },
        { "a controller between release and repeat goes with the strike", { kMono, 16 },
          cat(struckLongAgo(on60), { { off60, wheel, on60 } }), cat({ held60, { "off60 > -", "cc1 on60 > 60" } }) },
        { "later messages wait behind it, in order, not behind the strike's own off", { kMono, 16 },
          cat(struckLongAgo(on60), { { off60, on60, wheel, off60, on64 } }),
          cat({ held60, { "off60 > -", "on60 cc1 off60 on64 > 60 64" }, rows("> 60 64", kGateRest), { "> 64" } }) },
        { "and the slide controller", { kMono, 16 }, cat(struckLongAgo(on60), { { off60, slide, wheel, on60 } }),
          cat({ held60, { "off60 > -", "cc74 cc1 on60 > 60" } }) },
        { "a controller with no repeat after it stays in its block", { kMono, 16 }, cat(struckLongAgo(on60), { { off60, wheel } }),
          cat({ held60, { "off60 cc1 > -" } }) },
        { "a controller before another key's legato stays in its block", { kMono, 16 },
          cat(struckLongAgo(on60), { { off60, wheel, on62 } }), cat({ held60, { "off60 cc1 on62 > 62" } }) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        start(c.setting);
        EXPECT_EQ(play(c.blocks), c.expected);
        EXPECT_EQ(timeline.keptMessages(), 0);
    }
}

// Every note ends, whatever came before: after each message that clears the
// engine's keys, or a prepare, a zero-length note (its off sorted first) of
// that key is given in its order and its gate closes once its shortest gate
// has passed. A note the player still holds is not such a case: its off ends
// it, and a new strike at that instant is held.
TEST_F(MidiTimelineTest, AZeroLengthNoteEndsWhateverCameBefore)
{
    struct Case
    {
        const char* what;
        std::vector<Block> before;
    };
    const Bytes pedalUp = { 0xB0, 64, 0 };
    const Case cases[] = {
        { "All Notes Off", { { on60 }, { { 0xB0, 123, 0 } } } },
        { "All Sound Off", { { on60 }, { { 0xB0, 120, 0 } } } },
        { "Reset All Controllers with the pedal down", { { pedalDown }, { on60 }, { off60 }, { { 0xB0, 121, 0 } } } },
        { "Mono On", { { on60 }, { { 0xB0, 126, 0 } } } },
        { "Poly On", { { on60 }, { { 0xB0, 127, 0 } } } },
        { "the MPE configuration message", { { on60 }, { { 0xB0, 101, 0 }, { 0xB0, 100, 6 }, { 0xB0, 6, 0 } } } },
        { "the pedal released", { { pedalDown }, { on60 }, {}, {}, { off60 }, { pedalUp } } },
    };
    for (synth_poly_mode_t mode : { kMono, kPoly })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (mode == kMono ? ", mono" : ", poly"));
            start({ mode, 16 });
            play(c.before);
            setMode(mode); // a mode message asks the processor, which is not here
            ASSERT_EQ(held(0), std::vector<int>{});
            const std::vector<std::string> zeroLength = play({ {}, {}, { off60, on60 } });
            EXPECT_EQ(zeroLength.back(), "> -");
            EXPECT_EQ(held(0), std::vector<int>{});
            EXPECT_EQ(gates(), "-");
        }

    // Two note-ons of the key and one note-off: the player still holds the
    // second note, so the off at a new strike's instant is that note's, and
    // the new note is held until its own off (the engine let the key go at
    // the first off, which changes nothing of that).
    for (synth_poly_mode_t mode : { kMono, kPoly })
    {
        SCOPED_TRACE(mode == kMono ? "two note-ons and one note-off, mono" : "two note-ons and one note-off, poly");
        start({ mode, 16 });
        play({ { on60 }, { on60 }, {}, {}, { off60 } });
        setMode(mode);
        ASSERT_EQ(held(0), std::vector<int>{});
        const std::vector<std::string> restruck = play({ {}, {}, { off60, on60 } });
        EXPECT_EQ(restruck.back(), "off60 on60 > 60");
        restPastShortestGate();
        EXPECT_EQ(gates(), "60");
        EXPECT_EQ(play({ { off60 } }).back(), "off60 > -");
    }

    // A prepare forgets what was kept and the engine's keys.
    start({ kPoly, 16 });
    play({ { on60 } });
    timeline.clear();
    synth_engine_reset_keys(e);
    EXPECT_EQ(play({ { off60, on60 } }), cat({ { "on60 off60 > 60" }, rows("> 60", kGateRest), { "> -" } }));
}

// Hundreds of overlapping notes of one key (a pad that sends no offs, a
// sequence of overlapping repeats) keep their count, past what a byte holds:
// every off is a note's until the last note has ended, so a new strike at the
// last off's instant is held; offs at All Notes Off's instant end as many keys
// held through it; and as many offs of no note each end a note-on of their
// instant (zero-length notes), none left hanging.
TEST_F(MidiTimelineTest, HundredsOfOverlappingNotesOfOneKeyKeepTheirCount)
{
    constexpr size_t kNotes = 300;
    const Block strikes(kNotes, on60), offs(kNotes, off60);
    const auto join = [](std::initializer_list<Block> parts) {
        Block all;
        for (const Block& p : parts)
            all.insert(all.end(), p.begin(), p.end());
        return all;
    };
    struct Case
    {
        const char* what;
        std::vector<Block> blocks;
        const char* gates; // once every gate the phrase opened has had its time
    };
    const Case cases[] = {
        { "their offs, then a strike at the last off's instant", { strikes, join({ offs, { on60 } }) }, "60" },
        { "All Notes Off, their offs at its instant, then a strike",
          { strikes, join({ { { 0xB0, 123, 0 } }, offs, { on60 } }) }, "60" },
        { "offs of no note, then as many note-ons at their instant", { join({ offs, strikes }) }, "-" },
    };
    for (synth_poly_mode_t mode : { kMono, kPoly })
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.what) + (mode == kMono ? ", mono" : ", poly"));
            start({ mode, 16 });
            play(c.blocks);
            restPastShortestGate();
            EXPECT_EQ(gates(), c.gates);
        }
}

// A zero-length note is one instant: an off of no open note at an earlier
// instant than a note-on of its key is not taken for that note's off.
TEST_F(MidiTimelineTest, AnOffAtAnEarlierInstantStaysAhead)
{
    setMode(kMono);
    ++time;
    timeline.beginBlock(*e, time);
    timeline.offer(*e, off60.data(), off60.size(), time);
    timeline.offer(*e, on60.data(), on60.size(), time + 1);
    timeline.endMessages(*e, time + 2);
    EXPECT_EQ(delivered, (std::vector<std::string>{ "off60", "on60" }));
    EXPECT_EQ(timeline.keptMessages(), 0);
    EXPECT_EQ(held(0), std::vector<int>{ 60 });
    endBlock();
}

// A message the engine ignores (another channel than the filter's) changes
// nothing the engine plays, wherever it stands: each of them at every place of
// every case gives the engine the same messages and the same gates.
TEST_F(MidiTimelineTest, AMessageTheEngineIgnoresChangesNothing)
{
    const std::vector<std::vector<Block>> performances = {
        { { on60 }, {}, { off60, on60 } },
        { { on60 }, {}, { off60, on64 } },
        { { on60, off60 } },
        { { off60, on60 } },
        { { on60 }, {}, { off60, wheel, on60 } },
        { { on60 }, {}, { off60, on60, off60, on60 } },
        { { on60 }, {}, { on64, off60, on60 } },
    };
    const Bytes ignored[] = { on60ch2, off60ch2, on64ch2, off64ch2, wheelCh2 };
    auto without = [](std::vector<std::string> blocks, const std::string& name) {
        for (std::string& b : blocks)
        {
            const size_t at = b.find(name + " ");
            if (at != std::string::npos)
                b.erase(at, name.size() + 1);
        }
        return blocks;
    };
    for (synth_poly_mode_t mode : { kMono, kPoly })
        for (const auto& performance : performances)
        {
            start({ mode, 0 });
            const std::vector<std::string> plain = play(performance);
            for (const Bytes& extra : ignored)
                for (size_t b = 0; b < performance.size(); ++b)
                    for (size_t at = 0; at <= performance[b].size(); ++at)
                    {
                        std::vector<Block> with = performance;
                        with[b].insert(with[b].begin() + (long) at, extra);
                        SCOPED_TRACE(nameOf(extra.data(), extra.size()) + " in block " + std::to_string(b)
                                     + " at " + std::to_string(at) + (mode == kMono ? ", mono" : ", poly"));
                        start({ mode, 0 });
                        EXPECT_EQ(without(play(with), nameOf(extra.data(), extra.size())), plain);
                    }
        }
}

// After a prepare the engine's keys are gone: the host's note-off of a note
// begun before it, at the instant of a new note-on of that key, cannot be told
// from a zero-length note, and is taken for one, so that nothing hangs (the
// new note sounds its shortest gate).
TEST_F(MidiTimelineTest, AfterAPrepareAnOffAtANoteOnsInstantEndsIt)
{
    start({ kPoly, 16 });
    EXPECT_EQ(play({ { on60 } }), std::vector<std::string>{ "on60 > 60" });
    timeline.clear();
    synth_engine_reset_keys(e);
    EXPECT_EQ(play({ { off60, on60 }, {} }).back(), "> -");
}

// While a patch change is on its way nothing reaches the engine; once the new
// patch is live the messages go as many blocks apart as they came, each
// judged as it goes (a repeat at full gate is struck again), and every later
// message keeps the delay until the first rest.
namespace
{
bool changeOnItsWay = false;
bool changeAhead(void*) { return changeOnItsWay; }
} // namespace

TEST_F(MidiTimelineTest, MessagesWaitForAPatchChangeAndKeepTheirSpacing)
{
    const Bytes on67 = { 0x90, 67, 100 };
    struct Case
    {
        const char* what;
        Setting setting;
        int changing; // blocks the patch change takes
        std::vector<Block> blocks;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        { "mono: repeats at full gate are struck", { kMono, 16 }, 2,
          cat(cat(struckLongAgo(on60), { {}, { off60, on60 } }), { {}, {}, {}, {}, {}, {}, {}, {}, { off60, on60 } }),
          cat({ { "> -", "> -", "on60 > 60" }, rows("> 60", kGateRest + 1), { "off60 > -", "on60 > 60" },
                rows("> 60", kGateRest), { "off60 > -", "on60 > 60" } }) },
        { "poly: a 1 ms note keeps its shortest gate, a chord its block", { kPoly, 16 }, 3,
          { { on60, off60 }, { on64, on67 } },
          cat({ { "> -", "> -", "> -", "on60 off60 > 60", "on64 on67 > 60 64 67" }, rows("> 60 64 67", kGateRest - 1),
                { "> 64 67" } }) },
        { "a controller waits in its order", { kMono, 16 }, 1, { { wheel, on60 }, { off60 } },
          { "> -", "cc1 on60 > 60", "off60 > 60" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        start(c.setting);
        timeline = MidiTimeline{ &recordAndPlay, &changeAhead, nullptr };
        std::vector<std::string> out;
        for (size_t b = 0; b < c.expected.size(); ++b)
        {
            changeOnItsWay = (int) b < c.changing;
            delivered.clear();
            runBlock(b < c.blocks.size() ? c.blocks[b] : Block{});
            std::string s;
            for (const std::string& d : delivered)
                s += d + " ";
            out.push_back(s + "> " + gates());
            endBlock();
        }
        changeOnItsWay = false;
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(timeline.delayBlocks(), (uint32_t) c.changing);
    }

    // The delay lasts while a key is held (here the last note's shortest
    // gate), and ends at the first rest however short: nothing waiting and no
    // key held. A note then goes in its own block.
    for (int b = 0; !held(0).empty() && b < 100; ++b)
    {
        EXPECT_EQ(timeline.delayBlocks(), 1u);
        runBlock({});
        endBlock();
    }
    EXPECT_EQ(timeline.delayBlocks(), 0u);
    delivered.clear();
    runBlock({ on64 });
    EXPECT_EQ(delivered, std::vector<std::string>{ "on64" });
    endBlock();
}

// No message reaches the engine before the player sent it. An engine block
// takes the messages up to the end of the device frames its output covers, so
// they come stamped up to two milliseconds after the block's own time; a
// change joined while another fades, a wait's end and a rest each let them go
// with what waited. Generated: notes, controllers and program changes at such
// times, each change fading for a few blocks.
namespace
{
struct Offered
{
    Bytes bytes;
    uint32_t time;
};
std::vector<Offered>* offeredLog = nullptr;
int fadeLeft = 0, fadeOfAChange = 0;
int earlyDeliveries = 0, deliveriesSeen = 0;
bool fadingForAChange(void*) { return fadeLeft > 0; }
void checkTimeAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    // The oldest offer of these bytes: the timeline keeps the player's order
    // (a stray off moves only behind a note-on of its own instant).
    const Bytes m(data, data + size);
    auto& log = *offeredLog;
    auto it = std::find_if(log.begin(), log.end(), [&](const Offered& o) { return o.bytes == m; });
    ASSERT_NE(it, log.end());
    ++deliveriesSeen;
    if ((int32_t) (time - it->time) < 0)
        ++earlyDeliveries;
    log.erase(it);
    if ((data[0] & 0xF0) == 0xC0)
        fadeLeft = std::max(fadeLeft, fadeOfAChange);
    synth_midi_process(e, data, size, time);
}
} // namespace

TEST_F(MidiTimelineTest, NoMessageReachesTheEngineBeforeItWasSent)
{
    std::mt19937 random(96); // fixed: the same phrases on every run
    std::vector<Offered> log;
    offeredLog = &log;
    int phrasesWithAJoinedChange = 0;
    for (int phrase = 0; phrase < 300; ++phrase)
    {
        SCOPED_TRACE("phrase " + std::to_string(phrase));
        start({ phrase % 3 == 0 ? kMono : phrase % 3 == 1 ? kPoly : kMpe, 16 });
        timeline = MidiTimeline{ &checkTimeAndPlay, &fadingForAChange, nullptr };
        log.clear();
        fadeLeft = 0;
        fadeOfAChange = 1 + (int) (random() % 6);
        earlyDeliveries = deliveriesSeen = 0;
        uint32_t last = time;
        bool joined = false;
        for (int b = 0; b < 80; ++b)
        {
            ++time;
            timeline.beginBlock(*e, time);
            const int messages = (int) (random() % 4);
            for (int k = 0; k < messages; ++k)
            {
                last = std::max(last, time + (uint32_t) (random() % 3));
                const uint8_t key = (uint8_t) (58 + random() % 6), channel = (uint8_t) (random() % 2);
                Bytes m;
                switch (random() % 8)
                {
                case 0: case 1: case 2: m = { (uint8_t) (0x90 | channel), key, 100 }; break;
                case 3: case 4: m = { (uint8_t) (0x80 | channel), key, 0 }; break;
                case 5: m = { (uint8_t) (0xB0 | channel), 1, (uint8_t) (random() % 128) }; break;
                default:
                    joined = joined || fadeLeft > 0;
                    m = { 0xC0, (uint8_t) (random() % 8) };
                    break;
                }
                log.push_back({ m, last });
                timeline.offer(*e, m.data(), m.size(), last);
            }
            timeline.endMessages(*e, last + 1);
            synth_engine_apply_due_releases(e, time);
            endBlock();
            fadeLeft = std::max(fadeLeft - 1, 0);
        }
        for (int b = 0; b < 200 && timeline.keptMessages() > 0; ++b)
        {
            runBlock({});
            endBlock();
            fadeLeft = std::max(fadeLeft - 1, 0);
        }
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(earlyDeliveries, 0) << "of " << deliveriesSeen;
        phrasesWithAJoinedChange += joined ? 1 : 0;
    }
    offeredLog = nullptr;
    // The generator reaches the case that matters: a change while another fades.
    EXPECT_GT(phrasesWithAJoinedChange, 100);
}
