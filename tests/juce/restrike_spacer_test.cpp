// The spacer between the processor's MIDI and the engine: a mono key released
// and struck again within one engine block reaches the engine a block later,
// everything else at once and in order.
#include "core/midi_fixture.h"
#include "processor/restrike_spacer.h"

#include <algorithm>
#include <string>

namespace
{

using Bytes = std::vector<uint8_t>;
using Block = std::vector<Bytes>;

// Every message the spacer gives the engine, by name ("on60", "off60/2" for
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

void recordAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    if (deliveries != nullptr)
        deliveries->push_back(nameOf(data, size));
    synth_midi_process(e, data, size, time);
}

class RestrikeSpacerTest : public MidiTest
{
protected:
    RestrikeSpacer spacer{ &recordAndPlay };
    uint32_t time = 100;
    std::vector<std::string> delivered;

    void SetUp() override
    {
        MidiTest::SetUp();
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
        for (size_t b = 0; b < blocks.size() || (spacer.keptMessages() > 0 && b < blocks.size() + 8); ++b)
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
    // the engine "renders" (the spacer sees the state it leaves).
    void runBlock(const Block& messages)
    {
        ++time;
        spacer.beginBlock(*e, time);
        for (const Bytes& m : messages)
            spacer.offer(*e, m.data(), m.size(), time);
        spacer.endMessages(*e);
    }
    void endBlock() { spacer.endBlock(*e); }

    struct Setting
    {
        synth_poly_mode_t mode;
        uint8_t channel; // the MIDI channel filter, 16 for every channel
    };
    void start(const Setting& s)
    {
        SetUp();
        spacer = RestrikeSpacer{ &recordAndPlay };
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

} // namespace

TEST_F(RestrikeSpacerTest, OnlyAMonoRestrikeOfTheSoundingKeyWaitsABlock)
{
    struct Case
    {
        const char* what;
        synth_poly_mode_t mode;
        bool pedal;
        Block second;          // the block after the one that struck key 60
        int kept;              // messages the spacer keeps for the next block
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
        spacer = RestrikeSpacer{ &recordAndPlay };
        setMode(c.mode);
        if (c.pedal)
            runBlock({ { 0xB0, 64, 127 } });
        runBlock({ on60 });
        endBlock();
        runBlock({});
        endBlock();
        runBlock(c.second);
        EXPECT_EQ(spacer.keptMessages(), c.kept);
        if (c.kept > 0)
        {
            EXPECT_EQ(held(0), std::vector<int>{}) << "the gate closes for this block";
        }
        endBlock();
        runBlock({});
        EXPECT_EQ(spacer.keptMessages(), 0);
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

TEST_F(RestrikeSpacerTest, AKeptStrikeOpensTheNextBlockBeforeThatBlocksOwnMessages)
{
    setMode(SYNTH_POLY_MODE_MONO);
    runBlock({ on60 });
    endBlock();
    runBlock({});
    endBlock();
    runBlock({ off60, on60 });
    endBlock();
    // The kept strike comes first; this block's release of it waits until
    // the strike has had its two blocks, so that it is heard.
    runBlock({ off60 });
    EXPECT_EQ(held(0), std::vector<int>{ 60 });
    EXPECT_EQ(spacer.keptMessages(), 1);
    endBlock();
    runBlock({});
    EXPECT_EQ(held(0), std::vector<int>{ 60 });
    EXPECT_EQ(spacer.keptMessages(), 1);
    endBlock();
    runBlock({});
    EXPECT_EQ(held(0), std::vector<int>{});
    EXPECT_EQ(spacer.keptMessages(), 0);
    endBlock();
}

TEST_F(RestrikeSpacerTest, NoRoomDeliversEverythingAtOnceInOrder)
{
    setMode(SYNTH_POLY_MODE_MONO);
    runBlock({ on60 });
    endBlock();
    runBlock({});
    endBlock();
    Block flood = { off60, on60 };
    for (int i = 0; i < RestrikeSpacer::kMaxMessages + 5; ++i)
        flood.push_back({ 0xB0, 1, (uint8_t) (i & 127) });
    flood.push_back(on64);
    flood.push_back(off64);
    runBlock(flood);
    // Past its room the spacer gives up keeping: nothing lost, nothing
    // reordered; only the off of the note struck last waits two blocks.
    EXPECT_EQ(spacer.keptMessages(), 1);
    EXPECT_EQ(held(0), (std::vector<int>{ 60, 64 }));
    endBlock();
    runBlock({});
    endBlock();
    runBlock({});
    EXPECT_EQ(spacer.keptMessages(), 0);
    EXPECT_EQ(held(0), std::vector<int>{ 60 });
    EXPECT_EQ(e->voice_inputs[0].key, 60);
    endBlock();

    // A SysEx too long for the byte store goes the same way.
    runBlock({ off60, on60 });
    EXPECT_EQ(spacer.keptMessages(), 1);
    Bytes sysex(RestrikeSpacer::kMaxBytes + 1, 0x01);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    spacer.offer(*e, sysex.data(), sysex.size(), time);
    EXPECT_EQ(spacer.keptMessages(), 0);
    EXPECT_EQ(held(0), std::vector<int>{ 60 });
    endBlock();
}

// Every note-on opens the gate for at least two engine blocks, whatever else
// the block holds: per block, what reaches the engine and the gates it renders.
TEST_F(RestrikeSpacerTest, EveryNoteOnOpensTheGateForAtLeastTwoBlocks)
{
    struct Case
    {
        const char* what;
        Setting setting;
        std::vector<Block> blocks;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // A note that begins and ends within one block.
        { "mono: its off waits until the gate was open two blocks", { kMono, 16 }, { { on60, off60 } }, { "on60 > 60", "> 60", "off60 > -" } },
        { "poly: the same", { kPoly, 16 }, { { on60, off60 } }, { "on60 > 60", "> 60", "off60 > -" } },
        { "MPE: the same on its channel", { kMpe, 16 }, { { on60ch2, off60ch2 } }, { "on60/2 > 60", "> 60", "off60/2 > -" } },
        { "MPE: another channel's off ends nothing", { kMpe, 16 }, { { on60ch2, off60ch3 } }, { "on60/2 off60/3 > 60" } },
        { "a note-on of velocity 0 as the off", { kMono, 16 }, { { on60, offByZero60 } }, { "on60 > 60", "> 60", "off60 > -" } },
        { "a 1 ms chord", { kPoly, 16 }, { { on60, on64, off60, off64 } }, { "on60 on64 > 60 64", "> 60 64", "off60 off64 > -" } },
        { "what follows the off waits behind it: legato", { kMono, 16 }, { { on60, off60, on62 } },
          { "on60 > 60", "> 60", "off60 on62 > 62" } },
        { "the hold pedal keeps it", { kMono, 16 }, { { pedalDown }, { on60, off60 } },
          { "cc64 > -", "on60 > 60", "> 60", "off60 > 60" } },
        // At one instant a note-off sorted ahead of its own note-on (a zero-length note).
        { "mono: a zero-length note", { kMono, 16 }, { { off60, on60 } }, { "on60 > 60", "> 60", "off60 > -" } },
        { "poly: a zero-length note", { kPoly, 16 }, { { off60, on60 } }, { "on60 > 60", "> 60", "off60 > -" } },
        { "a zero-length repeat of the sounding key", { kMono, 16 }, { { on60 }, {}, { off60, off60, on60 } },
          { "on60 > 60", "> 60", "off60 > -", "on60 > 60", "> 60", "off60 > -" } },
        { "the off of a sounding note stays ahead of a new one", { kPoly, 16 }, { { on60 }, {}, { off60, on60 } },
          { "on60 > 60", "> 60", "off60 on60 > 60" } },
        { "an off of no note changes nothing", { kMono, 16 }, { { on60 }, {}, { off64 } }, { "on60 > 60", "> 60", "off64 > 60" } },
        // The channel filter: what the engine ignores keeps nothing back.
        { "an ignored strike of the released key", { kMono, 0 }, { { on60 }, {}, { off60, on60ch2, on64 } },
          { "on60 > 60", "> 60", "off60 on60/2 on64 > 64" } },
        { "an ignored note-off of a note of this block", { kMono, 0 }, { { on60, off60ch2 } }, { "on60 off60/2 > 60" } },
        // Mono repeats of the sounding key.
        { "two repeats in one block: each struck", { kMono, 16 }, { { on60 }, {}, { off60, on60, off60, on60 } },
          { "on60 > 60", "> 60", "off60 > -", "on60 > 60", "> 60", "off60 > -", "on60 > 60" } },
        { "a controller between release and repeat goes with the strike", { kMono, 16 }, { { on60 }, {}, { off60, wheel, on60 } },
          { "on60 > 60", "> 60", "off60 > -", "cc1 on60 > 60" } },
        { "later messages wait behind it, in order; the strike's own off another block", { kMono, 16 },
          { { on60 }, {}, { off60, on60, wheel, off60, on64 } }, { "on60 > 60", "> 60", "off60 > -", "on60 cc1 > 60", "> 60", "off60 on64 > 64" } },
        { "and the slide controller", { kMono, 16 }, { { on60 }, {}, { off60, slide, wheel, on60 } },
          { "on60 > 60", "> 60", "off60 > -", "cc74 cc1 on60 > 60" } },
        { "a controller with no repeat after it stays in its block", { kMono, 16 }, { { on60 }, {}, { off60, wheel } },
          { "on60 > 60", "> 60", "off60 cc1 > -" } },
        { "a controller before another key's legato stays in its block", { kMono, 16 }, { { on60 }, {}, { off60, wheel, on62 } },
          { "on60 > 60", "> 60", "off60 cc1 on62 > 62" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        start(c.setting);
        EXPECT_EQ(play(c.blocks), c.expected);
        EXPECT_EQ(spacer.keptMessages(), 0);
    }
}

// A zero-length note is one instant: an off of no open note at an earlier
// instant than a note-on of its key is not taken for that note's off.
TEST_F(RestrikeSpacerTest, AnOffAtAnEarlierInstantStaysAhead)
{
    setMode(kMono);
    ++time;
    spacer.beginBlock(*e, time);
    spacer.offer(*e, off60.data(), off60.size(), time);
    spacer.offer(*e, on60.data(), on60.size(), time + 1);
    spacer.endMessages(*e);
    EXPECT_EQ(delivered, (std::vector<std::string>{ "off60", "on60" }));
    EXPECT_EQ(spacer.keptMessages(), 0);
    EXPECT_EQ(held(0), std::vector<int>{ 60 });
    endBlock();
}

// A message the engine ignores (another channel than the filter's) changes
// nothing the engine plays, wherever it stands: each of them at every place of
// every case gives the engine the same messages and the same gates.
TEST_F(RestrikeSpacerTest, AMessageTheEngineIgnoresChangesNothing)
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

// A new prepare forgets the blocks but not the notes open on the stream: the
// host's note-off of a note begun before it, at the instant of a new note-on
// of that key, ends the old note and the new one holds.
TEST_F(RestrikeSpacerTest, OffsOfNotesBegunBeforeAPrepareStayAhead)
{
    start({ kPoly, 16 });
    EXPECT_EQ(play({ { on60 } }), std::vector<std::string>{ "on60 > 60" });
    spacer.clear();
    synth_engine_reset_keys(e);
    EXPECT_EQ(play({ { off60, on60 }, {} }), (std::vector<std::string>{ "off60 on60 > 60", "> 60" }));
}
