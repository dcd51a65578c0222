// The arpeggiator: the fifteen orders with one to five notes, rate, swing,
// gate, offset, repeats with distance, latch and the step trigger.
#include "engine/voice_control.h"
#include "voice_fixture.h"

#include <algorithm>
#include <vector>

using namespace voicetest;

namespace
{
int arp(int p) { return general(METAPATCH_GENERAL_ARP, p); }

enum Mode : uint8_t
{
    kUp, kDown, kUpDown, kDownUp, kUpAndDown, kDownAndUp, kConverge, kDiverge, kConvergeDiverge,
    kThumbUp, kThumbUpDown, kPinkyUp, kPinkyUpDown, kOrder, kRandom
};

std::vector<int> up(int n)
{
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
        v.push_back(i);
    return v;
}
std::vector<int> reversed(std::vector<int> v)
{
    std::reverse(v.begin(), v.end());
    return v;
}
std::vector<int> inner(const std::vector<int>& v) // without the first and the last
{
    return v.size() > 2 ? std::vector<int>(v.begin() + 1, v.end() - 1) : std::vector<int>{};
}
std::vector<int> concat(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
std::vector<int> converge(int n) // from both ends toward the middle
{
    std::vector<int> v;
    for (int lo = 0, hi = n - 1; lo <= hi; ++lo, --hi)
    {
        v.push_back(lo);
        if (hi != lo)
            v.push_back(hi);
    }
    return v;
}

// One pass of each order over n notes sorted by pitch (positions in the
// sorted list; for `order`, positions in arrival order), written from what
// each order plays rather than from the engine's index arithmetic.
std::vector<int> pattern(Mode m, int n)
{
    if (n == 1)
        return { 0 };
    std::vector<int> v;
    switch (m)
    {
    case kUp: return up(n);
    case kDown: return reversed(up(n));
    case kUpDown: return concat(up(n), inner(reversed(up(n))));
    case kDownUp: return concat(reversed(up(n)), inner(up(n)));
    case kUpAndDown: return concat(up(n), reversed(up(n)));
    case kDownAndUp: return concat(reversed(up(n)), up(n));
    case kConverge: return converge(n);
    case kDiverge: return reversed(converge(n));
    case kConvergeDiverge: return concat(converge(n), inner(reversed(converge(n))));
    case kThumbUp:
        for (int j = 1; j < n; ++j)
            v.insert(v.end(), { 0, j });
        return v;
    case kThumbUpDown: // thumb up, then back down to the second note; nothing for two notes
        if (n == 2)
            return {};
        v = pattern(kThumbUp, n);
        for (int j = n - 2; j >= 2; --j)
            v.insert(v.end(), { 0, j });
        return v;
    case kPinkyUp:
        for (int j = 0; j < n - 1; ++j)
            v.insert(v.end(), { j, n - 1 });
        return v;
    case kPinkyUpDown:
        if (n == 2)
            return {};
        v = pattern(kPinkyUp, n);
        for (int j = n - 2; j >= 2; --j)
            v.insert(v.end(), { j, n - 1 });
        return v;
    case kOrder: return up(n);
    default: return {};
    }
}

// The notes held for the tests, in arrival order (not sorted).
const int kNotes[5] = { 64, 60, 67, 62, 65 };

struct ArpRig : VoiceRig
{
    uint32_t ticks = 1000;
    int steps = 0;

    ArpRig(uint8_t mode, uint8_t rate = 6)
    {
        at(arp(0)) = mode;
        at(arp(1)) = rate;
        at(arp(7)) = 1;
    }
    // One block, the clock moved by `advance` ticks; true when the arpeggiator
    // stepped (every step stamps the block's clock position).
    bool tick(uint32_t advance = 1)
    {
        input.clock_ticks = ticks;
        ticks += advance;
        const uint32_t last = voice->arp.last_step_tick;
        const bool was_running = voice->arp.running;
        render();
        const bool stepped = voice->arp.running && (!was_running || voice->arp.last_step_tick != last);
        steps += stepped;
        return stepped;
    }
};
} // namespace

TEST(ArpOrders, PatternLengthsAndIndicesMatchEveryOrder)
{
    for (uint8_t m = kUp; m <= kOrder; ++m)
        for (int n = 1; n <= 5; ++n)
        {
            const std::vector<int> expected = pattern((Mode) m, n);
            const uint64_t length = synth_arp_pattern_length(m, (uint64_t) n);
            ASSERT_EQ(length, expected.size()) << "mode " << (int) m << " n " << n;
            for (uint64_t k = 0; k < length; ++k)
                EXPECT_EQ(synth_arp_order_index(m, k, (uint64_t) n), (uint64_t) expected[k])
                    << "mode " << (int) m << " n " << n << " k " << k;
        }
    EXPECT_EQ(synth_arp_pattern_length(kRandom, 4), 4u);
    EXPECT_EQ(synth_arp_pattern_length(15, 4), 0u);
    EXPECT_EQ(synth_arp_pattern_length(255, 1), 0u);
    EXPECT_EQ(synth_arp_pattern_length(kUp, 0), 0u);
    // The worked examples with four notes.
    const std::vector<int> examples[] = { { 0, 3, 1, 2 }, { 2, 1, 3, 0 }, { 0, 3, 1, 2, 1, 3 },
                                          { 0, 1, 0, 2, 0, 3, 0, 2 }, { 0, 3, 1, 3, 2, 3, 2, 3 } };
    const Mode modes[] = { kConverge, kDiverge, kConvergeDiverge, kThumbUpDown, kPinkyUpDown };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pattern(modes[i], 4), examples[i]);
}

