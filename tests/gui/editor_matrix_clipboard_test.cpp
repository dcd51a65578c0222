// The matrix commands on crafted patches and the patch clipboard text.
#include "editor_commands_test_support.h"
#include "patch/default_patch.h"
#include "patch/mapping_ops.h"
#include "patch/patch_record.h"
#include "patch/patch_xml_juce.h"
#include "patch/randomizer.h"
#include "ui/editor/NOEMatrixCommands.h"
#include "ui/editor/NOEPatchClipboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace editor_test;

void setParam(metapatch_patch_t& p, int section, int slot, int param, int value)
{
    const metapatch_edit_t e = metapatch_edit_set({ (uint8_t) section, (uint8_t) slot, (uint8_t) param }, (uint8_t) value);
    metapatch_apply_edit(&p, &e, nullptr);
}

// The empty patch without its preset mappings.
metapatch_patch_t bare()
{
    metapatch_patch_t p;
    metapatch_make_empty_patch(&p);
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        setParam(p, METAPATCH_SECTION_MAPPINGS, i, 0, 0);
    return p;
}

int paramIndex(int section, int type, const char* id)
{
    const metapatch_module_type_t* t = metapatch_type_by_index(section, type);
    for (uint64_t k = 0; t != nullptr && k < t->param_count; ++k)
        if (std::strcmp(t->params[k].id, id) == 0)
            return (int) k;
    return -1;
}

// Each used mapping as "source>section/slot/param amount [sidechain/amount]".
std::vector<std::string> mappings(const metapatch_patch_t& p)
{
    std::vector<std::string> out;
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        const uint8_t* m = p.slot(METAPATCH_SECTION_MAPPINGS, i);
        if (m[0] == 0)
            continue;
        metapatch_module_coords_t c{};
        std::string text = std::to_string(m[0]) + ">";
        if (metapatch_module_coords_of_code(m[1], &c))
        {
            const metapatch_module_type_t* t = metapatch_slot_type(p, c.section, c.slot);
            const int param = t != nullptr && m[2] < t->destination_count ? t->destinations[m[2]] : -1;
            text += std::to_string(c.section) + "/" + std::to_string(c.slot) + "/" + std::to_string(param);
        }
        text += " " + std::to_string(m[3]);
        if (m[9] != 0)
            text += " sc" + std::to_string(m[9]) + "/" + std::to_string(m[10]);
        out.push_back(text);
    }
    return out;
}

using Strings = std::vector<std::string>;

// True when the command leaves every byte as it was and marks no module.
bool changesNothing(void (*command)(metapatch_patch_t*, metapatch_change_set_t*), const metapatch_patch_t& patch)
{
    metapatch_patch_t copy = patch;
    metapatch_change_set_t changes;
    metapatch_change_set_clear(&changes);
    command(&copy, &changes);
    return std::memcmp(copy.bytes, patch.bytes, sizeof patch.bytes) == 0 && !metapatch_change_set_any(&changes);
}

std::string at(int section, int slot, int param)
{
    return std::to_string(section) + "/" + std::to_string(slot) + "/" + std::to_string(param);
}

TEST(EditorMatrix, AutofillChoosesDestinationsByThePatch)
{
    const std::string reverbTime = at(0, 4, 3), diffusion = at(0, 4, 4), damping = at(0, 4, 5), send = at(0, 4, 1);

    // A sine (no candidates), no effects.
    metapatch_patch_t sine = bare();
    noeAutofillMatrix(&sine, nullptr);
    EXPECT_EQ(mappings(sine), (Strings{ "32>" + reverbTime + " 127", "33>" + diffusion + " 127", "34>" + damping + " 0",
                                        "38>" + send + " 96" }));

    // A modal resonator as oscillator 1, no resonator effect.
    metapatch_patch_t modal = bare();
    setParam(modal, 1, 0, 0, 12);
    const int structure = paramIndex(1, 12, "structure"), brightness = paramIndex(1, 12, "brightness"),
              dampingP = paramIndex(1, 12, "damping"), position = paramIndex(1, 12, "position");
    ASSERT_EQ(position, 7);
    noeAutofillMatrix(&modal, nullptr);
    EXPECT_EQ(mappings(modal),
              (Strings{ "28>" + at(1, 0, structure) + " 127", "30>" + at(1, 0, structure) + " 64 sc46/96",
                        "29>" + at(1, 0, brightness) + " 127", "30>" + at(1, 0, brightness) + " 64 sc46/96",
                        "31>" + at(1, 0, position) + " 127", "32>" + at(1, 0, dampingP) + " 127",
                        "33>" + at(1, 0, position) + " 127", "34>" + damping + " 0", "38>" + send + " 96" }));

    // A resonator effect takes Geometry, Material and Decay even with candidates
    // left; a second oscillator brings Source 2; a filter Resonate and Body.
    metapatch_patch_t fx = bare();
    setParam(fx, 1, 1, 0, 27);
    setParam(fx, 2, 1, 0, 1); // modal resonator effect in slot 2
    setParam(fx, 2, 3, 0, 7); // state-variable filter in slot 4
    noeAutofillMatrix(&fx, nullptr);
    const Strings fxMaps = mappings(fx);
    auto has = [&fxMaps](const std::string& m) { return std::find(fxMaps.begin(), fxMaps.end(), m) != fxMaps.end(); };
    EXPECT_TRUE(has("31>" + at(2, 1, 7) + " 127"));
    EXPECT_TRUE(has("32>" + at(2, 1, 4) + " 127"));
    EXPECT_TRUE(has("33>" + at(2, 1, 5) + " 127"));
    EXPECT_TRUE(has("34>" + at(2, 1, 6) + " 0"));
    EXPECT_TRUE(has("35>" + at(2, 3, 5) + " 127"));
    EXPECT_TRUE(has("37>" + at(2, 3, 2) + " 0"));
    EXPECT_TRUE(has("39>" + at(0, 2, 1) + " 127"));

    // A second run adds nothing: every macro it mapped is in use.
    EXPECT_TRUE(changesNothing(noeAutofillMatrix, fx));
}

