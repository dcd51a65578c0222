#pragma once
// Messages that wait while a patch change is pending. Given to the
// interpreter then, a note would start (or end, or a controller move) on a
// voice that the coming swap resets: the note is lost or starts late. They
// wait here in order and go on once the new patch is live, all shifted by
// the same time, so that their spacing (a note's length) stays as sent.
//
// Used on the audio thread only: fixed storage, no allocation, no locks.
#include <cstddef>
#include <cstdint>

class HeldMidi
{
public:
    static constexpr int kMaxMessages = 1024;
    static constexpr int kMaxBytes = 32768;

    bool empty() const { return count == 0; }
    int size() const { return count; }

    // Keeps a message; false (nothing kept) when the storage is full.
    bool hold(const uint8_t* data, size_t size, uint32_t time);

    // The oldest message; only while not empty.
    const uint8_t* frontData() const { return bytes + offsets[head]; }
    size_t frontSize() const { return sizes[head]; }
    uint32_t frontTime() const { return times[head]; }
    void pop();

    void clear() { head = count = used = 0; }

private:
    // Filled from the start and emptied from the front; the storage starts
    // again when the last message has gone (the wait is a few milliseconds).
    uint8_t bytes[kMaxBytes];
    uint32_t offsets[kMaxMessages];
    uint32_t sizes[kMaxMessages];
    uint32_t times[kMaxMessages];
    int head = 0, count = 0;
    size_t used = 0;
};
