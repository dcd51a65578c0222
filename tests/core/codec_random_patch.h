#pragma once
// Random patches whose every parameter byte is a valid value of its type and
// whose bytes beyond each module's parameters are 0: exactly the patches
// that survive every stored form unchanged.
#include "patch/catalogue.h"
#include "patch/patch.h"

#include <cstring>
#include <random>

inline uint8_t codec_random_value(std::mt19937& rng, const metapatch_value_type_t* vt)
{
    if (!vt || vt->kind == METAPATCH_KIND_CONTINUOUS)
        return (uint8_t) (rng() % 128);
    if (vt->kind == METAPATCH_KIND_LIST)
        return (uint8_t) (rng() % vt->entry_count);
    return (uint8_t) (vt->min + rng() % (unsigned) (vt->max - vt->min + 1));
}

inline void codec_random_patch(std::mt19937& rng, metapatch_patch_t& p)
{
    std::memset(p.bytes, 0, sizeof(p.bytes));
    p.bytes[METAPATCH_RESERVED_OFFSET] = (uint8_t) rng();
    for (int c = 0; c < METAPATCH_SECTION_COUNT; ++c)
    {
        const metapatch_section_t& section = metapatch_sections[c];
        for (int s = 0; s < section.slot_count; ++s)
        {
            uint8_t* slot = p.slot(c, s);
            if (section.typed)
                slot[0] = (uint8_t) (rng() % section.type_count);
            const metapatch_module_type_t* type = metapatch_slot_type(p, c, s);
            for (uint64_t k = section.typed ? 1 : 0; k < type->param_count; ++k)
                slot[k] = codec_random_value(rng, type->params[k].value_type);
        }
    }
    // Latin-1 name of 0 to 16 characters, any byte but 0.
    const int length = (int) (rng() % 17);
    for (int k = 0; k < length; ++k)
        p.name()[k] = (char) (1 + rng() % 255);
}

inline bool codec_same_patch(const metapatch_patch_t& a, const metapatch_patch_t& b)
{
    return std::memcmp(a.bytes, b.bytes, METAPATCH_MODULE_BYTES) == 0
        && std::strncmp(a.name(), b.name(), METAPATCH_NAME_SIZE) == 0;
}
