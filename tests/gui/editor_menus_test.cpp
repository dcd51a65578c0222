// Menus built by plain functions (never shown) and the document commands
// behind them, on a real processor.
#include "editor_commands_test_support.h"
#include "editor_test_support.h"
#include "patch/default_patch.h"
#include "patch/mapping_ops.h"
#include "patch/patch_xml_juce.h"
#include "ui/components/NOEPopupMenu.h"
#include "ui/editor/NOEBankSlotMenu.h"
#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOEMidiMappingMenus.h"
#include "ui/editor/NOEToolbarMenus.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace editor_test;
using Strings = std::vector<std::string>;

// The texts of the submenu behind the item with the text.
Strings submenuTexts(const juce::PopupMenu& menu, const juce::String& text)
{
    const auto* item = findItem(menu, text);
    if (item == nullptr || item->subMenu == nullptr)
        return { "missing " + text.toStdString() };
    return menuTexts(*item->subMenu);
}

TEST(EditorMidiMappingMenus, DefaultMappingTexts)
{
    FakeCommandHost host;
    struct Case
    {
        int source;
        Strings texts;
    };
    const Case cases[] = {
        { 1, { "Expression/VelEnv", "1. CC 2", "2. CC 11", "3. None", "MPE Pressure * (off)" } },
        { 2, { "Control A", "1. CC 1", "2. None" } },
        { 3, { "Control B", "1. CC 75", "2. CC 74", "MPE Slide * (off)" } },
        { 4, { "Control C", "1. CC 76", "2. Aftertouch" } },
        { 7, { "Pitch-bend", "Global range (2st)", "MPE range (48st)" } },
    };
    for (const auto& c : cases)
    {
        juce::PopupMenu menu;
        EXPECT_TRUE(noeAddMidiMappingItems(host, menu, (synth_source_t) c.source, true, {}));
        EXPECT_EQ(menuTexts(menu), c.texts) << c.source;
    }
    for (int source : { 0, 6, 8, 28, 46 })
    {
        juce::PopupMenu menu;
        EXPECT_FALSE(noeAddMidiMappingItems(host, menu, (synth_source_t) source, true, {}));
        EXPECT_EQ(menu.getNumItems(), 0);
    }
    juce::PopupMenu titled;
    noeAddMidiMappingItems(host, titled, (synth_source_t) 5, true, "MIDI Mapping for %N");
    EXPECT_EQ(menuTexts(titled).front(), "MIDI Mapping for Control D");

    const juce::PopupMenu button = noeMappingsButtonMenu(host);
    const Strings texts = menuTexts(button);
    ASSERT_GE(texts.size(), 8u);
    EXPECT_EQ(texts[0], "MPE Pressure (Expression)");
    EXPECT_EQ(texts[1], "MPE Slide (Control B)");
    EXPECT_EQ(texts[2], "Pitch-bend");
    EXPECT_EQ(submenuTexts(button, "MPE Slide (Control B)"),
              (Strings{ "None", "Expression", "Control A", "Control B *", "Control C", "Control D" }));
}

TEST(EditorMidiMappingMenus, ControllerItemsWriteOneUndoStepEach)
{
    FakeCommandHost host;
    uint8_t& cc = host.doc().midiMapping.exprCC[2];
    cc = 200; // above 129: shown and ticked as None
    const juce::PopupMenu menu = noeMappingSubmenuForCC(host, cc);
    const auto items = menuItems(menu);
    ASSERT_EQ(items.size(), 122u);
    EXPECT_EQ(items[0].text, "None");
    EXPECT_TRUE(items[0].isTicked);
    EXPECT_EQ(items[1].text, "Aftertouch");
    EXPECT_EQ(items[2].text, "CC 0");
    EXPECT_EQ(items[121].text, "CC 119");
    EXPECT_EQ(noeDescribeController(200), "None");

    const uint64_t undo = host.undoCount();
    items[121].action();
    EXPECT_EQ(cc, 119);
    items[0].action(); // writes 129
    EXPECT_EQ(cc, SYNTH_MIDI_CC_NONE);
    items[0].action(); // the ticked item still makes a step
    EXPECT_EQ(host.undoCount(), undo + 3);
    EXPECT_EQ(host.historyCalls, 3);
    host.processor->undo();
    host.processor->undo();
    EXPECT_EQ(host.doc().midiMapping.exprCC[2], 119);

    uint8_t& range = host.doc().midiMapping.bendRange;
    const auto bend = menuItems(noeMappingSubmenuForBendRange(host, range));
    ASSERT_EQ(bend.size(), 96u);
    EXPECT_EQ(bend[0].text, "1 st");
    EXPECT_TRUE(bend[1].isTicked);
    EXPECT_EQ(bend[95].text, "96 st");
    bend[23].action();
    EXPECT_EQ(range, 24);

    host.doc().midiMapping.mpePressure = 3;
    juce::PopupMenu b;
    noeAddMidiMappingItems(host, b, (synth_source_t) 3, false, {});
    EXPECT_EQ(menuTexts(b).back(), "MPE Slide * (off)");
    EXPECT_EQ(menuTexts(b)[2], "MPE Pressure * (off)");
    menuItems(noeMpeTargetSubmenu(host, host.doc().midiMapping.mpePressure))[5].action();
    EXPECT_EQ(host.doc().midiMapping.mpePressure, 5);
}

