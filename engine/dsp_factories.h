#pragma once
// The module factories: construct the class of a catalogue type id in place in
// a voice's fixed slot, call its init with the slot's scratch share and return
// it; null for type 0, for an id out of range and for a type without a class.
#include "engine/dsp_contract.h"

#include <cstdint>

synth_dsp_osc* synth_dsp_create_osc(uint8_t type, void* slot, void* scratch);
synth_dsp_fx* synth_dsp_create_fx(uint8_t type, void* slot, void* scratch);
synth_dsp_mod* synth_dsp_create_mod(uint8_t type, void* slot, void* scratch);

// True for an effect type whose object may take values from the shared
// random table when it is built or processes a block.
inline bool synth_dsp_fx_may_draw(uint8_t type)
{
    switch (type)
    {
    case 2:  // string_resonator: its strings' steps and bursts
    case 3:  // snare_drum: the strike's noise and jitter
    case 25: // chorus: its random modulation
    case 26: // phaser: the chorus's modulation
    case 35: // granular_processor: its grains' scatter
        return true;
    default:
        return false;
    }
}

// True for a modulator type whose object may take values from the shared
// random table when it is built or processes a block: the LFOs (types 1-4),
// whose new object draws its first random step and whose random shape draws
// at every cycle.
inline bool synth_dsp_mod_may_draw(uint8_t type) { return (uint8_t) (type - 1) < 4; }

// How long, in ms, an effect of the type with this record can still bring
// back input it has heard (delay times, grain and pitch-shifter buffers,
// short lines); 0 for a type without such memory or an id out of range.
uint32_t synth_dsp_fx_memory_ms(uint8_t type, const uint8_t* record);
