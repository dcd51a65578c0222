// Prints the full-load patches of the benchmarks: each mix's modules with
// their costs and the patch's estimated load. --check exits 1 when a patch's
// load falls outside 95..100 % or a mix lacks what it is named for.
#include "full_load_patches.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    int failures = 0;
    for (int mix = 0; mix < NORVA_FULL_LOAD_MIX_COUNT; ++mix)
    {
        metapatch_patch_t p{};
        std::string report;
        const float load = norva_full_load_patch(mix, &p, &report);
        int placed[METAPATCH_SECTION_COUNT] = {};
        for (int section = 1; section < METAPATCH_SECTION_COUNT; ++section)
            for (int s = 0; s < metapatch_section_slots[section]; ++s)
                placed[section] += p.slot(section, s)[0] != 0 ? 1 : 0;
        std::printf("%s: load %.2f %% (%d oscillators, %d effects, %d modulators, %d mappings)\n%s\n",
                    norva_full_load_mix_name(mix), load, placed[1], placed[2], placed[3], placed[4], report.c_str());
        const int primary[NORVA_FULL_LOAD_MIX_COUNT][2] = { { 1, 2 }, { 2, 3 }, { 3, 16 }, { 4, 32 } };
        const bool ok = load >= NORVA_FULL_LOAD_MIN && load <= NORVA_FULL_LOAD_MAX &&
                        placed[primary[mix][0]] >= primary[mix][1];
        if (!ok)
        {
            std::printf("  ^ not a full-load patch of its mix\n");
            ++failures;
        }
    }
    return check && failures > 0 ? 1 : 0;
}
