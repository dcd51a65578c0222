// The user guide keeps up with the catalogue: every module type has its paragraph, under the label
// the program shows.
#include "patch/catalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readGuide()
{
    std::ifstream in(std::string(NORVA_SOURCE_DIR) + "/docs/user-guide.md");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Markdown escapes the asterisk of a label such as "Zarni TOY*".
std::string escaped(const char* label)
{
    std::string out;
    for (const char* c = label; *c; ++c)
    {
        if (*c == '*')
            out += '\\';
        out += *c;
    }
    return out;
}

TEST(UserGuide, EveryModuleTypeHasItsParagraph)
{
    const std::string guide = readGuide();
    ASSERT_FALSE(guide.empty()) << "docs/user-guide.md is missing";
    const struct
    {
        const metapatch_module_type_t* types;
        int count;
    } sections[] = {
        { metapatch_osc_types, METAPATCH_OSC_TYPE_COUNT },
        { metapatch_fx_types, METAPATCH_FX_TYPE_COUNT },
        { metapatch_mod_types, METAPATCH_MOD_TYPE_COUNT },
    };
    int found = 0;
    for (const auto& s : sections)
        for (int i = 1; i < s.count; ++i) // type 0 is "None"
        {
            const std::string heading = "**" + escaped(s.types[i].label) + "** (" + escaped(s.types[i].short_label) + ")";
            EXPECT_NE(guide.find(heading), std::string::npos) << heading;
            ++found;
        }
    EXPECT_EQ(found, 53 + 35 + 46);
}

TEST(UserGuide, CoversTheTopicsTheManualCommandPromises)
{
    const std::string guide = readGuide();
    for (const char* heading : { "## Installation", "## The window", "## How a patch works", "### Mappings",
                                 "### Macros and morph", "## Module types", "## The matrix view", "## Banks and files",
                                 "## Microtuning", "## MIDI and MPE", "## Settings", "## Limits on Linux" })
        EXPECT_NE(guide.find(heading), std::string::npos) << heading;
}

} // namespace
