// Module columns and the advanced view headless: button widths, panel widths,
// the mapping strip, scrolling a focused panel into view, drag-to-scroll, the
// view's layout, and which panels a change set refreshes.
#include "module_view_test_support.h"
#include "ui/components/NOEAdvancedViewComponent.h"
#include "ui/components/NOEModuleColumnComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

struct Column
{
    Column(ModuleEditor& editor, uint8_t section, int count, int w, int h)
        : column(editor, section == METAPATCH_SECTION_MAPPINGS ? "" : "MODULATORS",
                 section == METAPATCH_SECTION_MAPPINGS, false),
          themed(column)
    {
        for (int s = 0; s < count; ++s)
            column.addModule(new NOEModuleComponent(editor, { section, (uint8_t) s }));
        column.setSize(w, h);
        for (int i = 0; i < count; ++i)
            column.getPanel(i)->updateFromPatch(METAPATCH_CHANGE_ALL, column.getButton(i));
        column.layoutPanels();
    }
    NOEModuleColumnComponent column;
    Themed themed;
};

TEST(NOEModuleColumn, ButtonsShareTheWidthAndPanelsTakeTheRest)
{
    ModuleEditor editor;
    fillEverySection(editor.patch);
    Column mods(editor, METAPATCH_SECTION_MOD, 16, 264, 3000); // tall enough: no scroll bar
    int x = 0;
    for (int i = 0; i < 16; ++i)
    {
        const auto b = mods.column.getButton(i)->getBounds();
        EXPECT_EQ(b.getX(), x);
        EXPECT_TRUE(b.getWidth() == 16 || b.getWidth() == 17) << b.getWidth();
        EXPECT_EQ(b.getY(), 24);
        EXPECT_EQ(mods.column.getButton(i)->text, juce::String(i + 1));
        x = b.getRight();
    }
    EXPECT_EQ(x, 263);
    EXPECT_EQ(mods.column.getPanel(0)->getWidth(), 263);
    EXPECT_EQ(mods.column.viewport.getBounds(), juce::Rectangle<int>(0, 44, 263, 3000 - 44));

    // Overflowing the height brings the scroll bar, which the panels give way to.
    mods.column.setSize(264, 400);
    EXPECT_TRUE(mods.column.viewport.getVerticalScrollBar().isVisible());
    EXPECT_EQ(mods.column.getPanel(0)->getWidth(), 263 - mods.column.viewport.getScrollBarThickness());
    // Panels stack without gaps.
    EXPECT_EQ(mods.column.getPanel(1)->getY(), mods.column.getPanel(0)->getBottom());
}

TEST(NOEModuleColumn, MappingStripStandsPanelsSideBySide)
{
    ModuleEditor editor;
    fillEverySection(editor.patch);
    Column strip(editor, METAPATCH_SECTION_MAPPINGS, 32, 1000, 146);
    EXPECT_EQ(strip.column.getButton(0)->getY(), 0);
    EXPECT_EQ(strip.column.getButton(31)->text, "32");
    const int thickness = strip.column.viewport.getScrollBarThickness();
    ASSERT_TRUE(strip.column.viewport.getHorizontalScrollBar().isVisible());
    for (int i : { 0, 1, 31 })
        EXPECT_EQ(strip.column.getPanel(i)->getBounds(), juce::Rectangle<int>(230 * i, 0, 230, 145 - 20 - thickness));
    EXPECT_EQ(strip.column.contents.getWidth(), 32 * 230);
}

TEST(NOEModuleColumn, SelectingScrollsThePanelJustIntoView)
{
    ModuleEditor editor;
    fillEverySection(editor.patch);
    Column mods(editor, METAPATCH_SECTION_MOD, 16, 264, 400);
    auto& vp = mods.column.viewport;
    const auto* target = mods.column.getPanel(9);
    mods.column.selectModule({ METAPATCH_SECTION_MOD, 9 });
    EXPECT_EQ(vp.getViewPositionY() + vp.getViewHeight(), target->getBottom());
    EXPECT_TRUE(mods.column.getPanel(9)->selected);
    EXPECT_TRUE(mods.column.getButton(9)->selected);
    EXPECT_FALSE(mods.column.getButton(0)->selected);
    mods.column.selectModule({ METAPATCH_SECTION_MOD, 2 });
    EXPECT_EQ(vp.getViewPositionY(), mods.column.getPanel(2)->getY());
    EXPECT_FALSE(mods.column.getPanel(9)->selected);
    // Another section clears the column.
    mods.column.selectModule({ METAPATCH_SECTION_OSC, 2 });
    EXPECT_FALSE(mods.column.getPanel(2)->selected);
    EXPECT_FALSE(mods.column.getButton(2)->selected);

    struct Case
    {
        int v, V, q, Q, start;
    } cases[] = { { 0, 100, 150, 40, 90 }, { 200, 100, 150, 40, 150 }, { 0, 100, 30, 40, 0 }, { 0, 100, 50, 300, 50 } };
    for (const auto& c : cases)
        EXPECT_EQ(NOEModuleColumnComponent::scrollToShow(c.v, c.V, c.q, c.Q), c.start);
}

