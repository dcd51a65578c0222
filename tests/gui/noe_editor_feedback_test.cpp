// Feedback that must follow the pointer and the document on the real editor
// window: the master volume's value bubble, hover highlights and status-bar
// help that go when their component is disabled, deleted or covered by a
// dialog, the bank-row menu in the colour of the patch it is for, and menu
// items wide enough for their whole descriptions.
#include "editor_commands_test_support.h"
#include "editor_real_window_support.h"

#include "processor/output_stage.h"
#include "ui/components/NOEPopupMenu.h"
#include "ui/components/NOEToolbarKnob.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

bool prepareBareXDisplay();

namespace
{
using editor_test::mouseEvent;
using editor_test::RealWindow;

bool haveDisplay()
{
    return prepareBareXDisplay() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

juce::String statusTitle(NorvaProcessorEditor& e)
{
    return e.statusBar.title;
}
} // namespace

// --- Master volume bubble -------------------------------------------------------------------------

TEST(EditorFeedbackFollows, MasterVolumeShowsItsValueInABubble)
{
    // The gain the engine gives the master volume, in dB.
    EXPECT_EQ("-inf dB", NorvaProcessorEditor::masterVolumeText(0));
    EXPECT_EQ("1.9 dB", NorvaProcessorEditor::masterVolumeText(255)); // 1.25 x
    const auto expected = [](uint8_t v)
    {
        return juce::String(20.0 * std::log10((double) synth_output_gain((float) v * 0.003921569f)), 1) + " dB";
    };
    EXPECT_EQ(expected(160), NorvaProcessorEditor::masterVolumeText(160));

    RealWindow w;
    auto& e = w.e();
    auto& knob = e.volumeKnob;
    ASSERT_EQ(160, knob.value);

    // A short hover brings the bubble, on the window beside the knob.
    knob.mouseEnter(mouseEvent(knob, { 16, 16 }));
    EXPECT_FALSE(knob.bubbleShown);
    ASSERT_TRUE(knob.bubbleTimer.isTimerRunning());
    EXPECT_EQ(350, knob.bubbleTimer.getTimerInterval());
    knob.bubbleTimer.timerCallback();
    ASSERT_TRUE(knob.bubbleShown);
    EXPECT_EQ(&e, knob.bubble.getParentComponent());
    EXPECT_TRUE(knob.bubble.isVisible());
    EXPECT_EQ(expected(160), knob.bubble.text);
    const auto knobArea = e.getLocalArea(&knob, knob.getLocalBounds());
    EXPECT_GE(knob.bubble.getX(), knobArea.getRight());
    EXPECT_TRUE(e.getLocalBounds().contains(knob.bubble.getBounds()));
    EXPECT_FALSE(editor_test::snapshot(knob.bubble).getBounds().isEmpty());
    knob.mouseExit(mouseEvent(knob, { 60, 16 }));
    EXPECT_FALSE(knob.bubbleShown);
    EXPECT_EQ(nullptr, knob.bubble.getParentComponent());

    // A press shows it at once; it follows the drag.
    knob.mouseEnter(mouseEvent(knob, { 16, 16 }));
    knob.mouseDown(mouseEvent(knob, { 16, 16 }));
    ASSERT_TRUE(knob.bubbleShown);
    knob.dragTo(-20, false);
    EXPECT_EQ(w.processor->document.masterVolume, knob.value);
    EXPECT_NE(160, knob.value);
    EXPECT_EQ(expected(knob.value), knob.bubble.text);
    knob.mouseUp(mouseEvent(knob, { 16, -4 }, juce::ModifierKeys::leftButtonModifier, { 16, 16 }));
    EXPECT_TRUE(knob.bubbleShown); // still over the knob

    // The wheel and an undo under a still pointer: the text follows.
    knob.wheelBy(-0.1f);
    EXPECT_EQ(expected(knob.value), knob.bubble.text);
    const uint8_t wheeled = knob.value;
    ASSERT_TRUE(e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::undo)));
    editor_test::dispatchPending(); // the document's report
    EXPECT_NE(wheeled, knob.value);
    EXPECT_EQ(w.processor->document.masterVolume, knob.value);
    EXPECT_EQ(expected(knob.value), knob.bubble.text);

    // A dialog dims the window: the bubble goes.
    e.setEnabled(false);
    EXPECT_FALSE(knob.bubbleShown);
    EXPECT_FALSE(knob.hover);
    e.setEnabled(true);
}

// --- Hover highlight and status-bar help ----------------------------------------------------------

