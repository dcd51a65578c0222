// The factory bank source as the loudness tool edits it: a value set in a
// patch's block keeps its line, indentation and comment, a new one lands where
// it takes effect (general.volume after the "patch" line, any other key before
// "end", after its module's type), and the edited source parses to the patch
// with the value set; a parameter is found by its source name only where the
// patch has the module.
#include "tools/common/factory_bank_source.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

using namespace norva::gen::bank_source;

namespace
{

const std::vector<std::string> kSource = {
    "# a comment",
    "patch 3 \"Three\"   # a sound",
    "    general.volume = 90",
    "    osc1 = sine",
    "    mix_main.osc1 = 100          # the sine's level",
    "    fx1 = saturating_amplifier",
    "end",
    "",
    "patch 4 \"Four\"",
    "    osc1 = sine",
    "end",
};

// The patches of a source made of `lines` (written to a temporary file and parsed).
const source_t& parsed(const std::vector<std::string>& lines)
{
    static source_t src;
    src = source_t{};
    // A name of its own: the tests run side by side, in this build and others.
    std::string path = testing::TempDir() + "factory_bank_source_test.XXXXXX";
    const int fd = mkstemp(path.data());
    EXPECT_GE(fd, 0);
    if (fd >= 0)
        close(fd);
    EXPECT_TRUE(write_lines(path, lines));
    parse_source(path, src);
    std::remove(path.c_str());
    return src;
}

TEST(FactoryBankSource, SetsAValueInItsPatchsBlockOnly)
{
    std::vector<std::string> lines = kSource;
    ASSERT_TRUE(set_source_value(lines, 3, "mix_main.osc1", "123"));
    EXPECT_EQ(lines[4], "    mix_main.osc1 = 123          # the sine's level");
    ASSERT_TRUE(set_source_value(lines, 3, "general.volume", "116"));
    EXPECT_EQ(lines[2], "    general.volume = 116");
    ASSERT_TRUE(set_source_value(lines, 3, "fx1.gain", "80"));
    EXPECT_EQ(lines[6], "    fx1.gain = 80");
    EXPECT_EQ(lines[7], "end");
    ASSERT_TRUE(set_source_value(lines, 4, "general.volume", "100"));
    EXPECT_EQ(lines[10], "    general.volume = 100");
    EXPECT_EQ(lines[9], "patch 4 \"Four\"");
    EXPECT_FALSE(set_source_value(lines, 5, "general.volume", "100"));
    EXPECT_EQ(lines.size(), kSource.size() + 2);

    remove_source_value(lines, 4, "general.volume");
    remove_source_value(lines, 4, "mix_main.osc1"); // not in patch 4's block: nothing
    EXPECT_EQ(lines.size(), kSource.size() + 1);
    EXPECT_EQ(lines[4], "    mix_main.osc1 = 123          # the sine's level");

    // The edited source reads back with the values set.
    const metapatch_patch_t& p = parsed(lines).patches[3];
    const param_ref_t volume = find_param(p, "general.volume"), level = find_param(p, "mix_main.osc1"),
                      gain = find_param(p, "fx1.gain");
    ASSERT_NE(volume.param, nullptr);
    ASSERT_NE(level.param, nullptr);
    ASSERT_NE(gain.param, nullptr);
    EXPECT_EQ(p.bytes[volume.byte], 116);
    EXPECT_EQ(p.bytes[level.byte], 123);
    EXPECT_EQ(p.bytes[gain.byte], 80);
    EXPECT_STREQ(gain.param->id, "gain");
}

TEST(FactoryBankSource, FindsAParameterOnlyWhereThePatchHasTheModule)
{
    const metapatch_patch_t& four = parsed(kSource).patches[4];
    EXPECT_NE(find_param(four, "osc1.pitch_source").param, nullptr);
    EXPECT_EQ(find_param(four, "fx1.gain").param, nullptr);       // no effect in slot 1
    EXPECT_EQ(find_param(four, "osc1.no_such").param, nullptr);   // no such parameter
    EXPECT_EQ(find_param(four, "osc9.pitch_source").param, nullptr); // no such slot
    EXPECT_EQ(find_param(four, "volume").param, nullptr);         // no module named
}

} // namespace
