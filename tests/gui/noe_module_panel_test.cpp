// Module panels headless: layouts from the catalogue's display cells, the
// mapping layout, rebuilds, title texts, monitor points, the title-bar menu and
// its actions, drop targets and the mapping activity indicator.
#include "module_view_test_support.h"
#include "ui/components/NOEModuleColumnComponent.h"
#include "ui/components/NOEModuleComponent.h"
#include "ui/components/NOEPopupMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using namespace editor_test;

struct Panel
{
    Panel(ModuleEditor& editor, metapatch_module_coords_t c, int width = 263) : panel(editor, c), themed(panel)
    {
        panel.setSize(width, panel.getHeight());
    }
    bool refresh(uint8_t flag = METAPATCH_CHANGE_ALL, NOETextButton* button = nullptr)
    {
        return panel.updateFromPatch(flag, button);
    }
    NOEModuleComponent panel;
    Themed themed;
};

struct MenuRow
{
    int id;
    std::string text;
    bool enabled, hasSubMenu;
};

std::vector<MenuRow> rows(const juce::PopupMenu& menu)
{
    std::vector<MenuRow> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        out.push_back({ item.itemID, item.text.toStdString(), item.isEnabled, item.subMenu != nullptr });
    }
    return out;
}

std::string texts(const std::vector<MenuRow>& menu)
{
    std::string s;
    for (const auto& r : menu)
        s += (s.empty() ? "" : ",") + r.text + (r.enabled ? "" : "(off)");
    return s;
}

TEST(NOEModulePanel, HeightsFollowTheDisplayCellsOfEachType)
{
    struct Case
    {
        uint8_t section, slot, type;
        int height, widgets;
    } cases[] = {
        { METAPATCH_SECTION_OSC, 0, 0, 70, 1 },      // empty: the type selector alone
        { METAPATCH_SECTION_OSC, 0, 1, 70, 3 },      // Bow: one row
        { METAPATCH_SECTION_FX, 1, 7, 128, 7 },      // state-variable filter: cell 7, two rows
        { METAPATCH_SECTION_FX, 2, 1, 244, 13 },     // modal resonator: cell 12, four rows
        { METAPATCH_SECTION_FX, 3, 6, 302, 20 },     // filter bank: cells up to 19, five rows
        { METAPATCH_SECTION_MOD, 4, 7, 302, 20 },    // step sequencer: twenty parameters
        { METAPATCH_SECTION_GENERAL, 6, 0, 244, 15 } // matrix: cell 15
    };
    for (const auto& c : cases)
    {
        ModuleEditor editor;
        if (c.section != METAPATCH_SECTION_GENERAL)
            setByte(editor.patch, c.section, c.slot, 0, c.type);
        Panel p(editor, { c.section, c.slot });
        EXPECT_EQ(p.panel.getHeight(), 20);
        EXPECT_TRUE(p.refresh());
        SCOPED_TRACE(std::to_string(c.section) + "/" + std::to_string(c.type));
        EXPECT_EQ(p.panel.getHeight(), c.height);
        EXPECT_EQ((int) p.panel.widgets.size(), c.widgets);
        EXPECT_EQ((int) p.panel.labels.size(), c.widgets);
        // The last parameter sits in its display cell: colWidth (263 - 8) / 4 = 63.
        const auto* type = metapatch_slot_type(editor.patch, c.section, c.slot);
        const int k = c.widgets - 1, cell = type->params[k].display_cell;
        EXPECT_EQ(p.panel.paramWidgets[(size_t) k]->getBounds(),
                  juce::Rectangle<int>((cell % 4) * 63, (cell / 4) * 58 + 20, 63, 34));
    }
}

