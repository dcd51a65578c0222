#pragma once
// MIDI messages kept on the audio thread for later, in order, each with the
// engine block it came in and its time. A message may be moved later in the
// queue. A value (a message with a key) is replaced by a later one of its key
// unless a barrier comes between them; the queue knows which values are
// replaced without a scan, and drops them on demand: a dropped message's place
// is reclaimed later, a whole queue at a time, so a message's way through a
// full queue costs the same whatever the queue holds.
// Fixed storage: no allocation, no locks.
#include <cstddef>
#include <cstdint>
#include <cstring>

template <int MaxMessages, int MaxBytes, int Keys>
class MidiQueue
{
public:
    static constexpr int kMaxMessages = MaxMessages;
    static constexpr int kMaxBytes = MaxBytes;
    static constexpr int kNoKey = -1;

    struct Entry
    {
        uint32_t offset;
        uint32_t size;
        uint32_t block; // the engine block it came in
        uint32_t time;  // when it goes (ms): its instant, or the block's once it waited
        uint32_t sent;  // its instant as the player sent it
        uint32_t looked; // a waiting stray off: the count of messages queued when it last looked for its note-on
        int16_t key;    // a value's key, or kNoKey
        bool barrier;   // no value before it is replaced by one after it
        bool moved;     // a stray off already placed
        bool stray;     // a note-off of no note the player holds
        bool claimed;   // a note-on that a stray off of its instant ends (a zero-length note)
        bool replaced;  // a later value of its key comes before the next barrier
        bool dropped;   // its place not reclaimed yet
    };

    // The messages kept, numbered from the front (dropped ones are not).
    int count() const { return live; }
    bool empty() const { return live == 0; }
    Entry& at(int i) { return entries[slotOf(i)]; }
    const Entry& at(int i) const { return entries[slotOf(i)]; }
    const uint8_t* data(int i) const { return bytes + at(i).offset; }

    // Whether a message of `size` bytes finds room.
    bool fits(size_t size) const { return live < kMaxMessages && size <= (size_t) (kMaxBytes - liveBytes); }

    // Appends a message; false (nothing kept) when the storage is full.
    bool push(const uint8_t* data, size_t size, uint32_t block, uint32_t time, bool barrier)
    {
        if (!fits(size))
            return false;
        if (size > (size_t) (kMaxBytes - used))
            compactBytes();
        if (tail == kSlots)
            settle();
        std::memcpy(bytes + used, data, size);
        entries[tail++] = { (uint32_t) used, (uint32_t) size, block, time, time, 0, kNoKey, barrier,
                            false, false, false, false, false };
        used += (int) size;
        liveBytes += (int) size;
        ++live;
        if (barrier)
            nextSegment();
        return true;
    }

    // The last message is a value of `key`: true if it replaces one still kept.
    bool keyLast(int key)
    {
        const int s = tail - 1;
        entries[s].key = (int16_t) key;
        const int before = lastOf[key];
        const bool replaces = lastSegment[key] == segment && before >= head && before < s;
        if (replaces)
            mark(before);
        lastOf[key] = (int16_t) s;
        lastSegment[key] = segment;
        return replaces;
    }

    // Drops every replaced value from message `from` on; returns how many.
    int dropReplaced(int from)
    {
        if (from > 0 && dropped > 0)
            settle(); // a slot's distance from the front is then its number
        int gone = 0, kept = 0;
        for (int k = 0; k < markedCount; ++k)
        {
            const int s = marked[k];
            if (s < head || s >= tail || entries[s].dropped || !entries[s].replaced)
                continue; // gone already
            if (s - head < from)
            {
                marked[kept++] = (int16_t) s;
                continue;
            }
            entries[s].dropped = true;
            liveBytes -= (int) entries[s].size;
            --live;
            ++dropped;
            ++gone;
        }
        markedCount = kept;
        if (dropped > 0)
            skipDropped();
        return gone;
    }

    // The values' keys mean something else now: every key again, from
    // `keyOf(bytes, size)` (kNoKey: not a value), and which values are replaced.
    template <typename KeyOf>
    void rekey(KeyOf keyOf)
    {
        settle();
        markedCount = 0;
        for (int s = head; s < tail; ++s)
        {
            Entry& e = entries[s];
            e.replaced = false;
            e.key = e.barrier ? (int16_t) kNoKey : (int16_t) keyOf(bytes + e.offset, (size_t) e.size);
        }
        markReplaced(tail - 1, head);
        findLastOfKeys();
    }

    void pop()
    {
        if (empty())
            return;
        liveBytes -= (int) entries[head].size;
        --live;
        ++head;
        if (__builtin_expect(dropped > 0, 0))
            skipDropped();
        if (live == 0)
            clear();
    }

    // Entry `from`, a barrier (a note), goes to position `to` (to > from);
    // those between move up one. The values that followed it now precede it:
    // they join the values before it, and no later value (past it) replaces
    // them any more.
    void moveLater(int from, int to)
    {
        if (dropped > 0)
            settle();
        const int f = head + from, t = head + to;
        const Entry e = entries[f];
        std::memmove(entries + f, entries + f + 1, sizeof(Entry) * (size_t) (t - f));
        entries[t] = e;
        for (int k = 0; k < markedCount; ++k)
            if (marked[k] > f && marked[k] <= t)
                --marked[k];
        // Those moved are no longer after the last barrier (the moved one is
        // after them), and their runs changed: marked afresh, with the values
        // before `from` they now join.
        for (int s = f; s < t; ++s)
        {
            Entry& x = entries[s];
            x.replaced = false;
            if (x.key != kNoKey && lastSegment[x.key] == segment && lastOf[x.key] == s + 1)
                lastSegment[x.key] = 0;
        }
        markReplaced(t - 1, f);
    }

