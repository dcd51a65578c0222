#include "patch/mapping_ops.h"

namespace {

bool add_mapping(metapatch_patch_t* patch, uint8_t source, uint32_t destination, uint8_t amount,
                 metapatch_change_set_t* merged, uint8_t sidechain, uint8_t sidechain_amount)
{
    const int i = metapatch_first_free_mapping(patch);
    if (i < 0)
        return false;
    const metapatch_param_coords_t d = metapatch_param_coords_t::unpack(destination);
    const metapatch_module_type_t* type = metapatch_slot_type(*patch, d.section, d.slot);
    if (!type)
        return true;
    int position = -1;
    for (uint64_t k = 0; k < type->destination_count; ++k)
        if (type->destinations[k] == d.param)
        {
            position = (int) k;
            break;
        }
    if (position < 0)
        return true;

    const uint8_t record[METAPATCH_MAPPING_STRIDE] = {
        source,
        (uint8_t) metapatch_module_code(d.section, d.slot),
        (uint8_t) position,
        amount,
        0,
        127,
        64,
        0,
        127,
        sidechain,
        sidechain ? sidechain_amount : (uint8_t) 64,
    };
    for (int k = 0; k < METAPATCH_MAPPING_STRIDE; ++k)
    {
        metapatch_change_set_t scratch;
        metapatch_change_set_clear(&scratch);
        const metapatch_param_coords_t at{ METAPATCH_SECTION_MAPPINGS, (uint8_t) i, (uint8_t) k };
        metapatch_set_param(patch, at.packed(), record[k], merged ? merged : &scratch);
    }
    return true;
}

} // namespace

int metapatch_first_free_mapping(const metapatch_patch_t* patch)
{
    if (!patch)
        return -1;
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        if (patch->slot(METAPATCH_SECTION_MAPPINGS, i)[METAPATCH_MAPPING_SOURCE] == 0)
            return i;
    return -1;
}

bool metapatch_add_mapping(metapatch_patch_t* patch, uint8_t source, uint32_t destination, uint8_t amount,
                           uint8_t sidechain, uint8_t sidechain_amount)
{
    return add_mapping(patch, source, destination, amount, nullptr, sidechain, sidechain_amount);
}

bool metapatch_autofill_mapping(metapatch_patch_t* patch, uint8_t source, uint32_t destination, uint8_t amount,
                                metapatch_change_set_t* changes, uint8_t sidechain, uint8_t sidechain_amount)
{
    return add_mapping(patch, source, destination, amount, changes, sidechain, sidechain_amount);
}
