// The parameter widget base against the fake editor: edits, refreshes from
// change sets, hover help, and garbled type bytes.
#include "editor_test_support.h"
#include "ui/components/NOEParamComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

struct RecordingWidget : NOEParamComponent
{
    using NOEParamComponent::NOEParamComponent;
    void setValue(uint8_t value, int index) override { shown.push_back({ value, index }); }
    std::vector<std::pair<int, int>> shown;
};

// Oscillator 1 of the empty patch is a sine; its parameter 2.
constexpr metapatch_param_coords_t osc1Param2{ METAPATCH_SECTION_OSC, 0, 2 };

const metapatch_param_t& paramAt(const metapatch_patch_t& patch, metapatch_param_coords_t c)
{
    return *metapatch_param(patch, c);
}

TEST(NOEParamComponent, CommitAndResetSendOneEditEach)
{
    FakeEditor editor;
    RecordingWidget widget(editor, osc1Param2, paramAt(editor.patch, osc1Param2));
    EXPECT_TRUE(widget.isOpaque());
    EXPECT_FALSE(widget.hovered);
    widget.commitValue(99);
    EXPECT_EQ(editor.patch.slot(METAPATCH_SECTION_OSC, 0)[2], 99);
    widget.resetToDefault();
    EXPECT_EQ(editor.log, (std::vector<std::string>{ "edit op2 1/0/2=99", "edit op3 1/0/2=0" }));
    EXPECT_EQ(editor.patch.slot(METAPATCH_SECTION_OSC, 0)[2], paramAt(editor.patch, osc1Param2).default_value);
}

TEST(NOEParamComponent, RefreshFollowsTheChangeSetEntry)
{
    const int module = metapatch_module_index(osc1Param2.section, osc1Param2.slot);
    struct Case
    {
        const char* name;
        uint8_t entry;
        uint8_t typeByte;
        bool refreshed;
    } cases[] = {
        { "blank", METAPATCH_CHANGE_NONE, 27, false },
        { "another parameter", 3, 27, false },
        { "own parameter", 2, 27, true },
        { "whole module", METAPATCH_CHANGE_ALL, 27, true },
        { "type byte out of range", METAPATCH_CHANGE_ALL, 200, false },
        { "empty slot lacks the parameter", METAPATCH_CHANGE_ALL, 0, false },
    };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        RecordingWidget widget(editor, osc1Param2, paramAt(editor.patch, osc1Param2));
        uint8_t* bytes = editor.patch.slot(METAPATCH_SECTION_OSC, 0);
        bytes[0] = c.typeByte;
        bytes[2] = 77;
        metapatch_change_set_t changes;
        metapatch_change_set_clear(&changes);
        changes.modules[module] = c.entry;
        widget.updateFromPatch(changes);
        using Shown = std::vector<std::pair<int, int>>;
        const Shown expected = c.refreshed ? Shown{ { 77, 2 } } : Shown{};
        EXPECT_EQ(widget.shown, expected) << c.name;
        EXPECT_TRUE(editor.log.empty()) << c.name;
    }
}

TEST(NOEParamComponent, TypeResolutionGuardsEverySection)
{
    metapatch_patch_t patch{};
    metapatch_make_empty_patch(&patch);
    struct Case
    {
        metapatch_param_coords_t coords;
        bool exists;
    } cases[] = {
        { { METAPATCH_SECTION_GENERAL, 0, 1 }, true },   // patch colour
        { { METAPATCH_SECTION_GENERAL, 7, 13 }, true },  // alternate matrix, last macro
        { { METAPATCH_SECTION_GENERAL, 7, 14 }, false }, // one past it
        { { METAPATCH_SECTION_MAPPINGS, 31, 10 }, true },
        { { METAPATCH_SECTION_MAPPINGS, 31, 11 }, false },
        { { METAPATCH_SECTION_MAPPINGS, 32, 0 }, false }, // no such slot
        { { METAPATCH_SECTION_COUNT, 0, 0 }, false },     // no such section
        { { 255, 255, 255 }, false },
    };
    for (const auto& c : cases)
    {
        uint8_t value = 0;
        EXPECT_EQ(NOEParamComponent::readParam(patch, c.coords, value), c.exists)
            << (int) c.coords.section << "/" << (int) c.coords.slot << "/" << (int) c.coords.param;
    }
    // Every type byte of a modulator slot: valid up to the type count, never out of bounds.
    for (int t = 0; t < 256; ++t)
    {
        patch.slot(METAPATCH_SECTION_MOD, 3)[0] = (uint8_t) t;
        const auto* type = NOEParamComponent::moduleType(patch, { METAPATCH_SECTION_MOD, 3, 0 });
        EXPECT_EQ(type != nullptr, t < METAPATCH_MOD_TYPE_COUNT) << t;
    }
}

TEST(NOEParamComponent, HoverHelpOnlyWhileEnabled)
{
    FakeEditor editor;
    juce::Component parent;
    const auto& param = paramAt(editor.patch, osc1Param2);
    RecordingWidget widget(editor, osc1Param2, param);
    parent.addAndMakeVisible(widget);
    widget.mouseEnter(mouseEvent(widget, { 1, 1 }));
    EXPECT_TRUE(widget.hovered);
    widget.mouseExit(mouseEvent(widget, { 1, 1 }));
    EXPECT_FALSE(widget.hovered);
    parent.setEnabled(false);
    widget.mouseEnter(mouseEvent(widget, { 1, 1 }));
    EXPECT_FALSE(widget.hovered);
    const std::string expectedStatus = "status " + std::string(param.label) + " | " +
                                       (param.description ? std::string(param.description) : std::string());
    EXPECT_EQ(editor.log, (std::vector<std::string>{ expectedStatus, "clear" }));
}

TEST(NOEParamComponent, Latin1CatalogueTexts)
{
    EXPECT_EQ(NOEParamComponent::latin1(nullptr), juce::String());
    EXPECT_EQ(NOEParamComponent::latin1(""), juce::String());
    EXPECT_EQ(NOEParamComponent::latin1("Gr\xfc\xdf"), juce::String(juce::CharPointer_UTF8("Gr\xc3\xbc\xc3\x9f")));
}

TEST(NOEParamComponent, BareWidgetPaintsTheBackground)
{
    FakeEditor editor;
    NOEParamComponent widget(editor, osc1Param2, paramAt(editor.patch, osc1Param2));
    Themed themed(widget, makeColourScheme(1, 2));
    widget.setSize(30, 20);
    const auto image = snapshot(widget);
    EXPECT_EQ(pixel(image, 0, 0), themed.colour(backgroundColourId).getARGB());
    EXPECT_EQ(pixel(image, 29, 19), themed.colour(backgroundColourId).getARGB());
}

TEST(NOETimer, CallsItsCallbackAndStopsWhenDestroyed)
{
    int calls = 0;
    {
        NOETimer timer;
        timer.timerCallback(); // no callback yet: nothing
        timer.callback = [&calls] { ++calls; };
        timer.timerCallback();
        timer.startTimer(10000);
        EXPECT_TRUE(timer.isTimerRunning());
    }
    EXPECT_EQ(calls, 1);
}
} // namespace
