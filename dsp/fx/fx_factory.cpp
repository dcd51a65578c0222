// Factory of the effect classes: one row per catalogue type id, so a new class
// is added by filling its row. Type 0 has no class.
#include "dsp/conventions.h"
#include "dsp/fx/chorus.h"
#include "dsp/fx/crossmod.h"
#include "dsp/fx/delays.h"
#include "dsp/fx/dynamics.h"
#include "dsp/fx/filter_bank.h"
#include "dsp/fx/filters.h"
#include "dsp/fx/fm_operator.h"
#include "dsp/fx/gain.h"
#include "dsp/fx/granular.h"
#include "dsp/fx/lofi.h"
#include "dsp/fx/pingpong.h"
#include "dsp/fx/resonators_reverb.h"
#include "dsp/fx/snare_drum.h"
#include "dsp/fx/tremolo.h"
#include "engine/dsp_factories.h"
#include "patch/catalogue.h"

namespace
{
typedef synth_dsp_factory_row_t<synth_dsp_fx> row_t;

template <class T>
constexpr row_t row()
{
    return synth_dsp_factory_row<synth_dsp_fx, T, SYNTH_FX_OBJECT_BYTES, SYNTH_FX_SCRATCH_BYTES>();
}

// An empty row: no class (yet) for the type.
constexpr row_t fx_rows[METAPATCH_FX_TYPE_COUNT] = {
    {}, // 0 none
    row<synth_dsp_fx_modal_resonator>(), // 1 modal_resonator
    row<synth_dsp_fx_string_resonator>(), // 2 string_resonator
    row<synth_dsp_fx_snare_drum>(), // 3 snare_drum
    row<synth_dsp_fx_formant_filter>(), // 4 formant_filter
    row<synth_dsp_fx_comb_filter>(), // 5 comb_filter
    row<synth_dsp_fx_filter_bank>(), // 6 filter_bank
    row<synth_dsp_fx_filter_svf>(), // 7 filter_svf
    row<synth_dsp_fx_filter_ladder>(), // 8 filter_ladder
    row<synth_dsp_fx_simple_eq>(), // 9 simple_eq
    row<synth_dsp_fx_vca>(), // 10 vca
    row<synth_dsp_fx_tremolo>(), // 11 tremolo
    row<synth_dsp_fx_noise_gate>(), // 12 noise_gate
    row<synth_dsp_fx_compressor>(), // 13 compressor
    row<synth_dsp_fx_booster>(), // 14 booster
    row<synth_dsp_fx_crossfader>(), // 15 crossfader
    row<synth_dsp_fx_crossfader_drive>(), // 16 crossfader_drive
    row<synth_dsp_fx_rotary_speaker_stereo>(), // 17 rotary_speaker_stereo
    row<synth_dsp_fx_saturating_amplifier>(), // 18 saturating_amplifier
    row<synth_dsp_fx_drive>(), // 19 drive
    row<synth_dsp_fx_bitcrusher>(), // 20 bitcrusher
    row<synth_dsp_fx_crossfolder>(), // 21 crossfolder
    row<synth_dsp_fx_ringmod>(), // 22 ringmod
    row<synth_dsp_fx_xormod>(), // 23 xormod
    row<synth_dsp_fx_cmpmod>(), // 24 cmpmod
    row<synth_dsp_fx_chorus>(), // 25 chorus
    row<synth_dsp_fx_phaser>(), // 26 phaser
    row<synth_dsp_fx_pitch_shifter>(), // 27 pitch_shifter
    row<synth_dsp_fx_rotary_speaker>(), // 28 rotary_speaker
    row<synth_dsp_fx_fm_operator>(), // 29 fm_operator
    row<synth_dsp_fx_delay>(), // 30 delay
    row<synth_dsp_fx_delay_sync>(), // 31 delay_sync
    row<synth_dsp_fx_pingpong_delay>(), // 32 pingpong_delay
    row<synth_dsp_fx_pingpong_delay_sync>(), // 33 pingpong_delay_sync
    row<synth_dsp_fx_reverb>(), // 34 reverb
    row<synth_dsp_fx_granular_processor>(), // 35 granular_processor
};
} // namespace

synth_dsp_fx* synth_dsp_create_fx(uint8_t type, void* slot, void* scratch)
{
    if (type >= METAPATCH_FX_TYPE_COUNT || slot == nullptr)
        return nullptr;
    const row_t& r = fx_rows[type];
    if (r.build == nullptr)
        return nullptr;
    synth_dsp_fx* object = r.build(slot);
    object->init(scratch);
    return object;
}

uint32_t synth_dsp_fx_memory_ms(uint8_t type, const uint8_t* record)
{
    if (type >= METAPATCH_FX_TYPE_COUNT || fx_rows[type].memory_ms == nullptr)
        return 0;
    return fx_rows[type].memory_ms(record);
}

bool synth_dsp_fx_class_info(uint8_t type, synth_dsp_class_info_t* info)
{
    if (type >= METAPATCH_FX_TYPE_COUNT || fx_rows[type].build == nullptr)
        return false;
    info->object_bytes = fx_rows[type].object_bytes;
    info->scratch_bytes = fx_rows[type].scratch_bytes;
    return true;
}
