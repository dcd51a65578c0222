// The parameter widgets against the fake editor: drag laws, undo and gesture
// sequences, menus and their result handlers, toggles, typed entry.
#include "editor_test_support.h"
#include "ui/components/NOEParamDestinationSelector.h"
#include "ui/components/NOEParamKnob.h"
#include "ui/components/NOEParamListWidgets.h"
#include "ui/components/NOEParamSpinner.h"
#include "ui/components/NOEPopupMenu.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;
using Log = std::vector<std::string>;

constexpr metapatch_param_coords_t volume{ METAPATCH_SECTION_GENERAL, 0, 0 }; // continuous, numeric
constexpr metapatch_param_coords_t macro1{ METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_MACROS, 0 };

const metapatch_param_t& paramAt(FakeEditor& e, metapatch_param_coords_t c)
{
    return *metapatch_param(e.patch, c);
}

// --- Knob ---------------------------------------------------------------------------------------

TEST(NOEParamKnob, DragLaw)
{
    struct Case
    {
        const char* name;
        int start;
        bool shift;
        std::vector<int> offsets;
        std::vector<int> values; // the value after each event
    } cases[] = {
        { "ten up", 64, false, { -10 }, { 95 } },
        { "ten down", 64, false, { 10 }, { 32 } },
        { "one and two pixels", 64, false, { -1, -3, -4 }, { 65, 67, 68 } },
        { "seventeen and more", 64, false, { -17 }, { 127 } },
        { "seventeen down", 100, false, { 17 }, { 15 } },
        { "shift", 64, true, { -30, -60, 20 }, { 65, 66, 65 } },
        { "back to the press point", 64, false, { -10, 0 }, { 95, 63 } }, // each event by its own factor
        { "limit", 127, false, { -3, -8 }, { 127, 127 } },
    };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        NOEParamKnob knob(editor, volume, paramAt(editor, volume));
        knob.setSize(40, 40);
        knob.setValue((uint8_t) c.start, 0);
        knob.mouseDown(mouseEvent(knob, { 20, 20 }));
        std::vector<int> values;
        for (int offset : c.offsets)
        {
            knob.dragTo(offset, c.shift);
            values.push_back(knob.value);
        }
        EXPECT_EQ(values, c.values) << c.name;
    }
}

TEST(NOEParamKnob, OneGestureAndOneUndoStepPerDrag)
{
    FakeEditor editor;
    editor.logSuppress = true;
    NOEParamKnob knob(editor, volume, paramAt(editor, volume));
    knob.setSize(40, 40);
    knob.setValue(127, 0);
    knob.mouseDown(mouseEvent(knob, { 20, 20 }));
    knob.dragTo(-2, false); // against the limit: nothing yet
    EXPECT_TRUE(editor.log.empty());
    knob.dragTo(0, false);  // first change: 125
    knob.setValue(3, 0);    // a refresh during the drag is ignored
    knob.dragTo(1, false);
    knob.mouseUp(mouseEvent(knob, { 20, 21 }, juce::ModifierKeys::leftButtonModifier, { 20, 20 }));
    EXPECT_EQ(editor.log, (Log{ "begin 0/0/0", "edit op2 0/0/0=125", "notify 0/0/0", "suppress",
                                "edit op2 0/0/0=124 (no undo)", "notify 0/0/0", "end 0/0/0", "release" }));
    EXPECT_EQ(editor.patch.bytes[0], 124);
    EXPECT_FALSE(knob.inGesture);
}

TEST(NOEParamKnob, DoubleClickResetsToTheDefault)
{
    FakeEditor editor;
    const auto& param = paramAt(editor, volume);
    NOEParamKnob knob(editor, volume, param);
    knob.setSize(40, 40);
    knob.commitValue(20);
    knob.setValue(20, 0);
    editor.log.clear();
    knob.mouseDown(mouseEvent(knob, { 20, 20 }));
    knob.mouseUp(mouseEvent(knob, { 20, 20 }, juce::ModifierKeys::leftButtonModifier, { 20, 20 }, 2));
    EXPECT_EQ(editor.log, (Log{ "edit op3 0/0/0=0" }));
    EXPECT_EQ(knob.value, param.default_value);
    EXPECT_EQ(editor.patch.bytes[0], param.default_value);
}

