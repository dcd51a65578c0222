// The matrix view and the bank list headless: layout metrics, the Main/Alt
// toggle, change sets, the widget factories; bank rows, drops, drags out and
// the swatch colours.
#include "editor_test_support.h"
#include "module_view_test_support.h"
#include "ui/components/NOEBankComponent.h"
#include "ui/components/NOEParamKnob.h"
#include "ui/components/NOESimpleViewComponent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace editor_test;

TEST(NOESimpleView, MetricsAtTwoSizes)
{
    struct Case
    {
        int W, H;
        NOESimpleViewComponent::Metrics m;
    } cases[] = {
        { 1000, 700, { 700, 16, 595, 105, 59, 18, 6, 210, 490, 494, 122, 123, 30, 87, 150, 52, 360, 153 } },
        { 981, 466, { 700, 16, 396, 105, 39, 18, 6, 210, 490, 315, 122, 78, 19, 53, 140, 35, 350, 116 } },
        // Too small: the minimum layout, centred, reaching outside the view.
        { 300, 200, { 700, 16, 260, 105, 32, 18, 6, 210, 490, 186, 122, 46, 16, 24, -200, -30, 10, 44 } },
    };
    for (const auto& c : cases)
    {
        const auto m = NOESimpleViewComponent::computeMetrics(c.W, c.H);
        const int got[] = { m.LW, m.M, m.LH, m.HW, m.HH, m.HL, m.G, m.LC, m.GW, m.GH, m.CW, m.RH, m.CL, m.KH, m.X0, m.Y0, m.X1, m.Y1 };
        const int want[] = { c.m.LW, c.m.M,  c.m.LH, c.m.HW, c.m.HH, c.m.HL, c.m.G,  c.m.LC, c.m.GW,
                             c.m.GH, c.m.CW, c.m.RH, c.m.CL, c.m.KH, c.m.X0, c.m.Y0, c.m.X1, c.m.Y1 };
        for (size_t i = 0; i < std::size(got); ++i)
            EXPECT_EQ(got[i], want[i]) << c.W << "x" << c.H << " metric " << i;
    }
}

TEST(NOESimpleView, WidgetsSitInTheirCells)
{
    FakeEditor editor;
    NOESimpleViewComponent view(editor);
    Themed themed(view);
    view.setSize(1000, 700);
    // Header: volume, semitone, fine tune, tuning.
    EXPECT_EQ(view.patchWidgets[0]->getBounds(), juce::Rectangle<int>(166, 52, 73, 59));
    EXPECT_EQ(view.patchWidgets[3]->coords.param, 6);
    EXPECT_EQ(view.patchLabels[2]->getBounds(), juce::Rectangle<int>(360, 111, 105, 18));
    EXPECT_EQ(view.altToggle.getBounds(), juce::Rectangle<int>(745, 52, 105, 44));
    // Timbre at (0, 0); Source 2 (parameter 12) at (1, 3); the morph at (0, 3).
    EXPECT_EQ(view.mainMacros[0]->getBounds(), juce::Rectangle<int>(360, 153, 122, 87));
    EXPECT_EQ(view.mainMacros[11]->coords.param, 12);
    EXPECT_EQ(view.mainMacros[11]->getBounds(), juce::Rectangle<int>(482, 153 + 369, 122, 87));
    EXPECT_EQ(view.altMacros[11]->getBounds(), view.mainMacros[11]->getBounds());
    EXPECT_EQ(view.macroLabels[6]->getBounds(), juce::Rectangle<int>(604, 153 + 123 + 87, 122, 30));
    EXPECT_EQ(view.morphKnob->getBounds(), juce::Rectangle<int>(360, 153 + 369, 122, 87));
    EXPECT_EQ(view.morphLabel->getBounds(), juce::Rectangle<int>(360, 153 + 369 + 87, 122, 30));
    EXPECT_EQ(view.morphLabel->text, "Morph");
    EXPECT_TRUE(dynamic_cast<NOEParamKnob&>(*view.mainMacros[0]).matrixStyle);
    // Factories give nothing for a parameter that does not exist.
    EXPECT_EQ(createParamComponent(editor, { METAPATCH_SECTION_GENERAL, 0, 30 }), nullptr);
    EXPECT_EQ(createParamLabel(editor, { METAPATCH_SECTION_GENERAL, 9, 0 }), nullptr);
}

