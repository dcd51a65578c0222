// Factory of the mod module classes: one row per catalogue type id.
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

#include <new>

namespace
{
typedef synth_dsp_mod* (*mod_builder_t)(void* slot);

// Rows for types whose class is not built yet stay null.
constexpr mod_builder_t mod_builders[METAPATCH_MOD_TYPE_COUNT] = {};
} // namespace

synth_dsp_mod* synth_dsp_create_mod(uint8_t type, void* slot, void* scratch)
{
    if (type == 0 || type >= METAPATCH_MOD_TYPE_COUNT || slot == nullptr)
        return nullptr;
    const mod_builder_t build = mod_builders[type];
    if (build == nullptr)
        return nullptr;
    synth_dsp_mod* object = build(slot);
    object->init(scratch);
    return object;
}
