// The look-and-feel's drawing and metrics, painted headless into images.
#include "editor_test_support.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

juce::Image paintInto(int w, int h, const std::function<void(juce::Graphics&)>& draw)
{
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

int countColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            if (std::abs(p.getRed() - colour.getRed()) <= tolerance &&
                std::abs(p.getGreen() - colour.getGreen()) <= tolerance &&
                std::abs(p.getBlue() - colour.getBlue()) <= tolerance && p.getAlpha() > 0)
                ++n;
        }
    return n;
}

TEST(NOELookAndFeel, Metrics)
{
    auto lookAndFeel = createLookAndFeel(0);
    EXPECT_EQ(lookAndFeel->getAlertWindowButtonHeight(), 32);
    EXPECT_EQ(lookAndFeel->getDefaultMenuBarHeight(), 24);
    EXPECT_EQ(lookAndFeel->getPopupMenuBorderSize(), 2);

    struct Font
    {
        juce::Font font;
        float height;
        bool bold;
        float kerning;
    } fonts[] = {
        { lookAndFeel->getAlertWindowTitleFont(), 16.0f, true, -0.03f },
        { lookAndFeel->getAlertWindowMessageFont(), 15.0f, false, -0.02f },
        { lookAndFeel->getPopupMenuFont(), 14.0f, true, -0.03f },
    };
    for (const auto& f : fonts)
    {
        EXPECT_FLOAT_EQ(f.font.getHeight(), f.height);
        EXPECT_EQ(f.font.isBold(), f.bold);
        EXPECT_FLOAT_EQ(f.font.getExtraKerningFactor(), f.kerning);
    }

    juce::TextButton button("Save");
    const std::pair<int, float> buttonFonts[] = { { 5, 4.8f }, { 20, 12.0f }, { 40, 15.0f } };
    for (auto [height, expected] : buttonFonts)
        EXPECT_FLOAT_EQ(lookAndFeel->getTextButtonFont(button, height).getHeight(), expected) << height;
    juce::ComboBox box;
    box.setSize(100, 40);
    EXPECT_FLOAT_EQ(lookAndFeel->getComboBoxFont(box).getHeight(), 16.0f);
    box.setSize(100, 20);
    EXPECT_FLOAT_EQ(lookAndFeel->getComboBoxFont(box).getHeight(), 12.0f);
}

TEST(NOELookAndFeel, TextButtonWidthMargin)
{
    auto lookAndFeel = createLookAndFeel(0);
    juce::TextButton button("Randomize");
    for (int height : { 12, 13, 14, 20 })
    {
        const auto font = lookAndFeel->getTextButtonFont(button, height);
        const int text = (int) std::ceil(font.getStringWidthFloat("Randomize"));
        EXPECT_EQ(lookAndFeel->getTextButtonWidthToFitText(button, height), text + (height >= 14 ? height : 10))
            << height;
    }
}

TEST(NOELookAndFeel, AlertBoxCornerAndLine)
{
    const std::tuple<int, int, int, int> cases[] = {
        { 300, 200, 10, 2 }, { 399, 1000, 10, 2 }, { 600, 800, 15, 3 }, { 1000, 1000, 25, 6 }, { 0, 0, 10, 2 },
    };
    for (auto [w, h, corner, line] : cases)
    {
        EXPECT_EQ(NOELookAndFeel::alertCornerSize(w, h), corner) << w << "x" << h;
        EXPECT_EQ(NOELookAndFeel::alertLineWidth(w, h), line) << w << "x" << h;
    }
}