TEST(NOEModulePanel, RebuildsOnlyWhenTheTypeByteChanges)
{
    ModuleEditor editor;
    setByte(editor.patch, METAPATCH_SECTION_FX, 0, 0, 7); // two rows
    Panel p(editor, { METAPATCH_SECTION_FX, 0 });
    ASSERT_TRUE(p.refresh());
    ASSERT_EQ(p.panel.getHeight(), 128);
    auto* first = p.panel.paramWidgets[1];

    setByte(editor.patch, METAPATCH_SECTION_FX, 0, 1, 99);
    EXPECT_FALSE(p.refresh(1));                   // one parameter: only its widget
    EXPECT_FALSE(p.refresh());                    // '!' with the same type: values only
    EXPECT_FALSE(p.refresh(40));                  // no such parameter: nothing
    EXPECT_EQ(p.panel.paramWidgets[1], first);

    setByte(editor.patch, METAPATCH_SECTION_FX, 0, 0, 10); // VCA: one row
    EXPECT_TRUE(p.refresh());
    EXPECT_EQ(p.panel.getHeight(), 70);
    EXPECT_EQ(p.panel.lastTypeByte, 10);

    setByte(editor.patch, METAPATCH_SECTION_FX, 0, 0, 0); // emptied: selector alone, dimmed
    EXPECT_TRUE(p.refresh());
    EXPECT_EQ(p.panel.widgets.size(), 1u);
    EXPECT_TRUE(p.panel.empty);
    EXPECT_TRUE(p.panel.emptyDraggable);

    // A general panel builds once.
    Panel general(editor, { METAPATCH_SECTION_GENERAL, 2 });
    EXPECT_TRUE(general.refresh());
    EXPECT_FALSE(general.refresh());

    // A type byte that names no type (a file may hold anything) changes nothing.
    editor.patch.slot(METAPATCH_SECTION_FX, 0)[0] = 200;
    EXPECT_FALSE(p.refresh());
    EXPECT_EQ(p.panel.widgets.size(), 1u);
}

TEST(NOEModulePanel, MappingLayout)
{
    ModuleEditor editor;
    setByte(editor.patch, METAPATCH_SECTION_MAPPINGS, 5, 0, 12);
    Panel p(editor, { METAPATCH_SECTION_MAPPINGS, 5 });
    ASSERT_TRUE(p.refresh());
    EXPECT_EQ(p.panel.getWidth(), 230);
    const juce::Rectangle<int> expected[11] = { { 40, 20, 180, 24 }, { 40, 44, 156, 24 }, { 40, 44, 156, 24 },
                                                { 196, 44, 24, 24 }, { 8, 68, 24, 24 },   { 56, 68, 24, 24 },
                                                { 104, 68, 24, 24 }, { 160, 68, 24, 24 }, { 8, 92, 24, 24 },
                                                { 100, 92, 98, 24 }, { 198, 92, 24, 24 } };
    for (int k = 0; k < 11; ++k)
    {
        ASSERT_NE(p.panel.paramWidgets[(size_t) k], nullptr) << k;
        EXPECT_EQ(p.panel.paramWidgets[(size_t) k]->getBounds(), expected[k]) << k;
    }
    EXPECT_EQ(p.panel.paramWidgets[1], p.panel.paramWidgets[2]);
    EXPECT_EQ(p.panel.widgets.size(), 10u);
    // Labels of 0, 1 and 4..9; 9's label sits left of its selector, right-aligned.
    ASSERT_EQ(p.panel.labels.size(), 8u);
    EXPECT_EQ(p.panel.labels[0]->getBounds(), juce::Rectangle<int>(0, 27, 36, 10));
    EXPECT_EQ(p.panel.labels[0]->text, "FROM");
    EXPECT_EQ(p.panel.labels[7]->getBounds(), juce::Rectangle<int>(72, 92, 24, 24));
    EXPECT_EQ(p.panel.labels[7]->justification, juce::Justification::centredRight);
    EXPECT_EQ(p.panel.labels[2]->fontHeight, 10.0f);

    // Source 0: the source selector and its label only; a source brings the rest back.
    setByte(editor.patch, METAPATCH_SECTION_MAPPINGS, 5, 0, 0);
    EXPECT_TRUE(p.refresh());
    EXPECT_EQ(p.panel.widgets.size(), 1u);
    EXPECT_EQ(p.panel.labels.size(), 1u);
    EXPECT_FALSE(p.panel.titlebar.isEnabled());
    EXPECT_FALSE(p.panel.titlebar.activityIndicator.isVisible());
    setByte(editor.patch, METAPATCH_SECTION_MAPPINGS, 5, 0, 13);
    EXPECT_TRUE(p.refresh());
    EXPECT_EQ(p.panel.widgets.size(), 10u);
    EXPECT_TRUE(p.panel.titlebar.activityIndicator.isVisible());
}

