// Program and mode changes on the MIDI timeline, judged by what a player
// expects rather than by the timeline's own figures: a change costs its own
// wait once (never the sum of earlier ones), the timeline is back on time
// after a rest, notes keep their lengths and order, nothing goes early, and
// no note is left sounding once every key and the pedal are up.
#include "midi_phrase.h"
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using norva::test::Harness;
using norva::test::PhraseEvent;
using norva::test::PhraseRandom;
using norva::test::TestRender;
using Bytes = std::vector<uint8_t>;

// Every message offered to the processor, and the engine block it reached.
struct Offered
{
    Bytes bytes;
    int64_t own = 0;      // the engine block it was sent in
    int64_t reached = -1; // the engine block it reached the engine in
};

struct Recorder
{
    NorvaProcessor* p = nullptr;
    std::vector<Offered> offered;
    size_t firstWaiting = 0;
    bool misordered = false;

    static bool isNoteOff(const Bytes& b)
    {
        return b.size() == 3 && ((b[0] & 0xF0) == 0x80 || ((b[0] & 0xF0) == 0x90 && b[2] == 0));
    }
    // The first message still waiting with these bytes; only note-offs may
    // be passed (one moved behind its note-on).
    void reach(const uint8_t* data, size_t size)
    {
        const Bytes m(data, data + size);
        size_t i = firstWaiting;
        for (; i < offered.size(); ++i)
        {
            if (offered[i].reached >= 0)
                continue;
            if (offered[i].bytes == m)
                break;
            if (!isNoteOff(offered[i].bytes))
                misordered = true;
        }
        if (i == offered.size())
        {
            misordered = true;
            return;
        }
        offered[i].reached = (int64_t) p->engineBlocksRun;
        while (firstWaiting < offered.size() && offered[firstWaiting].reached >= 0)
            ++firstWaiting;
    }
};
Recorder* recorder = nullptr;

void recordAndPlay(synth_engine_t* e, const uint8_t* data, size_t size, uint32_t time)
{
    if (recorder != nullptr)
        recorder->reach(data, size);
    synth_midi_process(e, data, size, time);
}

// `h` prepared at 48 kHz in device blocks of one engine block, past its
// start-up, in `mode` (0 mono, 1 poly, 2 MPE) with every voice, on program 0
// and a stand-in sound that sounds while a key is held and takes `fade`
// blocks to fade for a patch change.
void startOnStandIn(Harness& h, int mode, int fade)
{
    h.render->output = TestRender::whileHeld;
    h.render->fadeBlocks = fade;
    h.p().midiSelectedMode.store(SYNTH_POLY_MODE_NONE);
    h.p().loadPatch(0);
    h.withDocument([&](synth_document_t& d) {
        d.polyMode = (uint8_t) mode;
        d.polyphony = SYNTH_VOICE_COUNT;
    });
    h.prepare(48000.0, SYNTH_BLOCK_SIZE);
    h.runMs(600);
}

bool isChange(const Bytes& b)
{
    return (b[0] & 0xF0) == 0xC0 || ((b[0] & 0xF0) == 0xB0 && (b[1] == 126 || b[1] == 127));
}

// A performance: notes (zero-length to long, chords, repeats, a drone), the
// pedal, bend and pressure streams, rests, and 1 to 20 program or mode
// changes at random instants (during notes, in tails, some 1 ms apart). Each
// change is a real one: programs alternate, and a mode message always
// switches the mode.
std::vector<PhraseEvent> makePerformance(PhraseRandom& r, bool startMono, double& endMs)
{
    std::vector<PhraseEvent> ev;
    auto add = [&](double ms, Bytes b) { ev.push_back({ ms, std::move(b) }); };
    const double span = 1500.0 + r.below(1500);
    double keyFree[128] = {};
    auto note = [&](int key, double on, double length) {
        on = std::max(on, keyFree[key]);
        keyFree[key] = on + length;
        add(on, { 0x90, (uint8_t) key, (uint8_t) (30 + r.below(97)) });
        add(on + length, { 0x80, (uint8_t) key, 0 });
    };
    if (r.chance(30)) // a drone under everything
        note(36 + r.below(12), 0.0, span + 50.0);
    const double lengths[] = { 0.0, 0.5, 3.0, 12.0, 40.0, 120.0, 300.0 };
    for (double t = 0.0; t < span;)
    {
        const int key = 48 + r.below(37);
        const double length = lengths[r.below(7)];
        switch (r.below(5))
        {
        case 0:
            for (int i = 0, n = 2 + r.below(3); i < n; ++i)
                note(key + 3 * i, t, length);
            break;
        case 1:
            for (int i = 0, n = 2 + r.below(3); i < n; ++i)
                note(key, t + i * std::max(length, 8.0), std::max(length, 8.0));
            break;
        default:
            note(key, t, length);
            break;
        }
        if (r.chance(10))
            add(t + r.below(30), { 0xB0, 64, (uint8_t) (r.chance(50) ? 127 : 0) });
        if (r.chance(15))
            for (int i = 0, n = 5 + r.below(40); i < n; ++i)
                add(t + i * 0.5, { (uint8_t) (r.chance(50) ? 0xD0 : 0xE0), (uint8_t) r.below(128), (uint8_t) r.below(128) });
        // Rests of every length, some long enough to catch up.
        t += r.chance(20) ? 60.0 + r.below(200) : (double) r.below(60);
    }
    bool mono = startMono;
    int program = 0;
    double at = r.below(200);
    for (int i = 0, n = 1 + r.below(20); i < n; ++i)
    {
        if (r.chance(70))
        {
            program ^= 1;
            add(at, { 0xC0, (uint8_t) program });
        }
        else
        {
            add(at, { 0xB0, (uint8_t) (mono ? 127 : 126), 0 });
            mono = !mono;
        }
        at += r.chance(25) ? 1.0 : (double) r.below((int) (span / n) + 1);
    }
    add(span + 60.0, { 0xB0, 64, 0 });
    // Channel pressure and bend messages are two and three bytes long.
    for (PhraseEvent& e : ev)
        if ((e.bytes[0] & 0xF0) == 0xD0)
            e.bytes.resize(2);
    std::stable_sort(ev.begin(), ev.end(), [](const PhraseEvent& a, const PhraseEvent& b) {
        if (a.ms != b.ms)
            return a.ms < b.ms;
        return Recorder::isNoteOff(a.bytes) && !Recorder::isNoteOff(b.bytes);
    });
    endMs = ev.back().ms;
    return ev;
}
} // namespace

