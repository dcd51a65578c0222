#pragma once
// MIDI messages kept on the audio thread for later, in the order they came,
// each with a stamp of the keeper's choosing (a time, a block number).
// Fixed storage: no allocation, no locks.
#include <cstddef>
#include <cstdint>
#include <cstring>

template <int MaxMessages, int MaxBytes>
class MidiStore
{
public:
    static constexpr int kMaxMessages = MaxMessages;
    static constexpr int kMaxBytes = MaxBytes;

    int count() const { return stored; }
    bool empty() const { return stored == 0; }

    // Keeps a message; false (nothing kept) when the storage is full.
    bool add(const uint8_t* data, size_t size, uint32_t stamp)
    {
        if (stored >= kMaxMessages || size > (size_t) (kMaxBytes - used))
            return false;
        std::memcpy(bytes + used, data, size);
        offsets[stored] = (uint32_t) used;
        sizes[stored] = (uint32_t) size;
        stamps[stored] = stamp;
        used += (int) size;
        ++stored;
        return true;
    }

    const uint8_t* data(int i) const { return bytes + offsets[i]; }
    size_t size(int i) const { return sizes[i]; }
    uint32_t stamp(int i) const { return stamps[i]; }

    // Gives every message in order, give(data, size, stamp), then forgets
    // them. What give keeps must go to another store.
    template <class Give>
    void drain(Give&& give)
    {
        for (int i = 0; i < stored; ++i)
            give(data(i), size(i), stamps[i]);
        clear();
    }

    void clear() { stored = used = 0; }

private:
    uint8_t bytes[kMaxBytes];
    uint32_t offsets[kMaxMessages];
    uint32_t sizes[kMaxMessages];
    uint32_t stamps[kMaxMessages];
    int stored = 0;
    int used = 0;
};
