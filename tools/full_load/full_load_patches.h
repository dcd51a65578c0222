#pragma once
// Full-load patches for the benchmarks: patches whose estimated load is 95 to
// 100 percent, one per mix of module families, built from the catalogue's
// costs (metapatch_estimate_load) over the classes this build has, so they
// stay right as classes land.
#include "patch/catalogue.h"

#include <string>

enum norva_full_load_mix_t : int
{
    NORVA_FULL_LOAD_OSCILLATORS = 0, // the heaviest oscillators, topped up with effects and modulators
    NORVA_FULL_LOAD_EFFECTS = 1,     // one sine into the heaviest effects
    NORVA_FULL_LOAD_MODULATORS = 2,  // all sixteen modulator slots
    NORVA_FULL_LOAD_MAPPINGS = 3,    // all 32 mappings on distinct destinations
    NORVA_FULL_LOAD_MIX_COUNT = 4
};

const char* norva_full_load_mix_name(int mix);

// Builds the patch of `mix` into `patch` and returns its estimated load.
// `report`, when given, receives one line per module placed (with its cost).
float norva_full_load_patch(int mix, metapatch_patch_t* patch, std::string* report = nullptr);

// Writes 32 mappings from controls A-D onto 32 distinct destinations of the
// general modules, smoothed, each with a modulator sidechain.
void norva_all_mappings(metapatch_patch_t* patch);

inline constexpr float NORVA_FULL_LOAD_MIN = 95.0f, NORVA_FULL_LOAD_MAX = 100.0f;
