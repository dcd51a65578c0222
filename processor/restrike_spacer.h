#pragma once
// In mono the engine reads the gate once per block: a key released and struck
// again within one block (a sequencer's note-off and next note-on at the same
// instant) leaves the gate open, so the voice plays on as one held note and the
// repeat is never heard. The spacer gives such a strike, and every message
// after it, to the engine at the next block instead (1 ms later): the gate then
// closes for one block and the key is struck as if lifted a moment earlier.
// Another key struck in that instant still joins legato, as the engine means.
//
// Used on the audio thread only: fixed storage, no allocation, no locks.
#include "engine/engine_records.h"

#include <cstddef>
#include <cstdint>

class RestrikeSpacer
{
public:
    static constexpr int kMaxMessages = 128;
    static constexpr int kMaxBytes = 4096;

    // One message for the current block: given to the engine, or kept.
    void offer(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time);

    // Opens the block to come: the messages kept from the last one go first,
    // stamped with this block's time. Only the first call per block acts.
    void beginBlock(synth_engine_t& engine, uint32_t time);

    // After the engine rendered the block.
    void endBlock(const synth_engine_t& engine);

    // Forgets everything (prepare, reset).
    void clear();

    int keptMessages() const { return pools[current].count; }

private:
    struct Pool
    {
        uint8_t bytes[kMaxBytes];
        uint16_t offsets[kMaxMessages];
        uint16_t sizes[kMaxMessages];
        int count = 0;
        int used = 0;
    };

    bool keep(const uint8_t* data, size_t size);
    void deliver(synth_engine_t& engine, const uint8_t* data, size_t size, uint32_t time);
    void deliverKept(synth_engine_t& engine, Pool& pool, uint32_t time);
    bool isLostRestrike(const synth_engine_t& engine, const uint8_t* data, size_t size) const;

    Pool pools[2];
    int current = 0;
    bool holding = false;     // the block's later messages wait too, to keep their order
    bool blockOpen = false;
    bool gateWasOpen = false; // the mono voice held a key when the engine last rendered
    int lastKey = -1;         // and this was its key
};