TEST(EditorMidiMappingMenus, ValueMeterMenuAddsAndFindsMappings)
{
    FakeCommandHost host;
    metapatch_patch_t patch;
    metapatch_make_empty_patch(&patch); // mappings 1-3 in use
    int freeSlot = -1;
    const juce::PopupMenu menu = noeValueMeterMenu(host, patch, 2, freeSlot);
    EXPECT_EQ(freeSlot, 3);
    const Strings texts = menuTexts(menu);
    EXPECT_EQ(texts[0], "Add mapping to...");
    EXPECT_EQ(texts[1], "Go to..."); // mapping 2 uses control A
    EXPECT_EQ(texts[2], "MIDI Mapping for Control A");

    FakeEditor editor;
    editor.logSuppress = true;
    const int code = metapatch_module_code(0, 4); // the reverb
    noeHandleValueMeterResult(editor, NOEMenuDestinationBase + code * 256 + 0, 3, 2);
    ASSERT_EQ(editor.log.size(), 13u);
    EXPECT_EQ(editor.log[0], "edit op2 4/3/0=2");
    EXPECT_EQ(editor.log[1], "suppress");
    EXPECT_EQ(editor.log[2], "edit op2 4/3/1=" + std::to_string(code) + " (no undo)");
    EXPECT_EQ(editor.log[12], "release");
    const uint8_t* m = editor.patch.slot(METAPATCH_SECTION_MAPPINGS, 3);
    EXPECT_EQ(std::vector<int>(m, m + 11), (std::vector<int>{ 2, code, 0, 127, 0, 127, 64, 0, 127, 0, 64 }));

    editor.log.clear();
    noeHandleValueMeterResult(editor, NOEMenuSourceMappingBase + 5, 3, 2);
    noeHandleValueMeterResult(editor, NOEMenuSourceMappingBase + 0x25, 3, 2);
    noeHandleValueMeterResult(editor, NOEMenuDestinationBase + code * 256 + 200, 3, 2);
    noeHandleValueMeterResult(editor, 0, 3, 2);
    EXPECT_EQ(editor.log, (Strings{ "select 4/5" }));

    // All mappings in use: no "Add mapping to...".
    for (int i = 0; i < 32; ++i)
        metapatch_add_mapping(&patch, 9, metapatch_param_coords_t{ 0, 4, 1 }.packed(), 64);
    const juce::PopupMenu full = noeValueMeterMenu(host, patch, 11, freeSlot);
    EXPECT_EQ(freeSlot, -1);
    EXPECT_EQ(menuTexts(full), (Strings{}));
}

