// Palettes, colour ids, scheme values, appearance rows and typefaces, read
// back from the look-and-feel.
#include "editor_test_support.h"

#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

namespace
{
using namespace juce;

// FNV-1a over every palette value (base rows, then accent rows by patch
// colour), from the published tables: catches any mistyped entry.
TEST(NOEColours, PalettesMatchTheirPublishedChecksum)
{
    uint64_t h = 0xcbf29ce484222325ull;
    auto add = [&h](uint32_t v)
    {
        h ^= v;
        h *= 0x100000001b3ull;
    };
    for (const auto& row : NOEBasePalette)
        for (uint32_t v : row)
            add(v);
    for (const auto& row : NOEAccentPalette)
        for (const auto& colour : row)
            for (uint32_t v : colour)
                add(v);
    EXPECT_EQ(h, 0x7317d8c2ff2a9ba7ull);
}

// Each own colour id, by value, and the palette entry it shows.
struct OwnId
{
    int id;
    char palette; // 'A' accent, 'B' base
    int entry;
};
const OwnId ownIds[] = {
    { 0x0FEF2110, 'A', 0 }, { 0x0FEF2111, 'A', 1 }, { 0x0FEF2112, 'A', 2 },  { 0x0FEF2113, 'A', 3 },
    { 0x0FEF2114, 'A', 4 }, { 0x0FEF2115, 'A', 5 }, { 0x0FEF2116, 'A', 6 },  { 0x0FEF2117, 'A', 7 },
    { 0x0FEF2118, 'B', 0 }, { 0x0FEF2119, 'B', 1 }, { 0x0FEF211A, 'B', 2 },  { 0x0FEF211B, 'B', 3 },
    { 0x0FEF211C, 'B', 4 }, { 0x0FEF211D, 'B', 5 }, { 0x0FEF211E, 'B', 6 },  { 0x0FEF211F, 'B', 7 },
    { 0x0FEF2120, 'B', 8 }, { 0x0FEF2121, 'B', 9 }, { 0x0FEF2122, 'B', 10 }, { 0x0FEF2123, 'A', 8 },
    { 0x0FEF2134, 'A', 9 },
};

const OwnId juceIds[] = {
    { ResizableWindow::backgroundColourId, 'B', 0 },
    { Label::textColourId, 'B', 6 },
    { ComboBox::textColourId, 'B', 6 },
    { ComboBox::backgroundColourId, 'B', 0 },
    { ComboBox::arrowColourId, 'B', 3 },
    { ComboBox::outlineColourId, 'B', 2 },
    { ComboBox::focusedOutlineColourId, 'B', 2 },
    { PopupMenu::backgroundColourId, 'B', 0 },
    { PopupMenu::textColourId, 'B', 6 },
    { PopupMenu::headerTextColourId, 'B', 7 },
    { PopupMenu::highlightedBackgroundColourId, 'A', 2 },
    { PopupMenu::highlightedTextColourId, 'A', 3 },
    { Slider::rotarySliderOutlineColourId, 'B', 3 },
    { Slider::rotarySliderFillColourId, 'A', 7 },
    { Slider::thumbColourId, 'A', 6 },
    { Slider::textBoxTextColourId, 'B', 6 },
    { Slider::textBoxBackgroundColourId, 'B', 0 },
    { Slider::textBoxOutlineColourId, 'B', 3 },
    { TooltipWindow::textColourId, 'B', 6 },
    { TooltipWindow::outlineColourId, 'B', 3 },
    { TooltipWindow::backgroundColourId, 'B', 0 },
    { BubbleComponent::backgroundColourId, 'B', 0 },
    { BubbleComponent::outlineColourId, 'B', 2 },
    { ScrollBar::thumbColourId, 'B', 10 },
    { ListBox::backgroundColourId, 'B', 0 },
    { ListBox::outlineColourId, 'B', 2 },
    { ListBox::textColourId, 'B', 6 },
    { ToggleButton::tickColourId, 'B', 6 },
    { ToggleButton::tickDisabledColourId, 'B', 2 },
    { TextEditor::highlightColourId, 'A', 2 },
    { TextEditor::highlightedTextColourId, 'A', 3 },
    { TextEditor::backgroundColourId, 'B', 0 },
    { TextEditor::textColourId, 'B', 6 },
    { TextEditor::outlineColourId, 'B', 2 },
    { TextEditor::focusedOutlineColourId, 'A', 7 },
    { TextEditor::shadowColourId, 'B', 0 },
    { TextButton::buttonColourId, 'B', 0 },
    { TextButton::buttonOnColourId, 'B', 0 },
    { TextButton::textColourOffId, 'B', 6 },
    { TextButton::textColourOnId, 'B', 6 },
    { AlertWindow::textColourId, 'B', 6 },
    { AlertWindow::outlineColourId, 'A', 0 },
    { CaretComponent::caretColourId, 'A', 7 },
    { ProgressBar::backgroundColourId, 'A', 0 },
    { ProgressBar::foregroundColourId, 'A', 1 },
    { MidiKeyboardComponent::mouseOverKeyOverlayColourId, 'A', 2 },
    { MidiKeyboardComponent::keyDownOverlayColourId, 'A', 2 },
    { KeyboardComponentBase::upDownButtonBackgroundColourId, 'A', 4 },
    { KeyboardComponentBase::upDownButtonArrowColourId, 'A', 5 },
};

uint32_t expected(const OwnId& id, int row, int colour)
{
    return id.palette == 'A' ? NOEAccentPalette[row][colour][id.entry] : NOEBasePalette[row][id.entry];
}

TEST(NOEColours, EveryColourIdOfEverySchemeReadsItsPaletteEntry)
{
    auto lookAndFeel = createLookAndFeel(0);
    for (int row = 0; row < 4; ++row)
        for (int colour = 0; colour < 9; ++colour)
        {
            lookAndFeel->setColourScheme(makeColourScheme((uint32_t) row, (uint32_t) colour));
            for (const auto& id : ownIds)
                ASSERT_EQ(lookAndFeel->findColour(id.id).getARGB(), expected(id, row, colour))
                    << std::hex << id.id << std::dec << " row " << row << " colour " << colour;
            for (const auto& id : juceIds)
                ASSERT_EQ(lookAndFeel->findColour(id.id).getARGB(), expected(id, row, colour))
                    << std::hex << id.id << std::dec << " row " << row << " colour " << colour;
            // The alert box paints its own background: the window stays clear.
            ASSERT_EQ(lookAndFeel->findColour(AlertWindow::backgroundColourId).getAlpha(), 0);
        }
}

TEST(NOEColours, TellingPaletteValues)
{
    struct Case
    {
        int row, colour, id;
        uint32_t argb;
    } cases[] = {
        { 0, 3, accentTextColourId, 0xFF000000 },      // yellow: black on accent
        { 0, 3, lightAccentTextColourId, 0xFF000000 }, // and on light accent
        { 1, 3, accentTextColourId, 0xFF000000 },
        { 0, 4, accentTextColourId, 0xFFFFFFFF },
        { 1, 0, backgroundColourId, 0xFF3A3A3A },
        { 1, 0, darkAccentColourId, 0xFF000000 },
        { 0, 6, accentColourId, 0xFF006D9D },
        { 2, 1, lightAccentColourId, 0xFFFF0000 },
        { 3, 3, lightAccentColourId, 0xFFFFFF00 },
        { 3, 8, complementaryFillColourId, 0xFFFFFF00 },
        { 1, 5, complementaryColourId, 0xFFFFAFE6 },
        { 3, 0, scrollbarThumbColourId, 0xFFFFFFFF },
    };
    for (const auto& c : cases)
    {
        auto lookAndFeel = createLookAndFeel(makeColourScheme((uint32_t) c.row, (uint32_t) c.colour));
        EXPECT_EQ(lookAndFeel->findColour(c.id).getARGB(), c.argb) << c.row << " " << c.colour << " " << c.id;
    }
}

TEST(NOEColours, SchemeValueIsStoredWholeAndOutOfTableBytesClamp)
{
    struct Case
    {
        NOEColourScheme scheme;
        int row, colour;
    } cases[] = {
        { makeColourScheme(1, 7), 1, 7 },
        { makeColourScheme(0, 0), 0, 0 },
        { makeColourScheme(9, 2), 3, 2 },           // row above 3
        { makeColourScheme(2, 200), 2, 8 },         // patch colour from a garbled byte
        { 0xFFFFFFFFFFFFFFFFull, 3, 8 },
    };
    auto lookAndFeel = createLookAndFeel(0);
    for (const auto& c : cases)
    {
        lookAndFeel->setColourScheme(c.scheme);
        EXPECT_EQ(lookAndFeel->getColourScheme(), c.scheme);
        EXPECT_EQ(lookAndFeel->findColour(accentColourId).getARGB(), NOEAccentPalette[c.row][c.colour][0]);
        EXPECT_EQ(lookAndFeel->findColour(textColourId).getARGB(), NOEBasePalette[c.row][6]);
    }
}

TEST(NOEColours, AlternateColourMap)
{
    const int expectedMap[] = { 6, 4, 7, 6, 1, 8, 3, 2, 5 };
    for (int c = 0; c < 9; ++c)
        EXPECT_EQ(alternatePatchColour(c), expectedMap[c]) << c;
    EXPECT_EQ(alternatePatchColour(-3), 6);
    EXPECT_EQ(alternatePatchColour(250), 5);
}

TEST(NOEColours, AppearanceSettingToSchemeRow)
{
    struct Case
    {
        int appearance;
        bool dark;
        int row;
    } cases[] = {
        { 1, true, 0 },  { 2, false, 1 }, { 3, true, 2 },  { 4, false, 3 }, // explicit rows ignore the system
        { 0, false, 0 }, { 0, true, 1 },                                      // automatic
        { 5, true, 1 },  { 7, false, 0 }, { -1, true, 1 }, { 1000, false, 0 }, // anything else is automatic
    };
    for (const auto& c : cases)
        EXPECT_EQ(schemeRowForAppearance(c.appearance, c.dark), c.row) << c.appearance << " " << c.dark;
}

TEST(NOEColours, TypefaceStyleResolution)
{
    auto lookAndFeel = createLookAndFeel(0);
    const auto sans = Font::getDefaultSansSerifFontName();
    struct Case
    {
        String name, style;
        Typeface::Ptr expected;
    } cases[] = {
        { sans, "Regular", NOELookAndFeel::latoRegular() },
        { sans, "Bold", NOELookAndFeel::latoBold() },
        { sans, "Italic", NOELookAndFeel::latoItalic() },
        { sans, "Oblique", NOELookAndFeel::latoItalic() },
        { sans, "Bold Italic", NOELookAndFeel::latoBoldItalic() },
        { sans, "Bold Oblique", NOELookAndFeel::latoBoldItalic() },
    };
    for (const auto& c : cases)
    {
        Font font(c.name, c.style, 14.0f);
        EXPECT_EQ(lookAndFeel->getTypefaceForFont(font).get(), c.expected.get()) << c.style;
    }
    EXPECT_EQ(NOELookAndFeel::latoBold()->getName(), "Lato");
    EXPECT_EQ(NOELookAndFeel::latoBold()->getStyle(), "Bold");
    EXPECT_EQ(NOELookAndFeel::latoBoldItalic()->getStyle(), "Bold Italic");

    // An explicit family is never replaced by Lato.
    for (auto* style : { "Regular", "Bold" })
    {
        Font font("Lucida Grande", style, 14.0f);
        auto typeface = lookAndFeel->getTypefaceForFont(font);
        for (auto lato : { NOELookAndFeel::latoRegular(), NOELookAndFeel::latoBold() })
            EXPECT_NE(typeface.get(), lato.get()) << style;
    }
}
} // namespace
