// Record reader on arbitrary bodies: whatever is stored, the patch it gives
// holds no byte with bit 7 set, and writing it again gives a record that
// reads back to the same patch.
#include "patch/patch_record.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < METAPATCH_RECORD_BODY_SIZE)
        return 0;
    metapatch_patch_t patch;
    std::memset(&patch, 0xAA, sizeof(patch));
    const uint8_t* cursor = data;
    if (metapatch_read_record(cursor, patch) != METAPATCH_RECORD_BODY_SIZE || cursor != data + METAPATCH_RECORD_BODY_SIZE)
        std::abort();
    if (patch.bytes[METAPATCH_RESERVED_OFFSET] != 0xAA || patch.bytes[METAPATCH_PATCH_SIZE - 1] != 0)
        std::abort();
    for (size_t j = 0; j < METAPATCH_MODULE_BYTES; ++j)
        if (patch.bytes[j] >= 0x80)
            std::abort();

    uint8_t record[METAPATCH_RECORD_SIZE];
    metapatch_write_record(patch, record);
    metapatch_patch_t again;
    std::memset(&again, 0x55, sizeof(again));
    cursor = record + METAPATCH_RECORD_HEADER_SIZE;
    metapatch_read_record(cursor, again);
    if (std::memcmp(patch.bytes, again.bytes, METAPATCH_MODULE_BYTES) != 0
        || std::strcmp(patch.name(), again.name()) != 0)
        std::abort();
    return 0;
}
