// The queue of the MIDI timeline against a plain list of its messages: random
// pushes (values of a few keys, barriers, other messages), pops, moves of a
// barrier later (behind a later barrier or any later message), drops of the replaced values from a position on,
// new meanings of the keys and clears, in a queue small enough that its
// places and bytes run out and are reclaimed again and again. After every step
// the queue holds the list's messages in its order, and each drop and each
// value that replaces one still kept is the list's.
#include "processor/midi_store.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{
constexpr int kMessages = 8, kBytes = 40, kKeys = 5;
using Queue = MidiQueue<kMessages, kBytes, kKeys>;

struct Kept
{
    std::vector<uint8_t> bytes; // bytes[0] tells it apart, bytes[1] its kind: 0 other, 1 barrier, 2 + k a value
    int key = Queue::kNoKey;
    bool barrier = false;
};

// Whether the value at `i` is replaced: a later one of its key before the next barrier.
bool replaced(const std::vector<Kept>& list, size_t i)
{
    if (list[i].key == Queue::kNoKey)
        return false;
    for (size_t j = i + 1; j < list.size() && !list[j].barrier; ++j)
        if (list[j].key == list[i].key)
            return true;
    return false;
}

TEST(MidiStore, KeepsTheMessagesOfAPlainListThroughDropsMovesAndReclaimedPlaces)
{
    std::mt19937 random(20240611u);
    auto below = [&random](int n) { return (int) (random() % (unsigned) n); };
    Queue& q = *new Queue; // 40 kB of tables: not on the stack
    std::unique_ptr<Queue> owner(&q);
    std::vector<Kept> list;
    int meaning = 0; // the keys' meaning: a value's key is its kind's offset plus this, mod kKeys
    uint8_t serial = 0;
    int drops = 0, moves = 0, replacing = 0;
    for (int step = 0; step < 200000; ++step)
    {
        SCOPED_TRACE("step " + std::to_string(step));
        // Phases without drops, moves or new meanings: marks of values long
        // gone pile up until the queue forgets them.
        const bool quiet = step / 3000 % 2 == 1;
        const int what = quiet ? below(75) : below(100);
        if (what < 55)
        {
            const int kind = below(10) < 2 ? 1 : below(10) < 1 ? 0 : 2 + below(kKeys);
            Kept k;
            k.bytes.assign((size_t) (2 + below(4)), 0);
            k.bytes[0] = ++serial;
            k.bytes[1] = (uint8_t) kind;
            k.barrier = kind == 1;
            const bool fits = q.fits(k.bytes.size());
            ASSERT_EQ(fits, (int) list.size() < kMessages && [&] {
                size_t bytes = k.bytes.size();
                for (const Kept& e : list)
                    bytes += e.bytes.size();
                return bytes <= (size_t) kBytes;
            }());
            ASSERT_EQ(q.push(k.bytes.data(), k.bytes.size(), 0, 0, k.barrier), fits);
            if (!fits)
                continue;
            if (kind >= 2)
            {
                k.key = (kind - 2 + meaning) % kKeys;
                bool replaces = false;
                for (size_t i = list.size(); i-- > 0 && !list[i].barrier && !replaces;)
                    replaces = list[i].key == k.key;
                ASSERT_EQ(q.keyLast(k.key), replaces);
                replacing += replaces;
            }
            list.push_back(k);
        }
        else if (what < 75)
        {
            q.pop();
            if (!list.empty())
                list.erase(list.begin());
        }
        else if (what < 85)
        {
            const int from = below((int) list.size() + 1);
            int expected = 0;
            std::vector<Kept> kept;
            for (size_t i = 0; i < list.size(); ++i)
            {
                const bool gone = (int) i >= from && replaced(list, i);
                expected += gone;
                if (!gone)
                    kept.push_back(list[i]);
            }
            ASSERT_EQ(q.dropReplaced(from), expected);
            drops += expected;
            list = kept;
        }
        else if (what < 93)
        {
            // A barrier moved later: right behind a later barrier (a note-on
            // its off ends), or behind any later message (what must go first).
            std::vector<size_t> barriers;
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].barrier)
                    barriers.push_back(i);
            if (!barriers.empty() && barriers.front() + 1 < list.size())
            {
                const size_t a = (size_t) below((int) barriers.size());
                const size_t from = barriers[a];
                if (from + 1 >= list.size())
                    continue;
                size_t to = from + 1 + (size_t) below((int) (list.size() - from - 1));
                if (below(2) == 0)
                    for (size_t b = a + 1; b < barriers.size(); ++b)
                        if (barriers[b] >= to)
                        {
                            to = barriers[b];
                            break;
                        }
                q.moveLater((int) from, (int) to);
                const Kept moved = list[from];
                list.erase(list.begin() + (long) from);
                list.insert(list.begin() + (long) to, moved);
                ++moves;
            }
        }
        else if (what < 98)
        {
            meaning = below(kKeys);
            q.rekey([meaning](const uint8_t* m, size_t) {
                return m[1] >= 2 ? (m[1] - 2 + meaning) % kKeys : Queue::kNoKey;
            });
            for (Kept& k : list)
                if (k.bytes[1] >= 2)
                    k.key = (k.bytes[1] - 2 + meaning) % kKeys;
        }
        else
        {
            q.clear();
            list.clear();
        }
        // The front and the back read as they are; a message between them
        // reclaims the dropped places first, so most steps leave them.
        ASSERT_EQ(q.count(), (int) list.size());
        if (!list.empty())
        {
            ASSERT_EQ(q.data(0)[0], list.front().bytes[0]);
            ASSERT_EQ(q.data(q.count() - 1)[0], list.back().bytes[0]);
        }
        for (int i = 0; i < q.count() && step % 7 == 0; ++i)
        {
            const Queue::Entry& e = q.at(i);
            ASSERT_EQ(std::vector<uint8_t>(q.data(i), q.data(i) + e.size), list[(size_t) i].bytes) << "message " << i;
            ASSERT_EQ(e.barrier, list[(size_t) i].barrier);
        }
    }
    std::printf("%d values replaced one kept, %d dropped, %d moves\n", replacing, drops, moves);
    EXPECT_GT(drops, 1000);
    EXPECT_GT(moves, 1000);
}
} // namespace
