#pragma once
// "Randomize Patch": rebuilds the given patch as a new playable sound drawn from the shared random
// table: a sound source (oscillators or an exciter into a resonator), an envelope and a filter or
// resonator, an amplifier and up to three more effects within the load budget, extra modulation,
// and the fourteen matrix macros mapped to suitable parameters. Keeps the name and byte 960.
// Every byte it leaves is inside its value type and the load estimate stays at or below
// METAPATCH_RANDOMIZE_LOAD_CEILING. Message thread only.
#include "patch/catalogue.h"

constexpr float METAPATCH_RANDOMIZE_LOAD_CEILING = 85.0f;

void metapatch_randomize(metapatch_patch_t* patch);
