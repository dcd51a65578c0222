#pragma once
// The processor's MIDI on one timeline. Every message joins one queue, in
// the order it came, with the engine block it came in, and goes to the engine
// from there, judged against the engine as it stands when the message
// reaches it:
// - a program change or a mode message goes at its own instant: if the
//   timeline runs behind (after an earlier change), what came before it goes
//   at once, and one that comes while the voices fade for another joins that
//   change, so a change's wait is never added to an earlier one's. A patch
//   change from the editor likewise lets what came before it go first;
// - while a patch change is on its way (the voices fade before the swap)
//   nothing goes: a note would start, end or be bent on a voice the swap
//   resets. Once the new patch is live the waiting messages go as many blocks
//   after the first as they came, and every later message keeps that delay,
//   so the phrase keeps its rhythm and each note its length. The timeline is
//   back on time at the first rest: no key held (down, in its shortest gate
//   or sustained) and no note waiting, whatever still rings in its release;
// - the engine reads the gate once per block (1 ms). In mono, a strike of the
//   key the voice was playing, after its release in the same block, waits for
//   the next (the gate then closes for one block), together with the messages
//   that came between the release and the strike; another key struck in that
//   instant still joins legato, as the engine means;
// - in mono, a strike while every key the voice holds was let go and only
//   waits for its shortest gate (a flam's grace notes, or this very key's
//   short note) waits for the next block, and the gates of the notes let go
//   in an earlier block end now: a new note after a short one is struck, not
//   joined. With another key still held the strike is legato and goes at once;
// - a note-off is timed as the note it belongs to, in the order the player
//   sent the notes of its channel and key, whatever the engine did to an
//   earlier note of that key (an overlapping note's off, a voice taken, a
//   panic or mode message); what it ends is the engine's rule (every note of
//   its key on the channels its mode reaches). An off at a panic's or mode
//   message's instant still ends a key held through it. Only an off of no note the player holds (none struck,
//   or all ended already) followed at its very instant by a note-on of its
//   channel and key is moved: right behind that note-on (a zero-length note,
//   its off sorted first as MIDI file readers and hosts do), so that it ends
//   that note rather than leave it hanging. Such an off waits until its
//   instant is over, every message of it in, however many device blocks
//   brought them; when what came before it must go (a full queue, a change)
//   it stays behind that, so that it still ends a note-on of its instant
//   that comes later. So a key held through All Notes Off or a mode message,
//   released at a later instant together with a new strike of it, makes a
//   zero-length note: nothing hangs;
// A message waits for restrikes three blocks at most (two repeats in one
// block are each struck): one later than that goes, so restrikes never add
// up. A short note's gate is the engine's own: a note-off reaches it at once
// and the voice applies it when that note's shortest gate has passed, so no
// other message waits for it. Nothing is reordered but such a note-off; a
// message the engine ignores changes nothing.
//
// Used on the audio thread only: fixed storage, no allocation, no locks.
#include "engine/engine_records.h"
#include "engine/midi_interpreter.h"
#include "processor/midi_store.h"

#include <cstddef>
#include <cstdint>

class MidiTimeline
{
public:
    // The one cap: the queue's storage. Messages wait at most a patch
    // change's fade (tens of ms) plus the delay an earlier change left, which
    // even a dense controller stream over USB fills to a few hundred. Past
    // it, pressure, bend and controller values that a later value of the same
    // control replaces are dropped, and only then does the oldest message go
    // early (nothing is lost).
    static constexpr int kControls = 258; // per channel: controllers, then key pressure, then bend and channel pressure
    using Queue = MidiQueue<1024, 32768, 16 * kControls>;

