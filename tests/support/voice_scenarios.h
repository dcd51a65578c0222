#pragma once
// Patches shared by the whole-voice render tests.
#include "base/random_table.h"
#include "patch/default_patch.h"
#include "patch/randomizer.h"

#include <cstdint>
#include <cstring>

// All 32 mappings on distinct destinations, smoothed, with sidechains; the
// aux bus, noise input and a pan move so that every smoother ramps.
inline void voice_scenario_all_mappings(metapatch_patch_t* p)
{
    metapatch_make_empty_patch(p);
    const struct
    {
        uint8_t code, count;
    } modules[] = { { 1, 11 }, { 2, 7 }, { 3, 7 }, { 4, 5 }, { 7, 2 } };
    int m = 0;
    for (const auto& mod : modules)
        for (uint8_t k = 0; k < mod.count; ++k, ++m)
        {
            uint8_t* r = p->bytes + 608 + m * 11;
            const uint8_t bytes[11] = { (uint8_t) (2 + m % 4), mod.code, k, 100, 0, 127, (uint8_t) (m * 4), 40, 127,
                                        (uint8_t) (12 + m % 16), 80 };
            std::memcpy(r, bytes, sizeof bytes);
        }
}

// The randomizer's patch from a seeded generator.
inline void voice_scenario_random(metapatch_patch_t* p, uint64_t seed)
{
    metapatch_make_empty_patch(p);
    synth_random_generator_set_state(seed);
    synth_random_table_preload({}, synth_random_table_size); // next draw refills from the seed
    metapatch_randomize(p);
}