TEST(EditorMatrix, AutofillStopsWhenTheMappingsAreFull)
{
    metapatch_patch_t p = bare();
    for (int i = 0; i < 30; ++i)
        metapatch_add_mapping(&p, 1, metapatch_param_coords_t{ 0, 4, 1 }.packed(), 64);
    ASSERT_EQ(metapatch_first_free_mapping(&p), 30);
    noeAutofillMatrix(&p, nullptr);
    EXPECT_EQ(metapatch_first_free_mapping(&p), -1);
    const Strings m = mappings(p);
    ASSERT_EQ(m.size(), 32u);
    EXPECT_EQ(m[30], "32>" + at(0, 4, 3) + " 127");
    EXPECT_EQ(m[31], "33>" + at(0, 4, 4) + " 127");
}

TEST(EditorMatrix, UnmapRemovesMacroSourcesAndSidechains)
{
    metapatch_patch_t p = bare();
    const uint32_t send = metapatch_param_coords_t{ 0, 4, 1 }.packed();
    metapatch_add_mapping(&p, 28, send, 100);
    metapatch_add_mapping(&p, 1, send, 100, 30, 90);
    metapatch_add_mapping(&p, 5, send, 100);
    metapatch_add_mapping(&p, 41, send, 100);
    // A free mapping whose sidechain is a macro is edited too.
    setParam(p, METAPATCH_SECTION_MAPPINGS, 10, 9, 33);
    noeUnmapMatrix(&p, nullptr);
    EXPECT_EQ(mappings(p), (Strings{ "5>" + at(0, 4, 1) + " 100" }));

    // Nothing to unmap: no byte changes.
    metapatch_patch_t none;
    metapatch_make_empty_patch(&none);
    EXPECT_TRUE(changesNothing(noeUnmapMatrix, none));
}

TEST(EditorMatrix, CompactifyClosesHolesKeepingOrder)
{
    metapatch_patch_t p = bare();
    setParam(p, 2, 1, 0, 7);  // A: filter in slot 2
    setParam(p, 2, 3, 0, 9);  // B: EQ in slot 4
    setParam(p, 3, 0, 0, 0);  // modulator 1 empty
    setParam(p, 3, 4, 0, 1);  // an LFO in slot 5
    const uint32_t send = metapatch_param_coords_t{ 0, 4, 1 }.packed();
    for (int i = 0; i < 8; ++i)
        metapatch_add_mapping(&p, (uint8_t) (i + 1), send, (uint8_t) (10 + i));
    for (int i = 0; i < 8; ++i)
        if (i != 3 && i != 7)
            setParam(p, METAPATCH_SECTION_MAPPINGS, i, 0, 0);
    noeCompactifyPatch(&p, nullptr);
    const uint8_t fxTypes[5] = { p.slot(2, 0)[0], p.slot(2, 1)[0], p.slot(2, 2)[0], p.slot(2, 3)[0], p.slot(2, 4)[0] };
    EXPECT_EQ(std::vector<int>(fxTypes, fxTypes + 5), (std::vector<int>{ 7, 9, 0, 0, 0 }));
    EXPECT_EQ(p.slot(3, 0)[0], 1);
    EXPECT_EQ(p.slot(3, 4)[0], 0);
    EXPECT_EQ(mappings(p), (Strings{ "4>" + at(0, 4, 1) + " 13", "8>" + at(0, 4, 1) + " 17" }));
}

