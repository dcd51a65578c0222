#pragma once
// Where the processor meets the voice engine: the voice render and the module
// factories, kept in one place so that the engine block does not depend on
// which of them are built yet.
#include "engine/engine_records.h"

#include <cstdint>

// Renders one voice for one engine block (the engine's voice render); returns
// true when the voice has faded.
bool synth_processor_render_voice(void* user, synth_voice_t* voice, const synth_voice_input_t* input,
                                  const float* inLeft, const float* inRight, float* outLeft, float* outRight,
                                  float gain, uint8_t* patchImage, bool fading, uint32_t blockCounter,
                                  const synth_tuning_t* tuning, float* meterState, uint8_t monitorPoint);

// False while the voices render through the silent stand-in.
bool synth_processor_has_voice_render();

// The module factories: construct a catalogue type's class in a slot's fixed
// memory with its scratch share; null for a type without a class.
synth_dsp_osc* synth_processor_create_osc(uint8_t type, void* slot, void* scratch);
synth_dsp_fx* synth_processor_create_fx(uint8_t type, void* slot, void* scratch);
synth_dsp_mod* synth_processor_create_mod(uint8_t type, void* slot, void* scratch);