// Generated performances with 1 to 20 program and mode changes, at 48 kHz in
// device blocks of one engine block (1 ms), on a stand-in sound that sounds
// while a key is held and takes 0 to 35 blocks to fade for a change.
// - every message reaches the engine once, in order (only a note-off moves,
//   behind the note-on of its instant), and never before its own block;
// - a change is live within its own fade (plus the swap) once the change
//   before it is live;
// - every message is late by no more than the wait of the latest change
//   before it (from its own block to the block its patch is live), plus one
//   block: the waits of earlier changes are never added;
// - after a rest with no key held (down, in its shortest gate or under the
//   pedal) longer than that wait, every message is within one block;
// - a note that no change cuts (and no later note robs of its voice) keeps
//   its length within one block.
TEST(MidiTimelineChanges, AChangeCostsItsOwnWaitOnceAndARestCatchesUp)
{
    constexpr int kPerformances = 160;
    Harness h;
    h.render->output = TestRender::whileHeld;
    Recorder rec;
    rec.p = &h.p();
    recorder = &rec;
    h.p().midiTimeline.setSink(&recordAndPlay);
    int changes = 0, notes = 0, afterRests = 0, worstLate = 0, worstWait = 0;
    for (int seed = 1; seed <= kPerformances; ++seed)
    {
        PhraseRandom r(0x92C4A11u + (uint64_t) seed);
        const bool mono = r.chance(50);
        const int fade = r.below(36);
        double endMs = 0.0;
        const std::vector<PhraseEvent> events = makePerformance(r, mono, endMs);
        SCOPED_TRACE(testing::Message() << "seed " << seed << (mono ? " mono" : " poly") << ", fade " << fade
                                        << " blocks, " << events.size() << " messages");
        startOnStandIn(h, mono ? 0 : 1, fade);
        rec.offered.clear();
        rec.firstWaiting = 0;
        rec.misordered = false;

        // Device blocks of one engine block each: block b covers [b, b + 1) ms.
        std::vector<int64_t> liveAt; // per swap, the first block on the new patch
        size_t next = 0;
        const int total = (int) endMs + 400;
        for (int b = 0; b < total; ++b)
        {
            h.midi.clear();
            const int64_t own = (int64_t) h.p().engineBlocksRun + 1;
            for (; next < events.size() && events[next].ms < b + 1; ++next)
            {
                const int at = std::clamp((int) ((events[next].ms - b) * 48.0), 0, SYNTH_BLOCK_SIZE - 1);
                h.midi.addEvent(events[next].bytes.data(), (int) events[next].bytes.size(), at);
                rec.offered.push_back({ events[next].bytes, own, -1 });
            }
            const uint64_t swaps = h.p().patchSwapsDone;
            h.run(SYNTH_BLOCK_SIZE);
            ASSERT_EQ((int64_t) h.p().engineBlocksRun, own) << "one engine block per device block";
            if (h.p().patchSwapsDone != swaps)
                liveAt.push_back(own + 1);
        }
        h.midi.clear();
        ASSERT_FALSE(rec.misordered) << "a message reordered, lost or given twice";
        for (const Offered& o : rec.offered)
            ASSERT_GE(o.reached, o.own) << "a message never reached the engine, or reached it early";

        // The changes, each with the block its patch is live.
        std::vector<size_t> changeAt;
        for (size_t i = 0; i < rec.offered.size(); ++i)
            if (isChange(rec.offered[i].bytes))
                changeAt.push_back(i);
        // Each change is live at the first swap after it reached the engine
        // (a change that came while the voices faded for another shares its
        // swap, and what it brought fades with them).
        std::vector<int64_t> wait(changeAt.size()), live(changeAt.size());
        for (size_t k = 0; k < changeAt.size(); ++k)
        {
            const int64_t c = rec.offered[changeAt[k]].own, reached = rec.offered[changeAt[k]].reached;
            const auto swap = std::upper_bound(liveAt.begin(), liveAt.end(), reached);
            ASSERT_NE(swap, liveAt.end()) << "change " << k << " never live";
            live[k] = *swap;
            wait[k] = live[k] - c;
            worstWait = std::max(worstWait, (int) wait[k]);
        }
        // Live within its own fade once the change before it is live: from
        // the latest change its swap serves.
        for (size_t k = 0; k < changeAt.size(); ++k)
        {
            size_t j = k;
            while (j + 1 < changeAt.size() && live[j + 1] == live[k])
                ++j;
            const int64_t c = rec.offered[changeAt[j]].own;
            const int64_t start = k == 0 || live[k - 1] == live[k] ? c : std::max(c, live[k - 1]);
            EXPECT_LE(live[k] - start, fade + 3) << "change " << k << " (at block " << rec.offered[changeAt[k]].own
                                                 << ") live at " << live[k];
        }
        changes += (int) changeAt.size();

        // Blocks where a key is held, from the messages as sent: down from
        // its on to its off, and at least its shortest gate; under the pedal
        // until it comes up.
        const int64_t first = rec.offered.empty() ? 0 : rec.offered.front().own;
        std::vector<int> heldKeys(total + 2, 0);
        std::vector<bool> ambiguous(rec.offered.size(), false);
        {
            int64_t onAt[16][128];
            for (auto& row : onAt)
                std::fill(std::begin(row), std::end(row), -1);
            bool pedal = false;
            std::vector<int64_t> sustained; // the ends of notes the pedal holds
            auto mark = [&](int64_t from, int64_t to) {
                for (int64_t b = std::max<int64_t>(from, first); b <= to && b - first < (int64_t) heldKeys.size(); ++b)
                    ++heldKeys[(size_t) (b - first)];
            };
            bool ended[16][128] = {}; // a mode change ended the key's note, its off not yet sent
            int64_t orphanOffAt[16][128];
            for (auto& row : orphanOffAt)
                std::fill(std::begin(row), std::end(row), -1);
            for (size_t i = 0; i < rec.offered.size(); ++i)
            {
                const Offered& o = rec.offered[i];
                const Bytes& m = o.bytes;
                const int kind = m[0] & 0xF0, ch = m[0] & 0x0F;
                // The off of a note a mode change ended, at the instant of a
                // new strike of its key, cannot be told from a zero-length
                // note's and is taken for one (rather than leave the strike
                // hanging): that strike's length is not judged.
                // An off of no open note, sorted ahead of a strike of its key
                // at its instant, is that zero-length note's own.
                if (Recorder::isNoteOff(m) && (ended[ch][m[1]] || onAt[ch][m[1]] < 0))
                {
                    ended[ch][m[1]] = false;
                    orphanOffAt[ch][m[1]] = o.own;
                    continue;
                }
                if (kind == 0x90 && m[2] != 0 && orphanOffAt[ch][m[1]] == o.own)
                {
                    ambiguous[i] = true;
                    orphanOffAt[ch][m[1]] = -1;
                    mark(o.own, o.own + (int64_t) SYNTH_SHORTEST_GATE_BLOCKS);
                    if (pedal)
                        sustained.push_back(o.own + (int64_t) SYNTH_SHORTEST_GATE_BLOCKS);
                    continue;
                }
                if (kind == 0x90 && m[2] != 0)
                    onAt[ch][m[1]] = o.own;
                else if (Recorder::isNoteOff(m) && onAt[ch][m[1]] >= 0)
                {
                    const int64_t on = onAt[ch][m[1]];
                    const int64_t end = std::max(o.own, on + (int64_t) SYNTH_SHORTEST_GATE_BLOCKS);
                    mark(on, end);
                    if (pedal)
                        sustained.push_back(end);
                    onAt[ch][m[1]] = -1;
                }
                else if (kind == 0xB0 && m[1] == 64)
                {
                    pedal = m[2] >= 64;
                    if (!pedal)
                        for (int64_t s : sustained)
                            mark(s, o.own);
                    if (!pedal)
                        sustained.clear();
                }
                else if (kind == 0xB0 && (m[1] == 126 || m[1] == 127))
                {
                    // A mode change ends every note, the pedal's too.
                    for (int64_t s : sustained)
                        mark(s, o.own);
                    for (int c = 0; c < 16; ++c)
                        for (int key = 0; key < 128; ++key)
                            if (onAt[c][key] >= 0)
                            {
                                mark(onAt[c][key], o.own);
                                onAt[c][key] = -1;
                                ended[c][key] = true;
                            }
                    sustained.clear();
                }
            }
        }

        size_t k = 0;          // changes before message i
        bool caughtUp = false; // a rest long enough to catch up came since the latest change
        for (size_t i = 0; i < rec.offered.size(); ++i)
        {
            const Offered& o = rec.offered[i];
            while (k < changeAt.size() && changeAt[k] < i)
            {
                ++k;
                caughtUp = false;
            }
            const int64_t late = o.reached - o.own;
            worstLate = std::max(worstLate, (int) late);
            const int64_t bound = (k == 0 ? 0 : wait[k - 1]) + 1;
            EXPECT_LE(late, bound) << "message " << i << " (" << (int) o.bytes[0] << " " << (int) o.bytes[1]
                                   << ") sent at block " << o.own << " reached block " << o.reached;
            // A rest with no key held, after the latest change is live and
            // longer than its wait, ends at this message's block.
            if (k > 0 && !caughtUp)
            {
                int64_t free = 0;
                for (int64_t b = o.own - 1; b >= live[k - 1] && heldKeys[(size_t) (b - first)] == 0; --b)
                    ++free;
                caughtUp = free > wait[k - 1] + 1;
            }
            if (caughtUp)
            {
                ++afterRests;
                EXPECT_LE(late, 1) << "message " << i << " after a rest, sent at block " << o.own;
            }
        }

        // Lengths: a note that no change cuts (none sent from its on until
        // its off reached the engine: a change lets what waits go at once and
        // fades every voice).
        for (size_t i = 0; i < rec.offered.size(); ++i)
        {
            const Bytes& m = rec.offered[i].bytes;
            if ((m[0] & 0xF0) != 0x90 || m[2] == 0 || ambiguous[i])
                continue;
            for (size_t j = i + 1; j < rec.offered.size(); ++j)
            {
                const Bytes& n = rec.offered[j].bytes;
                if (!Recorder::isNoteOff(n) || n[1] != m[1] || (n[0] & 0x0F) != (m[0] & 0x0F))
                    continue;
                bool cut = false;
                for (size_t c : changeAt)
                    cut = cut || (rec.offered[c].own >= rec.offered[i].own && rec.offered[c].own <= rec.offered[j].reached);
                // Nor a later note that takes its voice (more keys held than voices).
                for (int64_t b = rec.offered[i].own; b <= rec.offered[j].own && !mono; ++b)
                    cut = cut || heldKeys[(size_t) (b - first)] > SYNTH_VOICE_COUNT;
                if (cut)
                    break;
                const int64_t sent = rec.offered[j].own - rec.offered[i].own;
                const int64_t heard = rec.offered[j].reached - rec.offered[i].reached;
                EXPECT_LE(std::abs(heard - sent), 1) << "note " << (int) m[1] << " sent at block " << rec.offered[i].own
                                                      << " for " << sent << " blocks reached the engine for " << heard;
                ++notes;
                break;
            }
        }
        if (HasFailure())
            break;
    }
    recorder = nullptr;
    h.p().midiTimeline.setSink(&synth_midi_process);
    std::printf("%d performances, %d changes (longest wait %d blocks), %d notes' lengths, %d messages after rests; "
                "latest message %d blocks late\n",
                kPerformances, changes, worstWait, notes, afterRests, worstLate);
}