TEST(ArpOrders, EveryModeWithOneToFiveHeldNotes)
{
    for (uint8_t m = kUp; m <= kRandom; ++m)
        for (int n = 1; n <= 5; ++n)
        {
            ArpRig rig(m, 13); // 1/32T: 2 ticks
            std::vector<int> held(kNotes, kNotes + n);
            for (int i = 0; i < n; ++i)
            {
                rig.input.held_notes[i] = (uint8_t) held[i];
                rig.input.held_velocities[i] = (uint8_t) (100 + i);
            }
            rig.input.held_count = (uint8_t) n;
            rig.input.key = (uint8_t) held[n - 1];
            rig.input.velocity = 0.5f;
            std::vector<int> sorted = held;
            std::sort(sorted.begin(), sorted.end());
            const std::vector<int> order = pattern((Mode) m, n);

            for (int step = 0; step < 24; ++step)
            {
                ASSERT_TRUE(rig.tick(2)) << "a step every 2 ticks";
                const synth_voice_t& v = *rig.voice;
                EXPECT_EQ(v.triggers[SYNTH_TRIGGER_ARP_STEP], 1);
                EXPECT_EQ(v.gates[SYNTH_GATE_ARP], 1);
                if (m == kRandom)
                {
                    EXPECT_NE(std::find(held.begin(), held.end(), v.arp.note), held.end());
                    continue;
                }
                if (order.empty())
                {
                    // Thumb and pinky up/down choose no note for two keys: the key plays.
                    EXPECT_EQ(v.arp.note, 0);
                    EXPECT_EQ(v.note_history[0], rig.input.key);
                    continue;
                }
                const int position = order[(size_t) step % order.size()];
                const int note = m == kOrder ? held[(size_t) position] : sorted[(size_t) position];
                EXPECT_EQ(v.arp.note, note) << "mode " << (int) m << " n " << n << " step " << step;
                EXPECT_EQ(v.note_history[0], note) << "the arpeggiator plays its note";
                const int index = (int) (std::find(held.begin(), held.end(), note) - held.begin());
                EXPECT_EQ(v.arp.velocity, 100 + index);
                EXPECT_FLOAT_EQ(v.sources[SYNTH_SOURCE_ARP_VELOCITY], (100 + index) / 127.0f);
                EXPECT_FLOAT_EQ(v.pitches[SYNTH_PITCH_ARP], (float) note);
            }
        }
}

