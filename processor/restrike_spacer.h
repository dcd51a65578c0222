#pragma once
// The engine reads the gate once per block (1 ms), so a mono key released and
// struck again within one block would not be struck again, and a note-off
// sorted ahead of its own note-on at one instant would end nothing. The spacer
// stands between the processor's MIDI and the engine:
// - in mono, a strike of the key the voice was playing, after its release in
//   the same block, waits for the next (the gate then closes for one block),
//   together with the messages that came between the release and the strike;
//   another key struck in that instant still joins legato, as the engine means;
// - in mono, a strike while every key the voice holds was let go in an earlier
//   block and only waits for its shortest gate ends those gates now and waits
//   for the next block too: a new note after a short one is struck, not joined;
// - a note-off that would end no note in the engine (none of its channel and
//   key sounding, whatever cleared it: its own off, All Notes Off, a mode
//   message, a prepare), at the same instant as a note-on of that key (a
//   zero-length note, its off sorted first as MIDI file readers and hosts
//   do), is given after the note-on.
// A short note's gate is the engine's own: a note-off reaches it at once and
// the voice applies it when that note's shortest gate has passed, so no other
// message waits for it. A message kept for the next block keeps every later
// one of its block behind it, so nothing is reordered; a message the engine
// ignores changes nothing.
//
// Used on the audio thread only: fixed storage, no allocation, no locks.
#include "engine/engine_records.h"
#include "engine/midi_interpreter.h"
#include "processor/midi_store.h"

#include <cstddef>
#include <cstdint>

class RestrikeSpacer
{
public:
    static constexpr int kMaxMessages = 128;
    static constexpr int kMaxBytes = 4096;

    // Where messages go: the engine's interpreter (a test may watch them).
    using Sink = void (*)(synth_engine_t*, const uint8_t*, size_t, uint32_t);
    explicit RestrikeSpacer(Sink sinkToUse = &synth_midi_process) : sink(sinkToUse) {}

    // One message for the current block: given to the engine, kept for the
    // next block, or held back to the end of this block's messages.
    void offer(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time);

    // Opens the block to come: the messages kept from the last one go first,
    // stamped with this block's time. Only the first call per block acts.
    void beginBlock(synth_engine_t& engine, uint32_t time);

    // Before the engine renders the block: what was held back within it goes
    // now (or is kept for the next block).
    void endMessages(synth_engine_t& engine);

    // After the engine rendered the block.
    void endBlock(const synth_engine_t& engine);

    // Forgets the blocks' messages (prepare, reset).
    void clear();

    int keptMessages() const { return pools[current].count(); }

private:
    using Pool = MidiStore<kMaxMessages, kMaxBytes>;

    // A note message the engine plays (the channel filter passes it).
    struct Note
    {
        bool on = false, off = false;
        int channel = 0, key = 0;
    };
    Note noteOf(const synth_engine_t& engine, const uint8_t* data, size_t size) const;

    void route(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time, bool late);
    void deliver(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time);
    void keep(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time);
    void startKeeping(synth_engine_t& engine);
    void releaseWaiting(synth_engine_t& engine);
    void releaseStrays(synth_engine_t& engine);
    bool isLostRestrike(const synth_engine_t& engine, const Note& note) const;
    bool restrikeMayFollow(const synth_engine_t& engine) const;
    bool takesOverLetGoNotes(const synth_engine_t& engine, const Note& note) const;
    static bool holdsOnlyLetGoKeys(const synth_engine_t& engine);

    Sink sink;
    Pool pools[2];            // kept for the next block: the current one fills
    Pool waiting;             // after a mono release: may go with a restrike
    Pool strayOffs;           // note-offs of no open note, until the block's notes are in
    int current = 0;
    bool holding = false;     // the block's later messages are kept too, to keep their order
    bool blockOpen = false;
    bool gateWasOpen = false; // the mono voice held a key when the engine last rendered
    int lastKey = -1;         // and this was its key
    bool onlyLetGoKeys = false; // and every key it held was let go, waiting for its shortest gate
};
