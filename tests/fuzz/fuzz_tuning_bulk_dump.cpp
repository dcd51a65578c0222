// Any bytes through the bulk tuning dump scan of the tuning file import.
// Real-time bytes may stand anywhere, so the same bytes without them must
// give the same result; a found table stays in the slot's range.
#include "tuning/tuning_import.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const synth_tuning_bulk_dump_t dump = findTuningBulkDump(data, size);

    std::vector<uint8_t> plain;
    for (size_t i = 0; i < size; ++i)
        if (data[i] < 0xF8)
            plain.push_back(data[i]);
    const synth_tuning_bulk_dump_t again = findTuningBulkDump(plain.data(), plain.size());
    if (dump.found != again.found)
        std::abort();
    if (!dump.found)
        return 0;
    if (std::memcmp(&dump.table, &again.table, sizeof dump.table) != 0 ||
        std::memcmp(dump.name, again.name, sizeof dump.name) != 0)
        std::abort();
    for (int k = 0; k < 128; ++k)
        if (dump.table.note[k] > 127 || dump.table.fraction[k] > 16383)
            std::abort();
    if (dump.name[15] != 0)
        std::abort();
    for (const char c : dump.name)
        if ((uint8_t) c >= 0x80)
            std::abort();
    return 0;
}