TEST(ArpTiming, RateAndGate)
{
    ArpRig rig(kUp); // rate 6: 1/4, 24 ticks; gate 32: half the step
    rig.hold({ 60, 64 });
    std::vector<uint32_t> step_ticks;
    for (int b = 0; b < 100; ++b)
    {
        const uint32_t t = rig.ticks;
        if (rig.tick())
            step_ticks.push_back(t - 1000);
        const uint32_t since = t - 1000 - (step_ticks.empty() ? 0 : step_ticks.back());
        EXPECT_EQ(rig.voice->gates[SYNTH_GATE_ARP], since <= 12 ? 1 : 0) << "tick " << t - 1000;
        EXPECT_EQ(rig.voice->gate_flag, rig.voice->gates[SYNTH_GATE_ARP]) << "the arpeggiator gates the voice";
    }
    EXPECT_EQ(step_ticks, (std::vector<uint32_t>{ 0, 24, 48, 72, 96 }));

    // Gate 127 doubles the step: the gate never closes.
    ArpRig legato(kUp);
    legato.at(arp(2)) = 127;
    legato.hold({ 60, 64 });
    for (int b = 0; b < 60; ++b)
    {
        legato.tick();
        EXPECT_EQ(legato.voice->gates[SYNTH_GATE_ARP], 1);
    }
}

TEST(ArpTiming, SwingAlternatesLongAndShortSteps)
{
    ArpRig rig(kUp);
    rig.at(arp(3)) = 96; // +0.5
    rig.hold({ 60, 64 });
    std::vector<uint32_t> step_ticks;
    for (int b = 0; b < 140; ++b)
    {
        const uint32_t t = rig.ticks - 1000;
        if (rig.tick())
            step_ticks.push_back(t);
    }
    EXPECT_EQ(step_ticks, (std::vector<uint32_t>{ 0, 36, 48, 84, 96, 132 })) << "36 after the start, then 12";
}

TEST(ArpPattern, OffsetShiftsThePattern)
{
    struct Case
    {
        uint8_t offset;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { 56, { 67, 60, 64, 67, 60, 64 } }, // -1
        { 64, { 60, 64, 67, 60, 64, 67 } }, // 0
        { 60, { 60, 64, 67, 60, 64, 67 } }, // -0.5 truncates to 0
        { 72, { 64, 67, 60, 64, 67, 60 } }, // +1
        { 127, { 67, 60, 64, 67, 60, 64 } }, // +8 = +2 for three notes
        { 0, { 64, 67, 60, 64, 67, 60 } },  // -8 = +1 for three notes
    };
    for (const Case& c : cases)
    {
        ArpRig rig(kUp, 13);
        rig.at(arp(6)) = c.offset;
        rig.hold({ 64, 60, 67 });
        std::vector<int> notes;
        for (int s = 0; s < 6; ++s)
        {
            rig.tick(2);
            notes.push_back(rig.voice->arp.note);
        }
        EXPECT_EQ(notes, c.notes) << "offset " << (int) c.offset;
    }
}

TEST(ArpPattern, RepeatsTransposeByTheDistance)
{
    struct Case
    {
        uint8_t repeats, distance;
        std::vector<int> notes;
    };
    const Case cases[] = {
        { 3, 76, { 60, 64, 72, 76, 84, 88, 60, 64 } }, // +12 per repeat, three repeats
        { 1, 76, { 60, 64, 60, 64, 60, 64, 60, 64 } },
        { 0, 76, { 60, 64, 60, 64, 60, 64, 60, 64 } }, // 0 plays once, like 1
        { 2, 52, { 60, 64, 48, 52, 60, 64, 48, 52 } }, // -12
        { 4, 127, { 60, 64, 123, 127, 127, 127, 127, 127 } }, // +63, clamped to 127
        { 3, 0, { 60, 64, 0, 0, 0, 0, 60, 64 } },   // -64, clamped to 0 (0 plays the key)
    };
    for (const Case& c : cases)
    {
        ArpRig rig(kUp, 13);
        rig.at(arp(4)) = c.repeats;
        rig.at(arp(5)) = c.distance;
        rig.hold({ 64, 60 });
        std::vector<int> notes;
        for (size_t s = 0; s < c.notes.size(); ++s)
        {
            rig.tick(2);
            notes.push_back(rig.voice->arp.note);
        }
        EXPECT_EQ(notes, c.notes) << "repeats " << (int) c.repeats << " distance " << (int) c.distance;
    }
}

