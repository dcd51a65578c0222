#include "patch/default_patch.h"

#include <cstring>

namespace {
const char empty_name[] = "(empty)";
}

void metapatch_init_defaults(metapatch_patch_t* patch)
{
    if (!patch)
        return;
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        for (int s = 0; s < metapatch_section_slots[c]; ++s)
        {
            const metapatch_module_type_t* type = metapatch_slot_type(*patch, c, s);
            if (!type)
                continue;
            uint8_t* bytes = patch->slot(c, s);
            bytes[0] = type->params[0].default_value;
            // In a typed section the new byte 0 may name another type.
            type = metapatch_slot_type(*patch, c, s);
            if (!type)
                continue;
            for (uint64_t k = 0; k < type->param_count; ++k)
                bytes[k] = type->params[k].default_value;
        }
    }
}

void metapatch_make_empty_patch(metapatch_patch_t* patch)
{
    if (!patch)
        return;
    std::memset(patch->bytes, 0, sizeof(patch->bytes));
    std::memcpy(patch->name(), empty_name, sizeof(empty_name));
    metapatch_init_defaults(patch);

    uint8_t* osc1 = patch->slot(METAPATCH_SECTION_OSC, 0);
    osc1[0] = 27; // sine
    osc1[1] = 1;  // pitch from the controller
    osc1[2] = 64;
    osc1[3] = 64;

    uint8_t* mod1 = patch->slot(METAPATCH_SECTION_MOD, 0);
    mod1[0] = 1; // lfo_simple
    mod1[1] = 64;

    // Expression -> patch settings' OSC Expression.
    uint8_t* map1 = patch->slot(METAPATCH_SECTION_MAPPINGS, 0);
    map1[METAPATCH_MAPPING_SOURCE] = 1;
    map1[METAPATCH_MAPPING_DESTINATION_MODULE] = 0;
    map1[METAPATCH_MAPPING_DESTINATION_PARAM] = 0;
    map1[METAPATCH_MAPPING_AMOUNT] = 127;
    // Control A -> matrix morph.
    uint8_t* map2 = patch->slot(METAPATCH_SECTION_MAPPINGS, 1);
    map2[METAPATCH_MAPPING_SOURCE] = 2;
    map2[METAPATCH_MAPPING_DESTINATION_MODULE] = 5;
    map2[METAPATCH_MAPPING_DESTINATION_PARAM] = 0;
    map2[METAPATCH_MAPPING_AMOUNT] = 127;
    // Control B -> fine tune, scaled by MOD1.
    uint8_t* map3 = patch->slot(METAPATCH_SECTION_MAPPINGS, 2);
    map3[METAPATCH_MAPPING_SOURCE] = 3;
    map3[METAPATCH_MAPPING_DESTINATION_MODULE] = 0;
    map3[METAPATCH_MAPPING_DESTINATION_PARAM] = 3;
    map3[METAPATCH_MAPPING_AMOUNT] = 64;
    map3[METAPATCH_MAPPING_SIDECHAIN] = 12;
    map3[METAPATCH_MAPPING_SIDECHAIN_AMOUNT] = 70;
}

bool metapatch_is_empty_layout(const metapatch_patch_t* patch)
{
    if (!patch)
        return false;
    const uint8_t* b = patch->bytes;
    return std::memcmp(b + METAPATCH_NAME_OFFSET, empty_name, sizeof(empty_name)) == 0 && b[1] == 0 && b[128] == 27 &&
           b[148] == 0 && b[188] == 0 && (b[288] == 0 || b[288] == 1) && b[308] == 0 &&
           (b[619] == 0 || b[619] == 2 || b[619] == 3) && b[641] == 0;
}

void metapatch_get_name(char out[18], const metapatch_patch_t* patch)
{
    if (!out)
        return;
    std::memset(out, 0, 18);
    if (!patch)
        return;
    const char* name = patch->name();
    int n = 0;
    while (n < 16 && name[n])
    {
        out[n] = name[n];
        ++n;
    }
    out[n] = 0;
    out[17] = (char) patch->bytes[1];
}
