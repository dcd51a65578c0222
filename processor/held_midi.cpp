#include "processor/held_midi.h"

#include <cstring>

bool HeldMidi::hold(const uint8_t* data, size_t size, uint32_t time)
{
    const int at = head + count;
    if (at >= kMaxMessages || size > (size_t) kMaxBytes - used)
        return false;
    std::memcpy(bytes + used, data, size);
    offsets[at] = (uint32_t) used;
    sizes[at] = (uint32_t) size;
    times[at] = time;
    used += size;
    ++count;
    return true;
}

void HeldMidi::pop()
{
    if (count == 0)
        return;
    ++head;
    if (--count == 0)
        clear();
}