TEST(NOEParamKnob, MacroKnobsKnowTheirValueSource)
{
    FakeEditor editor;
    const std::pair<metapatch_param_coords_t, int> cases[] = {
        { { 0, METAPATCH_GENERAL_MACROS, 0 }, 28 },  { { 0, METAPATCH_GENERAL_MACROS, 10 }, 38 },
        { { 0, METAPATCH_GENERAL_MACROS, 11 }, 0 },  { { 0, METAPATCH_GENERAL_MACROS, 12 }, 39 },
        { { 0, METAPATCH_GENERAL_MACROS, 14 }, 41 }, { { 0, METAPATCH_GENERAL_MACROS2, 13 }, 41 },
        { { 0, METAPATCH_GENERAL_MACROS2, 0 }, 28 }, { volume, 0 },
    };
    for (auto [c, source] : cases)
        EXPECT_EQ(NOEParamKnob::valueSourceFor(c, paramAt(editor, c)), source) << (int) c.slot << "/" << (int) c.param;
}

TEST(NOEParamKnob, ContextMenus)
{
    auto topLevel = [](const juce::PopupMenu& menu)
    {
        std::vector<std::string> items;
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.push_back(it.getItem().text.toStdString());
        return items;
    };
    FakeEditor editor;
    NOEParamKnob knob(editor, volume, paramAt(editor, volume));
    NOEParamKnob macro(editor, macro1, paramAt(editor, macro1));
    int free = -1;
    EXPECT_EQ(topLevel(knob.createContextMenu(free)), (std::vector<std::string>{ "Reset", "Add mapping from..." }));
    EXPECT_EQ(free, 3); // the empty patch uses three mappings
    EXPECT_EQ(topLevel(macro.createContextMenu(free)), (std::vector<std::string>{ "Reset", "Add mapping to..." }));

    // With every mapping in use: "Reset" and the parameter's own mappings only.
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
    {
        uint8_t* m = editor.patch.slot(METAPATCH_SECTION_MAPPINGS, i);
        m[0] = i == 7 ? 28 : 2;
        m[1] = 0;
        m[2] = 1; // patch volume
    }
    EXPECT_EQ(topLevel(knob.createContextMenu(free)), (std::vector<std::string>{ "Reset", "Go to..." }));
    EXPECT_EQ(free, 32);
    EXPECT_EQ(topLevel(macro.createContextMenu(free)), (std::vector<std::string>{ "Reset" }));
}

TEST(NOEParamKnob, MenuResults)
{
    struct Case
    {
        const char* name;
        bool macro;
        int result;
        Log log;
    } cases[] = {
        { "nothing", false, 0, {} },
        { "reset", false, 1, { "edit op3 0/0/0=0" } },
        { "go to parameter mapping", false, NOEMenuParamMappingBase + 9, { "select 4/9" } },
        { "go to, bad slot", false, NOEMenuParamMappingBase + 0x29, {} },
        { "add mapping from control A", false, NOEMenuValueBase + 2,
          { "edit op2 4/3/0=2", "suppress", "edit op2 4/3/1=0 (no undo)", "edit op2 4/3/2=1 (no undo)",
            "edit op2 4/3/3=127 (no undo)", "edit op2 4/3/4=0 (no undo)", "edit op2 4/3/5=127 (no undo)",
            "edit op2 4/3/6=64 (no undo)", "edit op2 4/3/7=0 (no undo)", "edit op2 4/3/8=127 (no undo)",
            "edit op2 4/3/9=0 (no undo)", "edit op2 4/3/10=64 (no undo)", "release", "select 4/3" } },
        { "source above 46", false, NOEMenuValueBase + 47, {} },
        { "add mapping to, not a source knob", false, NOEMenuDestinationBase + 0x0001, {} },
        { "add mapping to with bit 0x100, not a source knob", false, NOEMenuDestinationBase + 0x0102, {} },
        { "go to source mapping", true, NOEMenuSourceMappingBase + 5, { "select 4/5" } },
    };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        auto coords = c.macro ? macro1 : volume;
        NOEParamKnob knob(editor, coords, paramAt(editor, coords));
        editor.logSuppress = true;
        knob.handleMenuResult(c.result, 3);
        EXPECT_EQ(editor.log, c.log) << c.name;
    }
}