namespace
{
struct Timed
{
    double ms;
    Bytes bytes;
};

// Plays `events` on a stand-in sound that sounds while a key is held, at
// 48 kHz in blocks of 1 ms; per block, the keys the engine holds and the output's peak.
struct Played
{
    std::vector<int> held;
    std::vector<std::bitset<128>> keys; // the keys held, whichever voice holds them
    std::vector<float> peak;
};
Played play(Harness& h, int mode, const std::vector<Timed>& events, double totalMs, Recorder* rec = nullptr)
{
    startOnStandIn(h, mode, 30);
    Played out;
    size_t next = 0;
    for (int b = 0; b < (int) totalMs; ++b)
    {
        h.midi.clear();
        const int64_t own = (int64_t) h.p().engineBlocksRun + 1;
        for (; next < events.size() && events[next].ms < b + 1; ++next)
        {
            h.midi.addEvent(events[next].bytes.data(), (int) events[next].bytes.size(), 0);
            if (rec != nullptr)
                rec->offered.push_back({ events[next].bytes, own, -1 });
        }
        h.run(SYNTH_BLOCK_SIZE);
        int held = 0;
        std::bitset<128> keys;
        for (const synth_voice_input_t& in : h.p().engine.voice_inputs)
        {
            held += in.held_count;
            for (int i = 0; i < in.held_count && i < SYNTH_KEY_LIST_SIZE; ++i)
                keys.set(in.held_notes[i] & 127);
        }
        out.held.push_back(held);
        out.keys.push_back(keys);
        out.peak.push_back(std::max(h.buffer.getMagnitude(0, 0, SYNTH_BLOCK_SIZE), h.buffer.getMagnitude(1, 0, SYNTH_BLOCK_SIZE)));
    }
    h.midi.clear();
    return out;
}

constexpr int kMono = 0, kPoly = 1, kMpe = 2;
const char* modeName(int m) { return m == kMono ? "mono" : m == kPoly ? "poly" : "MPE"; }
} // namespace