TEST(NOESimpleView, ToggleShowsTheAlternateMatrixInTheComplementaryColour)
{
    for (uint32_t colour : { 0u, 3u })
    {
        FakeEditor editor;
        NOESimpleViewComponent view(editor);
        Themed themed(view);
        view.setSize(1000, 700);
        view.colourScheme = makeColourScheme(0, colour);
        view.updateMatrixColours();
        EXPECT_FALSE(view.altMacros[0]->isVisible());
        const auto mainAccent = view.morphKnob->findColour(accentColourId);

        view.altToggle.onClick();
        EXPECT_TRUE(editor.alternate);
        EXPECT_TRUE(view.altToggle.on);
        EXPECT_EQ(patchColourOf(view.lookAndFeel->getColourScheme()), 6); // grey and yellow both turn blue
        for (size_t i = 0; i < 14; ++i)
        {
            EXPECT_TRUE(view.altMacros[i]->isVisible());
            EXPECT_FALSE(view.mainMacros[i]->isVisible());
        }
        EXPECT_NE(view.morphKnob->findColour(accentColourId), mainAccent);
        EXPECT_EQ(view.altMacros[3]->findColour(accentColourId), view.morphKnob->findColour(accentColourId));

        view.altToggle.onClick();
        EXPECT_FALSE(view.altToggle.on);
        EXPECT_TRUE(view.mainMacros[0]->isVisible());
        EXPECT_EQ(view.morphKnob->findColour(accentColourId), mainAccent);
    }
}

TEST(NOESimpleView, ChangeSetsReachOnlyTheirMatrixAndIconsTakeTheValueColour)
{
    FakeEditor editor;
    NOESimpleViewComponent view(editor);
    Themed themed(view);
    view.setSize(1000, 700);
    view.patchChanged(everythingChanged());
    auto& mainKnob = dynamic_cast<NOEParamKnob&>(*view.mainMacros[0]);
    auto& altKnob = dynamic_cast<NOEParamKnob&>(*view.altMacros[0]);
    const uint8_t mainBefore = mainKnob.value;
    setByte(editor.patch, METAPATCH_SECTION_GENERAL, 6, 0, (uint8_t) (mainBefore + 20));
    setByte(editor.patch, METAPATCH_SECTION_GENERAL, 7, 0, 99);
    auto changes = nothingChanged();
    changes.modules[metapatch_module_index(METAPATCH_SECTION_GENERAL, 7)] = METAPATCH_CHANGE_ALL;
    view.patchChanged(changes);
    EXPECT_EQ(altKnob.value, 99);
    EXPECT_EQ(mainKnob.value, mainBefore);

    const auto value = themed.colour(valueColourId);
    EXPECT_EQ(view.iconColour, value.withAlpha((uint8_t) juce::roundToInt(value.getAlpha() * 0.6f)));
    const auto image = snapshot(view);
    saveForViewing(image, "matrix-view-light");
    // The EXCITE icon is drawn in that colour over the background.
    const auto m = view.metrics;
    const int FH = (int) (0.35f * (float) m.RH), I = std::max(8, FH) - 8;
    const int HWd = std::min(m.LW, m.LC) - 10, O = std::min(HWd, m.M + FH);
    const int iconX = m.X0 + HWd + m.M + 9 - O, iconY = m.Y0 + m.M + std::min(m.LH, 2 * m.M + m.HH + m.HL) + 5 + 4;
    bool tinted = false;
    for (int dy = 0; dy < I && !tinted; ++dy)
        for (int dx = 0; dx < I && !tinted; ++dx)
            tinted = image.getPixelAt(iconX + dx, iconY + dy) != themed.colour(backgroundColourId);
    EXPECT_TRUE(tinted);
}

// --- Bank list --------------------------------------------------------------------------------------

class FakeBank : public NOEBankComponentDelegate
{
public:
    NOEPatchNameRecord getPatchName(int row) override
    {
        NOEPatchNameRecord r{};
        if (row < 200)
        {
            const auto name = "Patch " + std::to_string(row + 1);
            std::memcpy(r.name, name.c_str(), name.size() + 1);
            r.colour = (uint8_t) (row % 11); // 9 and 10 are out of the palette
        }
        return r;
    }
    void selectPatch(int row) override
    {
        log.push_back("select " + std::to_string(row));
        if (selectLoads)
            current = row;
    }
    int getCurrentPatchIndex() override { return current; }
    void bankShowPopupMenuForPatch(int row, const juce::MouseEvent&) override
    {
        log.push_back("menu " + std::to_string(row));
    }
    void movePatch(int from, int to) override
    {
        log.push_back("move " + std::to_string(from) + " " + std::to_string(to));
        current = to;
    }
    juce::String dragPatchOut() override { return outPath; }

    std::vector<std::string> log;
    int current = 5;
    bool selectLoads = false; // a click makes the row the edited patch
    juce::String outPath = "/tmp/Patch 6.nvpatch";
};

