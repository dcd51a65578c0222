// Factory of the fx module classes: one row per catalogue type id.
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

#include <new>

namespace
{
typedef synth_dsp_fx* (*fx_builder_t)(void* slot);

// Rows for types whose class is not built yet stay null.
constexpr fx_builder_t fx_builders[METAPATCH_FX_TYPE_COUNT] = {};
} // namespace

synth_dsp_fx* synth_dsp_create_fx(uint8_t type, void* slot, void* scratch)
{
    if (type == 0 || type >= METAPATCH_FX_TYPE_COUNT || slot == nullptr)
        return nullptr;
    const fx_builder_t build = fx_builders[type];
    if (build == nullptr)
        return nullptr;
    synth_dsp_fx* object = build(slot);
    object->init(scratch);
    return object;
}
