// Help texts: every parameter explains itself in one sentence, and the list entries a user picks
// a module or a source from say what they are.
#include "patch/catalogue.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <set>
#include <string>

namespace {

// One sentence for the status bar: a capital first, a full stop last, no line break, no quote
// marks, and short enough for one line of the status bar.
::testing::AssertionResult isOneSentence(const char* text)
{
    if (text == nullptr || text[0] == 0)
        return ::testing::AssertionFailure() << "empty";
    const std::string s(text);
    if (s.size() > 160)
        return ::testing::AssertionFailure() << "longer than 160 characters: " << s;
    if (!std::isupper((unsigned char) s[0]) && !std::isdigit((unsigned char) s[0]))
        return ::testing::AssertionFailure() << "does not start with a capital: " << s;
    if (s.back() != '.')
        return ::testing::AssertionFailure() << "does not end with a full stop: " << s;
    if (s.find(". ") != std::string::npos && s.find("e.g. ") == std::string::npos)
        return ::testing::AssertionFailure() << "more than one sentence: " << s;
    if (s.find_first_of("\n\t\"") != std::string::npos)
        return ::testing::AssertionFailure() << "line break, tab or quote: " << s;
    return ::testing::AssertionSuccess();
}

struct SectionCase
{
    const char* name;
    const metapatch_module_type_t* types;
    int count;
};

const SectionCase sections[] = {
    { "general", metapatch_general_types, METAPATCH_GENERAL_TYPE_COUNT },
    { "osc", metapatch_osc_types, METAPATCH_OSC_TYPE_COUNT },
    { "fx", metapatch_fx_types, METAPATCH_FX_TYPE_COUNT },
    { "mod", metapatch_mod_types, METAPATCH_MOD_TYPE_COUNT },
    { "mapping", metapatch_mapping_types, METAPATCH_MAPPING_TYPE_COUNT },
};

TEST(CatalogueHelp, EveryParameterOfEveryTypeHasOneSentence)
{
    int checked = 0;
    for (const SectionCase& sc : sections)
        for (int i = 0; i < sc.count; ++i)
        {
            const metapatch_module_type_t& t = sc.types[i];
            std::set<std::string> seen;
            for (uint64_t k = 0; k < t.param_count; ++k)
            {
                const metapatch_param_t& p = t.params[k];
                SCOPED_TRACE(std::string(sc.name) + "." + t.id + "." + p.id);
                EXPECT_TRUE(isOneSentence(p.description));
                // Two parameters of one type that read the same help are a copy-and-paste slip.
                if (p.description != nullptr)
                {
                    EXPECT_TRUE(seen.insert(p.description).second) << "repeated within the type: " << p.description;
                }
                ++checked;
            }
        }
    EXPECT_GT(checked, 990); // every row of the catalogue, not a handful
}

// The help of a shared parameter says what it does in this type: the type selector of each
// section names that section's kind of module.
TEST(CatalogueHelp, TypeSelectorHelpNamesItsSection)
{
    const struct
    {
        const metapatch_module_type_t* types;
        int count;
        const char* word;
    } cases[] = {
        { metapatch_osc_types, METAPATCH_OSC_TYPE_COUNT, "oscillator" },
        { metapatch_fx_types, METAPATCH_FX_TYPE_COUNT, "effect" },
        { metapatch_mod_types, METAPATCH_MOD_TYPE_COUNT, "modulator" },
    };
    for (const auto& c : cases)
        for (int i = 0; i < c.count; ++i)
        {
            SCOPED_TRACE(c.types[i].id);
            ASSERT_GT(c.types[i].param_count, 0u);
            EXPECT_NE(std::strstr(c.types[i].params[0].description, c.word), nullptr) << c.types[i].params[0].description;
        }
}

TEST(CatalogueHelp, ModuleAndSourceEntriesAreDescribed)
{
    const metapatch_value_type_t* lists[] = {
        &metapatch_vt_osc_type,      &metapatch_vt_fx_type,          &metapatch_vt_mod_type,
        &metapatch_vt_pitch_source,  &metapatch_vt_gate_source,      &metapatch_vt_trigger_source,
        &metapatch_vt_value_source,
    };
    const uint64_t expectedCounts[] = { 54, 36, 47, 10, 11, 26, 47 };
    for (size_t l = 0; l < std::size(lists); ++l)
    {
        const metapatch_value_type_t* vt = lists[l];
        SCOPED_TRACE(vt->id);
        ASSERT_EQ(vt->entry_count, expectedCounts[l]);
        std::set<std::string> seen;
        for (uint64_t e = 0; e < vt->entry_count; ++e)
        {
            SCOPED_TRACE(vt->entries[e].id);
            EXPECT_TRUE(isOneSentence(vt->entries[e].description));
            if (vt->entries[e].description != nullptr)
            {
                EXPECT_TRUE(seen.insert(vt->entries[e].description).second) << vt->entries[e].description;
            }
        }
    }
}

// About half of all list entries carry a description; the rest are plain enough by name.
TEST(CatalogueHelp, DescribedEntriesWhereTheyAreGiven)
{
    uint64_t described = 0, total = 0;
    for (const metapatch_value_type_t* vt : metapatch_value_types)
        for (uint64_t e = 0; e < vt->entry_count; ++e)
        {
            ++total;
            const char* d = vt->entries[e].description;
            ASSERT_NE(d, nullptr) << vt->id << "." << vt->entries[e].id;
            if (d[0] != 0)
            {
                ++described;
                EXPECT_TRUE(isOneSentence(d)) << vt->id << "." << vt->entries[e].id;
            }
        }
    EXPECT_GE(described * 3, total) << described << " of " << total;
}

} // namespace