TEST(EditorToolbarMenus, VoicesMonitorAndTempo)
{
    FakeCommandHost host;
    host.doc().polyphony = 16;
    auto voices = menuItems(noeVoicesMenu(host));
    EXPECT_EQ(menuTexts(noeVoicesMenu(host)), (Strings{ "4 voices", "8 voices", "12 voices", "16 voices *" }));
    const uint64_t undo = host.undoCount();
    voices[0].action();
    EXPECT_EQ(host.doc().polyphony, 4);
    EXPECT_EQ(host.undoCount(), undo + 1);
    host.doc().polyphony = 5;
    for (const auto& item : menuItems(noeVoicesMenu(host)))
        EXPECT_FALSE(item.isTicked);

    EXPECT_EQ(menuTexts(noeMonitorMenu(11)), (Strings{ "OSC1", "OSC2", "OSC3", "FX1", "FX2", "FX3", "FX4", "FX5",
                                                       "Main (Pre-FX)", "Aux (Pre-FX)", "Reverb" }));
    EXPECT_EQ(menuItems(noeMonitorMenu(11))[10].itemID, 11);
    NOEMonitorPoints points;
    points.toolbar = 4; // monitoring FX2
    FakeEditor fakeEditor;
    NOEToolbarButton button(fakeEditor);
    int refreshed = 0;
    EXPECT_TRUE(noeMonitorButtonClicked(host, points, button, [&] { ++refreshed; }));
    EXPECT_EQ(points.toolbar, 11);
    EXPECT_EQ(host.processor->monitorPoint.load(), 11);
    EXPECT_EQ(refreshed, 1);
    points.temporary = 2; // press-to-listen in progress
    noeSetToolbarMonitorPoint(points, *host.processor, 10);
    EXPECT_EQ(points.toolbar, 10);
    EXPECT_EQ(host.processor->monitorPoint.load(), 2);

    struct TempoCase
    {
        const char* entry;
        int parsed;
        int stored; // 0: refused
    };
    // A point ends the whole number; a fraction alone is no tempo, and the
    // alert says why.
    const TempoCase cases[] = { { "3", 3, 5 },        { "120", 120, 120 },   { "999", 999, 500 }, { "6", 6, 6 },
                                { "", 0, 0 },         { "0", 0, 0 },         { "12a", 12, 12 },   { "x5", 0, 0 },
                                { "12.5", 12, 12 },   { "99.5", 99, 99 },    { "120.", 120, 120 }, { ".5", 0, 0 },
                                { "0.0", 0, 0 },      { "0.001", 0, 0 } };
    for (const auto& c : cases)
    {
        EXPECT_EQ(noeParseTempoEntry(c.entry), c.parsed) << c.entry;
        host.doc().internalClockTempo = 77;
        host.messages.clear();
        const uint64_t before = host.undoCount();
        noeHandleTempoDialogResult(host, 1, c.entry);
        EXPECT_EQ(host.doc().internalClockTempo, c.stored ? c.stored : 77) << c.entry;
        EXPECT_EQ(host.undoCount(), before + (c.stored ? 1 : 0)) << c.entry;
        const bool fraction = juce::String(c.entry).startsWith(".5") || juce::String(c.entry) == "0.001";
        EXPECT_EQ(host.messages, c.stored    ? Strings{}
                                 : fraction ? Strings{ std::string("Invalid Tempo / The tempo is taken in whole BPM: its fraction is "
                                                                   "dropped (99.5 gives 99), so ")
                                                       + std::string(c.entry)
                                                       + " leaves 0. The tempo must be a positive number." }
                                            : Strings{ "Invalid Tempo / The tempo must be a positive number." })
            << c.entry;
    }
    const uint64_t before = host.undoCount();
    noeHandleTempoDialogResult(host, 0, "120"); // Cancel
    EXPECT_EQ(host.doc().internalClockTempo, 77);
    EXPECT_EQ(host.undoCount(), before);

    host.doc().forceInternalClock = 0;
    const auto tempo = menuItems(noeTempoMenu(host));
    EXPECT_EQ(tempo[0].text, "Set Internal Tempo (77 BPM)...");
    EXPECT_EQ(tempo[1].text, "Always Use Internal Tempo");
    EXPECT_FALSE(tempo[1].isTicked);
    tempo[1].action();
    tempo[1].action();
    EXPECT_EQ(host.doc().forceInternalClock, 0);
    EXPECT_EQ(host.undoCount(), before + 2);
}

TEST(EditorDocumentCommands, MidiModeButton)
{
    FakeCommandHost host;
    host.doc().polyMode = SYNTH_POLY_MODE_MONO;
    const uint64_t undo = host.undoCount();
    std::vector<int> modes;
    for (int i = 0; i < 3; ++i)
    {
        noeCyclePolyMode(host);
        modes.push_back(host.doc().polyMode);
    }
    EXPECT_EQ(modes, (std::vector<int>{ 1, 2, 0 }));
    EXPECT_EQ(host.undoCount(), undo + 3);

    // A MIDI mode message chose MPE: the click only ends that choice.
    host.processor->midiSelectedMode.store(SYNTH_POLY_MODE_MPE);
    noeCyclePolyMode(host);
    EXPECT_EQ(host.doc().polyMode, 0);
    EXPECT_EQ(host.undoCount(), undo + 3);
    EXPECT_EQ(host.processor->midiSelectedMode.load(), SYNTH_POLY_MODE_NONE);
    noeCyclePolyMode(host);
    EXPECT_EQ(host.doc().polyMode, 1);
}

