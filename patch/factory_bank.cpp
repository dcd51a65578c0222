#include "patch/factory_bank.h"

#include "patch/bank_file.h"
#include "patch/default_patch.h"

int metapatch_load_factory_bank(metapatch_patch_t* bank)
{
    const int n = metapatch_read_bank(bank, metapatch_factory_bank, sizeof(metapatch_factory_bank));
    for (int slot = 0; slot < n; ++slot)
        if (metapatch_is_empty_layout(&bank[slot]))
            metapatch_make_empty_patch(&bank[slot]);
    return n;
}
