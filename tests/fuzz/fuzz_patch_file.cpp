// Patch-file reader on arbitrary files: plain records, SysEx packets mixed
// with other MIDI, damaged and oversized packets. A patch it accepts holds
// no byte with bit 7 set.
#include "patch/patch_file.h"
#include "patch/patch_record.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t record[METAPATCH_RECORD_SIZE];
    const bool found = metapatch_read_patch_file_record(data, size, record);
    if (found && !metapatch_record_header_ok(record, sizeof(record)))
        std::abort();
    metapatch_patch_t patch{};
    if (metapatch_read_patch_file(data, size, patch) != found)
        std::abort();
    for (size_t j = 0; j < METAPATCH_MODULE_BYTES; ++j)
        if (patch.bytes[j] >= 0x80)
            std::abort();
    return 0;
}