TEST(NOEParamKnob, MappingSlotTakenWhileTheMenuWasOpenIsNotOverwritten)
{
    FakeEditor editor;
    NOEParamKnob macro(editor, macro1, paramAt(editor, macro1));
    int free = -1;
    macro.createContextMenu(free);
    ASSERT_EQ(free, 3);
    editor.patch.slot(METAPATCH_SECTION_MAPPINGS, 3)[0] = 5; // taken meanwhile
    editor.patch.slot(METAPATCH_SECTION_MAPPINGS, 3)[1] = 9;
    macro.handleMenuResult(NOEMenuDestinationBase + 0 * 256 + 1, free);
    EXPECT_EQ(editor.patch.slot(METAPATCH_SECTION_MAPPINGS, 3)[0], 5);
    EXPECT_EQ(editor.patch.slot(METAPATCH_SECTION_MAPPINGS, 3)[1], 9);
    const uint8_t* written = editor.patch.slot(METAPATCH_SECTION_MAPPINGS, 4);
    EXPECT_EQ(written[0], 28);
    EXPECT_EQ(written[1], 0);
    EXPECT_EQ(written[2], 1);

    // All slots taken by the time the result arrives: nothing is written.
    for (int i = 0; i < METAPATCH_MAPPING_SLOTS; ++i)
        editor.patch.slot(METAPATCH_SECTION_MAPPINGS, i)[0] = 3;
    editor.log.clear();
    macro.handleMenuResult(NOEMenuDestinationBase + 1, 5);
    EXPECT_TRUE(editor.log.empty());
}

TEST(NOEParamKnob, LiveFeedback)
{
    FakeEditor editor;
    NOEParamKnob knob(editor, volume, paramAt(editor, volume));
    synth_feedback_t snapshot{};
    for (auto& o : snapshot.modulatedOffsets)
        o = 0xFFFF;
    knob.updateRealtimeFeedback(snapshot);
    EXPECT_FALSE(knob.modulationShown);
    snapshot.modulatedOffsets[6] = 0; // patch byte 0: the volume
    snapshot.modulatedValues[6] = 99;
    knob.updateRealtimeFeedback(snapshot);
    EXPECT_TRUE(knob.modulationShown);
    EXPECT_EQ(knob.modulatedValue, 99);
    EXPECT_TRUE(knob.isTimerRunning());
    knob.clearRealtimeFeedback();
    EXPECT_FALSE(knob.modulationShown);
}

// --- Spinner ------------------------------------------------------------------------------------

metapatch_value_type_t rangeType(uint8_t min, uint8_t max, uint8_t role = 0)
{
    metapatch_value_type_t vt{};
    vt.id = "test_range";
    vt.kind = METAPATCH_KIND_RANGE;
    vt.min = min;
    vt.max = max;
    vt.role = role;
    return vt;
}

metapatch_param_t paramOf(const metapatch_value_type_t& vt)
{
    metapatch_param_t p{};
    p.label = "Steps";
    p.description = "How many";
    p.value_type = &vt;
    p.param_index = 3;
    return p;
}

constexpr metapatch_param_coords_t spinnerCoords{ METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_ARP, 3 };

TEST(NOEParamSpinner, AutoRepeatSchedule)
{
    FakeEditor editor;
    const auto vt = rangeType(0, 127);
    const auto param = paramOf(vt);
    NOEParamSpinner spinner(editor, spinnerCoords, param);
    spinner.setSize(80, 24);
    spinner.setValue(10, 3);
    spinner.press(NOEParamSpinner::upZone, false);
    EXPECT_EQ(spinner.value, 11);
    EXPECT_EQ(spinner.getTimerInterval(), 400);
    // Tick by tick: the interval after the tick and the value.
    std::vector<std::pair<int, int>> ticks;
    for (int i = 0; i < 23; ++i)
    {
        spinner.timerCallback();
        ticks.push_back({ spinner.getTimerInterval(), spinner.value });
    }
    const std::vector<std::pair<int, int>> expected = {
        { 250, 11 }, { 250, 12 }, { 250, 13 }, { 250, 14 }, { 100, 14 }, { 100, 15 }, { 100, 16 }, { 100, 17 },
        { 100, 18 }, { 100, 19 }, { 100, 20 }, { 100, 21 }, { 100, 22 }, { 100, 23 }, { 100, 24 }, { 100, 25 },
        { 100, 26 }, { 100, 27 }, { 100, 28 }, { 75, 28 },  { 75, 29 },  { 75, 30 },  { 75, 31 },
    };
    EXPECT_EQ(ticks, expected);
    spinner.release();
    EXPECT_FALSE(spinner.isTimerRunning());
}