TEST(EditorDocumentCommands, SaveAndRename)
{
    FakeCommandHost host;
    host.processor->loadPatch(4);
    struct Case
    {
        const char* name;
        const char* saved;
    };
    const Case cases[] = { { "(random)", "User5" }, { "(empty)", "User5" }, { "(Random)", "(Random)" },
                           { "(random) ", "(random) " }, { "Bass", "Bass" } };
    for (const auto& c : cases)
    {
        noeWritePatchName(host.doc().currentPatch, c.name);
        host.doc().currentPatch.bytes[200] ^= 1; // an unsaved edit
        const uint64_t undo = host.undoCount();
        noeSaveCurrentPatch(host);
        EXPECT_EQ(metapatch_name_to_string(host.doc().currentPatch), c.saved);
        EXPECT_EQ(std::memcmp(&host.doc().bank[4], &host.doc().currentPatch, sizeof(metapatch_patch_t)), 0);
        EXPECT_EQ(host.undoCount(), undo + 1);
        host.processor->undo();
        EXPECT_EQ(metapatch_name_to_string(host.doc().currentPatch), c.name);
    }

    const uint64_t undo = host.undoCount();
    EXPECT_FALSE(noeRenameCurrentPatch(host, "A"));
    EXPECT_EQ(host.undoCount(), undo);
    host.doc().currentPatch.bytes[300] ^= 1;
    EXPECT_TRUE(noeRenameCurrentPatch(host, "Ab cdefghijklmnopqrst" + juce::String::charToString(0x2603)));
    EXPECT_EQ(metapatch_name_to_string(host.doc().currentPatch), "Ab cdefghijklmno");
    EXPECT_EQ(std::memcmp(&host.doc().bank[4], &host.doc().currentPatch, sizeof(metapatch_patch_t)), 0);
    EXPECT_EQ(host.undoCount(), undo + 1);
    EXPECT_EQ(noeRenameDialogTitle(4), "Rename Patch #5");
    const juce::String allowed = noeRenameAllowedCharacters();
    EXPECT_TRUE(allowed.containsChar(0xB0));
    EXPECT_TRUE(allowed.containsChar('|') && allowed.containsChar(' ') && allowed.containsChar('"'));
    EXPECT_FALSE(allowed.containsChar('<') || allowed.containsChar('~') || allowed.containsChar('^'));
}