// Phrases that left notes sounding: zero-length notes of one key on two
// channels at one instant (in the order sent and in the order files sort
// them), a zero-length restrike of a key the pedal holds, the pedal with
// mode messages and a program change before a zero-length restrike, and All
// Notes Off, Mono On or Poly On without a mode change and the MPE
// configuration message under the pedal. In every mode, once every key and
// the pedal are up, nothing is held and nothing sounds.
TEST(MidiTimelineChanges, NoNoteIsLeftSoundingOnceEveryKeyAndThePedalAreUp)
{
    struct Case
    {
        const char* what;
        std::vector<Timed> events;
        double silentFromMs; // nothing held or heard from here on
        std::vector<int> modes;
    };
    const std::vector<int> all = { kMono, kPoly, kMpe };
    std::vector<Timed> pedalsUp;
    for (int c = 0; c < 16; ++c)
        pedalsUp.push_back({ 1000.0, { (uint8_t) (0xB0 | c), 64, 0 } });
    auto with = [](std::vector<Timed> a, const std::vector<Timed>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        { "one key on channels 14 and 15 at one instant, as sent",
          { { 1000, { 0x9D, 67, 72 } }, { 1000, { 0x9E, 67, 95 } }, { 1000, { 0x8E, 67, 0 } }, { 1000, { 0x8D, 67, 0 } } },
          1100, all },
        { "one key on channels 14 and 15 at one instant, offs sorted first",
          { { 1000, { 0x8E, 67, 0 } }, { 1000, { 0x8D, 67, 0 } }, { 1000, { 0x9D, 67, 72 } }, { 1000, { 0x9E, 67, 95 } } },
          1100, all },
        { "a part and a drum part (channel 10), as sent",
          { { 1000, { 0x90, 67, 72 } }, { 1000, { 0x80, 67, 0 } }, { 1000, { 0x99, 67, 95 } }, { 1000, { 0x89, 67, 0 } } },
          1100, all },
        { "a part and a drum part, offs sorted first",
          { { 1000, { 0x80, 67, 0 } }, { 1000, { 0x89, 67, 0 } }, { 1000, { 0x90, 67, 72 } }, { 1000, { 0x99, 67, 95 } } },
          1100, all },
        { "a zero-length restrike of a key the pedal holds, off first",
          { { 0, { 0xB0, 64, 127 } }, { 100, { 0x90, 68, 80 } }, { 120, { 0x80, 68, 0 } }, { 600, { 0x80, 68, 0 } },
            { 600, { 0x90, 68, 80 } }, { 2000, { 0xB0, 64, 0 } } },
          2100, { kMono, kPoly } },
        { "a zero-length restrike of a key the pedal holds, on first",
          { { 0, { 0xB0, 64, 127 } }, { 100, { 0x90, 68, 80 } }, { 120, { 0x80, 68, 0 } }, { 600, { 0x90, 68, 80 } },
            { 600, { 0x80, 68, 0 } }, { 2000, { 0xB0, 64, 0 } } },
          2100, { kMono, kPoly } },
        { "the pedal, mode messages and a program change, then a zero-length restrike",
          with({ { 0, { 0xB0, 64, 127 } }, { 50, { 0x90, 60, 100 } }, { 100, { 0xB0, 126, 0 } }, { 150, { 0xB0, 127, 0 } },
                 { 200, { 0xC0, 1 } }, { 300, { 0x80, 60, 0 } }, { 300, { 0x90, 60, 100 } }, { 400, { 0x80, 60, 0 } } },
               pedalsUp),
          1100, all },
        { "All Notes Off under the pedal, no note-off",
          { { 0, { 0x90, 60, 100 } }, { 100, { 0xB0, 64, 127 } }, { 200, { 0xB0, 123, 0 } }, { 400, { 0xB0, 64, 0 } } },
          500, all },
        { "Poly On in poly under the pedal, no note-off",
          { { 0, { 0x90, 60, 100 } }, { 100, { 0xB0, 64, 127 } }, { 200, { 0xB0, 127, 0 } }, { 400, { 0xB0, 64, 0 } } },
          500, { kPoly } },
        { "Mono On in mono under the pedal, no note-off",
          { { 0, { 0x90, 60, 100 } }, { 100, { 0xB0, 64, 127 } }, { 200, { 0xB0, 126, 0 } }, { 400, { 0xB0, 64, 0 } } },
          500, { kMono } },
        { "the MPE configuration message (off) under the pedal, no note-off",
          { { 0, { 0x90, 60, 100 } }, { 100, { 0xB0, 64, 127 } }, { 200, { 0xB0, 101, 0 } }, { 200, { 0xB0, 100, 6 } },
            { 200, { 0xB0, 6, 0 } }, { 400, { 0xB0, 64, 0 } } },
          500, { kPoly } },
    };
    Harness h;
    for (const Case& c : cases)
        for (int mode : c.modes)
        {
            SCOPED_TRACE(std::string(c.what) + ", " + modeName(mode));
            const double total = c.silentFromMs + 300.0;
            const Played out = play(h, mode, c.events, total);
            for (int b = (int) c.silentFromMs; b < (int) total; ++b)
            {
                ASSERT_EQ(out.held[(size_t) b], 0) << "a key held at " << b << " ms";
                ASSERT_EQ(out.peak[(size_t) b], 0.0f) << "sounding at " << b << " ms";
            }
        }
}