struct Bank
{
    Bank() : bank(delegate, editor), themed(bank) { bank.setSize(220, 500); }
    FakeBank delegate;
    FakeEditor editor;
    NOEBankComponent bank;
    Themed themed;
};

TEST(NOEBank, DropsMoveTheDraggedPatch)
{
    struct Case
    {
        int source, boundary;
        const char* move; // empty: nothing
        int selected;
    } cases[] = {
        { 5, 9, "move 5 8", 8 }, { 5, 5, "", -1 },         { 5, 6, "", -1 },   { 5, 200, "move 5 199", 199 },
        { 199, 200, "", -1 },    { 5, 0, "move 5 0", 0 },   { -1, 3, "", -1 },  { 5, -1, "", -1 },
    };
    for (const auto& c : cases)
    {
        Bank b;
        b.delegate.current = c.source;
        b.bank.listBox.deselectAllRows();
        b.bank.dropAt(c.source, c.boundary);
        EXPECT_EQ(b.delegate.log.empty() ? "" : b.delegate.log.back(), c.move) << c.source << " at " << c.boundary;
        EXPECT_EQ(b.bank.listBox.getSelectedRow(), c.selected);
    }
}

TEST(NOEBank, DropPositionPicksTheNearestRowBoundary)
{
    Bank b;
    auto& list = b.bank.listBox;
    const int rh = list.getRowHeight();
    struct Case
    {
        int y, boundary;
    } cases[] = { { 0, 0 }, { rh / 2 - 1, 0 }, { rh / 2 + 1, 1 }, { 9 * rh - 3, 9 }, { 100000, 200 } };
    for (const auto& c : cases)
        EXPECT_EQ(list.boundaryAt({ 10, c.y }), c.boundary) << c.y;
    EXPECT_EQ(list.boundaryAt({ list.getWidth(), 10 }), -1);

    // The whole path: enter marks the row, the drop moves and clears it.
    juce::DragAndDropTarget::SourceDetails details(juce::var(5), &list, { 10, 9 * rh - 3 });
    EXPECT_TRUE(list.isInterestedInDragSource(details));
    list.itemDragEnter(details);
    EXPECT_EQ(b.bank.dropRow, 9);
    list.itemDropped(details);
    EXPECT_EQ(b.bank.dropRow, -1);
    ASSERT_EQ(b.delegate.log.size(), 1u); // one move: one undo step
    EXPECT_EQ(b.delegate.log[0], "move 5 8");

    // Only drags from this list are taken; disabled, a drop only clears the mark.
    juce::Component stranger;
    EXPECT_FALSE(list.isInterestedInDragSource({ juce::var(5), &stranger, { 0, 0 } }));
    b.bank.setEnabled(false);
    list.itemDragEnter(details);
    EXPECT_EQ(b.bank.dropRow, -1);
    list.itemDropped(details);
    EXPECT_EQ(b.delegate.log.size(), 1u);
}