TEST(NOEParamSpinner, ArrowAtTheLimitKeepsTheSuppressionUntilRelease)
{
    FakeEditor editor;
    editor.logSuppress = true;
    const auto vt = rangeType(1, 8);
    const auto param = paramOf(vt);
    NOEParamSpinner spinner(editor, spinnerCoords, param);
    spinner.setValue(1, 3);
    spinner.press(NOEParamSpinner::downZone, false);
    spinner.timerCallback();
    spinner.timerCallback();
    EXPECT_TRUE(spinner.isTimerRunning());
    spinner.release();
    EXPECT_EQ(editor.log, (Log{ "suppress", "release" }));
    EXPECT_EQ(spinner.value, 1);
}

TEST(NOEParamSpinner, DragRates)
{
    struct Case
    {
        int min, max, start;
        std::vector<int> pixels;
        std::vector<int> values;
    } cases[] = {
        { 1, 8, 4, { -10, -25, 0 }, { 5, 6, 4 } },     // 0.1 per pixel; back to the press point restores it
        { 1, 16, 4, { -9, -17 }, { 5, 6 } },           // 15/127 per pixel
        { 1, 16, 4, { 200 }, { 1 } },                  // limited
        { 0, 127, 64, { -10, 10 }, { 74, 54 } },
    };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        editor.logSuppress = true;
        const auto vt = rangeType((uint8_t) c.min, (uint8_t) c.max);
        const auto param = paramOf(vt);
        NOEParamSpinner spinner(editor, spinnerCoords, param);
        spinner.setValue((uint8_t) c.start, 3);
        spinner.press(NOEParamSpinner::valueZone, false);
        std::vector<int> values;
        for (int p : c.pixels)
        {
            spinner.dragBy(p);
            values.push_back(spinner.value);
        }
        spinner.release();
        EXPECT_EQ(values, c.values) << c.min << ".." << c.max;
        // One undo step: the first edit, then suppression until release.
        ASSERT_GE(editor.log.size(), 3u);
        EXPECT_EQ(editor.log[1], "suppress");
        EXPECT_EQ(editor.log.back(), "release");
    }
}

TEST(NOEParamSpinner, TypedNumbers)
{
    const std::pair<const char*, int> parsed[] = { { "12", 12 },   { "  7", 7 },  { "-3", -3 }, { "+5", 5 },
                                                    { "12ab", 12 }, { "ab", 0 },  { "", 0 },   { "3 4", 3 },
                                                    { "99999999999999", 1000000000 } };
    for (auto [text, value] : parsed)
        EXPECT_EQ(NOEParamSpinner::parseTypedNumber(text), value) << text;

    struct Case
    {
        const char* typed;
        int expected;
    } cases[] = { { "12xy", 12 }, { "zz", 4 }, { "17", 4 }, { "0", 4 }, { "16", 16 }, { "4", 4 } };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        const auto vt = rangeType(1, 16);
        const auto param = paramOf(vt);
        NOEParamSpinner spinner(editor, spinnerCoords, param);
        spinner.setSize(80, 24);
        spinner.setValue(4, 3);
        spinner.showTextEditor();
        ASSERT_TRUE(spinner.editing);
        EXPECT_EQ(spinner.textEditor.getText(), "4");
        spinner.textEditor.setText(c.typed);
        EXPECT_TRUE(spinner.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)));
        EXPECT_FALSE(spinner.editing);
        EXPECT_EQ(spinner.textEditor.getParentComponent(), nullptr);
        EXPECT_EQ(spinner.value, c.expected) << c.typed;
        EXPECT_EQ(editor.log.size(), c.expected != 4 ? 1u : 0u) << c.typed;
    }
}