// An off is timed as the note it belongs to, in the order the player sent the
// notes of its channel and key, whatever the engine did to an earlier note of
// that key: overlapping notes of one key, a voice taken, All Notes Off, All
// Sound Off, Mono On, Poly On and a program change between, the held key's off
// at the panic's instant or later. Each new note, struck at or after the
// earlier notes' offs, is held in the engine from its strike until its own
// off within one block (after a change both as late as the change's wait), in
// mono, poly and MPE.
TEST(MidiTimelineChanges, EveryNoteIsHeldUntilItsOwnOff)
{
    struct Case
    {
        std::string what;
        std::vector<Timed> events; // notes on channel 2 (an MPE member channel), controllers on 1
        std::vector<int> keys;     // the new notes' keys
        double onMs, offMs;        // and their strike and off
    };
    const Bytes on60 = { 0x91, 60, 100 }, off60 = { 0x81, 60, 0 };
    auto panicThenNote = [&](const std::string& what, Bytes panic, std::vector<int> keys, double offAt, double strikeAt) {
        std::vector<Timed> ev;
        for (int k : keys)
            ev.push_back({ 0, { 0x91, (uint8_t) k, 100 } });
        ev.push_back({ strikeAt > 1000 ? 2000.0 : 200.0, panic });
        for (int k : keys)
            if (offAt >= 0)
                ev.push_back({ offAt, { 0x81, (uint8_t) k, 0 } });
        for (int k : keys)
            ev.push_back({ strikeAt, { 0x91, (uint8_t) k, 90 } });
        for (int k : keys)
            ev.push_back({ strikeAt + 500, { 0x81, (uint8_t) k, 0 } });
        std::stable_sort(ev.begin(), ev.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
        return Case{ what, ev, keys, strikeAt, strikeAt + 500 };
    };
    std::vector<Case> cases = {
        { "overlapping notes of one key",
          { { 0, on60 }, { 250, on60 }, { 500, off60 }, { 1000, off60 }, { 1000, on60 }, { 2000, off60 } },
          { 60 }, 1000, 2000 },
        { "a program change and All Notes Off, the off and the strike apart, another change",
          { { 0, on60 }, { 200, { 0xC0, 1 } }, { 200, { 0xB0, 123, 0 } }, { 202, off60 }, { 210, on60 },
            { 215, { 0xC0, 0 } }, { 710, off60 } },
          { 60 }, 210, 710 },
    };
    {
        // Key 60's voice taken by sixteen keys, then struck again at its off's instant.
        std::vector<Timed> ev = { { 0, on60 } };
        for (int k = 62; k <= 77; ++k)
            ev.push_back({ 100, { (uint8_t) (0x90 | (3 + k % 12)), (uint8_t) k, 80 } });
        ev.push_back({ 1000, off60 });
        ev.push_back({ 1000, on60 });
        for (int k = 62; k <= 77; ++k)
            ev.push_back({ 1500, { (uint8_t) (0x80 | (3 + k % 12)), (uint8_t) k, 0 } });
        ev.push_back({ 3000, off60 });
        cases.push_back({ "a key whose voice was taken", ev, { 60 }, 1000, 3000 });
    }
    const std::pair<const char*, Bytes> panics[] = {
        { "All Notes Off", { 0xB0, 123, 0 } }, { "All Sound Off", { 0xB0, 120, 0 } },
        { "Mono On", { 0xB0, 126, 0 } },       { "Poly On", { 0xB0, 127, 0 } } };
    for (const auto& [name, message] : panics)
    {
        const std::string n = name;
        cases.push_back(panicThenNote(n + ", the off and the strike at its instant", message, { 60 }, 2000, 2000));
        cases.push_back(panicThenNote(n + ", a chord's offs and strikes at its instant", message, { 60, 64, 67 }, 2000, 2000));
        cases.push_back(panicThenNote(n + ", the off 2 ms later, the strike 10 ms later", message, { 60 }, 2002, 2010));
        cases.push_back(panicThenNote(n + ", no off, the strike 10 ms later", message, { 60 }, -1, 2010));
        cases.push_back(panicThenNote(n + " 200 ms in, no off, the strike 10 ms later", message, { 60 }, -1, 210));
    }
    Harness h;
    for (const Case& c : cases)
        for (int mode : { kMono, kPoly, kMpe })
        {
            if (mode == kMono && c.keys.size() > 1)
                continue; // a chord in mono holds one note
            SCOPED_TRACE(c.what + ", " + modeName(mode));
            const double total = c.offMs + 200.0;
            const Played out = play(h, mode, c.events, total);
            const int on = (int) c.onMs, off = (int) c.offMs;
            for (int key : c.keys)
            {
                // Struck within the wait of a change (the stand-in fades in 30 blocks).
                int late = 0;
                while (late < 40 && !out.keys[(size_t) (on + late)][(size_t) key])
                    ++late;
                ASSERT_LT(late, 40) << "key " << key << " never struck";
                for (int b = on + late + 1; b < off + late - 1; ++b)
                    ASSERT_TRUE(out.keys[(size_t) b][(size_t) key]) << "key " << key << " let go at " << b << " ms, "
                                                                    << late << " ms late";
                EXPECT_FALSE(out.keys[(size_t) (off + late + 1)][(size_t) key]) << "key " << key << " held past its off";
            }
        }
}

// A second off of a note already let go changes nothing: a short note let go
// before the pedal went down ends after its shortest gate, whatever duplicate
// off follows under the pedal.
TEST(MidiTimelineChanges, ADuplicateOffChangesNothing)
{
    const std::vector<Timed> ev = { { 10, { 0x91, 60, 100 } }, { 11, { 0x81, 60, 0 } }, { 13, { 0xB0, 64, 127 } },
                                    { 15, { 0x81, 60, 0 } },  { 900, { 0xB0, 64, 0 } } };
    Harness h;
    for (int mode : { kMono, kPoly, kMpe })
    {
        SCOPED_TRACE(modeName(mode));
        const Played out = play(h, mode, ev, 1000);
        EXPECT_TRUE(out.keys[12][60]);
        const int gate = (int) synth_key_shortest_gate(&h.p().engine, 60);
        for (int b = 11 + gate + 1; b < 1000; ++b)
            ASSERT_FALSE(out.keys[(size_t) b][60]) << "held at " << b << " ms";
    }
}

// A mode change while the pedal holds a chord ends the chord, whichever
// voices held it (it came back with a new attack on voice 0 only): from the
// mode change's swap to the pedal going up nothing is held or heard.
TEST(MidiTimelineChanges, AModeChangeEndsWhatThePedalHoldsWhicheverVoiceHeldIt)
{
    struct Change
    {
        const char* what;
        int from;
        std::vector<Bytes> message;
    };
    const Change changes[] = {
        { "Mono On from poly", kPoly, { { 0xB0, 126, 0 } } },
        { "Poly On from mono", kMono, { { 0xB0, 127, 0 } } },
        { "MPE on from poly", kPoly, { { 0xB0, 101, 0 }, { 0xB0, 100, 6 }, { 0xB0, 6, 15 } } },
        { "Mono On from MPE", kMpe, { { 0xB0, 126, 0 } } },
    };
    Harness h;
    for (const Change& c : changes)
        for (int before = 0; before <= 3; ++before) // earlier notes push the chord onto later voices
        {
            SCOPED_TRACE(std::string(c.what) + ", chord after " + std::to_string(before) + " notes");
            std::vector<Timed> ev;
            for (int i = 0; i < before; ++i)
            {
                ev.push_back({ 10.0 * i, { 0x90, (uint8_t) (40 + i), 100 } });
                ev.push_back({ 10.0 * i + 30.0, { 0x80, (uint8_t) (40 + i), 0 } });
            }
            ev.push_back({ 90, { 0xB0, 64, 127 } });
            for (int key : { 60, 64, 67, 72 })
                ev.push_back({ 100, { 0x90, (uint8_t) key, 100 } });
            for (int key : { 60, 64, 67, 72 })
                ev.push_back({ 300, { 0x80, (uint8_t) key, 0 } });
            for (const Bytes& m : c.message)
                ev.push_back({ 400, m });
            ev.push_back({ 3000, { 0xB0, 64, 0 } });
            std::stable_sort(ev.begin(), ev.end(), [](const Timed& a, const Timed& b) { return a.ms < b.ms; });
            const Played out = play(h, c.from, ev, 3200);
            EXPECT_GT(out.peak[350], 0.0f) << "the pedal holds the chord";
            for (int b = 460; b < 3200; ++b)
            {
                ASSERT_EQ(out.held[(size_t) b], 0) << "a key held at " << b << " ms";
                ASSERT_EQ(out.peak[(size_t) b], 0.0f) << "sounding at " << b << " ms";
            }
        }
}

// In mono a low key struck again while another key is held is legato: it
// holds nothing else back (key 72, sent 30 ms in, was first heard 100 ms late).
TEST(MidiTimelineChanges, AMonoRestrikeOfALowKeyUnderAHeldKeyHoldsNothingBack)
{
    Harness h;
    for (int low : { 0, 9, 24 })
    {
        SCOPED_TRACE("key " + std::to_string(low));
        Recorder rec;
        rec.p = &h.p();
        recorder = &rec;
        h.p().midiTimeline.setSink(&recordAndPlay);
        const std::vector<Timed> ev = { { 0, { 0x90, 60, 100 } },  { 10, { 0x90, (uint8_t) low, 100 } },
                                        { 15, { 0x80, (uint8_t) low, 0 } }, { 20, { 0x90, (uint8_t) low, 100 } },
                                        { 25, { 0x80, (uint8_t) low, 0 } }, { 30, { 0x90, 72, 100 } },
                                        { 230, { 0x80, 72, 0 } },   { 1000, { 0x80, 60, 0 } } };
        play(h, kMono, ev, 1300, &rec);
        recorder = nullptr;
        h.p().midiTimeline.setSink(&synth_midi_process);
        ASSERT_FALSE(rec.misordered);
        for (const Offered& o : rec.offered)
            EXPECT_LE(o.reached - o.own, 1) << (int) o.bytes[0] << " " << (int) o.bytes[1] << " sent at block " << o.own;
    }
}

// Presets chosen in the window while a pattern plays (the processor's
// loadPatch, as the bank list calls it), legato and with rests: each choice
// costs its own wait once. Every note is late by no more than the wait of the
// latest choice before it (the first was 159 ms late after twelve).
TEST(MidiTimelineChanges, PresetsChosenWhileAPatternPlaysCostTheirOwnWaitOnce)
{
    constexpr int kFade = 30;
    Harness h;
    for (const int mode : { kMono, kPoly })
        for (const int length : { 100, 60 })
        {
            SCOPED_TRACE(std::string(modeName(mode)) + ", notes of " + std::to_string(length) + " ms every 100 ms");
            std::vector<Timed> ev;
            for (int t = 0; t < 6600; t += 100)
                for (int key : { 60, 64, 67 })
                {
                    ev.push_back({ (double) t, { 0x90, (uint8_t) key, 100 } });
                    ev.push_back({ (double) (t + length), { 0x80, (uint8_t) key, 0 } });
                }
            std::stable_sort(ev.begin(), ev.end(), [](const Timed& a, const Timed& b) {
                if (a.ms != b.ms)
                    return a.ms < b.ms;
                return Recorder::isNoteOff(a.bytes) && !Recorder::isNoteOff(b.bytes);
            });
            startOnStandIn(h, mode, kFade);
            Recorder rec;
            rec.p = &h.p();
            recorder = &rec;
            h.p().midiTimeline.setSink(&recordAndPlay);
            std::vector<int64_t> clickAt, liveAt;
            size_t next = 0;
            for (int b = 0; b < 7000; ++b)
            {
                h.midi.clear();
                const int64_t own = (int64_t) h.p().engineBlocksRun + 1;
                if (b % 500 == 300 && clickAt.size() < 12) // on a chord's instant
                {
                    h.p().loadPatch(clickAt.size() % 2 == 0 ? 1 : 0);
                    clickAt.push_back(own);
                }
                for (; next < ev.size() && ev[next].ms < b + 1; ++next)
                {
                    h.midi.addEvent(ev[next].bytes.data(), (int) ev[next].bytes.size(), 0);
                    rec.offered.push_back({ ev[next].bytes, own, -1 });
                }
                const uint64_t swaps = h.p().patchSwapsDone;
                h.run(SYNTH_BLOCK_SIZE);
                if (h.p().patchSwapsDone != swaps)
                    liveAt.push_back(own + 1);
            }
            h.midi.clear();
            recorder = nullptr;
            h.p().midiTimeline.setSink(&synth_midi_process);
            ASSERT_FALSE(rec.misordered);
            ASSERT_EQ(liveAt.size(), clickAt.size());
            for (size_t k = 0; k < clickAt.size(); ++k)
                EXPECT_LE(liveAt[k] - clickAt[k], kFade + 3) << "choice " << k;
            int worst = 0;
            size_t k = 0;
            for (const Offered& o : rec.offered)
            {
                while (k < clickAt.size() && clickAt[k] <= o.own)
                    ++k;
                const int64_t bound = (k == 0 ? 0 : liveAt[k - 1] - clickAt[k - 1]) + 1;
                ASSERT_GE(o.reached, o.own);
                EXPECT_LE(o.reached - o.own, bound) << "sent at block " << o.own << " after choice " << k;
                worst = std::max(worst, (int) (o.reached - o.own));
            }
            std::printf("%s, notes of %d ms: twelve presets chosen, the latest message %d blocks late\n", modeName(mode),
                        length, worst);
        }
}