TEST(NOEModuleColumn, DragToScrollFollowsThePointerAlongTheAxisOnly)
{
    ModuleEditor editor;
    fillEverySection(editor.patch);
    Column mods(editor, METAPATCH_SECTION_MOD, 16, 264, 400);
    auto& vp = mods.column.viewport;
    auto* panel = mods.column.getPanel(0);
    const juce::Point<float> down{ 100, 100 };
    auto drag = [&](float dx, float dy) {
        panel->mouseDrag(mouseEvent(*panel, down + juce::Point<float>(dx, dy), juce::ModifierKeys::leftButtonModifier,
                                    down));
    };
    panel->mouseDown(mouseEvent(*panel, down, juce::ModifierKeys::leftButtonModifier, down));
    drag(-30, -5); // mostly sideways: the column stays
    EXPECT_EQ(vp.getViewPositionY(), 0);
    drag(-30, -105); // upwards by 100: the content follows
    EXPECT_EQ(vp.getViewPositionY(), 100);
    drag(-30, 400); // far down: never above the start
    EXPECT_EQ(vp.getViewPositionY(), 0);
}

struct View
{
    View(ModuleEditor& editor, int w, int h) : view(editor), themed(view) { view.setSize(w, h); }
    NOEAdvancedViewComponent view;
    Themed themed;
};

TEST(NOEAdvancedView, LayoutOfColumnsAndStrip)
{
    ModuleEditor editor;
    View v(editor, 900, 600);
    const int thickness = v.view.viewport.getScrollBarThickness();
    EXPECT_EQ(v.view.mappingColumn.getBounds(), juce::Rectangle<int>(0, 454, 900, 146));
    EXPECT_EQ(v.view.contents.getWidth(), 1056);
    EXPECT_EQ(v.view.generalColumn.getBounds(), juce::Rectangle<int>(0, 0, 264, 454 - thickness));
    EXPECT_EQ(v.view.modulatorColumn.getBounds(), juce::Rectangle<int>(792, 0, 264, 454 - thickness));
    // Wider than the four columns: they share the whole width, and no scroll bar is taken off.
    v.view.setSize(1200, 600);
    EXPECT_EQ(v.view.contents.getWidth(), 1200);
    EXPECT_EQ(v.view.effectColumn.getBounds(), juce::Rectangle<int>(600, 0, 300, 454));
    EXPECT_FALSE(v.view.viewport.getHorizontalScrollBar().isVisible());
    v.view.setSize(1403, 600); // widths 350, 351, 351, 351
    EXPECT_EQ(v.view.generalColumn.getBounds(), juce::Rectangle<int>(0, 0, 350, 454));
    EXPECT_EQ(v.view.modulatorColumn.getBounds(), juce::Rectangle<int>(1052, 0, 351, 454));
    v.view.setSize(1200, 600);
    v.view.setSize(1200, 100);
    EXPECT_EQ(v.view.mappingColumn.getBounds(), juce::Rectangle<int>(0, 0, 1200, 100));
    EXPECT_EQ(v.view.generalColumn.getHeight(), 0);

    // Panels in their columns, in the view's order.
    const uint8_t generalOrder[8] = { 0, 2, 3, 4, 5, 1, 6, 7 };
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v.view.generalColumn.getPanel(i)->coords.slot, generalOrder[i]);
    EXPECT_EQ(v.view.generalColumn.getButton(5)->text, "VELENV");
    EXPECT_EQ(v.view.mappingColumn.getNumPanels(), 32);
}

