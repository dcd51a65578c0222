#pragma once
// The processor's MIDI on one timeline. Every message joins one queue, in
// the order it came, with the engine block it came in, and goes to the engine
// from there, judged against the engine as it stands when the message
// reaches it:
// - while a patch change is on its way (the voices fade before the swap)
//   nothing goes: a note would start, end or be bent on a voice the swap
//   resets. Once the new patch is live the waiting messages go as many blocks
//   after the first as they came, and every later message keeps that delay,
//   so the phrase keeps its rhythm and each note its length. The delay ends
//   after a second of silence (nothing waiting, no key held, every voice
//   quiet);
// - the engine reads the gate once per block (1 ms). In mono, a strike of the
//   key the voice was playing, after its release in the same block, waits for
//   the next (the gate then closes for one block), together with the messages
//   that came between the release and the strike; another key struck in that
//   instant still joins legato, as the engine means;
// - in mono, a strike while every key the voice holds was let go in an
//   earlier block and only waits for its shortest gate ends those gates now
//   and waits for the next block too: a new note after a short one is struck,
//   not joined;
// - a note-off that would end no note in the engine (none of its channel and
//   key sounding, whatever cleared it: its own off, All Notes Off, a mode
//   message, a prepare) goes right behind a note-on of its key at its instant
//   (a zero-length note, its off sorted first as MIDI file readers and hosts
//   do), so that it ends that note; the other messages keep their order.
// A short note's gate is the engine's own: a note-off reaches it at once and
// the voice applies it when that note's shortest gate has passed, so no other
// message waits for it. A message kept for the next block keeps every later
// one behind it, so nothing is reordered but such a note-off; a message the
// engine ignores changes nothing.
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
    // Most messages (and bytes) a restrike keeps for the next block; past
    // that everything goes at once, in order.
    static constexpr int kMaxMessages = 128;
    static constexpr int kMaxBytes = 4096;
    // Engine blocks of silence after which the delay since a patch change ends.
    static constexpr uint32_t kQuietBlocksToCatchUp = 1000;
    using Queue = MidiQueue<1024, 32768>;

    // Where messages go: the engine's interpreter (a test may watch them).
    using Sink = void (*)(synth_engine_t*, const uint8_t*, size_t, uint32_t);
    // Whether a patch change is on its way; null: never.
    using ChangeAhead = bool (*)(void* user);
    explicit RestrikeSpacer(Sink sinkToUse = &synth_midi_process, ChangeAhead changeAheadToUse = nullptr,
                            void* userToUse = nullptr)
        : sink(sinkToUse), changeAhead(changeAheadToUse), user(userToUse)
    {
    }

    // Another sink from now on (a test watching the engine's messages).
    void setSink(Sink sinkToUse) { sink = sinkToUse; }

    // Opens the next engine block, at its time: what waits and is due goes
    // first. Only the first call per block acts.
    void beginBlock(synth_engine_t& engine, uint32_t time);

    // One message of the open block, at its time: given to the engine when
    // nothing waits before it, else queued behind.
    void offer(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time);

    // The block's messages are all in: what its judgement waited for goes now
    // (or is kept for the next block), before the engine renders the block.
    void endMessages(synth_engine_t& engine);

    // After the engine rendered the block.
    void endBlock(const synth_engine_t& engine);

    // Forgets every message (prepare, reset).
    void clear();

    // Messages not yet given to the engine.
    int keptMessages() const { return queue.count(); }
    // Engine blocks the timeline runs behind the messages' own, since a patch change.
    uint32_t delayBlocks() const { return delay; }

private:
    // A note message the engine plays (the channel filter passes it).
    struct Note
    {
        bool on = false, off = false;
        int channel = 0, key = 0;
    };
    Note noteOf(const synth_engine_t& engine, const uint8_t* data, size_t size) const;

    void run(synth_engine_t& engine);
    bool due(int i) const;
    bool changeIsAhead() const { return changeAhead != nullptr && changeAhead(user); }
    void deliverFront(synth_engine_t& engine, int n);
    void deliverAll(synth_engine_t& engine);
    bool keptTooMuch() const;
    bool movedBehindItsNoteOn(const synth_engine_t& engine, int i, const Note& off);
    bool isLostRestrike(const synth_engine_t& engine, const Note& note) const;
    bool restrikeMayFollow(const synth_engine_t& engine) const;
    bool takesOverLetGoNotes(const synth_engine_t& engine, const Note& note) const;
    static bool holdsOnlyLetGoKeys(const synth_engine_t& engine);

    Sink sink;
    ChangeAhead changeAhead;
    void* user;
    Queue queue;
    uint32_t block = 0;       // the open engine block's number
    uint32_t blockTime = 0;   // and its time
    uint32_t delay = 0;       // blocks every message waits, since a patch change
    uint32_t quietBlocks = 0; // blocks of silence while delayed
    int undecided = 0;        // messages at the front that go with a restrike, if one comes in their block
    bool holding = false;     // a restrike waits for the next block: the block's later messages wait too
    bool complete = false;    // the open block's messages are all in
    bool blockOpen = false;
    bool waitedForChange = false; // messages waited for a patch change: the delay is set when it is live
    bool gateWasOpen = false; // the mono voice held a key when the engine last rendered
    int lastKey = -1;         // and this was its key
    uint8_t heldBack[SYNTH_KEY_COUNT] = {}; // blocks each key's last note-on reached the engine after it came
    bool onlyLetGoKeys = false; // and every key it held was let go, waiting for its shortest gate
};
