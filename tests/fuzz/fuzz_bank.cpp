// Bank reader on arbitrary images of either form: it never reads past the
// input, reports slots in order, and leaves unread slots alone.
#include "patch/bank_file.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

static void check_body(void* context, int slot, const uint8_t*)
{
    int* expected = static_cast<int*>(context);
    if (slot != (*expected)++)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int next = 0;
    const int n = metapatch_bank_scan(data, size, check_body, &next);
    if (n < 0 || n > METAPATCH_BANK_SIZE || n != next)
        std::abort();

    static metapatch_patch_t bank[METAPATCH_BANK_SIZE];
    std::memset(bank, 0xA5, sizeof(bank));
    if (metapatch_read_bank(bank, data, size) != n)
        std::abort();
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
        for (size_t j = 0; j < METAPATCH_MODULE_BYTES; ++j)
            if ((s < n && bank[s].bytes[j] >= 0x80) || (s >= n && bank[s].bytes[j] != 0xA5))
                std::abort();
    return 0;
}