TEST(NOEParamSpinner, InfiniteAndEscape)
{
    FakeEditor editor;
    const auto vt = rangeType(0, 8, METAPATCH_ROLE_TYPE_LIST);
    const auto param = paramOf(vt);
    NOEParamSpinner spinner(editor, spinnerCoords, param);
    spinner.setSize(80, 24);
    EXPECT_EQ(spinner.valueText, "Infinite");
    spinner.setValue(3, 3);
    EXPECT_EQ(spinner.valueText, "3");
    spinner.setValue(0, 3);
    spinner.showTextEditor();
    EXPECT_EQ(spinner.textEditor.getText(), "0");
    spinner.textEditor.setText("5");
    EXPECT_TRUE(spinner.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(spinner.value, 0);
    EXPECT_FALSE(spinner.keyPressed(juce::KeyPress(juce::KeyPress::returnKey))); // no editor: not handled
}

TEST(NOEParamSpinner, HitZones)
{
    FakeEditor editor;
    const auto vt = rangeType(0, 10);
    const auto param = paramOf(vt);
    NOEParamSpinner spinner(editor, spinnerCoords, param);
    spinner.setSize(80, 24); // box (10, 4, 60, 16)
    EXPECT_EQ(spinner.zoneAt({ 65, 5 }), NOEParamSpinner::upZone);
    EXPECT_EQ(spinner.zoneAt({ 65, 13 }), NOEParamSpinner::downZone);
    EXPECT_EQ(spinner.zoneAt({ 59, 5 }), NOEParamSpinner::valueZone);
    EXPECT_EQ(spinner.zoneAt({ 65, 21 }), NOEParamSpinner::valueZone);
}

// --- Switch box and check box -------------------------------------------------------------------

template <typename Widget>
void toggleCases(metapatch_param_coords_t coords)
{
    struct Case
    {
        const char* name;
        juce::Point<float> release;
        bool toggled;
    } cases[] = { { "click", { 5, 5 }, true }, { "released outside", { 500, 5 }, false } };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        Widget widget(editor, coords, paramAt(editor, coords));
        widget.setSize(40, 24);
        widget.setValue(0, coords.param);
        widget.mouseEnter(mouseEvent(widget, { 5, 5 }));
        widget.mouseDown(mouseEvent(widget, { 5, 5 }));
        widget.mouseDrag(mouseEvent(widget, c.release, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
        EXPECT_EQ(widget.hovered, c.toggled) << c.name;
        widget.mouseUp(mouseEvent(widget, c.release, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
        EXPECT_EQ(widget.value, c.toggled) << c.name;
        int edits = 0;
        for (const auto& line : editor.log)
            edits += line.rfind("edit op2", 0) == 0;
        EXPECT_EQ(edits, c.toggled ? 1 : 0) << c.name;
        widget.handleContextMenuResult(1);
        EXPECT_EQ(editor.log.back().rfind("edit op3", 0), 0u) << c.name;
    }
}

TEST(NOEParamToggles, SwitchBoxAndCheckBox)
{
    toggleCases<NOEParamCheckbox>({ METAPATCH_SECTION_GENERAL, 0, 7 }); // boolean
    toggleCases<NOEParamSwitchbox>({ METAPATCH_SECTION_GENERAL, 0, 5 }); // glide type, two entries
}

// --- Selector -----------------------------------------------------------------------------------

TEST(NOEParamSelector, ValueMenuResults)
{
    constexpr metapatch_param_coords_t source{ METAPATCH_SECTION_MAPPINGS, 0, 0 };
    struct Case
    {
        int result;
        int value;
        size_t edits;
    } cases[] = { { 0, 1, 0 }, { 256 + 1, 1, 0 }, { 256 + 3, 3, 1 }, { 256 + 47, 1, 0 }, { 256 + 200, 1, 0 } };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        NOEParamSelector selector(editor, source, paramAt(editor, source));
        selector.setValue(1, 0);
        selector.handleValueMenuResult(c.result);
        EXPECT_EQ(selector.value, c.value) << c.result;
        size_t edits = 0;
        for (const auto& line : editor.log)
            edits += line.rfind("edit", 0) == 0;
        EXPECT_EQ(edits, c.edits) << c.result;
    }
}

TEST(NOEParamSelector, LabelsAndValidity)
{
    FakeEditor editor;
    constexpr metapatch_param_coords_t mappingSource{ METAPATCH_SECTION_MAPPINGS, 0, 0 };
    NOEParamSelector inMapping(editor, mappingSource, paramAt(editor, mappingSource));
    inMapping.setValue(2, 0);
    EXPECT_EQ(inMapping.valueText, "Control A");
    EXPECT_TRUE(inMapping.longLabels);
    // The same list outside a mapping shows short labels.
    NOEParamSelector elsewhere(editor, { METAPATCH_SECTION_MOD, 0, 0 }, paramAt(editor, mappingSource));
    elsewhere.setValue(2, 0);
    EXPECT_EQ(elsewhere.valueText, "A");
    for (int v : { 47, 128, 255 })
    {
        inMapping.setValue((uint8_t) v, 0);
        EXPECT_FALSE(inMapping.valueValid) << v;
        EXPECT_TRUE(inMapping.valueText.isEmpty()) << v;
    }
}

TEST(NOEParamSelector, ContextMenuOfValueSources)
{
    constexpr metapatch_param_coords_t source{ METAPATCH_SECTION_MAPPINGS, 0, 0 };
    struct Case
    {
        int value;
        std::vector<std::string> items;
        Log onTwo;
    } cases[] = {
        { 16, { "Reset", "Go to MOD5" }, { "select 3/4" } },
        { 30, { "Reset", "Go to MTX" }, { "select 0/6" } },
        { 1, { "Reset", "MIDI Mapping for Expression/VelEnv" }, {} },
        { 0, { "Reset" }, {} },
    };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        NOEParamSelector selector(editor, source, paramAt(editor, source));
        selector.setValue((uint8_t) c.value, 0);
        std::vector<std::string> items;
        const auto menu = selector.createContextMenu();
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
            items.push_back(it.getItem().text.toStdString());
        EXPECT_EQ(items, c.items) << c.value;
        selector.handleContextMenuResult(2);
        EXPECT_EQ(editor.log, c.onTwo) << c.value;
    }
}

TEST(NOEParamSelector, TriggerActivityFades)
{
    FakeEditor editor;
    // Find a trigger-source parameter in the modulator types.
    const metapatch_param_t* trigger = nullptr;
    int typeIndex = 0;
    for (int t = 0; t < METAPATCH_MOD_TYPE_COUNT && trigger == nullptr; ++t)
        for (size_t k = 0; k < metapatch_mod_types[t].param_count; ++k)
            if (auto* vt = metapatch_mod_types[t].params[k].value_type; vt && vt->role == METAPATCH_ROLE_TRIGGER_SOURCE)
            {
                trigger = &metapatch_mod_types[t].params[k];
                typeIndex = t;
                break;
            }
    ASSERT_NE(trigger, nullptr);
    editor.patch.slot(METAPATCH_SECTION_MOD, 0)[0] = (uint8_t) typeIndex;
    NOEParamSelector selector(editor, { METAPATCH_SECTION_MOD, 0, trigger->param_index }, *trigger);
    selector.setValue(3, trigger->param_index);
    synth_feedback_t snapshot{};
    snapshot.renderTime = 1000;
    const std::pair<uint32_t, float> cases[] = { { 750, 0.5f }, { 999, 0.998f }, { 1000, 0.0f }, { 400, 0.0f } };
    for (auto [stamp, level] : cases)
    {
        snapshot.triggerTimes[3] = stamp;
        selector.updateRealtimeFeedback(snapshot);
        EXPECT_NEAR(selector.activityLevel, level, 1e-4f) << stamp;
    }
    selector.setValue(200, trigger->param_index); // beyond the list: the level stays
    snapshot.triggerTimes[3] = 750;
    selector.updateRealtimeFeedback(snapshot);
    EXPECT_NEAR(selector.activityLevel, 0.0f, 1e-6f);
}

// --- Destination selector -----------------------------------------------------------------------

TEST(NOEParamDestinationSelector, OneUndoStepPerNewDestination)
{
    constexpr metapatch_param_coords_t destination{ METAPATCH_SECTION_MAPPINGS, 0, 1 };
    const int osc1 = metapatch_module_code(METAPATCH_SECTION_OSC, 0);
    struct Case
    {
        const char* name;
        int result;
        Log log;
    } cases[] = {
        { "another module", NOEMenuDestinationBase + osc1 * 256 + 2,
          { "edit op2 4/0/1=" + std::to_string(osc1), "suppress", "edit op2 4/0/2=2 (no undo)", "release" } },
        { "same module, other parameter", NOEMenuDestinationBase + 0 * 256 + 2, { "edit op2 4/0/2=2" } },
        { "same destination", NOEMenuDestinationBase + 0 * 256 + 1, {} },
        { "bad index", NOEMenuDestinationBase + 0 * 256 + 200, {} },
        { "nothing chosen", 0, {} },
    };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        NOEParamDestinationSelector selector(editor, destination, paramAt(editor, destination));
        selector.setValue(0, 1);
        selector.setValue(1, 2);
        EXPECT_TRUE(selector.destinationValid);
        EXPECT_EQ(selector.statusTitle, "Patch > Volume");
        editor.logSuppress = true;
        editor.log.clear();
        selector.handleDestinationMenuResult(c.result);
        Log edits;
        for (const auto& line : editor.log)
            if (line != "clear")
                edits.push_back(line);
        EXPECT_EQ(edits, c.log) << c.name;
    }
}

TEST(NOEParamDestinationSelector, InvalidDestinationsKeepTheirTexts)
{
    constexpr metapatch_param_coords_t destination{ METAPATCH_SECTION_MAPPINGS, 0, 1 };
    FakeEditor editor;
    NOEParamDestinationSelector selector(editor, destination, paramAt(editor, destination));
    selector.setValue(0, 1);
    selector.setValue(1, 2);
    ASSERT_TRUE(selector.destinationValid);
    const struct
    {
        int code, index;
    } cases[] = { { 64, 1 }, { 255, 1 }, { 0, 127 }, { 9, 0 } }; // beyond the list, the invalid index, empty OSC2
    for (auto c : cases)
    {
        selector.setValue((uint8_t) c.code, 1);
        selector.setValue((uint8_t) c.index, 2);
        EXPECT_FALSE(selector.destinationValid) << c.code << "/" << c.index;
        EXPECT_EQ(selector.moduleText, "Patch");
    }
    // "Go to" follows the module code even when the destination is not valid.
    selector.setValue(9, 1);
    selector.handleContextMenuResult(1);
    EXPECT_EQ(editor.log.back(), "select 1/1");
    selector.setValue(70, 1);
    EXPECT_EQ(selector.createContextMenu().getNumItems(), 0);
}

// --- Painting every byte ------------------------------------------------------------------------

// One widget of each kind, on typical parameters.
struct WidgetSet
{
    static constexpr metapatch_param_coords_t osc1Type{ METAPATCH_SECTION_OSC, 0, 0 };
    static constexpr metapatch_param_coords_t source{ METAPATCH_SECTION_MAPPINGS, 0, 0 };
    static constexpr metapatch_param_coords_t destination{ METAPATCH_SECTION_MAPPINGS, 0, 1 };
    static constexpr metapatch_param_coords_t boolean{ METAPATCH_SECTION_GENERAL, 0, 7 };
    static constexpr metapatch_param_coords_t glideType{ METAPATCH_SECTION_GENERAL, 0, 5 };

    explicit WidgetSet(FakeEditor& e)
        : rangeParam(paramOf(rangeVt)), knob(e, volume, paramAt(e, volume)), spinner(e, spinnerCoords, rangeParam),
          typeSelector(e, osc1Type, paramAt(e, osc1Type)), sourceSelector(e, source, paramAt(e, source)),
          destinationSelector(e, destination, paramAt(e, destination)), checkbox(e, boolean, paramAt(e, boolean)),
          switchbox(e, glideType, paramAt(e, glideType))
    {
    }
    std::vector<NOEParamComponent*> all()
    {
        return { &knob, &spinner, &typeSelector, &sourceSelector, &destinationSelector, &checkbox, &switchbox };
    }

    const metapatch_value_type_t rangeVt = rangeType(1, 16);
    const metapatch_param_t rangeParam;
    NOEParamKnob knob;
    NOEParamSpinner spinner;
    NOEParamSelector typeSelector, sourceSelector;
    NOEParamDestinationSelector destinationSelector;
    NOEParamCheckbox checkbox;
    NOEParamSwitchbox switchbox;
};

TEST(NOEParamWidgets, PaintEveryByteInEveryScheme)
{
    FakeEditor editor;
    WidgetSet set(editor);
    const auto widgets = set.all();
    auto lookAndFeel = createLookAndFeel(0);
    for (auto* w : widgets)
    {
        w->setLookAndFeel(lookAndFeel.get());
        w->setSize(60, 40);
    }
    synth_feedback_t feedback{};
    for (int row = 0; row < 4; ++row)
    {
        lookAndFeel->setColourScheme(makeColourScheme((uint32_t) row, (uint32_t) (row * 2)));
        for (int v = 0; v < 256; ++v)
        {
            feedback.modulatedOffsets[0] = 0;
            feedback.modulatedValues[0] = (uint8_t) v;
            feedback.renderTime = (uint32_t) v * 7;
            for (auto* w : widgets)
            {
                w->setValue((uint8_t) v, w == &set.destinationSelector ? 1 + (v & 1) : w->coords.param);
                w->updateRealtimeFeedback(feedback);
                const auto image = snapshot(*w);
                ASSERT_TRUE(image.isValid());
            }
        }
    }
    for (auto* w : widgets)
        w->setLookAndFeel(nullptr);
}
} // namespace

