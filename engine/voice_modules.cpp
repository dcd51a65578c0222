#include "engine/voice_modules.h"

#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

namespace
{
constexpr int kOscOffset = 128, kFxOffset = 188, kModOffset = 288, kStride = 20;

const synth_voice_factories_t catalogue_factories = { synth_dsp_create_osc, synth_dsp_create_fx,
                                                      synth_dsp_create_mod };

inline const synth_voice_factories_t* factories_of(const synth_voice_t* v)
{
    return v->factories != nullptr ? v->factories : &catalogue_factories;
}
} // namespace

void synth_voice_resolve_oscillators(const uint8_t* patch, synth_osc_resolution_t* out)
{
    uint8_t bytes[SYNTH_OSC_SLOTS];
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
        bytes[k] = patch[kOscOffset + k * kStride];
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
    {
        int source = k;
        if (bytes[k] == METAPATCH_OSC_REPLICANT)
        {
            source = -1;
            for (int p = k - 1; p >= 0; --p)
                if (bytes[p] != METAPATCH_OSC_REPLICANT)
                {
                    source = p;
                    break;
                }
        }
        const uint8_t t = source >= 0 ? bytes[source] : 0;
        out->source[k] = (int8_t) source;
        out->type[k] = t < METAPATCH_OSC_TYPE_COUNT ? t : 0;
    }
}

synth_dsp_osc* synth_voice_build_osc(synth_voice_t* v, int k, uint8_t type)
{
    if (type != v->osc_types[k])
    {
        synth_voice_destroy_osc(v, k);
        v->osc[k] = factories_of(v)->create_osc(type, v->osc_memory[k], v->osc_scratch[k]);
        v->osc_types[k] = type;
    }
    return v->osc[k];
}

synth_dsp_fx* synth_voice_build_fx(synth_voice_t* v, int j, uint8_t type)
{
    if (type != v->fx_types[j])
    {
        if (v->fx[j] != nullptr)
            v->fx[j]->~synth_dsp_fx();
        v->fx[j] = factories_of(v)->create_fx(type, v->fx_memory[j], v->fx_scratch[j]);
        v->fx_types[j] = type;
    }
    return v->fx[j];
}

synth_dsp_mod* synth_voice_build_mod(synth_voice_t* v, int i, uint8_t type)
{
    if (type != v->mod_types[i])
    {
        if (v->mod[i] != nullptr)
            v->mod[i]->~synth_dsp_mod();
        v->mod[i] = factories_of(v)->create_mod(type, v->mod_memory[i], v->mod_scratch[i]);
        v->mod_types[i] = type;
    }
    return v->mod[i];
}

void synth_voice_destroy_osc(synth_voice_t* v, int k)
{
    if (v->osc[k] != nullptr)
        v->osc[k]->~synth_dsp_osc();
    v->osc[k] = nullptr;
    v->osc_types[k] = 0;
}

void synth_voice_rebuild_modules(synth_voice_t* v, const uint8_t* patch)
{
    synth_osc_resolution_t osc;
    synth_voice_resolve_oscillators(patch, &osc);
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
        if (osc.type[k] != 0)
        {
            v->osc_types[k] = 0; // force the build even when the cache already names the type
            synth_voice_build_osc(v, k, osc.type[k]);
        }
    for (int j = 0; j < SYNTH_FX_SLOTS; ++j)
    {
        const uint8_t t = patch[kFxOffset + j * kStride];
        if (t != 0 && t < METAPATCH_FX_TYPE_COUNT)
        {
            v->fx_types[j] = 0;
            synth_voice_build_fx(v, j, t);
        }
    }
    for (int i = 0; i < SYNTH_MOD_SLOTS; ++i)
    {
        const uint8_t t = patch[kModOffset + i * kStride];
        if (t != 0 && t < METAPATCH_MOD_TYPE_COUNT)
        {
            v->mod_types[i] = 0;
            synth_voice_build_mod(v, i, t);
        }
    }
}

void synth_voice_destroy_modules(synth_voice_t* v)
{
    for (int k = 0; k < SYNTH_OSC_SLOTS; ++k)
        synth_voice_destroy_osc(v, k);
    for (int j = 0; j < SYNTH_FX_SLOTS; ++j)
    {
        if (v->fx[j] != nullptr)
            v->fx[j]->~synth_dsp_fx();
        v->fx[j] = nullptr;
        v->fx_types[j] = 0;
    }
    for (int i = 0; i < SYNTH_MOD_SLOTS; ++i)
    {
        if (v->mod[i] != nullptr)
            v->mod[i]->~synth_dsp_mod();
        v->mod[i] = nullptr;
        v->mod_types[i] = 0;
    }
}

uint32_t synth_voice_fx_memory_ms(const uint8_t* patch)
{
    uint32_t sum = 0;
    for (int j = 0; j < SYNTH_FX_SLOTS; ++j)
    {
        const uint8_t* record = patch + kFxOffset + j * kStride;
        sum += synth_dsp_fx_memory_ms(record[0], record);
    }
    return sum;
}
