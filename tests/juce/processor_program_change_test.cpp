// A note sent just after a program change plays with the new patch as soon as
// it is live, at its full level, with nothing it was sent with lost: rendered
// through the processor with the engine's own voices, against the same note
// with no program change.
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kKick = 51;      // Analog Kick
constexpr int kPluckBass = 4;  // Pluck Bass
constexpr int kTimeline = 24000 + 14400; // start-up and 300 ms: voices idle, as at a song's start
constexpr double kTickMs = 500.0 / 960.0; // 960 ppq at 120 BPM

struct Take
{
    double onsetMs = -1.0; // first sample above 0.001 after the program change's time
    double peakDb = -999.0;
    double endMs = -1.0;   // last sample above 0.001
};

// Plays slot `from`, sends a program change to `to` (none when negative) at the
// timeline's start, then key 48 `ticks` later for `lengthMs`.
Take play(int from, int to, bool poly, int ticks, double lengthMs)
{
    const std::unique_ptr<NorvaProcessor> processor =
        norva::test::factoryProcessor(from, poly, 0x5EED0078ull, kRate, kBlock);
    NorvaProcessor& p = *processor;
    const int on = kTimeline + (int) std::lround(ticks * kTickMs * kRate / 1000.0);
    const int off = on + (int) std::lround(lengthMs * kRate / 1000.0);
    const int total = off + (int) (0.6 * kRate);
    std::vector<norva::test::TimedMessage> messages;
    if (to >= 0)
        messages.push_back({ kTimeline, juce::MidiMessage::programChange(1, to) });
    messages.push_back({ on, juce::MidiMessage::noteOn(1, 48, (juce::uint8) 100) });
    messages.push_back({ off, juce::MidiMessage::noteOff(1, 48) });
    const std::vector<float> stereo = norva::test::renderTimeline(p, kBlock, messages, total);
    std::vector<float> out(stereo.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = std::max(std::abs(stereo[2 * i]), std::abs(stereo[2 * i + 1]));
    p.releaseResources();
    Take t;
    float peak = 0.0f;
    for (size_t i = (size_t) kTimeline; i < out.size(); ++i)
    {
        if (out[i] > 0.001f)
        {
            if (t.onsetMs < 0.0)
                t.onsetMs = (double) (i - kTimeline) * 1000.0 / kRate;
            t.endMs = (double) (i - kTimeline) * 1000.0 / kRate;
        }
        peak = std::max(peak, out[i]);
    }
    t.peakDb = peak > 0.0f ? 20.0 * std::log10(peak) : -999.0;
    return t;
}

struct Case
{
    int from; // the slot loaded before the program change to the kick or the bass
    int to;
    bool poly;
    int ticks;
    double lengthMs;
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.from << "->" << c.to << (c.poly ? " poly" : " mono") << " +" << c.ticks << " ticks, " << c.lengthMs
        << " ms";
}

class NoteAfterProgramChange : public ::testing::TestWithParam<Case>
{
};

TEST_P(NoteAfterProgramChange, SoundsOnTimeAtFullLevel)
{
    const Case c = GetParam();
    const Take alone = play(c.to, -1, c.poly, c.ticks, c.lengthMs);
    const Take changed = play(c.from, c.to, c.poly, c.ticks, c.lengthMs);
    std::printf("%d->%d %s +%d ticks %.0f ms: onset %.2f ms (alone %.2f), peak %.2f dBFS (alone %.2f)\n", c.from,
                c.to, c.poly ? "poly" : "mono", c.ticks, c.lengthMs, changed.onsetMs, alone.onsetMs, changed.peakDb,
                alone.peakDb);
    ASSERT_GE(alone.onsetMs, 0.0) << "the note alone is not heard";
    ASSERT_GE(changed.onsetMs, 0.0) << "the note after the program change is lost";
    if (c.from == c.to)
    {
        // The sound already loaded: no fade, the note plays as without the change.
        EXPECT_EQ(changed.onsetMs, alone.onsetMs);
        EXPECT_EQ(changed.peakDb, alone.peakDb);
        EXPECT_EQ(changed.endMs, alone.endMs);
        return;
    }
    // Another sound: with the voices idle the swap is done in the program
    // change's engine block, so the note waits at most one more block (1 ms),
    // plus the pluck's own spread of its first sample over the threshold
    // (up to 0.15 ms from strike to strike, with its random excitation). The
    // rebuilt voice starts as one that has run idle with the new patch all
    // along, its booster's controls included, so what is left of the level is
    // the pluck's random excitation, which differs from strike to strike (up
    // to about 1 dB).
    EXPECT_LE(changed.onsetMs - alone.onsetMs, 1.2);
    EXPECT_NEAR(changed.peakDb, alone.peakDb, c.to == kKick ? 0.6 : 1.0);
}

// Same tick, 2, 10 and 40 ticks later; a 10 ms and a 500 ms note; the slot
// already loaded and another; mono and poly.
std::vector<Case> cases()
{
    std::vector<Case> all;
    for (const bool poly : { false, true })
        for (const int ticks : { 0, 2, 10, 40 })
            for (const double length : { 10.0, 500.0 })
            {
                all.push_back({ kKick, kKick, poly, ticks, length });
                all.push_back({ kPluckBass, kKick, poly, ticks, length });
                all.push_back({ kKick, kPluckBass, poly, ticks, length });
            }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Table, NoteAfterProgramChange, ::testing::ValuesIn(cases()));

// With a stand-in render that takes three blocks to fade: a note and its
// note-off sent while the change is pending reach the voices only once the
// swap is done, and as far apart as they were sent.
TEST(NoteAfterProgramChange, HeldMessagesKeepTheirOrderAndSpacing)
{
    norva::test::Harness h;
    h.render->fadeBlocks = 3;
    h.render->output = norva::test::TestRender::whileHeld;
    h.prepare(48000.0, 48);
    h.withDocument([](synth_document_t& d) { d.bank[5].bytes[100] ^= 1; }); // another sound
    h.runMs(600);
    h.render->callCount = 0;
    const uint64_t swaps = h.p().patchSwapsDone;
    h.send(juce::MidiMessage::programChange(1, 5), 0);
    h.send(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 10);
    h.run(48);
    h.run(48);
    h.run(48);
    h.runWith(juce::MidiMessage::noteOff(1, 60), 10, 48); // 3 ms after the note
    for (int b = 0; b < 40; ++b)
        h.run(48);
    ASSERT_GT(h.p().patchSwapsDone, swaps);
    // Blocks of the voice holding a key: none while fading; after the swap,
    // the note's shortest gate (it was sent 3 ms long).
    int firstHeld = -1, lastHeld = -1;
    for (int i = 0; i < h.render->callCount; ++i)
    {
        const auto& c = h.render->calls[i];
        if (c.heldCount == 0)
            continue;
        EXPECT_FALSE(c.fading) << "a note reached a voice that is fading out";
        if (firstHeld < 0)
            firstHeld = (int) c.engineBlock;
        lastHeld = (int) c.engineBlock;
    }
    ASSERT_GE(firstHeld, 0) << "the note sent while pending was lost";
    EXPECT_EQ((int) SYNTH_SHORTEST_GATE_BLOCKS, lastHeld - firstHeld + 1) << "held its shortest gate";
    EXPECT_EQ(0, h.p().engine.voice_inputs[0].held_count) << "the note-off was lost";
    EXPECT_EQ(0, h.p().midiTimeline.keptMessages());
}


// A note sent while a change is pending holds its key for as many engine
// blocks as the same note sent with nothing pending, whatever the device's
// rate and block size (message times are whole milliseconds; the engine's
// blocks are not always aligned to them).
struct HeldLengthCase
{
    double rate;
    int block;
    int onAt;       // the note-on's sample after the program change
    double lengthMs;
};

int heldBlocks(const HeldLengthCase& c, bool change)
{
    norva::test::Harness h;
    h.render->fadeBlocks = 3;
    h.render->output = norva::test::TestRender::whileHeld;
    h.prepare(c.rate, c.block);
    h.withDocument([](synth_document_t& d) { d.bank[5].bytes[100] ^= 1; }); // another sound
    h.runMs(600);
    h.render->callCount = 0;
    const int on = c.onAt;
    const int off = on + (int) std::lround(c.lengthMs * c.rate / 1000.0);
    const int total = off + (int) (0.1 * c.rate);
    for (int start = 0; start < total; start += c.block)
    {
        const auto inBlock = [&](int at) { return at >= start && at < start + c.block; };
        if (change && start == 0)
            h.send(juce::MidiMessage::programChange(1, 5), 0);
        if (inBlock(on))
            h.send(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), on - start);
        if (inBlock(off))
            h.send(juce::MidiMessage::noteOff(1, 60), off - start);
        h.run(c.block);
        h.midi.clear();
    }
    int firstHeld = -1, lastHeld = -1;
    for (int i = 0; i < h.render->callCount; ++i)
    {
        const auto& call = h.render->calls[i];
        if (call.heldCount == 0)
            continue;
        if (firstHeld < 0)
            firstHeld = (int) call.engineBlock;
        lastHeld = (int) call.engineBlock;
    }
    EXPECT_EQ(0, h.p().engine.voice_inputs[0].held_count) << "the note-off was lost";
    return firstHeld < 0 ? 0 : lastHeld - firstHeld + 1;
}

TEST(NoteAfterProgramChange, AHeldNoteKeepsItsLengthInBlocks)
{
    const HeldLengthCase cases[] = {
        { 48000.0, 48, 20, 20.0 },   { 48000.0, 512, 30, 20.0 },  { 48000.0, 100, 70, 12.5 },
        { 44100.0, 441, 10, 20.0 },  { 44100.0, 512, 300, 30.0 }, { 44100.0, 64, 40, 15.0 },
        { 96000.0, 256, 100, 20.0 }, { 96000.0, 1024, 500, 25.0 }, { 88200.0, 300, 17, 20.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, blocks of " << c.block << ", on at " << c.onAt
                                        << ", " << c.lengthMs << " ms");
        const int alone = heldBlocks(c, false);
        ASSERT_GT(alone, (int) SYNTH_SHORTEST_GATE_BLOCKS);
        EXPECT_EQ(alone, heldBlocks(c, true));
    }
}

} // namespace
