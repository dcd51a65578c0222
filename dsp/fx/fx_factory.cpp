// Factory of the effect classes: one row per catalogue type id, so a new class
// is added by filling its row. Type 0 has no class.
#include "dsp/conventions.h"
#include "dsp/fx/chorus.h"
#include "dsp/fx/delays.h"
#include "dsp/fx/filter_bank.h"
#include "dsp/fx/filters.h"
#include "dsp/fx/pingpong.h"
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
    {}, // 1 modal_resonator
    {}, // 2 string_resonator
    {}, // 3 snare_drum
    {}, // 4 formant_filter
    row<synth_dsp_fx_comb_filter>(), // 5 comb_filter
    row<synth_dsp_fx_filter_bank>(), // 6 filter_bank
    row<synth_dsp_fx_filter_svf>(), // 7 filter_svf
    row<synth_dsp_fx_filter_ladder>(), // 8 filter_ladder
    row<synth_dsp_fx_simple_eq>(), // 9 simple_eq
    {}, // 10 vca
    row<synth_dsp_fx_tremolo>(), // 11 tremolo
    {}, // 12 noise_gate
    {}, // 13 compressor
    {}, // 14 booster
    {}, // 15 crossfader
    {}, // 16 crossfader_drive
    row<synth_dsp_fx_rotary_speaker_stereo>(), // 17 rotary_speaker_stereo
    {}, // 18 saturating_amplifier
    {}, // 19 drive
    {}, // 20 bitcrusher
    {}, // 21 crossfolder
    {}, // 22 ringmod
    {}, // 23 xormod
    {}, // 24 cmpmod
    row<synth_dsp_fx_chorus>(), // 25 chorus
    row<synth_dsp_fx_phaser>(), // 26 phaser
    row<synth_dsp_fx_pitch_shifter>(), // 27 pitch_shifter
    row<synth_dsp_fx_rotary_speaker>(), // 28 rotary_speaker
    {}, // 29 fm_operator
    row<synth_dsp_fx_delay>(), // 30 delay
    row<synth_dsp_fx_delay_sync>(), // 31 delay_sync
    row<synth_dsp_fx_pingpong_delay>(), // 32 pingpong_delay
    row<synth_dsp_fx_pingpong_delay_sync>(), // 33 pingpong_delay_sync
    {}, // 34 reverb
    {}, // 35 granular_processor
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

bool synth_dsp_fx_class_info(uint8_t type, synth_dsp_class_info_t* info)
{
    if (type >= METAPATCH_FX_TYPE_COUNT || fx_rows[type].build == nullptr)
        return false;
    info->object_bytes = fx_rows[type].object_bytes;
    info->scratch_bytes = fx_rows[type].scratch_bytes;
    return true;
}
