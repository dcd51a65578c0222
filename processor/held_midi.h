#pragma once
// Messages that wait while a patch change is pending. Given to the
// interpreter then, a note would start (or end, or a controller move) on a
// voice that the coming swap resets: the note is lost or starts late. They
// wait here in order, each with the number of the engine block it came in,
// and go on once the new patch is live, all the same number of blocks later,
// so that their spacing (a note's length in blocks) stays as sent.
//
// Used on the audio thread only: fixed storage, no allocation, no locks.
#include "processor/midi_store.h"

class HeldMidi
{
public:
    using Store = MidiStore<1024, 32768>;

    bool empty() const { return head == store.count(); }

    // Keeps a message that came in engine block `block`; false (nothing
    // kept) when the storage is full.
    bool hold(const uint8_t* data, size_t size, uint32_t block) { return store.add(data, size, block); }

    // The oldest message; only while not empty.
    const uint8_t* frontData() const { return store.data(head); }
    size_t frontSize() const { return store.size(head); }
    uint32_t frontBlock() const { return store.stamp(head); }

    // The storage starts again when the last message has gone (the wait is
    // a few milliseconds).
    void pop()
    {
        if (!empty() && ++head == store.count())
            clear();
    }

    void clear()
    {
        store.clear();
        head = 0;
    }

private:
    Store store;
    int head = 0;
};