// The manual button opens an alert; while it is up the pointer's leaving is
// never reported. The button loses its highlight and its help when the
// window is dimmed, and is drawn as before once the alert is gone.
TEST(EditorFeedbackFollows, ManualButtonDropsItsHighlightUnderTheAlert)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    RealWindow w;
    auto& e = w.e();
    auto& button = *e.buttons[NorvaProcessorEditor::manualButton];
    const auto resting = editor_test::snapshot(button);

    button.mouseEnter(mouseEvent(button, { 16, 16 }));
    EXPECT_TRUE(button.hover);
    EXPECT_EQ("Manual", statusTitle(e));
    EXPECT_FALSE(editor_test::sameImages(resting, editor_test::snapshot(button)));
    button.mouseDown(mouseEvent(button, { 16, 16 }));
    button.mouseUp(mouseEvent(button, { 16, 16 }));
    editor_test::dispatchPending();

    auto* mcm = juce::ModalComponentManager::getInstance();
    ASSERT_GT(mcm->getNumModalComponents(), 0);
    auto* alert = dynamic_cast<NOEAlertWindow*>(mcm->getModalComponent(0));
    ASSERT_NE(nullptr, alert);
    EXPECT_FALSE(e.isEnabled());
    EXPECT_FALSE(button.hover);
    EXPECT_TRUE(statusTitle(e).isEmpty());

    alert->exitModalState(1);
    editor_test::dispatchPending();
    EXPECT_TRUE(e.isEnabled());
    EXPECT_TRUE(editor_test::sameImages(resting, editor_test::snapshot(button)));
    EXPECT_TRUE(statusTitle(e).isEmpty());
}

// Help stays only while the pointer is on the component that gave it: a
// title bar whose module is emptied under it and a widget deleted under it
// take their help down at once, and a component left after it was disabled
// takes it down on leaving. A toolbar button disabled under the pointer keeps
// its help (a disabled button explains itself too) until the pointer leaves.
TEST(EditorFeedbackFollows, StatusHelpGoesWithItsComponent)
{
    RealWindow w;
    auto& e = w.e();
    e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::editorView));

    // Undo until nothing is left, the pointer on the button.
    w.edit({ METAPATCH_SECTION_GENERAL, 0, 2 }, 33);
    e.updateHistoryButtons();
    auto& undo = *e.buttons[NorvaProcessorEditor::undoButton];
    const auto resting = editor_test::snapshot(undo);
    undo.mouseEnter(mouseEvent(undo, { 16, 16 }));
    ASSERT_EQ("Undo", statusTitle(e));
    while (w.processor->undoRing.count > 0)
        ASSERT_TRUE(e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::undo)));
    e.onPatchReplacedTimer();
    ASSERT_FALSE(undo.isEnabled());
    EXPECT_EQ("Undo", statusTitle(e));
    EXPECT_FALSE(undo.hover);
    undo.mouseExit(mouseEvent(undo, { 50, 16 }));
    EXPECT_TRUE(statusTitle(e).isEmpty());

    // Mapping 13's title bar, then the mapping is emptied under the pointer.
    w.edit({ METAPATCH_SECTION_MAPPINGS, 12, 0 }, 20);
    auto* mapping = w.panel({ METAPATCH_SECTION_MAPPINGS, 12 });
    ASSERT_NE(nullptr, mapping);
    auto& title = mapping->titlebar;
    ASSERT_TRUE(title.isEnabled());
    title.mouseEnter(mouseEvent(title, { 20, 10 }));
    ASSERT_EQ("Mapping 13", statusTitle(e));
    w.edit({ METAPATCH_SECTION_MAPPINGS, 12, 0 }, 0);
    ASSERT_FALSE(title.isEnabled());
    EXPECT_TRUE(statusTitle(e).isEmpty());

    // A disabled component left by the pointer: what it showed goes.
    w.edit({ METAPATCH_SECTION_MAPPINGS, 12, 0 }, 20);
    title.mouseEnter(mouseEvent(title, { 20, 10 }));
    ASSERT_EQ("Mapping 13", statusTitle(e));
    title.setEnabled(false);
    title.mouseExit(mouseEvent(title, { 20, 40 }));
    EXPECT_TRUE(statusTitle(e).isEmpty());
    title.setEnabled(true);

    // The source selector of mapping 13, deleted by the rebuild that a new source brings.
    auto* from = mapping->paramWidgets[0];
    ASSERT_NE(nullptr, from);
    from->mouseEnter(mouseEvent(*from, { 30, 10 }));
    ASSERT_FALSE(statusTitle(e).isEmpty());
    w.edit({ METAPATCH_SECTION_MAPPINGS, 12, 0 }, 21);
    ASSERT_NE(from, mapping->paramWidgets[0]);
    EXPECT_TRUE(statusTitle(e).isEmpty());

    // Help that another component put up since stays when the first one leaves.
    auto& redo = *e.buttons[NorvaProcessorEditor::copyPatchButton];
    auto& view = *e.buttons[NorvaProcessorEditor::viewButton];
    redo.mouseEnter(mouseEvent(redo, { 16, 16 }));
    view.mouseEnter(mouseEvent(view, { 16, 16 }));
    redo.mouseExit(mouseEvent(redo, { 40, 16 }));
    EXPECT_EQ("View", statusTitle(e));
    view.mouseExit(mouseEvent(view, { 80, 16 }));
    EXPECT_TRUE(statusTitle(e).isEmpty());
}

