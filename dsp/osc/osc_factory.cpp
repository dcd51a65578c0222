// Factory of the oscillator classes: one row per catalogue type id, so a new
// class is added by filling its row. Type 0 and the replicant (53) have no
// class: the voice resolves a replicant to the oscillator it copies first.
#include "dsp/conventions.h"
#include "dsp/osc/basic.h"
#include "dsp/osc/brass.h"
#include "dsp/osc/exciters.h"
#include "dsp/osc/melodica.h"
#include "dsp/osc/resonators.h"
#include "dsp/osc/tonewheel_organ.h"
#include "dsp/osc/va.h"
#include "dsp/osc/ventalo.h"
#include "dsp/osc/zarni_classic.h"
#include "dsp/osc/zarni_noise.h"
#include "dsp/osc/zarni_percussion.h"
#include "dsp/osc/zarni_physical.h"
#include "dsp/osc/zarni_spectral.h"
#include "dsp/osc/zarni_stacked.h"
#include "dsp/osc/zarni_wavetable.h"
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
    row<synth_dsp_osc_bow>(), // 1 bow
    row<synth_dsp_osc_wind>(), // 2 wind
    row<synth_dsp_osc_strike>(), // 3 strike
    row<synth_dsp_osc_noise>(), // 4 noise
    row<synth_dsp_osc_zarni_nois>(), // 5 zarni_nois
    row<synth_dsp_osc_zarni_twnq>(), // 6 zarni_twnq
    row<synth_dsp_osc_zarni_clkn>(), // 7 zarni_clkn
    row<synth_dsp_osc_zarni_clou>(), // 8 zarni_clou
    row<synth_dsp_osc_zarni_prtc>(), // 9 zarni_prtc
    row<synth_dsp_osc_zarni_qpsk>(), // 10 zarni_qpsk
    row<synth_dsp_osc_zarni_toy>(), // 11 zarni_toy
    row<synth_dsp_osc_modal_resonator>(), // 12 modal_resonator
    row<synth_dsp_osc_string_resonator>(), // 13 string_resonator
    row<synth_dsp_osc_ventalo>(), // 14 ventalo
    row<synth_dsp_osc_brass>(), // 15 brass
    row<synth_dsp_osc_zarni_pluk>(), // 16 zarni_pluk
    row<synth_dsp_osc_zarni_bowd>(), // 17 zarni_bowd
    row<synth_dsp_osc_zarni_blow>(), // 18 zarni_blow
    row<synth_dsp_osc_zarni_flut>(), // 19 zarni_flut
    row<synth_dsp_osc_tonewheel_organ>(), // 20 tonewheel_organ
    row<synth_dsp_osc_melodica>(), // 21 melodica
    row<synth_dsp_osc_zarni_bell>(), // 22 zarni_bell
    row<synth_dsp_osc_zarni_drum>(), // 23 zarni_drum
    row<synth_dsp_osc_zarni_kick>(), // 24 zarni_kick
    row<synth_dsp_osc_zarni_cymb>(), // 25 zarni_cymb
    row<synth_dsp_osc_zarni_snar>(), // 26 zarni_snar
    row<synth_dsp_osc_sine>(), // 27 sine
    row<synth_dsp_osc_triangle>(), // 28 triangle
    row<synth_dsp_osc_square>(), // 29 square
    row<synth_dsp_osc_sawtooth>(), // 30 sawtooth
    row<synth_dsp_osc_va>(), // 31 va
    row<synth_dsp_osc_zarni_sub>(), // 32 zarni_sub
    row<synth_dsp_osc_zarni_csaw>(), // 33 zarni_csaw
    row<synth_dsp_osc_zarni_morph>(), // 34 zarni_morph
    row<synth_dsp_osc_zarni_sawsqr>(), // 35 zarni_sawsqr
    row<synth_dsp_osc_zarni_fold>(), // 36 zarni_fold
    row<synth_dsp_osc_zarni_sync>(), // 37 zarni_sync
    row<synth_dsp_osc_zarni_x3>(), // 38 zarni_x3
    row<synth_dsp_osc_zarni_sawswarm>(), // 39 zarni_sawswarm
    row<synth_dsp_osc_zarni_sawcomb>(), // 40 zarni_sawcomb
    row<synth_dsp_osc_zarni_buzz>(), // 41 zarni_buzz
    row<synth_dsp_osc_zarni_vosm>(), // 42 zarni_vosm
    row<synth_dsp_osc_zarni_vowl>(), // 43 zarni_vowl
    row<synth_dsp_osc_zarni_vfof>(), // 44 zarni_vfof
    row<synth_dsp_osc_zarni_harm>(), // 45 zarni_harm
    row<synth_dsp_osc_zarni_fm>(), // 46 zarni_fm
    row<synth_dsp_osc_meow>(), // 47 meow
    row<synth_dsp_osc_zarni_zpdf>(), // 48 zarni_zpdf
    row<synth_dsp_osc_zarni_wtbl>(), // 49 zarni_wtbl
    row<synth_dsp_osc_zarni_wmap>(), // 50 zarni_wmap
    row<synth_dsp_osc_zarni_wlin>(), // 51 zarni_wlin
    row<synth_dsp_osc_zarni_wtx4>(), // 52 zarni_wtx4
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
