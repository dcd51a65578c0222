// Bank reader on arbitrary images of either form.
#include "patch/bank_file.h"

#include <cstdint>
#include <cstdlib>

static void check_body(void* context, int slot, const uint8_t*)
{
    int* expected = static_cast<int*>(context);
    if (slot != (*expected)++)
        std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    int next = 0;
    int n = metapatch_bank_scan(data, size, check_body, &next);
    if (n < 0 || n > METAPATCH_BANK_SIZE || n != next)
        std::abort();
    return 0;
}