// --- Bank-row menu --------------------------------------------------------------------------------

// A right click on a row loads its patch and opens the slot menu at once; the
// menu, drawn with the window's look-and-feel, already has that patch's colour.
TEST(EditorFeedbackFollows, BankRowMenuTakesTheColourOfItsPatch)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    RealWindow w;
    auto& e = w.e();
    ASSERT_EQ(3, patchColourOf(e.lookAndFeel->getColourScheme()));
    const int row = 12;
    w.processor->document.bank[row].bytes[1] = 5;
    auto& bank = *w.bank();
    bank.listBoxItemClicked(row, mouseEvent(bank.listBox, { 10, 10 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(row, (int) w.processor->document.bankIndex);
    // Before the window's refresh after the load has run.
    EXPECT_EQ(5, patchColourOf(e.lookAndFeel->getColourScheme()));
    const auto schemeRow = (uint32_t) schemeRowOf(e.lookAndFeel->getColourScheme());
    EXPECT_EQ(juce::Colour(NOEAccentPalette[schemeRow][5][2]), e.lookAndFeel->findColour(lightAccentColourId));
    EXPECT_TRUE(juce::PopupMenu::dismissAllActiveMenus());
    editor_test::dispatchPending();
}

// --- Menu descriptions ----------------------------------------------------------------------------

namespace
{
struct MeasuredItems
{
    int items = 0, descriptions = 0;
    std::set<juce::String> texts;
};

// Every custom item of a menu and its submenus at the width JUCE gives it
// (its ideal size; a column is as wide as its widest item): the label with
// its short label, and the description, each whole in its own box.
void expectItemsWhole(const juce::PopupMenu& menu, const juce::String& where, MeasuredItems& measured)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& entry = it.getItem();
        if (entry.subMenu != nullptr)
            expectItemsWhole(*entry.subMenu, where, measured);
        auto* item = dynamic_cast<NOEPopupMenuItem*>(entry.customComponent.get());
        if (item == nullptr)
            continue;
        int w = 80, h = 16; // what JUCE's menu starts from
        item->getIdealSize(w, h);
        ++measured.items;
        float line = NOEPopupMenuItem::labelFont().getStringWidthFloat(item->label);
        if (item->showsShortLabel())
            line += NOEPopupMenuItem::shortLabelFont().getStringWidthFloat(item->shortLabel);
        EXPECT_LE(line, (float) item->labelArea(w, h).getWidth() - (item->hasSubMenu ? 16.0f : 0.0f))
            << item->label << ", " << where;
        if (item->description.isEmpty())
            continue;
        ++measured.descriptions;
        measured.texts.insert(item->description);
        EXPECT_LE(NOEPopupMenuItem::descriptionFont().getStringWidthFloat(item->description),
                  (float) item->descriptionArea(w, h).getWidth())
            << "\"" << item->description << "\" cut, " << where;
        EXPECT_GE(item->descriptionArea(w, h).getHeight(), 10);
    }
}
} // namespace

TEST(EditorFeedbackFollows, EveryMenuDescriptionReadsWhole)
{
    metapatch_patch_t patch;
    editor_test::fillEverySection(patch);
    MeasuredItems measured;

    // The value list of every list parameter of every module type.
    std::set<const metapatch_value_type_t*> lists;
    for (int s = 0; s < METAPATCH_SECTION_COUNT; ++s)
        for (int t = 0; t < metapatch_sections[s].type_count; ++t)
            if (const auto* type = metapatch_type_by_index(s, t))
                for (size_t k = 0; k < type->param_count && type->params != nullptr; ++k)
                    if (const auto* vt = type->params[k].value_type; vt != nullptr && vt->entries != nullptr)
                        lists.insert(vt);
    for (const auto* vt : lists)
        expectItemsWhole(createValueMenu(*vt, 0, &patch), "a value list", measured);
    EXPECT_GT(lists.size(), 20u);

    // The destinations of every oscillator, effect and modulator type.
    for (const int section : { METAPATCH_SECTION_OSC, METAPATCH_SECTION_FX, METAPATCH_SECTION_MOD })
        for (int t = 1; t < metapatch_sections[section].type_count; ++t)
        {
            auto typed = patch;
            editor_test::setByte(typed, section, 0, 0, (uint8_t) t);
            expectItemsWhole(createDestinationMenu(255, 255, typed), "destinations", measured);
        }

    // The mappings of a parameter and of a source.
    expectItemsWhole(createParamMappingListMenu({ METAPATCH_SECTION_OSC, 0, 1 }, patch), "mappings", measured);
    for (int source = 0; source < NOEValueSourceCount; ++source)
        expectItemsWhole(createSourceMappingListMenu(source, patch), "mappings", measured);

    EXPECT_GT(measured.descriptions, 300);
    // The descriptions that were seen cut.
    for (const char* text : { "No source: always 0.", "No oscillator: the slot stays silent.",
                              "Wraps a value around inside a range." })
        EXPECT_EQ(1u, measured.texts.count(text)) << text;
}