TEST(EditorMatrix, CommandsTakeOneUndoStepAndLeaveTheBankSlot)
{
    FakeCommandHost host;
    metapatch_patch_t p = bare();
    host.processor->replacePatch(p);
    const metapatch_patch_t slot = host.doc().bank[host.doc().bankIndex];
    for (auto command : { NOEMatrixCommand::autofill, NOEMatrixCommand::unmap, NOEMatrixCommand::compactify })
    {
        const uint64_t undo = host.undoCount();
        const size_t sets = host.changeSets.size();
        noeRunMatrixCommand(host, command);
        EXPECT_EQ(host.undoCount(), undo + 1);
        EXPECT_EQ(host.changeSets.size(), sets + 1);
    }
    EXPECT_EQ(host.toolbarCalls, 2); // autofill and unmap
    EXPECT_EQ(std::memcmp(&host.doc().bank[host.doc().bankIndex], &slot, sizeof slot), 0);
    // Autofill marked the mappings it wrote.
    EXPECT_NE(host.changeSets[0].modules[32], METAPATCH_CHANGE_NONE);
    for (int i = 0; i < 3; ++i)
        host.processor->undo();
    EXPECT_EQ(mappings(host.doc().currentPatch), mappings(p));
}

TEST(EditorClipboard, TextRoundTripsAndIsOneLine)
{
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    const juce::String text = noePatchClipboardText(empty);
    EXPECT_EQ(text.length(), 1368);
    EXPECT_TRUE(text.endsWith("=="));
    EXPECT_TRUE(text.startsWith("UAE")); // "P", version 1
    EXPECT_FALSE(text.containsAnyOf(" \r\n\t"));

    metapatch_patch_t random;
    metapatch_make_empty_patch(&random);
    metapatch_randomize(&random);
    metapatch_patch_t back;
    std::memset(&back, 0x55, sizeof back);
    ASSERT_TRUE(noePatchFromClipboardText(noePatchClipboardText(random), back));
    EXPECT_EQ(std::memcmp(back.bytes, random.bytes, METAPATCH_RESERVED_OFFSET), 0);
    EXPECT_EQ(back.bytes[METAPATCH_RESERVED_OFFSET], 0);
    EXPECT_STREQ(back.name(), random.name());
}

TEST(EditorClipboard, MalformedTextIsRejected)
{
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    const juce::String good = noePatchClipboardText(empty);
    uint8_t record[METAPATCH_RECORD_SIZE];
    metapatch_write_record(empty, record);
    record[1] = 2;
    const juce::String version2 = juce::Base64::toBase64(record, sizeof record);
    const juce::String tooShort = juce::Base64::toBase64(record, 978);
    metapatch_write_record(empty, record);
    const juce::String justEnough = juce::Base64::toBase64(record, 979);

    struct Case
    {
        const char* what;
        juce::String text;
        bool accepted;
    };
    const Case cases[] = {
        { "good", good, true },
        { "no padding needed at 979 bytes", justEnough, true },
        { "empty", {}, false },
        { "trailing line break", good + "\n", false },
        { "space inside", good.replaceSection(100, 1, " "), false },
        { "length not a multiple of four", good.dropLastCharacters(3), false },
        { "= in second place", "A=AA" + good.substring(4), false },
        { "version 2", version2, false },
        { "978 bytes", tooShort, false },
        { "not a record", juce::Base64::toBase64("hello world", 11), false },
    };
    for (const auto& c : cases)
    {
        metapatch_patch_t p;
        EXPECT_EQ(noePatchFromClipboardText(c.text, p), c.accepted) << c.what;
    }
}

TEST(EditorClipboard, PasteReplacesTheCurrentPatchOnly)
{
    FakeCommandHost host;
    metapatch_patch_t other;
    metapatch_make_empty_patch(&other);
    metapatch_randomize(&other);
    std::memcpy(other.name(), "Pasted", 7);
    const metapatch_patch_t slot = host.doc().bank[host.doc().bankIndex];
    const uint64_t undo = host.undoCount();

    EXPECT_FALSE(noePastePatchText(host, "nonsense"));
    EXPECT_EQ(host.undoCount(), undo);
    EXPECT_EQ(host.replacedInPlace, 0);

    ASSERT_TRUE(noePastePatchText(host, noePatchClipboardText(other)));
    EXPECT_EQ(host.undoCount(), undo + 1);
    EXPECT_EQ(metapatch_name_to_string(host.doc().currentPatch), "Pasted");
    EXPECT_EQ(std::memcmp(&host.doc().bank[host.doc().bankIndex], &slot, sizeof slot), 0);
    ASSERT_EQ(host.changeSets.size(), 1u);
    EXPECT_EQ(host.changeSets[0].modules[63], METAPATCH_CHANGE_ALL);
    EXPECT_EQ(host.replacedInPlace, 1);
    host.processor->undo();
    EXPECT_NE(metapatch_name_to_string(host.doc().currentPatch), "Pasted");

    // Through the system clipboard.
    noeCopyPatchToClipboard(host);
    if (juce::SystemClipboard::getTextFromClipboard().isEmpty())
        GTEST_SKIP() << "no clipboard";
    EXPECT_TRUE(noePastePatchFromClipboard(host)); // after the undo above
    EXPECT_EQ(host.undoCount(), undo + 1);
}
} // namespace