TEST(NOEModulePanel, TitleTextsAndMonitorPoints)
{
    struct Case
    {
        uint8_t section, slot, type;
        const char *prefix, *title;
        bool enabled, draggable;
        int monitor;
        const char* listenText;
    } cases[] = {
        { METAPATCH_SECTION_GENERAL, 0, 0, "PATCH", "Patch", true, false, 11, "" },
        { METAPATCH_SECTION_GENERAL, 4, 0, "VERB", "Reverb", true, false, 10, "Long press to listen to Reverb" },
        { METAPATCH_SECTION_GENERAL, 2, 0, "MAIN", "Mix (Main bus)", true, false, 8,
          "Long press to listen to Main (Pre-FX)" },
        { METAPATCH_SECTION_GENERAL, 5, 0, "ARP", "Arpeggiator", true, false, 11, "" },
        { METAPATCH_SECTION_OSC, 1, 1, "OSC2", "Bow", true, true, 1, "Long press to listen to OSC2" },
        { METAPATCH_SECTION_OSC, 2, 0, "OSC3", "", false, true, 2, "Long press to listen to OSC3" },
        { METAPATCH_SECTION_FX, 4, 7, "SFX5", "State-variable filter", true, true, 7, "Long press to listen to FX5" },
        { METAPATCH_SECTION_MOD, 15, 2, "MOD16", "Advanced LFO", true, true, 11, "" },
        { METAPATCH_SECTION_MAPPINGS, 8, 12, "", "Mapping 9", true, true, 11, "" },
    };
    for (const auto& c : cases)
    {
        ModuleEditor editor;
        if (c.section != METAPATCH_SECTION_GENERAL)
            setByte(editor.patch, c.section, c.slot, 0, c.type);
        Panel p(editor, { c.section, c.slot });
        NOETextButton side(editor);
        p.refresh(METAPATCH_CHANGE_ALL, &side);
        SCOPED_TRACE(c.title);
        const auto& t = p.panel.titlebar;
        EXPECT_EQ(t.prefix, c.prefix);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.isEnabled(), c.enabled);
        EXPECT_EQ(p.panel.draggable, c.draggable);
        EXPECT_EQ(t.monitorPoint, c.monitor);
        EXPECT_EQ(t.listenButton.isVisible(), c.monitor < 11);
        EXPECT_EQ(t.listenButton.statusDescription, c.listenText);
        // The side button is dimmed exactly for empty typed modules.
        EXPECT_EQ(side.dimmed, c.section != METAPATCH_SECTION_GENERAL && c.type == 0);
        if (c.monitor == 11)
        {
            EXPECT_EQ(editor.log.back(), "monitor 11");
        }

        // The listen button monitors its point from press to release; disabled, it ignores presses.
        editor.log.clear();
        auto& button = p.panel.titlebar.listenButton;
        button.mouseDown(mouseEvent(button, { 5, 5 }));
        button.mouseUp(mouseEvent(button, { 5, 5 }));
        if (c.monitor < 11 && c.enabled)
        {
            ASSERT_EQ(editor.log.size(), 2u);
            EXPECT_EQ(editor.log[0], "monitor " + std::to_string(c.monitor));
            EXPECT_EQ(editor.log[1], "monitor 11");
        }
        else
            EXPECT_TRUE(editor.log.empty());
    }
}

TEST(NOEModulePanel, TitlebarLayoutPutsTheButtonThenTheIndicatorAtTheRight)
{
    ModuleEditor editor;
    setByte(editor.patch, METAPATCH_SECTION_MAPPINGS, 0, 0, 12);
    Panel mapping(editor, { METAPATCH_SECTION_MAPPINGS, 0 });
    mapping.refresh();
    EXPECT_EQ(mapping.panel.titlebar.activityIndicator.getBounds(), juce::Rectangle<int>(210, 0, 20, 20));
    Panel osc(editor, { METAPATCH_SECTION_OSC, 0 });
    osc.refresh();
    EXPECT_EQ(osc.panel.titlebar.listenButton.getBounds(), juce::Rectangle<int>(243, 0, 20, 20));
}

