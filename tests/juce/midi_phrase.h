#pragma once
// Random phrases as a sequencer sends them, from a fixed seed: notes of every
// length (0, under the shortest gate, full-gate repeats, flams, chords), the
// sustain pedal, All Sound Off, All Notes Off and pitch bend, each message at
// its millisecond. At one instant a note-off goes before a note-on, as MIDI
// file readers and hosts sort them.
#include "engine/engine_records.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace norva::test
{
// xorshift64*: the same numbers on every machine and library.
struct PhraseRandom
{
    uint64_t state;
    explicit PhraseRandom(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return (uint32_t) ((state * 0x2545F4914F6CDD1Dull) >> 32);
    }
    int below(int n) { return (int) (next() % (uint32_t) n); }
    bool chance(int percent) { return below(100) < percent; }
};

struct PhraseEvent
{
    double ms;
    std::vector<uint8_t> bytes;
};

struct PhraseNote
{
    int key;
    double onMs, offMs;
};

struct Phrase
{
    std::vector<PhraseEvent> events; // in the order they are sent
    std::vector<PhraseNote> notes;
    double endMs = 0.0;              // the last event
    std::string text;                // readable, for a failure's trace
};

struct PhraseOptions
{
    bool pedal = true;          // CC64 presses and releases
    bool clearing = true;       // CC120 and CC123
    bool bend = true;
    double shortestMs = 0.0;    // every note at least this long
    double spanMs = 300.0;      // notes start within this span
};

inline bool isNoteOff(const std::vector<uint8_t>& b) { return (b[0] & 0xF0) == 0x80; }

// Messages at one instant: note-offs first, otherwise in the order made.
inline void sortPhrase(Phrase& p)
{
    std::stable_sort(p.events.begin(), p.events.end(), [](const PhraseEvent& a, const PhraseEvent& b) {
        if (a.ms != b.ms)
            return a.ms < b.ms;
        return isNoteOff(a.bytes) && !isNoteOff(b.bytes);
    });
    p.endMs = p.events.empty() ? 0.0 : p.events.back().ms;
}

inline Phrase makePhrase(uint64_t seed, const PhraseOptions& o = {})
{
    PhraseRandom r(seed);
    Phrase p;
    // A key down twice at once is not a phrase a keyboard plays: each key's
    // next note starts no earlier than its last one's off.
    double keyFree[128] = {};
    auto add = [&](double ms, std::vector<uint8_t> b) { p.events.push_back({ ms, std::move(b) }); };
    auto note = [&](int key, double on, double length) {
        length = std::max(length, o.shortestMs);
        on = std::max(on, keyFree[key]);
        const double off = on + length;
        keyFree[key] = off;
        add(on, { 0x90, (uint8_t) key, (uint8_t) (40 + r.below(88)) });
        add(off, { 0x80, (uint8_t) key, 0 });
        p.notes.push_back({ key, on, off });
        p.text += " " + std::to_string(key) + "@" + std::to_string((int) (on * 10) / 10.0).substr(0, 5) + "+"
                  + std::to_string(length).substr(0, 4);
    };
    const double lengths[] = { 0.0, 0.5, 1.0, 3.0, 6.0, 8.0, 12.0, 30.0, 80.0, 150.0 };
    auto length = [&] { return lengths[r.below(10)]; };
    double t = 0.0;
    while (t < o.spanMs)
    {
        const int key = 48 + r.below(25);
        switch (r.below(6))
        {
        case 0: // full-gate repeats of one key
        {
            const double l = std::max(8.0, length());
            const int n = 2 + r.below(3);
            for (int i = 0; i < n; ++i)
                note(key, t + i * l, l);
            p.text += " |";
            break;
        }
        case 1: // a flam: a short grace note, the main note a few ms later
            note(key, t, 0.5 + r.below(3));
            note(key + 1 + r.below(4), t + 1.0 + r.below(4), length());
            break;
        case 2: // a chord
            for (int i = 0, n = 2 + r.below(3); i < n; ++i)
                note(key + 4 * i, t, length());
            break;
        default:
            note(key, t, length());
            break;
        }
        if (o.pedal && r.chance(20))
            add(t + r.below(20), { 0xB0, 64, (uint8_t) (r.chance(50) ? 127 : 0) });
        if (o.bend && r.chance(20))
            add(t + r.below(20), { 0xE0, 0, (uint8_t) r.below(128) });
        if (o.clearing && r.chance(4))
            add(t + r.below(40), { 0xB0, (uint8_t) (r.chance(50) ? 120 : 123), 0 });
        t += r.below(5) == 0 ? 0.5 * r.below(6) : (double) r.below(60);
    }
    if (o.pedal)
        add(p.events.empty() ? 0.0 : std::max_element(p.events.begin(), p.events.end(), [](auto& a, auto& b) {
            return a.ms < b.ms;
        })->ms, { 0xB0, 64, 0 });
    sortPhrase(p);
    return p;
}

// The phrase without its pedal messages.
inline Phrase withoutPedal(Phrase p)
{
    p.events.erase(std::remove_if(p.events.begin(), p.events.end(),
                                  [](const PhraseEvent& e) { return (e.bytes[0] & 0xF0) == 0xB0 && e.bytes[1] == 64; }),
                   p.events.end());
    return p;
}
} // namespace norva::test
