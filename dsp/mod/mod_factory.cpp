// Factory of the modulator classes: one row per catalogue type id, so a new class
// is added by filling its row. Type 0 has no class.
#include "dsp/conventions.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

namespace
{
typedef synth_dsp_factory_row_t<synth_dsp_mod> row_t;

template <class T>
constexpr row_t row()
{
    return synth_dsp_factory_row<synth_dsp_mod, T, SYNTH_MOD_OBJECT_BYTES, SYNTH_MOD_SCRATCH_BYTES>();
}

// An empty row: no class (yet) for the type.
constexpr row_t mod_rows[METAPATCH_MOD_TYPE_COUNT] = {
    {}, // 0 none
    {}, // 1 lfo_simple
    {}, // 2 lfo
    {}, // 3 slow_lfo
    {}, // 4 lfo_sync
    {}, // 5 env_simple
    {}, // 6 env
    {}, // 7 stepsequencer
    {}, // 8 euclidean_sequencer
    {}, // 9 hexadecimal_sequencer
    {}, // 10 envelope_follower
    {}, // 11 timbre_follower
    {}, // 12 drum_trigger
    {}, // 13 xform
    {}, // 14 curve
    {}, // 15 quantize
    {}, // 16 polarize
    {}, // 17 smooth
    {}, // 18 accumulate
    {}, // 19 lut16
    {}, // 20 bouncing_ball
    {}, // 21 bouncing_balls
    {}, // 22 spring_damper
    {}, // 23 logistic_map
    {}, // 24 tent_map
    {}, // 25 circle_map
    {}, // 26 chaotic_map
    {}, // 27 cellular_automaton
    {}, // 28 gate_combinator
    {}, // 29 trigger_combinator
    {}, // 30 gate2trig
    {}, // 31 gate_delay
    {}, // 32 trigger_delay
    {}, // 33 impulse
    {}, // 34 count
    {}, // 35 time
    {}, // 36 delay
    {}, // 37 latch
    {}, // 38 min
    {}, // 39 max
    {}, // 40 compare
    {}, // 41 clamp
    {}, // 42 wrap
    {}, // 43 fold
    {}, // 44 lerp
    {}, // 45 morph
    {}, // 46 calculate
};
} // namespace

synth_dsp_mod* synth_dsp_create_mod(uint8_t type, void* slot, void* scratch)
{
    if (type >= METAPATCH_MOD_TYPE_COUNT || slot == nullptr)
        return nullptr;
    const row_t& r = mod_rows[type];
    if (r.build == nullptr)
        return nullptr;
    synth_dsp_mod* object = r.build(slot);
    object->init(scratch);
    return object;
}

bool synth_dsp_mod_class_info(uint8_t type, synth_dsp_class_info_t* info)
{
    if (type >= METAPATCH_MOD_TYPE_COUNT || mod_rows[type].build == nullptr)
        return false;
    info->object_bytes = mod_rows[type].object_bytes;
    info->scratch_bytes = mod_rows[type].scratch_bytes;
    return true;
}