TEST(NOEModulePanel, TitlebarClickSelectsAndSmallMovesStartNoDrag)
{
    ModuleEditor editor;
    NOEModuleColumnComponent column(editor, "OSCILLATORS", false, false);
    column.setSize(264, 400);
    auto* panel = new NOEModuleComponent(editor, { METAPATCH_SECTION_OSC, 0 });
    column.addModule(panel);
    panel->updateFromPatch(METAPATCH_CHANGE_ALL, column.getButton(0));
    auto& bar = panel->titlebar;
    bar.mouseDown(mouseEvent(bar, { 50, 10 }, juce::ModifierKeys::leftButtonModifier, { 50, 10 }));
    bar.mouseDrag(mouseEvent(bar, { 53, 10 }, juce::ModifierKeys::leftButtonModifier, { 50, 10 }));
    EXPECT_FALSE(panel->dragging);
    EXPECT_FALSE(column.isDragAndDropActive());
    bar.mouseUp(mouseEvent(bar, { 50, 10 }, juce::ModifierKeys::leftButtonModifier, { 50, 10 }));
    EXPECT_EQ(editor.log.back(), "select 1/0");
    editor.log.clear();
    bar.mouseUp(mouseEvent(bar, { 52, 10 }, juce::ModifierKeys::leftButtonModifier, { 50, 10 }));
    EXPECT_TRUE(editor.log.empty()); // moved: no selection
}

TEST(NOEModulePanel, PopupMenuRows)
{
    ModuleEditor editor;
    metapatch_make_empty_patch(&editor.patch);
    struct Case
    {
        uint8_t section, slot;
        bool enabled, clipboard;
        const char* expected;
    } cases[] = {
        { METAPATCH_SECTION_OSC, 2, false, false, "Copy(off),Paste(off)" },
        { METAPATCH_SECTION_OSC, 2, false, true, "Copy(off),Paste" },
        { METAPATCH_SECTION_OSC, 0, true, false, "Copy,Paste(off),Reset" },
        { METAPATCH_SECTION_GENERAL, 0, true, false, "Reset" },
        { METAPATCH_SECTION_GENERAL, 1, true, false, "Reset,Add mapping to...,Go to..." }, // expression drives one
        // The default patch's mappings use modulator 1.
        { METAPATCH_SECTION_MOD, 0, true, false, "Copy,Paste(off),Reset,Add mapping to...,Go to..." },
        { METAPATCH_SECTION_MOD, 5, true, false, "Copy,Paste(off),Reset" }, // empty modulator: no source
    };
    for (const auto& c : cases)
    {
        Panel p(editor, { c.section, c.slot });
        p.refresh();
        editor.clipboardValid = c.clipboard;
        editor.clipboardSection = c.section;
        NOEModuleComponent::PopupContext context;
        EXPECT_EQ(texts(rows(p.panel.createModulePopupMenu(c.enabled, context))), c.expected)
            << (int) c.section << "/" << (int) c.slot;
    }

    // Every mapping in use: no "Add mapping to...", while "Go to..." stays.
    for (int m = 0; m < METAPATCH_MAPPING_SLOTS; ++m)
        if (editor.patch.slot(METAPATCH_SECTION_MAPPINGS, m)[0] == 0)
            setByte(editor.patch, METAPATCH_SECTION_MAPPINGS, m, 0, 2);
    Panel mod(editor, { METAPATCH_SECTION_MOD, 0 });
    mod.refresh();
    NOEModuleComponent::PopupContext context;
    EXPECT_EQ(texts(rows(mod.panel.createModulePopupMenu(true, context))), "Copy,Paste(off),Reset,Go to...");
    EXPECT_EQ(context.freeMapping, METAPATCH_MAPPING_SLOTS);
}

