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
                                 "### Patch and bank files", "## Microtuning", "## MIDI and MPE", "## Settings",
                                 "### Settings files", "## Limits on Linux", "## Offline rendering",
                                 "## Acknowledgements" })
        EXPECT_NE(guide.find(heading), std::string::npos) << heading;
}

// The names the program writes and reads, as the guide must give them.
TEST(UserGuide, NamesTheFilesAndKeysOfTheProgram)
{
    const std::string guide = readGuide();
    for (const char* text : { "`.norvaoxe-patch`", "`.norvaoxe-bank`", "`.syx`", "`~/.config/Norva V.settings`",
                              "`~/.config/Norva V/NorvaV.xml`", "**Quit** (Ctrl+Q)", "**Mono**",
                              "build/tools/render/norva_render" })
        EXPECT_NE(guide.find(text), std::string::npos) << text;
    // What the program never wrote.
    for (const char* text : { "SysEx patch files", "file.syx", "user settings file" })
        EXPECT_EQ(guide.find(text), std::string::npos) << text;
}

} // namespace