TEST(NOELookAndFeel, PopupMenuItems)
{
    auto lookAndFeel = createLookAndFeel(makeColourScheme(0, 1));
    const auto text = lookAndFeel->findColour(juce::PopupMenu::textColourId);
    const auto highlight = lookAndFeel->findColour(juce::PopupMenu::highlightedBackgroundColourId);
    const auto highlightText = lookAndFeel->findColour(juce::PopupMenu::highlightedTextColourId);
    const int w = 200, h = 24;

    // A disabled item draws its text at half alpha; a highlighted disabled one keeps the highlight.
    auto maxAlpha = [](const juce::Image& image)
    {
        int alpha = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                alpha = std::max(alpha, (int) image.getPixelAt(x, y).getAlpha());
        return alpha;
    };
    const auto active = paintInto(w, h, [&](juce::Graphics& g)
                                  { lookAndFeel->drawPopupMenuItem(g, { 0, 0, w, h }, false, true, false, false,
                                                                   false, "Item", {}, nullptr, nullptr); });
    const auto inactive = paintInto(w, h, [&](juce::Graphics& g)
                                    { lookAndFeel->drawPopupMenuItem(g, { 0, 0, w, h }, false, false, false, false,
                                                                     false, "Item", {}, nullptr, nullptr); });
    EXPECT_EQ(maxAlpha(active), 255);
    EXPECT_NEAR(maxAlpha(inactive), 128, 1);
    EXPECT_GT(countColour(active, { 0, 0, w, h }, text), 5);

    const auto highlighted = paintInto(w, h, [&](juce::Graphics& g)
                                       { lookAndFeel->drawPopupMenuItem(g, { 0, 0, w, h }, false, false, true, false,
                                                                        false, "Item", {}, nullptr, nullptr); });
    EXPECT_EQ(pixel(highlighted, 100, 12), highlight.getARGB());
    EXPECT_EQ(pixel(highlighted, 100, 0), 0u); // one pixel above the highlight stays clear

    // Ticked with a sub-menu: the check at the left, the triangle at the right.
    const auto both = paintInto(w, h, [&](juce::Graphics& g)
                                { lookAndFeel->drawPopupMenuItem(g, { 0, 0, w, h }, false, true, true, true, true,
                                                                 "", {}, nullptr, nullptr); });
    EXPECT_GT(countColour(both, { 6, 0, 14, h }, highlightText, 40), 3);
    EXPECT_GT(countColour(both, { w - 16, 0, 12, h }, highlightText, 40), 3);
    EXPECT_EQ(countColour(both, { 30, 0, 130, h }, highlightText, 40), 0);

    // A separator: a dark row then a light row, in the middle.
    const auto separator = paintInto(w, 10, [&](juce::Graphics& g)
                                     { lookAndFeel->drawPopupMenuItem(g, { 0, 0, w, 10 }, true, true, false, false,
                                                                      false, {}, {}, nullptr, nullptr); });
    EXPECT_EQ(separator.getPixelAt(100, 4).getAlpha(), 51);
    EXPECT_EQ(separator.getPixelAt(100, 5).getAlpha(), 102);
    EXPECT_EQ(separator.getPixelAt(100, 6).getAlpha(), 0);
    EXPECT_EQ(separator.getPixelAt(4, 4).getAlpha(), 0);
}

TEST(NOELookAndFeel, ComboBoxOutlineAndArrow)
{
    juce::ComboBox box;
    Themed themed(box, makeColourScheme(1, 3));
    box.setSize(120, 24);
    const auto image = paintInto(120, 24, [&](juce::Graphics& g)
                                 { themed.lookAndFeel->drawComboBox(g, 120, 24, false, 0, 0, 0, 0, box); });
    EXPECT_EQ(pixel(image, 60, 12), themed.colour(juce::ComboBox::backgroundColourId).getARGB());
    EXPECT_EQ(pixel(image, 60, 1), themed.colour(juce::ComboBox::outlineColourId).getARGB());
    // The arrow at alpha 230 over the background.
    const auto arrow = image.getPixelAt(107, 11);
    const auto expected = themed.colour(juce::ComboBox::backgroundColourId)
                              .overlaidWith(themed.colour(juce::ComboBox::arrowColourId).withAlpha((juce::uint8) 230));
    EXPECT_NEAR(arrow.getRed(), expected.getRed(), 2);
    EXPECT_NEAR(arrow.getBlue(), expected.getBlue(), 2);

    juce::Label label;
    themed.lookAndFeel->positionComboBoxText(box, label);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(1, 1, 95, 22));
}

TEST(NOELookAndFeel, MenuBarItemColoursByState)
{
    auto lookAndFeel = createLookAndFeel(makeColourScheme(0, 5));
    juce::MenuBarComponent bar;
    const std::pair<bool, bool> states[] = { { false, false }, { true, false }, { false, true } };
    const int expected[] = { darkAccentColourId, accentColourId, lightAccentColourId };
    for (int i = 0; i < 3; ++i)
    {
        const auto image = paintInto(60, 24, [&](juce::Graphics& g)
                                     { lookAndFeel->drawMenuBarItem(g, 60, 24, 0, "", states[i].first,
                                                                    states[i].second, false, bar); });
        EXPECT_EQ(pixel(image, 30, 12), lookAndFeel->findColour(expected[i]).getARGB()) << i;
        EXPECT_EQ(pixel(image, 1, 12), 0u) << i;
    }
}

TEST(NOELookAndFeel, TextEditorHasNoOutlineWithoutFocus)
{
    for (bool readOnly : { false, true })
    {
        juce::TextEditor editor;
        Themed themed(editor, makeColourScheme(0, 2));
        editor.setReadOnly(readOnly);
        editor.setSize(100, 24);
        const auto image = paintInto(100, 24, [&](juce::Graphics& g)
                                     { themed.lookAndFeel->drawTextEditorOutline(g, 100, 24, editor); });
        EXPECT_EQ(countColour(image, { 0, 0, 100, 24 }, themed.colour(lightAccentColourId)), 0);
    }
}
} // namespace