TEST(NOEModulePanel, PopupActions)
{
    struct Case
    {
        const char* name;
        uint8_t section, slot;
        int result;
        int edits, undoSteps;
        const char* last;
    } cases[] = {
        { "copy", METAPATCH_SECTION_FX, 0, 1, 0, 0, "copy 2/0" },
        { "paste", METAPATCH_SECTION_FX, 0, 2, 0, 0, "paste 2/0" },
        { "reset effect empties it", METAPATCH_SECTION_FX, 0, 3, 1, 1, "edit op2 2/0/0=0" },
        { "reset mapping writes eleven defaults", METAPATCH_SECTION_MAPPINGS, 0, 3, 11, 1, "release" },
        { "reset patch settings", METAPATCH_SECTION_GENERAL, 0, 3, 8, 1, "release" },
        { "add mapping", METAPATCH_SECTION_MOD, 0, NOEMenuDestinationBase + 8 * 256 + 3, 11, 1, "release" },
        { "destination index above 128", METAPATCH_SECTION_MOD, 0, NOEMenuDestinationBase + 8 * 256 + 129, 0, 0, "" },
        { "go to mapping", METAPATCH_SECTION_MOD, 0, NOEMenuSourceMappingBase + 2, 0, 0, "select 4/2" },
        { "go to with bits 5-7", METAPATCH_SECTION_MOD, 0, NOEMenuSourceMappingBase + 0x22, 0, 0, "" },
        { "add mapping without a source", METAPATCH_SECTION_FX, 0, NOEMenuDestinationBase + 8 * 256 + 3, 0, 0, "" },
        { "dismissed", METAPATCH_SECTION_FX, 0, 0, 0, 0, "" },
    };
    for (const auto& c : cases)
    {
        ModuleEditor editor;
        metapatch_make_empty_patch(&editor.patch);
        setByte(editor.patch, METAPATCH_SECTION_FX, 0, 0, 7);
        editor.logSuppress = true;
        Panel p(editor, { c.section, c.slot });
        p.refresh();
        NOEModuleComponent::PopupContext context;
        p.panel.createModulePopupMenu(true, context);
        editor.log.clear();
        p.panel.handleModulePopupResult(c.result, context);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editor.edits(), c.edits);
        EXPECT_EQ(editor.undoSteps(), c.undoSteps);
        EXPECT_EQ(editor.log.empty() ? "" : editor.log.back(), c.last);
        EXPECT_FALSE(editor.suppressUndo);
    }

    // The new mapping lands in the free slot found when the menu opened, with the type's defaults.
    ModuleEditor editor;
    metapatch_make_empty_patch(&editor.patch);
    Panel p(editor, { METAPATCH_SECTION_MOD, 0 });
    p.refresh();
    NOEModuleComponent::PopupContext context;
    p.panel.createModulePopupMenu(true, context);
    const int slot = context.freeMapping;
    ASSERT_LT(slot, METAPATCH_MAPPING_SLOTS);
    const int oscCode = metapatch_module_code(METAPATCH_SECTION_OSC, 0);
    p.panel.handleModulePopupResult(NOEMenuDestinationBase + oscCode * 256 + 1, context);
    const uint8_t* m = editor.patch.slot(METAPATCH_SECTION_MAPPINGS, slot);
    EXPECT_EQ(m[0], 12);
    EXPECT_EQ(m[1], oscCode);
    EXPECT_EQ(m[3], 127);
    EXPECT_EQ(m[6], 64);
}