    void clear()
    {
        head = tail = used = liveBytes = live = dropped = markedCount = 0;
        nextSegment();
    }

private:
    // Twice the messages' room: a full queue that loses one at the front and
    // gains one at the back moves its entries down once per kMaxMessages
    // messages, not once per message (and reclaims the dropped ones' places).
    static constexpr int kSlots = 2 * kMaxMessages;
    static_assert(kSlots <= 32767 && Keys <= 32767, "slots and keys are 16-bit");

    // The slot of message i; a message between the front and the back asks
    // for the dropped ones' places first (the front and the back are never
    // dropped ones).
    int slotOf(int i) const
    {
        if (__builtin_expect(dropped == 0 || i == 0, 1))
            return head + i;
        return slotAmongDropped(i);
    }
    [[gnu::noinline, gnu::cold]] int slotAmongDropped(int i) const
    {
        if (i == live - 1)
            return tail - 1;
        settle();
        return head + i;
    }

    [[gnu::noinline, gnu::cold]] void skipDropped()
    {
        while (head < tail && entries[head].dropped)
        {
            ++head;
            --dropped;
        }
    }

    void mark(int s) const
    {
        if (entries[s].replaced)
            return;
        if (markedCount == kSlots)
            rebuildMarks();
        entries[s].replaced = true;
        marked[markedCount++] = (int16_t) s;
    }

    // The marks list afresh from the entries (a mark cleared by a move and
    // set again leaves its slot twice).
    void rebuildMarks() const
    {
        markedCount = 0;
        for (int s = head; s < tail; ++s)
            if (entries[s].replaced && !entries[s].dropped)
                marked[markedCount++] = (int16_t) s;
    }

    // From slot `from` back, each value a later one of its key replaces
    // before a barrier is marked, up to the first barrier below slot `downTo`.
    void markReplaced(int from, int downTo) const
    {
        nextRound();
        for (int s = from; s >= head; --s)
        {
            const Entry& e = entries[s];
            if (e.barrier)
            {
                if (s < downTo)
                    return;
                nextRound();
                continue;
            }
            if (e.key == kNoKey || e.dropped)
                continue;
            if (seen[e.key] == round)
                mark(s);
            seen[e.key] = round;
        }
    }

    // The last value of each key after the last barrier.
    void findLastOfKeys() const
    {
        nextSegment();
        for (int s = tail - 1; s >= head && !entries[s].barrier; --s)
        {
            const Entry& e = entries[s];
            if (e.key == kNoKey || e.dropped || lastSegment[e.key] == segment)
                continue;
            lastOf[e.key] = (int16_t) s;
            lastSegment[e.key] = segment;
        }
    }

    // The dropped messages' places reclaimed: the kept ones move to the start.
    void settle() const
    {
        int w = 0;
        for (int s = head; s < tail; ++s)
            if (!entries[s].dropped)
                entries[w++] = entries[s];
        head = 0;
        tail = w;
        dropped = 0;
        rebuildMarks();
        findLastOfKeys();
    }

    // The kept messages' bytes close up at the start of the storage, in the
    // order they lie there (a moved entry's bytes stay where they were).
    void compactBytes()
    {
        settle();
        int order[kMaxMessages];
        const int n = count();
        for (int i = 0; i < n; ++i)
        {
            int j = i;
            while (j > 0 && entries[head + order[j - 1]].offset > entries[head + i].offset)
            {
                order[j] = order[j - 1];
                --j;
            }
            order[j] = i;
        }
        int at = 0;
        for (int k = 0; k < n; ++k)
        {
            Entry& e = entries[head + order[k]];
            std::memmove(bytes + at, bytes + e.offset, e.size);
            e.offset = (uint32_t) at;
            at += (int) e.size;
        }
        used = at;
    }

    // Numbers that tell the current run of values (and a scan's round) from
    // earlier ones without clearing a table; a wrap clears it once.
    void nextSegment() const
    {
        if (++segment == 0)
        {
            std::memset(lastSegment, 0, sizeof lastSegment);
            segment = 1;
        }
    }
    void nextRound() const
    {
        if (++round == 0)
        {
            std::memset(seen, 0, sizeof seen);
            round = 1;
        }
    }

    uint8_t bytes[kMaxBytes];
    // Settling (reclaiming dropped places) changes no message's number, so
    // the const readers may do it.
    mutable Entry entries[kSlots];
    mutable int head = 0, tail = 0;
    int used = 0;      // bytes written since the storage was last empty or compacted
    int liveBytes = 0; // bytes of the messages kept
    int live = 0;      // messages kept
    mutable int dropped = 0; // dropped messages between head and tail
    // Slots of replaced values (some may be gone since).
    mutable int16_t marked[kSlots];
    mutable int markedCount = 0;
    // Per key, the slot of its last value after the last barrier (valid
    // while lastSegment holds the current segment).
    mutable int16_t lastOf[Keys] = {};
    mutable uint32_t lastSegment[Keys] = {};
    mutable uint32_t segment = 1;
    mutable uint32_t seen[Keys] = {};
    mutable uint32_t round = 1;
};