    // Where messages go: the engine's interpreter (a test may watch them).
    using Sink = void (*)(synth_engine_t*, const uint8_t*, size_t, uint32_t);
    // Whether a patch change is on its way; null: never.
    using ChangeAhead = bool (*)(void* user);
    explicit MidiTimeline(Sink sinkToUse = &synth_midi_process, ChangeAhead changeAheadToUse = nullptr,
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

    // The block's messages are all in, and every instant before `instant` is
    // over (the device frames its messages came in end within that one): what
    // its judgement waited for goes now (or is kept for the next block),
    // before the engine renders the block.
    void endMessages(synth_engine_t& engine, uint32_t instant);

    // After the engine rendered the block.
    void endBlock(const synth_engine_t& engine);

    // Forgets every message (prepare, reset).
    void clear();

    // Messages not yet given to the engine.
    int keptMessages() const { return queue.count(); }
    // Whether the timeline is idle: nothing waits, and nothing will wait for
    // a patch change already on its way.
    bool idle() const { return queue.empty() && !waitedForChange && !changeIsAhead(); }
    // Engine blocks the timeline runs behind the messages' own, since a patch change.
    uint32_t delayBlocks() const { return delay; }
    // Messages dropped because a later value replaced them while the queue was full.
    uint64_t thinnedMessages() const { return thinned; }

private:
    // The notes as the player sent them, per channel and key: what the
    // timeline pairs a note-off with, never the engine's state. Counts of
    // 32 bits: a pad that sends no offs strikes one key thousands of times.
    struct PlayerNotes
    {
        uint32_t down[16][SYNTH_KEY_COUNT] = {};  // struck, their off not sent yet
        uint32_t ended[16][SYNTH_KEY_COUNT] = {}; // down when the last panic came (at panicAt)
        uint32_t strays[16][SYNTH_KEY_COUNT] = {}; // offs of no note at strayAt, not yet ended by a note-on there
        uint32_t strayAt[16][SYNTH_KEY_COUNT] = {};
        uint32_t panicAt = 0;
        bool panicked = false;

        // A note-on at `at`: true if a stray off sent before it at that instant ends it.
        bool strike(int channel, int key, uint32_t at);
        // A note-off at `at`: true if it ends a note the player holds (or held
        // at a panic of this instant); false for a stray off.
        bool release(int channel, int key, uint32_t at);
        // All Notes Off, All Sound Off, a mode message: every held note ends.
        void panic(uint32_t at);
        // A stray off that went with no note-on of its instant to end.
        void unclaim(int channel, int key, uint32_t at);
    };
    void record(const synth_engine_t& engine, int i, bool change);

    // A note message the engine plays (the channel filter passes it).
    struct Note
    {
        bool on = false, off = false;
        int channel = 0, key = 0;
    };
    Note noteOf(const synth_engine_t& engine, const uint8_t* data, size_t size) const;
    void joinPendingChange(synth_engine_t& engine);

    void noticeChange(synth_engine_t& engine);
    void run(synth_engine_t& engine);
    bool due(int i) const;
    int32_t lateness(int i) const; // blocks behind its due block
    uint32_t goesAt(int i, uint32_t time) const; // the time it reaches the engine at: `time`, or its instant if later
    bool changeIsAhead() const { return changeAhead != nullptr && changeAhead(user); }
    void deliverFront(synth_engine_t& engine, int n);
    void deliverAll(synth_engine_t& engine);
    void makeRoom(synth_engine_t& engine, size_t size);
    bool thin(const synth_engine_t& engine);
    static int valueControl(const synth_engine_t& engine, const uint8_t* m, size_t size);
    static bool endsValues(const uint8_t* m);
    void noteQueued(const synth_engine_t& engine);
    // What makes a controller a value the timeline may drop: the mode and the
    // mapping as the engine has them.
    struct ControlSetting
    {
        int mode = -1;
        synth_midi_mapping_t mapping{};
    };
    static ControlSetting controlSettingOf(const synth_engine_t& engine);
    bool keysSettingIs(const synth_engine_t& engine) const;
    // A stray off: moved behind the note-on of its instant that it ends, kept
    // in place (none), or waiting while its instant may go on (unless it must
    // go now).
    enum class Placed
    {
        behind,
        inPlace,
        waiting
    };
    Placed placeStray(int i, bool mustGo, int* to = nullptr);
    int keepWaitingStrays(synth_engine_t& engine, int count, bool positions);
    bool instantOver(uint32_t at) const { return complete && (int32_t) (at - openInstant) < 0; }
    bool isUnplacedStray(const synth_engine_t& engine, int i) const;
    void flush(synth_engine_t& engine, int count);
    bool isLostRestrike(const synth_engine_t& engine, const Note& note) const;
    bool restrikeMayFollow(const synth_engine_t& engine) const;
    bool takesOverLetGoNotes(const synth_engine_t& engine, const Note& note) const;
    static bool holdsOnlyLetGoKeys(const synth_engine_t& engine);

    Sink sink;
    ChangeAhead changeAhead;
    void* user;
    Queue queue;
    PlayerNotes player;
    uint32_t block = 0;       // the open engine block's number
    uint32_t blockTime = 0;   // and its time
    uint32_t delay = 0;       // blocks every message waits, since a patch change
    uint64_t thinned = 0;
    int undecided = 0;        // messages at the front that go with a restrike, if one comes in their block
    bool holding = false;     // a restrike waits for the next block: the block's later messages wait too
    bool complete = false;    // the open block's messages are all in
    uint32_t openInstant = 0; // and each instant before this one is over
    bool blockOpen = false;
    bool waitedForChange = false; // a patch change is on its way: the delay is set when it is live
    bool gateWasOpen = false; // the mono voice held a key when the engine last rendered
    int lastKey = -1;         // and this was its key
    uint8_t heldBack[SYNTH_KEY_COUNT] = {}; // blocks each key's last note-on reached the engine after it came
    bool onlyLetGoKeys = false; // and every key it held was let go, waiting for its shortest gate
    // Whether thin may drop something: a value queued since the last thin
    // replaced one still queued.
    bool replacedWaiting = false;
    // Messages ever queued: a waiting stray off looked for its note-on among
    // those queued before its `looked`, if that is from `lookedSince` on.
    uint32_t queued = 0;
    uint32_t lookedSince = 0;
    // The setting the queued values' keys were worked out in, and whether
    // some were worked out in another (thin works them out again).
    ControlSetting keysSetting;
    bool keysMixed = false;
    uint8_t queuedRpn[2] = { 0xFF, 0xFF }; // the RPN selection the engine will have once every queued message reached it
};
