#include "processor/restrike_spacer.h"

#include "engine/midi_interpreter.h"

#include <cstring>

bool RestrikeSpacer::isLostRestrike(const synth_engine_t& engine, const uint8_t* data, size_t size) const
{
    if (engine.midi_mode != SYNTH_POLY_MODE_MONO || !gateWasOpen || size < 3)
        return false;
    if ((data[0] & 0xF0) != 0x90 || data[2] == 0)
        return false;
    // The gate closes only if the held list stays empty until the block ends;
    // a strike of the key the voice was playing would then raise no event.
    const synth_voice_input_t& in = engine.voice_inputs[0];
    return in.held_count == 0 && (int) data[1] == lastKey;
}

void RestrikeSpacer::deliver(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time)
{
    synth_midi_process(&engine, data, size, time);
}

bool RestrikeSpacer::keep(const uint8_t* data, size_t size)
{
    Pool& p = pools[current];
    if (p.count >= kMaxMessages || size > (size_t) (kMaxBytes - p.used))
        return false;
    std::memcpy(p.bytes + p.used, data, size);
    p.offsets[p.count] = (uint16_t) p.used;
    p.sizes[p.count] = (uint16_t) size;
    p.used += (int) size;
    ++p.count;
    return true;
}

void RestrikeSpacer::offer(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time)
{
    if (data == nullptr || size == 0)
        return;
    if (!holding && isLostRestrike(engine, data, size))
        holding = true;
    if (holding)
    {
        if (keep(data, size))
            return;
        // No room: everything goes now, in order (the repeat may then be lost,
        // as it would be without the spacer).
        Pool& p = pools[current];
        for (int i = 0; i < p.count; ++i)
            deliver(engine, p.bytes + p.offsets[i], p.sizes[i], time);
        p.count = 0;
        p.used = 0;
        holding = false;
    }
    deliver(engine, data, size, time);
}

void RestrikeSpacer::deliverKept(synth_engine_t& engine, Pool& pool, uint32_t time)
{
    // The other pool takes what this delivery keeps again (a second repeat
    // within the same millisecond).
    for (int i = 0; i < pool.count; ++i)
        offer(engine, pool.bytes + pool.offsets[i], pool.sizes[i], time);
    pool.count = 0;
    pool.used = 0;
}

void RestrikeSpacer::beginBlock(synth_engine_t& engine, uint32_t time)
{
    if (blockOpen)
        return;
    blockOpen = true;
    if (pools[current].count == 0)
        return;
    Pool& p = pools[current];
    current ^= 1;
    deliverKept(engine, p, time);
}

void RestrikeSpacer::endBlock(const synth_engine_t& engine)
{
    blockOpen = false;
    holding = false;
    const synth_voice_input_t& in = engine.voice_inputs[0];
    gateWasOpen = in.held_count > 0;
    lastKey = in.key;
}

void RestrikeSpacer::clear()
{
    pools[0].count = pools[0].used = 0;
    pools[1].count = pools[1].used = 0;
    current = 0;
    holding = blockOpen = gateWasOpen = false;
    lastKey = -1;
}