namespace
{
TEST(NOEParamWidgets, KnobArcsBySampledPixels)
{
    FakeEditor editor;
    metapatch_value_type_t bipolarType = metapatch_vt_volume;
    bipolarType.bipolar = 1;
    metapatch_param_t bipolarParam = paramAt(editor, volume);
    bipolarParam.value_type = &bipolarType;
    struct Case
    {
        bool bipolar;
        int value;
        bool arcAtTop; // the value arc passes twelve o'clock
    } cases[] = { { true, 64, false }, { true, 100, true }, { true, 20, true }, { false, 64, true }, { false, 30, false } };
    for (const auto& c : cases)
    {
        NOEParamKnob knob(editor, volume, c.bipolar ? bipolarParam : paramAt(editor, volume));
        Themed themed(knob, makeColourScheme(0, 7));
        knob.setSize(40, 40);
        knob.setValue((uint8_t) c.value, 0);
        // At twice the scale the stroke covers whole pixels: the top of the track is at (20, 4).
        const auto image = snapshot(knob, 2.0f);
        const auto B = themed.colour(backgroundColourId);
        const auto V = themed.colour(valueFillColourId);
        const auto T = V.interpolatedWith(B, 0.57f);
        EXPECT_EQ(pixel(image, 40, 8), (c.arcAtTop ? V : T).getARGB()) << c.bipolar << " " << c.value;
        EXPECT_EQ(pixel(image, 0, 0), B.getARGB());
        saveForViewing(image, juce::String("knob-") + (c.bipolar ? "bipolar-" : "") + juce::String(c.value));
    }
}

TEST(NOEParamWidgets, SnapshotsForViewing)
{
    FakeEditor editor;
    for (int row : { 0, 1 })
    {
        juce::Component panel;
        Themed themed(panel, makeColourScheme((uint32_t) row, 1));
        WidgetSet set(editor);
        auto& knob = set.knob;
        auto& typeSelector = set.typeSelector;
        auto& sourceSelector = set.sourceSelector;
        auto& spinner = set.spinner;
        auto& destinationSelector = set.destinationSelector;
        auto& checkbox = set.checkbox;
        auto& switchbox = set.switchbox;
        knob.setValue(96, 0);
        spinner.setValue(7, 3);
        spinner.hovered = true;
        typeSelector.setValue(27, 0);
        typeSelector.setSelected(true);
        sourceSelector.setValue(2, 0);
        destinationSelector.setValue(0, 1);
        destinationSelector.setValue(1, 2);
        checkbox.setValue(1, 7);
        switchbox.setValue(1, 5);
        int x = 0;
        for (auto* w : set.all())
        {
            panel.addAndMakeVisible(w);
            const int width = w == &destinationSelector ? 140 : w == &sourceSelector ? 110 : 70;
            w->setBounds(x, 0, width, 40);
            x += width;
        }
        panel.setSize(x, 40);
        const auto image = snapshot(panel, 2.0f);
        saveForViewing(image, juce::String("widgets-") + (row == 0 ? "light" : "dark"));
        // The checked box's cross passes through its centre in the value colour.
        const auto box = checkbox.boxArea().getCentre() + checkbox.getPosition().toFloat();
        EXPECT_EQ(pixel(image, (int) box.x * 2, (int) box.y * 2), themed.colour(valueColourId).getARGB());
    }
}
} // namespace
