// What the factory sounds promise as a set: 71 named sounds, every family of oscillators, effects
// and modulators heard at least once, the macros and the morph in use, loudness on the velocity
// envelope, and every sound within the load budget.
#include "patch/bank_file.h"
#include "patch/catalogue.h"
#include "patch/factory_bank.h"
#include "patch/load_estimate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kSounds = 71;

std::vector<metapatch_patch_t> factoryBank()
{
    std::vector<metapatch_patch_t> bank(METAPATCH_BANK_SIZE);
    EXPECT_EQ(metapatch_load_factory_bank(bank.data()), METAPATCH_BANK_SIZE);
    return bank;
}

TEST(FactoryBankContents, SeventyOneNamedSoundsThenEmptySlots)
{
    const auto bank = factoryBank();
    std::set<std::string> names;
    for (int s = 0; s < METAPATCH_BANK_SIZE; ++s)
    {
        const std::string name = bank[(size_t) s].name();
        SCOPED_TRACE(s);
        if (s < kSounds)
        {
            EXPECT_NE(name, "(empty)");
            EXPECT_GE(name.size(), 1u);
            EXPECT_LE(name.size(), 15u);
            EXPECT_TRUE(names.insert(name).second) << "named twice: " << name;
            EXPECT_LT(metapatch_estimate_load(&bank[(size_t) s]), 100.0f) << name;
        }
        else
            EXPECT_EQ(name, "(empty)");
    }
}

// Every entry group of the three module type lists (the families of the type menus) is used by
// at least one factory sound.
TEST(FactoryBankContents, EveryModuleFamilyIsUsed)
{
    const auto bank = factoryBank();
    const struct
    {
        int section;
        const metapatch_value_type_t* list;
    } sections[] = {
        { METAPATCH_SECTION_OSC, &metapatch_vt_osc_type },
        { METAPATCH_SECTION_FX, &metapatch_vt_fx_type },
        { METAPATCH_SECTION_MOD, &metapatch_vt_mod_type },
    };
    for (const auto& sc : sections)
    {
        std::set<uint8_t> used;
        for (int s = 0; s < kSounds; ++s)
            for (int slot = 0; slot < metapatch_sections[sc.section].slot_count; ++slot)
            {
                const metapatch_module_type_t* t = metapatch_slot_type(bank[(size_t) s], sc.section, slot);
                if (t != nullptr && t->type_index != 0)
                    used.insert(sc.list->entries[t->type_index].group);
            }
        for (uint64_t g = 0; g < sc.list->group_count; ++g)
            EXPECT_TRUE(used.count((uint8_t) g)) << sc.list->id << " family " << sc.list->groups[g].label << " unused";
    }
}

TEST(FactoryBankContents, MacrosMorphAndLoudnessAreMapped)
{
    const auto bank = factoryBank();
    int soundsWithMacros = 0, soundsWithMorph = 0, soundsWithMpe = 0;
    for (int s = 0; s < kSounds; ++s)
    {
        const metapatch_patch_t& p = bank[(size_t) s];
        SCOPED_TRACE(p.name());
        bool macro = false, morph = false, mpe = false, loudness = false;
        for (int m = 0; m < metapatch_sections[METAPATCH_SECTION_MAPPINGS].slot_count; ++m)
        {
            const uint8_t* b = p.slot(METAPATCH_SECTION_MAPPINGS, m);
            const uint8_t source = b[0], module = b[1], destination = b[2];
            macro = macro || (source >= 28 && source <= 41);
            mpe = mpe || source == 3 || source == 4; // Control B (slide) and C (pressure)
            morph = morph || (module == 5 && destination == 0); // the matrix's morph
            loudness = loudness || (source == 1 && module == 0 && destination == 0); // OSC Expression
        }
        EXPECT_TRUE(loudness) << "Expression/VelEnv must reach OSC Expression, or the sound never stops";
        soundsWithMacros += macro;
        soundsWithMorph += morph;
        soundsWithMpe += mpe;
    }
    EXPECT_EQ(soundsWithMacros, kSounds);
    EXPECT_GE(soundsWithMorph, 2);
    EXPECT_GE(soundsWithMpe, 15);
}

} // namespace
