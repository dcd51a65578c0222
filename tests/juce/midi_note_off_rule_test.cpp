// The note-off rule as the user guide gives it, through the processor: a
// note-off ends every note of its key that is playing (in MPE only on its
// own channel), and at one instant the order counts: the earlier note's off
// first keeps the new note held, the new note first makes it a zero-length
// note.
#include "processor_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace
{
using norva::test::Harness;
using Strings = std::vector<std::string>;

struct Event
{
    int ms;
    int channel; // 1..16, as the guide numbers them
    bool on;
};

// What holds a gate 3 ms after the last event (within a zero-length note's
// shortest gate) and 20 ms after it (past it), as key/channel.
struct Held
{
    Strings soon, later;
    bool operator==(const Held& o) const { return soon == o.soon && later == o.later; }
};

std::ostream& operator<<(std::ostream& os, const Held& h)
{
    os << "at 3 ms {";
    for (const std::string& s : h.soon)
        os << " " << s;
    os << " }, at 20 ms {";
    for (const std::string& s : h.later)
        os << " " << s;
    return os << " }";
}

Strings heldNow(const synth_engine_t& e)
{
    Strings held;
    for (int v = 0; v < SYNTH_VOICE_COUNT; ++v)
        for (int i = 0; i < e.voice_inputs[v].held_count && i < SYNTH_KEY_LIST_SIZE; ++i)
            held.push_back(std::to_string(e.voice_inputs[v].held_notes[i]) + "/" + std::to_string(e.voice_channels[v] + 1));
    return held;
}

// Plays key 60 in blocks of 1 ms, from a fresh start (preparing resets the
// keys); the stand-in renders the voices: the engine's held keys are what counts.
Held heldAfter(Harness& h, int mode, const std::vector<Event>& events)
{
    h.withDocument([&](synth_document_t& d) { d.polyMode = (uint8_t) mode; });
    h.prepare(48000.0, SYNTH_BLOCK_SIZE);
    h.runMs(600);
    const int last = events.back().ms;
    Held held;
    size_t next = 0;
    for (int ms = 0; ms <= last + 20; ++ms)
    {
        h.midi.clear();
        for (; next < events.size() && events[next].ms == ms; ++next)
        {
            const Event& ev = events[next];
            const uint8_t bytes[] = { (uint8_t) ((ev.on ? 0x90 : 0x80) | (ev.channel - 1)), 60, (uint8_t) (ev.on ? 100 : 0) };
            h.midi.addEvent(bytes, 3, 0);
        }
        h.run(SYNTH_BLOCK_SIZE);
        if (ms == last + 3)
            held.soon = heldNow(h.p().engine);
    }
    held.later = heldNow(h.p().engine);
    return held;
}
} // namespace

TEST(MidiNoteOffRule, ANoteOffEndsEveryNoteOfItsKeyItsModeReaches)
{
    struct Case
    {
        const char* what;
        std::vector<Event> events; // key 60, in the order sent
        Held mono, poly, mpe;
    };
    const Held none{}, onChannel2{ { "60/2" }, { "60/2" } }, onChannel3{ { "60/3" }, { "60/3" } };
    const Held zeroLengthOn2{ { "60/2" }, {} }, zeroLengthOn3{ { "60/3" }, {} };
    const Case cases[] = {
        { "overlapping notes of one key on one channel, the first one's off",
          { { 0, 2, true }, { 250, 2, true }, { 500, 2, false } }, none, none, none },
        { "the same key struck on another channel, the first one's off",
          { { 0, 2, true }, { 250, 3, true }, { 500, 2, false } }, none, none, onChannel3 },
        { "at one instant the earlier note's off, then the new note",
          { { 0, 2, true }, { 500, 2, false }, { 500, 2, true } }, onChannel2, onChannel2, onChannel2 },
        { "at one instant the new note, then the earlier note's off",
          { { 0, 2, true }, { 500, 2, true }, { 500, 2, false } }, zeroLengthOn2, zeroLengthOn2, zeroLengthOn2 },
        { "at one instant a new note on another channel, then the earlier note's off",
          { { 0, 2, true }, { 500, 3, true }, { 500, 2, false } }, zeroLengthOn3, zeroLengthOn3, onChannel3 },
    };
    const std::pair<int, const char*> modes[] = { { SYNTH_POLY_MODE_MONO, "mono" },
                                                  { SYNTH_POLY_MODE_POLY, "poly" },
                                                  { SYNTH_POLY_MODE_MPE, "MPE" } };
    Harness h;
    for (const Case& c : cases)
        for (const auto& [mode, name] : modes)
        {
            const Held& expected = mode == SYNTH_POLY_MODE_MONO ? c.mono : mode == SYNTH_POLY_MODE_POLY ? c.poly : c.mpe;
            EXPECT_EQ(heldAfter(h, mode, c.events), expected) << c.what << ", " << name;
        }
}
