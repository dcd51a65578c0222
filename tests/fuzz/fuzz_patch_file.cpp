// Patch-file reader on arbitrary files: plain records, SysEx packets mixed
// with other MIDI, damaged and oversized packets.
#include "patch/patch_file.h"
#include "patch/patch_record.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint8_t record[METAPATCH_RECORD_SIZE];
    if (metapatch_read_patch_file_record(data, size, record) && !metapatch_record_header_ok(record, sizeof(record)))
        std::abort();
    return 0;
}
