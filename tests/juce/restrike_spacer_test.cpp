// The spacer between the processor's MIDI and the engine: a mono key released
// and struck again within one engine block reaches the engine a block later,
// everything else at once and in order.
#include "core/midi_fixture.h"
#include "processor/restrike_spacer.h"

#include <string>

namespace
{

using Bytes = std::vector<uint8_t>;
using Block = std::vector<Bytes>;

class RestrikeSpacerTest : public MidiTest
{
protected:
    RestrikeSpacer spacer;
    uint32_t time = 100;

    // One engine block: what was kept goes first, then the block's messages;
    // the engine "renders" (the spacer sees the state it leaves).
    void runBlock(const Block& messages)
    {
        ++time;
        spacer.beginBlock(*e, time);
        for (const Bytes& m : messages)
            spacer.offer(*e, m.data(), m.size(), time);
    }
    void endBlock() { spacer.endBlock(*e); }
};

const Bytes on60 = { 0x90, 60, 100 }, off60 = { 0x80, 60, 0 }, on62 = { 0x90, 62, 90 }, on64 = { 0x90, 64, 80 },
            off64 = { 0x80, 64, 0 }, offByZero60 = { 0x90, 60, 0 }, wheel = { 0xB0, 1, 99 };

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
        { "later messages wait behind it, in order", SYNTH_POLY_MODE_MONO, false, { off60, on60, wheel, off60, on64 }, 4, { 64 } },
        { "another key joins legato at once", SYNTH_POLY_MODE_MONO, false, { off60, on62 }, 0, { 62 } },
        { "a key still held underneath keeps the gate open", SYNTH_POLY_MODE_MONO, false, { on64, off60, on60 }, 0, { 64, 60 } },
        { "the hold pedal: the key stays down and strikes anew", SYNTH_POLY_MODE_MONO, true, { off60, on60 }, 0, { 60 } },
        { "poly takes a voice per note", SYNTH_POLY_MODE_POLY, false, { off60, on60 }, 0, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        spacer.clear();
        setMode(c.mode);
        if (c.pedal)
            runBlock({ { 0xB0, 64, 127 } });
        runBlock({ on60 });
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
    runBlock({ off60, on60 });
    endBlock();
    // The kept strike comes first: this block's release then ends it.
    runBlock({ off60 });
    EXPECT_EQ(held(0), std::vector<int>{});
    EXPECT_EQ(spacer.keptMessages(), 0);
    endBlock();
}

TEST_F(RestrikeSpacerTest, NoRoomDeliversEverythingAtOnceInOrder)
{
    setMode(SYNTH_POLY_MODE_MONO);
    runBlock({ on60 });
    endBlock();
    Block flood = { off60, on60 };
    for (int i = 0; i < RestrikeSpacer::kMaxMessages + 5; ++i)
        flood.push_back({ 0xB0, 1, (uint8_t) (i & 127) });
    flood.push_back(on64);
    flood.push_back(off64);
    runBlock(flood);
    // Past its room the spacer gives up keeping: nothing lost, nothing reordered.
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
