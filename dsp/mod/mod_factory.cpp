// Factory of the modulator classes: one row per catalogue type id, so a new class
// is added by filling its row. Type 0 has no class.
#include "dsp/conventions.h"
#include "dsp/mod/arithmetic.h"
#include "dsp/mod/chaos.h"
#include "dsp/mod/followers.h"
#include "dsp/mod/gates.h"
#include "dsp/mod/lfo_env.h"
#include "dsp/mod/physics.h"
#include "dsp/mod/sequencers.h"
#include "dsp/mod/transforms.h"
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
    row<synth_dsp_mod_lfo_simple>(), // 1 lfo_simple
    row<synth_dsp_mod_lfo>(), // 2 lfo
    row<synth_dsp_mod_slow_lfo>(), // 3 slow_lfo
    row<synth_dsp_mod_lfo_sync>(), // 4 lfo_sync
    row<synth_dsp_mod_env_simple>(), // 5 env_simple
    row<synth_dsp_mod_env>(), // 6 env
    row<synth_dsp_mod_sequencer>(), // 7 stepsequencer
    row<synth_dsp_mod_euclidean_sequencer>(), // 8 euclidean_sequencer
    row<synth_dsp_mod_hexadecimal_sequencer>(), // 9 hexadecimal_sequencer
    row<synth_dsp_mod_envelope_follower>(), // 10 envelope_follower
    row<synth_dsp_mod_timbre_follower>(), // 11 timbre_follower
    row<synth_dsp_mod_drum_trigger>(), // 12 drum_trigger
    row<synth_dsp_mod_xform>(), // 13 xform
    row<synth_dsp_mod_curve>(), // 14 curve
    row<synth_dsp_mod_quantize>(), // 15 quantize
    row<synth_dsp_mod_polarize>(), // 16 polarize
    row<synth_dsp_mod_smooth>(), // 17 smooth
    row<synth_dsp_mod_accumulate>(), // 18 accumulate
    row<synth_dsp_mod_lut16>(), // 19 lut16
    row<synth_dsp_mod_bouncing_ball>(), // 20 bouncing_ball
    row<synth_dsp_mod_bouncing_balls>(), // 21 bouncing_balls
    row<synth_dsp_mod_spring_damper>(), // 22 spring_damper
    row<synth_dsp_mod_logistic_map>(), // 23 logistic_map
    row<synth_dsp_mod_tent_map>(), // 24 tent_map
    row<synth_dsp_mod_circle_map>(), // 25 circle_map
    row<synth_dsp_mod_chaotic_map>(), // 26 chaotic_map
    row<synth_dsp_mod_cellular_automaton>(), // 27 cellular_automaton
    row<synth_dsp_mod_gate_combinator>(), // 28 gate_combinator
    row<synth_dsp_mod_trigger_combinator>(), // 29 trigger_combinator
    row<synth_dsp_mod_gate2trig>(), // 30 gate2trig
    row<synth_dsp_mod_gate_delay>(), // 31 gate_delay
    row<synth_dsp_mod_trigger_delay>(), // 32 trigger_delay
    row<synth_dsp_mod_impulse>(), // 33 impulse
    row<synth_dsp_mod_count>(), // 34 count
    row<synth_dsp_mod_time>(), // 35 time
    row<synth_dsp_mod_delay>(), // 36 delay
    row<synth_dsp_mod_latch>(), // 37 latch
    row<synth_dsp_mod_min>(), // 38 min
    row<synth_dsp_mod_max>(), // 39 max
    row<synth_dsp_mod_compare>(), // 40 compare
    row<synth_dsp_mod_clamp>(), // 41 clamp
    row<synth_dsp_mod_wrap>(), // 42 wrap
    row<synth_dsp_mod_fold>(), // 43 fold
    row<synth_dsp_mod_lerp>(), // 44 lerp
    row<synth_dsp_mod_morph>(), // 45 morph
    row<synth_dsp_mod_calculate>(), // 46 calculate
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