TEST(NOEAdvancedView, ChangeSetsRefreshOnlyTheMarkedPanels)
{
    ModuleEditor editor;
    fillEverySection(editor.patch);
    View v(editor, 1200, 700);
    v.view.patchChanged(nothingChanged());
    EXPECT_TRUE(v.view.mappingColumn.getPanel(8)->needsRebuild);

    auto changes = nothingChanged();
    changes.modules[40] = METAPATCH_CHANGE_ALL; // mapping 9
    v.view.patchChanged(changes);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(v.view.mappingColumn.getPanel(i)->needsRebuild, i != 8) << i;
    EXPECT_TRUE(v.view.oscillatorColumn.getPanel(0)->needsRebuild);

    // A move of a modulator rebuilds the panels whose type changed and restacks the column.
    v.view.patchChanged(everythingChanged());
    auto& mods = v.view.modulatorColumn;
    const int before = mods.getPanel(1)->getY();
    ASSERT_NE(mods.getPanel(0)->getHeight(), mods.getPanel(3)->getHeight());
    changes = nothingChanged();
    const auto move = metapatch_edit_move(METAPATCH_SECTION_MOD, 3, 0);
    metapatch_apply_edit(&editor.patch, &move, &changes);
    v.view.patchChanged(changes);
    EXPECT_EQ(mods.getPanel(0)->lastTypeByte, editor.patch.slot(METAPATCH_SECTION_MOD, 0)[0]);
    EXPECT_EQ(mods.getPanel(1)->getY(), mods.getPanel(0)->getHeight());
    EXPECT_NE(mods.getPanel(1)->getY(), before);
}

TEST(NOEAdvancedView, SelectionAndSidewaysScrolling)
{
    ModuleEditor editor;
    fillEverySection(editor.patch);
    View v(editor, 600, 700);
    v.view.patchChanged(everythingChanged());
    v.view.selectModule({ METAPATCH_SECTION_OSC, 1 });
    EXPECT_TRUE(v.view.oscillatorColumn.getPanel(1)->selected);
    EXPECT_TRUE(v.view.oscillatorColumn.getButton(1)->selected);
    for (auto* column : { &v.view.generalColumn, &v.view.effectColumn, &v.view.modulatorColumn, &v.view.mappingColumn })
        for (int i = 0; i < column->getNumPanels(); ++i)
            EXPECT_FALSE(column->getPanel(i)->selected);

    // Dragging a panel's body sideways scrolls the columns; returning to the press column stops.
    auto* panel = v.view.effectColumn.getPanel(0);
    const juce::Point<float> down{ 100, 60 };
    auto drag = [&](float dx) {
        panel->mouseDrag(mouseEvent(*panel, down + juce::Point<float>(dx, 0), juce::ModifierKeys::leftButtonModifier,
                                    down));
    };
    panel->mouseDown(mouseEvent(*panel, down, juce::ModifierKeys::leftButtonModifier, down));
    drag(-200);
    EXPECT_EQ(v.view.viewport.getViewPositionX(), 200);
    drag(0); // back at the press column: this event scrolls nothing
    EXPECT_EQ(v.view.viewport.getViewPositionX(), 200);
    drag(-100);
    EXPECT_EQ(v.view.viewport.getViewPositionX(), 300);
    drag(-2000); // clamped to the content
    EXPECT_EQ(v.view.viewport.getViewPositionX(), 1056 - 600);
}

TEST(NOEAdvancedView, PaintsEverySectionInLightAndDark)
{
    for (uint32_t row : { 0u, 1u })
    {
        ModuleEditor editor;
        fillEverySection(editor.patch);
        NOEAdvancedViewComponent view(editor);
        Themed themed(view, makeColourScheme(row, 6));
        view.setSize(1100, 900);
        view.patchChanged(everythingChanged());
        view.selectModule({ METAPATCH_SECTION_FX, 1 });
        float levels[32] = {};
        for (int m = 0; m < 12; ++m)
            levels[m] = (float) (m % 4) / 3.0f;
        synth_feedback_t feedback{};
        feedback.mappingLevels = levels;
        view.updateRealtimeFeedback(feedback);
        const auto image = snapshot(view);
        saveForViewing(image, row == 0 ? "advanced-view-light" : "advanced-view-dark");

        // Column heading strip, a title bar, the focused panel's title bar and the panel body.
        EXPECT_EQ(pixel(image, 200, 2), themed.colour(accentColourId).getARGB());
        const auto* osc = view.oscillatorColumn.getPanel(0);
        const auto at = osc->getScreenPosition() - view.getScreenPosition();
        EXPECT_EQ(pixel(image, at.x + 150, at.y + 1), themed.colour(lightAccentColourId).getARGB());
        const auto* fx = view.effectColumn.getPanel(1);
        const auto fxAt = fx->getScreenPosition() - view.getScreenPosition();
        EXPECT_EQ(pixel(image, fxAt.x + 150, fxAt.y + 10), themed.colour(accentColourId).getARGB());
        EXPECT_EQ(pixel(image, 1090, 300), themed.colour(backgroundColourId).getARGB());
    }
}
} // namespace
