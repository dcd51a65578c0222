#pragma once
// MIDI messages kept on the audio thread for later, in order, each with the
// engine block it came in and its time. A message may be moved later in the
// queue. Fixed storage: no allocation, no locks.
#include <cstddef>
#include <cstdint>
#include <cstring>

template <int MaxMessages, int MaxBytes>
class MidiQueue
{
public:
    static constexpr int kMaxMessages = MaxMessages;
    static constexpr int kMaxBytes = MaxBytes;

    struct Entry
    {
        uint32_t offset;
        uint32_t size;
        uint32_t block; // the engine block it came in
        uint32_t time;  // when it goes (ms): its instant, or the block's once it waited
        uint32_t sent;  // its instant as the player sent it
        bool moved;     // a stray off already placed
        bool stray;     // a note-off of no note the player holds
        bool claimed;   // a note-on that a stray off of its instant ends (a zero-length note)
    };

    int count() const { return tail - head; }
    bool empty() const { return tail == head; }
    Entry& at(int i) { return entries[head + i]; }
    const Entry& at(int i) const { return entries[head + i]; }
    const uint8_t* data(int i) const { return bytes + entries[head + i].offset; }

    // Whether a message of `size` bytes finds room.
    bool fits(size_t size) const { return count() < kMaxMessages && size <= (size_t) (kMaxBytes - live); }

    // Appends a message; false (nothing kept) when the storage is full.
    bool push(const uint8_t* data, size_t size, uint32_t block, uint32_t time)
    {
        if (!fits(size))
            return false;
        if (size > (size_t) (kMaxBytes - used))
            compact();
        if (tail == kSlots)
        {
            std::memmove(entries, entries + head, sizeof(Entry) * (size_t) count());
            tail -= head;
            head = 0;
        }
        std::memcpy(bytes + used, data, size);
        entries[tail++] = { (uint32_t) used, (uint32_t) size, block, time, time, false, false, false };
        used += (int) size;
        live += (int) size;
        return true;
    }

    void pop()
    {
        if (empty())
            return;
        live -= (int) entries[head].size;
        if (++head == tail)
            clear();
    }

    // Entry `from` goes to position `to` (to > from); those between move up one.
    void moveLater(int from, int to)
    {
        const Entry e = entries[head + from];
        std::memmove(entries + head + from, entries + head + from + 1, sizeof(Entry) * (size_t) (to - from));
        entries[head + to] = e;
    }

    // Drops the messages marked in `drop` (indexed from the front); the rest
    // keep their order. Their bytes are reclaimed at the next compaction.
    void erase(const bool* drop)
    {
        int kept = head;
        for (int i = head; i < tail; ++i)
        {
            if (drop[i - head])
                live -= (int) entries[i].size;
            else
                entries[kept++] = entries[i];
        }
        tail = kept;
        if (tail == head)
            clear();
    }

    void clear() { head = tail = used = live = 0; }

private:
    // The live messages' bytes close up at the start of the storage, in the
    // order they lie there (a moved entry's bytes stay where they were).
    void compact()
    {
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

    uint8_t bytes[kMaxBytes];
    // Twice the messages' room: a full queue that loses one at the front and
    // gains one at the back moves its entries down once per kMaxMessages
    // messages, not once per message.
    static constexpr int kSlots = 2 * kMaxMessages;
    Entry entries[kSlots];
    int head = 0, tail = 0;
    int used = 0; // bytes written since the storage was last empty or compacted
    int live = 0; // bytes of the messages still kept
};