TEST(NOEBank, ClicksDragsAndFilesGoThroughTheDelegate)
{
    Bank b;
    auto& list = b.bank.listBox;
    b.bank.listBoxItemClicked(3, mouseEvent(list, { 10, 10 }));
    b.bank.listBoxItemClicked(4, mouseEvent(list, { 10, 10 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(b.delegate.log, (std::vector<std::string>{ "select 3", "select 4", "menu 4" }));

    const auto saved = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys::leftButtonModifier;
    juce::SparseSet<int> rows;
    rows.addRange({ 5, 6 });
    EXPECT_EQ((int) b.bank.getDragSourceDescription(rows), 5);
    juce::SparseSet<int> other;
    other.addRange({ 4, 5 });
    EXPECT_TRUE(b.bank.getDragSourceDescription(other).isVoid());
    rows.addRange({ 7, 8 });
    EXPECT_TRUE(b.bank.getDragSourceDescription(rows).isVoid());
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_TRUE(b.bank.getDragSourceDescription(other).isVoid());
    juce::ModifierKeys::currentModifiers = saved;

    juce::StringArray files;
    bool canMove = false;
    EXPECT_TRUE(b.bank.shouldDropFilesWhenDraggedExternally({ juce::var(5), &list, {} }, files, canMove));
    EXPECT_EQ(files, juce::StringArray("/tmp/Patch 6.nvpatch"));
    EXPECT_TRUE(canMove);
    files.clear();
    EXPECT_FALSE(b.bank.shouldDropFilesWhenDraggedExternally({ juce::var(4), &list, {} }, files, canMove));
    b.delegate.outPath = {};
    EXPECT_FALSE(b.bank.shouldDropFilesWhenDraggedExternally({ juce::var(5), &list, {} }, files, canMove));
    EXPECT_TRUE(files.isEmpty());

    b.bank.setEnabled(false);
    b.delegate.log.clear();
    b.bank.listBoxItemClicked(3, mouseEvent(list, { 10, 10 }));
    EXPECT_TRUE(b.delegate.log.empty());
}

TEST(NOEBank, RowsPaintSwatchesInTheLightPaletteAndTagTheCurrentPatch)
{
    Bank b;
    b.themed.lookAndFeel->setColourScheme(makeColourScheme(1, 6)); // dark: swatches stay light
    b.bank.sendLookAndFeelChange();
    const int h = 22, w = 200;
    for (int row : { 3, 5, 9, 10 })
    {
        juce::Image image(juce::Image::ARGB, w, h, true);
        juce::Graphics g(image);
        b.bank.paintListBoxItem(row, g, w, h, false);
        const int c = row % 11 < 9 ? row % 11 : 0;
        EXPECT_EQ(pixel(image, 5, h - 5), NOEAccentPalette[0][c][2]) << row;
        const bool tagged = row == b.delegate.current;
        EXPECT_EQ(pixel(image, w - h + (h - 24) / 2 - 4 + 12, 5) ==
                      b.themed.colour(lightAccentColourId).getARGB(),
                  tagged)
            << row;
    }
    b.bank.setDropRow(5);
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    b.bank.paintListBoxItem(5, g, w, h, false);
    EXPECT_EQ(pixel(image, w / 2, 1), b.themed.colour(outlineColourId).getARGB());
    saveForViewing(snapshot(b.bank), "bank-list-dark");
}
} // namespace

// A row under the pointer tells the status bar its slot, its name and what a
// click and a right-click do (the edited patch's row also the drag); leaving
// the rows, or the list being disabled under the pointer, takes it down.
TEST(NOEBank, RowsTellTheStatusBarWhatTheyAre)
{
    const std::string click = "Click to load this patch; right-click to load it and open its menu (Rename, Save, "
                              "Reset, Import, Export).";
    const std::string drag = " Drag it to another slot, or out of the window to make a patch file.";
    Bank b;
    auto& list = b.bank.listBox;
    const int rh = list.getRowHeight();
    struct Case
    {
        int y;             // in the list, scrolled to the top
        const char* shown; // the status line; empty: taken down
    };
    const std::string row1 = "status Patch #1: Patch 1 | " + click;
    const std::string row6 = "status Patch #6: Patch 6 | " + click + drag; // the edited patch
    const Case cases[] = { { 2, row1.c_str() }, { rh - 1, "" /* same row: nothing new */ },
                           { 5 * rh + 3, row6.c_str() }, { 100000, "clear" } };
    for (const auto& c : cases)
    {
        b.editor.log.clear();
        b.bank.mouseMove(mouseEvent(list, { 10.0f, (float) c.y }, {}));
        EXPECT_EQ(b.editor.log.empty() ? "" : b.editor.log.back(), c.shown) << c.y;
    }

    // A click loads the row under the pointer: its help now speaks of the drag.
    b.delegate.selectLoads = true;
    b.bank.mouseMove(mouseEvent(list, { 10.0f, 2.0f }, {}));
    b.editor.log.clear();
    b.bank.listBoxItemClicked(0, mouseEvent(list, { 10.0f, 2.0f }));
    EXPECT_EQ(b.editor.log, (std::vector<std::string>{ "status Patch #1: Patch 1 | " + click + drag }));

    // Slot 200, scrolled to the bottom; a name-less slot shows only its number.
    list.scrollToEnsureRowIsOnscreen(199);
    const auto bottom = list.getRowPosition(199, true);
    b.editor.log.clear();
    b.bank.mouseMove(mouseEvent(list, bottom.getCentre().toFloat(), {}));
    ASSERT_FALSE(b.editor.log.empty());
    EXPECT_EQ(b.editor.log.back(), "status Patch #200: Patch 200 | " + click);
    EXPECT_EQ(b.bank.hoverTitle(200), "Patch #201"); // past the bank: no name

    // Leaving the list takes the help down; so does a dialog disabling it.
    b.editor.log.clear();
    b.bank.mouseExit(mouseEvent(list, { 10.0f, -5.0f }, {}));
    EXPECT_EQ(b.editor.log, (std::vector<std::string>{ "clear" }));
    b.bank.mouseMove(mouseEvent(list, bottom.getCentre().toFloat(), {}));
    b.editor.log.clear();
    b.bank.setEnabled(false);
    EXPECT_EQ(b.editor.log, (std::vector<std::string>{ "clear" }));
    b.editor.log.clear();
    b.bank.mouseMove(mouseEvent(list, bottom.getCentre().toFloat(), {}));
    EXPECT_TRUE(b.editor.log.empty());
}