TEST(NOEModulePanel, DropTargets)
{
    ModuleEditor editor;
    fillEverySection(editor.patch);
    NOEModuleColumnComponent modulators(editor, "MODULATORS", false, false);
    NOEModuleColumnComponent mappings(editor, "", true, false);
    for (uint8_t s = 0; s < 16; ++s)
        modulators.addModule(new NOEModuleComponent(editor, { METAPATCH_SECTION_MOD, s }));
    for (uint8_t s = 0; s < 32; ++s)
        mappings.addModule(new NOEModuleComponent(editor, { METAPATCH_SECTION_MAPPINGS, s }));
    NOEModuleColumnComponent oscillators(editor, "OSCILLATORS", false, false);
    oscillators.addModule(new NOEModuleComponent(editor, { METAPATCH_SECTION_OSC, 0 }));
    for (auto* column : { &modulators, &mappings, &oscillators })
    {
        column->setSize(264, 600);
        for (int i = 0; i < column->getNumPanels(); ++i)
            column->getPanel(i)->updateFromPatch(METAPATCH_CHANGE_ALL, column->getButton(i));
        column->layoutPanels();
    }
    struct Case
    {
        NOEModuleColumnComponent* sourceColumn;
        int from;
        NOEModuleColumnComponent* targetColumn;
        int onto;
        bool firstHalf;
        int target; // -1: no edit
    } cases[] = {
        { &modulators, 2, &modulators, 3, true, -1 }, // lands where it is
        { &modulators, 2, &modulators, 3, false, 3 },
        { &modulators, 5, &modulators, 1, true, 1 },
        { &modulators, 5, &modulators, 1, false, 2 },
        { &modulators, 0, &modulators, 15, false, 15 },
        { &mappings, 4, &mappings, 9, true, 8 },
        { &mappings, 4, &mappings, 3, false, -1 },
        { &oscillators, 0, &modulators, 3, true, -1 }, // another section: refused
    };
    for (const auto& c : cases)
    {
        fillEverySection(editor.patch);
        auto* source = c.sourceColumn->getPanel(c.from);
        auto* target = c.targetColumn->getPanel(c.onto);
        const uint8_t moved = editor.patch.slot(source->coords.section, source->coords.slot)[0];
        const juce::Point<int> at = c.targetColumn->isHorizontal()
                                        ? juce::Point<int>(c.firstHalf ? 10 : target->getWidth() - 10, 50)
                                        : juce::Point<int>(100, c.firstHalf ? 5 : target->getHeight() - 5);
        juce::DragAndDropTarget::SourceDetails details("(unused)", source, at);
        editor.log.clear();
        const bool interested = target->isInterestedInDragSource(details);
        EXPECT_EQ(interested, source->coords.section == target->coords.section);
        if (interested)
        {
            target->itemDragEnter(details);
            EXPECT_TRUE(target->dropHover);
            EXPECT_EQ(target->insertBefore, c.firstHalf);
        }
        target->itemDropped(details);
        EXPECT_FALSE(target->dropHover);
        SCOPED_TRACE(std::to_string(c.from) + " onto " + std::to_string(c.onto));
        if (c.target < 0)
        {
            EXPECT_TRUE(editor.log.empty());
            continue;
        }
        ASSERT_EQ(editor.log.size(), 1u);
        EXPECT_EQ(editor.log[0].substr(0, 9), "edit op4 ");
        EXPECT_EQ(editor.undoSteps(), 1);
        EXPECT_EQ(editor.patch.slot(source->coords.section, c.target)[0], moved);
    }
    // The move's destination is the to field.
    EXPECT_EQ(modulators.getPanel(2)->dropTarget(2, false), -1);
    EXPECT_EQ(modulators.getPanel(3)->dropTarget(2, false), 3);
    EXPECT_EQ(modulators.getPanel(1)->dropTarget(5, true), 1);
    EXPECT_EQ(modulators.getPanel(1)->dropTarget(5, false), 2);
}

TEST(NOEModulePanel, MappingActivityIgnoresBrokenLevelsAndSmallSteps)
{
    ModuleEditor editor;
    setByte(editor.patch, METAPATCH_SECTION_MAPPINGS, 3, 0, 12);
    Panel p(editor, { METAPATCH_SECTION_MAPPINGS, 3 });
    p.refresh();
    float levels[32] = {};
    synth_feedback_t snapshot{};
    snapshot.mappingLevels = levels;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Step
    {
        float level, shown;
    } steps[] = { { 0.5f, 0.5f }, { 0.53f, 0.5f }, { nan, 0.5f },  { inf, 0.5f },
                  { 3.0f, 1.0f }, { -inf, 1.0f },  { -0.8f, -0.8f }, { 0.0f, 0.0f } };
    for (const auto& s : steps)
    {
        levels[3] = s.level;
        p.panel.updateRealtimeFeedback(snapshot);
        EXPECT_FLOAT_EQ(p.panel.titlebar.activityIndicator.level, s.shown) << s.level;
    }
    snapshot.mappingLevels = nullptr;
    p.panel.updateRealtimeFeedback(snapshot);
    EXPECT_FLOAT_EQ(p.panel.titlebar.activityIndicator.level, 0.0f);
}
} // namespace