// What the rename field makes of every character typed or pasted: an
// allowed one as it is, a letter or mark with a plain counterpart in the set
// as that, any other left out and named.
TEST(EditorDocumentCommands, NameEntryOfEveryCharacter)
{
    const juce::String allowed = noeRenameAllowedCharacters();
    const auto plainAscii = [&allowed](const juce::String& s)
    {
        for (auto t = s.getCharPointer(); !t.isEmpty();)
            if (!allowed.containsChar(t.getAndAdvance()))
                return false;
        return true;
    };
    int counterparts = 0;
    for (juce::juce_wchar c = 1; c < 0x3000; ++c)
    {
        SCOPED_TRACE(juce::String::toHexString((int) c));
        const auto entry = noePatchNameEntry(juce::String::charToString(c));
        ASSERT_TRUE(plainAscii(entry.kept));
        if (allowed.containsChar(c))
        {
            ASSERT_EQ(entry.kept, juce::String::charToString(c));
            ASSERT_TRUE(noePlainCounterpart(c).isEmpty()); // the set's own need none
        }
        else if (noePlainCounterpart(c).isNotEmpty())
        {
            ASSERT_EQ(entry.kept, noePlainCounterpart(c));
            ASSERT_TRUE(entry.refused.isEmpty());
            ++counterparts;
        }
        else
        {
            ASSERT_TRUE(entry.kept.isEmpty());
            ASSERT_EQ(entry.refused, c < ' ' || c == 0x7F ? juce::String() : juce::String::charToString(c));
        }
    }
    // Every letter of Latin-1 and of Latin Extended-A goes in as letters.
    for (juce::juce_wchar c = 0xC0; c < 0x180; ++c)
    {
        if (c == 0xD7 || c == 0xF7) // the multiplication and division signs
            continue;
        const auto plain = noePlainCounterpart(c);
        ASSERT_FALSE(plain.isEmpty()) << juce::String::toHexString((int) c);
        EXPECT_TRUE(plain.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ'"))
            << juce::String::toHexString((int) c);
    }
    EXPECT_GE(counterparts, 190 + 15);

    const struct
    {
        const char* typed; // UTF-8
        const char* kept;
        const char* refused;
    } cases[] = {
        { "Caf\xc3\xa9 No\xc3\xabl", "Cafe Noel", "" },
        { "\xc3\x89\xc3\xa0\xc3\xbc", "Eau", "" },
        { "Stra\xc3\x9f" "e", "Strasse", "" },
        { "\xc5\x92uvre", "OEuvre", "" },
        { "Don\xe2\x80\x99t \xe2\x80\x9c" "A\xe2\x80\x9d", "Don't \"A\"", "" },
        { "Lead<~>^ 12", "Lead 12", "<~>^" },
        { "\xce\xa9\xce\xa9 \xd0\x96 \xe2\x98\x83", "  ", "\xce\xa9\xd0\x96\xe2\x98\x83" },
        { "20\xc2\xb0 Pad", "20\xc2\xb0 Pad", "" },
    };
    for (const auto& c : cases)
    {
        const auto entry = noePatchNameEntry(juce::String::fromUTF8(c.typed));
        EXPECT_EQ(entry.kept, juce::String::fromUTF8(c.kept)) << c.typed;
        EXPECT_EQ(entry.refused, juce::String::fromUTF8(c.refused)) << c.typed;
    }
    EXPECT_EQ(noeRenameNoteText({}, false), "");
    EXPECT_EQ(noeRenameNoteText("<~", false), "Left out, not among a name's characters: < ~");
    EXPECT_EQ(noeRenameNoteText("abcdefghij", true),
              "Left out, not among a name's characters: a b c d e f g h ...\nA name holds at most 16 characters.");
    // The rule names every character of the set.
    const auto rule = noeRenameRuleText();
    for (auto t = allowed.getCharPointer(); !t.isEmpty();)
    {
        const auto c = t.getAndAdvance();
        if (!juce::CharacterFunctions::isLetterOrDigit(c) && c != ' ')
        {
            EXPECT_TRUE(rule.containsChar(c)) << juce::String::charToString(c);
        }
    }
}

TEST(EditorDocumentCommands, NavigationAndResets)
{
    FakeCommandHost host;
    host.processor->loadPatch(199);
    const uint64_t undo = host.undoCount();
    EXPECT_FALSE(noeSelectNextPatch(host));
    host.processor->loadPatch(0);
    EXPECT_FALSE(noeSelectPreviousPatch(host));
    EXPECT_EQ(host.undoCount(), undo + 1); // only the loadPatch
    EXPECT_TRUE(noeSelectNextPatch(host));
    EXPECT_EQ(host.selected, (std::vector<int>{ 1 }));

    host.processor->loadPatch(9);
    noeWritePatchName(host.doc().bank[3], "Before");
    noeWritePatchName(host.doc().currentPatch, "Edited");
    const uint64_t beforeReset = host.undoCount();
    noeResetBank(host, false);
    EXPECT_EQ(host.undoCount(), beforeReset + 1);
    EXPECT_EQ(host.doc().bankIndex, 0u);
    EXPECT_EQ(metapatch_name_to_string(host.doc().bank[3]), "(empty)");
    EXPECT_TRUE(host.processor->isPatchChangePending());
    host.processor->undo();
    EXPECT_EQ(host.doc().bankIndex, 9u);
    EXPECT_EQ(metapatch_name_to_string(host.doc().bank[3]), "Before");
    EXPECT_EQ(metapatch_name_to_string(host.doc().currentPatch), "Edited");

    // The bank slot menu's Reset: the empty patch in the current patch and slot.
    EXPECT_EQ(menuTexts(noeBankSlotMenu()), (Strings{ "Rename...", "Save", "", "Reset", "Import...", "Export..." }));
    const uint64_t beforeSlotReset = host.undoCount();
    noeHandleBankSlotMenuResult(host, 0);
    EXPECT_EQ(host.undoCount(), beforeSlotReset);
    noeHandleBankSlotMenuResult(host, 3);
    EXPECT_EQ(host.undoCount(), beforeSlotReset + 1);
    metapatch_patch_t empty;
    metapatch_make_empty_patch(&empty);
    EXPECT_EQ(std::memcmp(&host.doc().currentPatch, &empty, sizeof empty), 0);
    EXPECT_EQ(std::memcmp(&host.doc().bank[9], &empty, sizeof empty), 0);

    // Randomize keeps the bank slot and marks everything changed.
    noeRandomizePatch(host);
    EXPECT_EQ(std::memcmp(&host.doc().bank[9], &empty, sizeof empty), 0);
    EXPECT_NE(std::memcmp(&host.doc().currentPatch, &empty, sizeof empty), 0);
    EXPECT_EQ(host.changeSets.back().modules[0], METAPATCH_CHANGE_ALL);
}
} // namespace
