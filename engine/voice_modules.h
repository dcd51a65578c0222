#pragma once
// The module objects of a voice: built in place in the voice's fixed slots
// when a slot's type changes, destroyed in place, never freed.
#include "engine/engine_records.h"

#include <cstdint>

// Type the slot resolves to and the oscillator whose record it plays. A
// replicant (53) copies the nearest earlier oscillator that is not a
// replicant; in oscillator 1, or with only replicants before it, it resolves
// to nothing (source -1). Types 0 and 54 and above resolve to 0.
struct synth_osc_resolution_t
{
    uint8_t type[SYNTH_OSC_SLOTS];
    int8_t source[SYNTH_OSC_SLOTS]; // slot whose record is played, -1 for none
};
void synth_voice_resolve_oscillators(const uint8_t* patch, synth_osc_resolution_t* out);

// Build on change: when `type` differs from the type last built in the slot,
// the old object is destroyed and the factory builds the new one (null for a
// type without a class). Returns the slot's object.
synth_dsp_osc* synth_voice_build_osc(synth_voice_t* voice, int k, uint8_t type);
synth_dsp_fx* synth_voice_build_fx(synth_voice_t* voice, int j, uint8_t type);
synth_dsp_mod* synth_voice_build_mod(synth_voice_t* voice, int i, uint8_t type);

// Destroys the slot's object, if any, and forgets its type.
void synth_voice_destroy_osc(synth_voice_t* voice, int k);

// After a voice reset: every slot whose resolved type in `patch` is not 0 gets
// a freshly built object; slots resolving to 0 keep their old object unused
// until the render removes or replaces it.
void synth_voice_rebuild_modules(synth_voice_t* voice, const uint8_t* patch);

// The effect memory of a patch image in ms: the sum over its effect slots
// (in series, an echo of an echo comes after both delays). A released voice
// keeps rendering this long after its last loud block, on top of the silence
// release's own wait, so that every echo it owes is played. Reads bytes only.
uint32_t synth_voice_fx_memory_ms(const uint8_t* patch);

// Destroys every object of the voice (for owners that release the memory).
void synth_voice_destroy_modules(synth_voice_t* voice);