TEST(ArpPattern, LatchKeepsPlayingAndReleaseStops)
{
    ArpRig rig(kUp, 13);
    rig.at(arp(7)) = 2;
    rig.input.latched_notes[0] = 62;
    rig.input.latched_notes[1] = 57;
    rig.input.latched_velocities[0] = rig.input.latched_velocities[1] = 90;
    rig.input.latched_count = 2;
    rig.input.held_count = 0;
    std::vector<int> notes;
    for (int s = 0; s < 4; ++s)
    {
        EXPECT_TRUE(rig.tick(2));
        notes.push_back(rig.voice->arp.note);
    }
    EXPECT_EQ(notes, (std::vector<int>{ 57, 62, 57, 62 })) << "plays the latched list with no key held";
    EXPECT_EQ(rig.voice->gate_flag, 1);

    rig.input.latched_count = 0;
    rig.tick(2);
    EXPECT_EQ(rig.voice->arp.running, 0);
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_ARP], 0);
    EXPECT_EQ(rig.voice->gate_flag, 0);
    EXPECT_EQ(rig.voice->sources[SYNTH_SOURCE_ARP_VELOCITY], 0.0f);

    // Not latched: the held list, so releasing the keys stops it.
    ArpRig held(kUp, 13);
    held.input.latched_count = 2;
    held.input.latched_notes[0] = 40;
    held.hold({ 70 });
    held.tick(2);
    EXPECT_EQ(held.voice->arp.note, 70);
    held.input.held_count = 0;
    held.tick(2);
    EXPECT_EQ(held.voice->arp.running, 0);
}

TEST(ArpTiming, TriggerRateStepsOnlyAfterTheStepTrigger)
{
    ArpRig rig(kUp, 14);
    // A modulator fires trigger output 5 (the arpeggiator step) in its calls 1, 5, 9, ...
    rig.at(mod(0, 0)) = 1;
    rig.at(mod(0, 2)) = 5;
    rig.hold({ 60, 64 });
    std::vector<int> stepped_blocks, open_blocks;
    for (int b = 0; b < 12; ++b)
    {
        if (rig.tick(5))
            stepped_blocks.push_back(b);
        if (rig.voice->gates[SYNTH_GATE_ARP])
            open_blocks.push_back(b);
    }
    EXPECT_EQ(stepped_blocks, (std::vector<int>{ 1, 5, 9 })) << "the block after each trigger";
    EXPECT_EQ(open_blocks, stepped_blocks) << "the gate is open only in the block of a step";
    EXPECT_EQ(rig.voice->triggers[SYNTH_TRIGGER_ARP_STEP], 0) << "trigger rates raise no step trigger";
}

TEST(ArpPattern, DisabledArpeggiatorStillRunsItsGateButDoesNotPlay)
{
    ArpRig rig(kUp, 13);
    rig.at(arp(7)) = 0;
    rig.hold({ 60, 64 });
    rig.tick(2);
    rig.tick(2);
    EXPECT_EQ(rig.voice->gates[SYNTH_GATE_ARP], 1);
    EXPECT_EQ(rig.voice->note_history[0], 64) << "the voice plays its key";
    EXPECT_EQ(rig.voice->gate_flag, 1);

    // Mode 15 and above: no note is chosen.
    ArpRig off(15, 13);
    off.hold({ 60, 64 });
    off.tick(2);
    EXPECT_EQ(off.voice->arp.note, 0);
    EXPECT_EQ(off.voice->note_history[0], 64);
}
