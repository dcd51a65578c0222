// Factory of the oscillator classes: one row per catalogue type id, so a new
// class is added by filling its row. Type 0 and the replicant (53) have no
// class: the voice resolves a replicant to the oscillator it copies first.
#include "dsp/conventions.h"
#include "dsp/osc/basic.h"
#include "dsp/osc/brass.h"
#include "dsp/osc/resonators.h"
#include "dsp/osc/tonewheel_organ.h"
#include "dsp/osc/ventalo.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

namespace
{
typedef synth_dsp_factory_row_t<synth_dsp_osc> row_t;

template <class T>
constexpr row_t row()
{
    return synth_dsp_factory_row<synth_dsp_osc, T, SYNTH_OSC_OBJECT_BYTES, SYNTH_OSC_SCRATCH_BYTES>();
}

// An empty row: no class (yet) for the type.
constexpr row_t osc_rows[METAPATCH_OSC_TYPE_COUNT] = {
    {}, // 0 none
    {}, // 1 bow
    {}, // 2 wind
    {}, // 3 strike
    row<synth_dsp_osc_noise>(), // 4 noise
    {}, // 5 zarni_nois
    {}, // 6 zarni_twnq
    {}, // 7 zarni_clkn
    {}, // 8 zarni_clou
    {}, // 9 zarni_prtc
    {}, // 10 zarni_qpsk
    {}, // 11 zarni_toy
    row<synth_dsp_osc_modal_resonator>(), // 12 modal_resonator
    row<synth_dsp_osc_string_resonator>(), // 13 string_resonator
    row<synth_dsp_osc_ventalo>(), // 14 ventalo
    row<synth_dsp_osc_brass>(), // 15 brass
    {}, // 16 zarni_pluk
    {}, // 17 zarni_bowd
    {}, // 18 zarni_blow
    {}, // 19 zarni_flut
    row<synth_dsp_osc_tonewheel_organ>(), // 20 tonewheel_organ
    {}, // 21 melodica
    {}, // 22 zarni_bell
    {}, // 23 zarni_drum
    {}, // 24 zarni_kick
    {}, // 25 zarni_cymb
    {}, // 26 zarni_snar
    row<synth_dsp_osc_sine>(), // 27 sine
    row<synth_dsp_osc_triangle>(), // 28 triangle
    row<synth_dsp_osc_square>(), // 29 square
    row<synth_dsp_osc_sawtooth>(), // 30 sawtooth
    {}, // 31 va
    {}, // 32 zarni_sub
    {}, // 33 zarni_csaw
    {}, // 34 zarni_morph
    {}, // 35 zarni_sawsqr
    {}, // 36 zarni_fold
    {}, // 37 zarni_sync
    {}, // 38 zarni_x3
    {}, // 39 zarni_sawswarm
    {}, // 40 zarni_sawcomb
    {}, // 41 zarni_buzz
    {}, // 42 zarni_vosm
    {}, // 43 zarni_vowl
    {}, // 44 zarni_vfof
    {}, // 45 zarni_harm
    {}, // 46 zarni_fm
    {}, // 47 meow
    {}, // 48 zarni_zpdf
    {}, // 49 zarni_wtbl
    {}, // 50 zarni_wmap
    {}, // 51 zarni_wlin
    {}, // 52 zarni_wtx4
    {}, // 53 replicant
};
} // namespace

synth_dsp_osc* synth_dsp_create_osc(uint8_t type, void* slot, void* scratch)
{
    if (type >= METAPATCH_OSC_TYPE_COUNT || slot == nullptr)
        return nullptr;
    const row_t& r = osc_rows[type];
    if (r.build == nullptr)
        return nullptr;
    synth_dsp_osc* object = r.build(slot);
    object->init(scratch);
    return object;
}

bool synth_dsp_osc_class_info(uint8_t type, synth_dsp_class_info_t* info)
{
    if (type >= METAPATCH_OSC_TYPE_COUNT || osc_rows[type].build == nullptr)
        return false;
    info->object_bytes = osc_rows[type].object_bytes;
    info->scratch_bytes = osc_rows[type].scratch_bytes;
    return true;
}
