// Factory of the osc module classes: one row per catalogue type id.
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

#include <new>

namespace
{
typedef synth_dsp_osc* (*osc_builder_t)(void* slot);

// Rows for types whose class is not built yet stay null.
constexpr osc_builder_t osc_builders[METAPATCH_OSC_TYPE_COUNT] = {};
} // namespace

synth_dsp_osc* synth_dsp_create_osc(uint8_t type, void* slot, void* scratch)
{
    if (type == 0 || type >= METAPATCH_OSC_TYPE_COUNT || slot == nullptr)
        return nullptr;
    const osc_builder_t build = osc_builders[type];
    if (build == nullptr)
        return nullptr;
    synth_dsp_osc* object = build(slot);
    object->init(scratch);
    return object;
}
