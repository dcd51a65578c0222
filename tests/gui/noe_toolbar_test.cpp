// Toolbar button, toolbar knob and the glyph cache.
#include "editor_test_support.h"
#include "ui/components/NOEIconFont.h"
#include "ui/components/NOEToolbarButton.h"
#include "ui/components/NOEToolbarKnob.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;

// JUCE's string hash over code points, written out (wrapping).
juce::int64 hashOf(const juce::String& s)
{
    uint64_t h = 0;
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        h = h * 101u + (uint64_t) p.getAndAdvance();
    return (juce::int64) h;
}

TEST(NOEIconFont, GlyphCacheKey)
{
    const auto check = juce::String::charToString((juce::juce_wchar) 0xF00C);
    struct Case
    {
        int pixelSize;
        uint32_t argb;
        const char* suffix;
    } cases[] = { { 24, 0xFF000000u, "@24@ff000000" }, { 7, 0x0000ABCDu, "@7@abcd" }, { 128, 0u, "@128@0" } };
    for (const auto& c : cases)
    {
        const auto name = NOEIconFont::glyphCacheName(check, c.pixelSize, c.argb);
        EXPECT_EQ(name, check + c.suffix);
        EXPECT_EQ(NOEIconFont::glyphCacheKey(check, c.pixelSize, c.argb), hashOf(name));
    }
}

int countPixels(const juce::Image& image, uint32_t argb)
{
    int n = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            n += image.getPixelAt(x, y).getARGB() == argb;
    return n;
}

TEST(NOEIconFont, GlyphImagesAreRenderedOncePerSizeAndColour)
{
    const auto glyph = juce::String::charToString((juce::juce_wchar) 0xF025); // headphones
    const uint32_t red = 0xFFFF0000u, blue = 0xFF0000FFu;
    for (auto [size, colour] : { std::pair{ 11.0f, red }, std::pair{ 13.0f, red }, std::pair{ 11.0f, blue } })
        juce::ImageCache::getFromHashCode(NOEIconFont::glyphCacheKey(glyph, (int) (size * 2.0f), colour)) = {};

    juce::Image target(juce::Image::ARGB, 40, 40, true);
    juce::Graphics g(target);
    NOEIconFont::drawIcon(g, glyph, red, 0, 0, 40, 40, 11.0f, 2.0f);
    const auto first = juce::ImageCache::getFromHashCode(NOEIconFont::glyphCacheKey(glyph, 22, red));
    ASSERT_TRUE(first.isValid());
    EXPECT_GE(first.getWidth(), 22);
    EXPECT_EQ(first.getWidth(), first.getHeight());
    EXPECT_GT(countPixels(first, red), 20);
    EXPECT_GT(countPixels(target, red), 5);

    // The same glyph, size and colour reuses the image; another size or colour makes a new one.
    NOEIconFont::drawIcon(g, glyph, red, 0, 0, 40, 40, 11.0f, 2.0f);
    const auto again = juce::ImageCache::getFromHashCode(NOEIconFont::glyphCacheKey(glyph, 22, red));
    EXPECT_EQ(again.getPixelData(), first.getPixelData());
    NOEIconFont::drawIcon(g, glyph, red, 0, 0, 40, 40, 13.0f, 2.0f);
    NOEIconFont::drawIcon(g, glyph, blue, 0, 0, 40, 40, 11.0f, 2.0f);
    const auto bigger = juce::ImageCache::getFromHashCode(NOEIconFont::glyphCacheKey(glyph, 26, red));
    const auto other = juce::ImageCache::getFromHashCode(NOEIconFont::glyphCacheKey(glyph, 22, blue));
    ASSERT_TRUE(bigger.isValid());
    ASSERT_TRUE(other.isValid());
    EXPECT_NE(bigger.getPixelData(), first.getPixelData());
    EXPECT_NE(other.getPixelData(), first.getPixelData());
    EXPECT_GT(countPixels(other, blue), 20);
    EXPECT_EQ(countPixels(other, red), 0);
}

TEST(NOEIconFont, AudioGlyphs)
{
    NOEAudioIconHelper icons;
    EXPECT_TRUE(icons.hasGlyph(0xF158));
    EXPECT_FALSE(icons.getGlyphPath(0xF158).isEmpty());
    EXPECT_TRUE(icons.getGlyphPath(0xF00C).isEmpty());
    EXPECT_NE(NOEAudioIconHelper::glyphCacheName(0xF158, 24, 0xFF000000u),
              NOEIconFont::glyphCacheName(juce::String::charToString((juce::juce_wchar) 0xF158), 24, 0xFF000000u));

    juce::Image target(juce::Image::ARGB, 32, 32, true);
    juce::Graphics g(target);
    icons.drawIcon(g, 0xF158, 0xFF00FF00u, 0, 0, 32, 32, 48, 2.0f);
    // A ring: the centre pixel is clear (between the pins), the rim is drawn.
    EXPECT_EQ(target.getPixelAt(16, 12).getAlpha(), 0);
    EXPECT_EQ(target.getPixelAt(16, 26).getARGB(), 0xFF00FF00u);
    EXPECT_EQ(target.getPixelAt(5, 16).getARGB(), 0xFF00FF00u);
    icons.drawIcon(g, 0xF00C, 0xFF00FF00u, 0, 0, 32, 32, 48, 2.0f); // unknown: nothing, no crash
}

struct ToolbarFixture : ::testing::Test
{
    FakeEditor editor;
    std::vector<std::string> calls;

    void wire(NOEToolbarButton& b)
    {
        b.name = "Undo";
        b.description = "Undo the last change";
        b.onClick = [this] { calls.push_back("click"); };
        b.onPress = [this] { calls.push_back("press"); };
        b.onRelease = [this](const juce::MouseEvent&) { calls.push_back("release"); };
    }
};

TEST_F(ToolbarFixture, ButtonCallbackSequences)
{
    struct Case
    {
        const char* name;
        bool triggerOnDown;
        juce::Point<float> up;
        std::vector<std::string> calls;
    } cases[] = {
        { "click", false, { 5, 5 }, { "press", "release", "click" } },
        { "released outside", false, { 40, 5 }, { "press", "release" } },
        { "on press", true, { 5, 5 }, { "press", "click", "release" } },
    };
    for (const auto& c : cases)
    {
        calls.clear();
        NOEToolbarButton button(editor);
        wire(button);
        button.setSize(32, 32);
        button.triggerOnMouseDown = c.triggerOnDown;
        button.mouseDown(mouseEvent(button, { 5, 5 }));
        EXPECT_TRUE(button.pressed);
        button.mouseDrag(mouseEvent(button, c.up, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
        EXPECT_EQ(button.hover, button.getLocalBounds().contains(c.up.toInt())) << c.name;
        button.mouseUp(mouseEvent(button, c.up, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
        EXPECT_FALSE(button.pressed);
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(ToolbarFixture, DisabledButtonIgnoresTheMouse)
{
    juce::Component parent;
    NOEToolbarButton button(editor);
    parent.addAndMakeVisible(button);
    wire(button);
    button.setSize(32, 32);
    parent.setEnabled(false);
    button.mouseEnter(mouseEvent(button, { 5, 5 }));
    button.mouseDown(mouseEvent(button, { 5, 5 }));
    button.mouseUp(mouseEvent(button, { 5, 5 }));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(editor.log.empty());
    EXPECT_FALSE(button.hover);
}

TEST_F(ToolbarFixture, ADisabledButtonStillExplainsItself)
{
    juce::Component parent;
    NOEToolbarButton button(editor);
    parent.addAndMakeVisible(button);
    wire(button);
    button.setSize(32, 32);

    // Disabled by itself (nothing to redo): the help, no highlight, no click.
    button.setEnabled(false);
    button.mouseEnter(mouseEvent(button, { 5, 5 }));
    EXPECT_EQ(editor.log, (std::vector<std::string> { "status Undo | Undo the last change" }));
    EXPECT_EQ(editor.statusOwner, &button);
    EXPECT_FALSE(button.hover);
    button.mouseDown(mouseEvent(button, { 5, 5 }));
    button.mouseUp(mouseEvent(button, { 5, 5 }));
    EXPECT_TRUE(calls.empty());
    button.mouseExit(mouseEvent(button, { 40, 5 }));
    EXPECT_EQ(editor.log.back(), "clear");
    EXPECT_EQ(editor.statusOwner, nullptr);

    // Enabled and hovered, then disabled by its own last click: the help stays.
    editor.log.clear();
    button.setEnabled(true);
    button.mouseEnter(mouseEvent(button, { 5, 5 }));
    EXPECT_TRUE(button.hover);
    button.setEnabled(false);
    EXPECT_FALSE(button.hover);
    EXPECT_EQ(editor.log, (std::vector<std::string> { "status Undo | Undo the last change" }));
    EXPECT_EQ(editor.statusOwner, &button);

    // A dialog disables the editor around it: the help goes.
    parent.setEnabled(false);
    EXPECT_EQ(editor.log.back(), "clear");
    EXPECT_EQ(editor.statusOwner, nullptr);
    editor.log.clear();
    button.mouseEnter(mouseEvent(button, { 5, 5 }));
    EXPECT_TRUE(editor.log.empty());
}

TEST_F(ToolbarFixture, ButtonBodyAndForegroundColours)
{
    // Sampled: the corner (surround), the body just inside it, and for a text button the caption ink.
    struct Case
    {
        bool light, hover, pressed, on;
        int surround, body;
    } cases[] = {
        { false, false, false, false, darkAccentColourId, darkAccentColourId },
        { false, true, false, false, darkAccentColourId, lightAccentColourId },
        { false, true, true, false, darkAccentColourId, accentColourId },
        { false, false, false, true, darkAccentColourId, darkAccentTextColourId },
        { true, false, false, true, backgroundColourId, accentColourId },
        { true, true, false, false, backgroundColourId, lightAccentColourId },
    };
    for (const auto& c : cases)
    {
        NOEToolbarButton button(editor);
        Themed themed(button, makeColourScheme(0, 1));
        button.setSize(48, 32);
        button.lightSurroundings = c.light;
        button.hover = c.hover;
        button.pressed = c.pressed;
        button.on = c.on;
        button.mode = NOEToolbarButton::backgroundOnly;
        const auto image = snapshot(button);
        EXPECT_EQ(pixel(image, 0, 0), themed.colour(c.surround).getARGB());
        EXPECT_EQ(pixel(image, 24, 16), themed.colour(c.body).getARGB());
        EXPECT_EQ(pixel(image, 6, 3), themed.colour(c.body).getARGB());
    }
}

TEST_F(ToolbarFixture, ModesDrawTheirContent)
{
    for (int mode : { 0, 1, 2, 3, 7 })
    {
        NOEToolbarButton button(editor);
        Themed themed(button, makeColourScheme(1, 6));
        button.setSize(64, 32);
        button.mode = mode;
        button.fontAwesomeGlyphText = juce::String::charToString((juce::juce_wchar) 0xF0E2);
        button.caption = "MONO";
        button.label = "MODE";
        const auto image = snapshot(button);
        const auto ink = themed.colour(darkAccentTextColourId).getARGB();
        if (mode <= 2)
            EXPECT_GT(countPixels(image, ink), 10) << mode;
        else
            EXPECT_EQ(countPixels(image, themed.colour(darkAccentColourId).getARGB()), 64 * 32) << mode;
    }
}

// Knob drag law: each row drags from `start` through the offsets (pixels
// below the press point) and expects the callback values.
TEST_F(ToolbarFixture, KnobDragLaw)
{
    struct Case
    {
        const char* name;
        int start;
        bool shift;
        std::vector<int> offsets;
        std::vector<std::pair<int, bool>> reports;
    } cases[] = {
        { "one pixel per event", 100, false, { -1, -2, -3 }, { { 101, true }, { 102, false }, { 103, false } } },
        { "jump of 20", 100, false, { -20 }, { { 200, true } } },
        { "jump of 20 down", 100, false, { 20 }, { { 0, true } } },
        { "speed ramp", 100, false, { -5 }, { { 109, true } } }, // 5 pixels x 1.8
        { "shift is one step", 100, true, { -20, -40, 10 }, { { 101, true }, { 102, false }, { 101, false } } },
        { "top stays", 255, false, { -1, -5 }, {} },
        { "bottom stays", 0, false, { 3 }, {} },
        { "stuck then down", 255, false, { -1, 0, 5 }, { { 254, true }, { 245, false } } },
    };
    for (const auto& c : cases)
    {
        NOEToolbarKnob knob(editor);
        knob.setSize(32, 32);
        knob.setValue((uint8_t) c.start);
        std::vector<std::pair<int, bool>> reports;
        knob.onValueChange = [&reports](uint8_t v, bool begins) { reports.push_back({ v, begins }); };
        knob.mouseDown(mouseEvent(knob, { 16, 16 }));
        for (int offset : c.offsets)
        {
            const auto mods = c.shift ? juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier |
                                                           juce::ModifierKeys::shiftModifier)
                                      : juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
            knob.mouseDrag(mouseEvent(knob, { 16, 16.0f + (float) offset }, mods, { 16, 16 }));
        }
        EXPECT_EQ(reports, c.reports) << c.name;
        knob.mouseUp(mouseEvent(knob, { 16, 16 }));
        EXPECT_FALSE(knob.inGesture) << c.name;
        EXPECT_FALSE(knob.dragging) << c.name;
    }
}

TEST_F(ToolbarFixture, KnobSpeedFactor)
{
    const std::pair<int, float> cases[] = { { 0, 1.0f }, { 2, 1.0f }, { -2, 1.0f }, { 3, 1.2666667f },
                                            { 10, 3.1333333f }, { 16, 4.7333331f }, { 17, 5.0f }, { -40, 5.0f } };
    for (auto [step, factor] : cases)
        EXPECT_NEAR(NOEToolbarKnob::speedFactor(step), factor, 1e-5f) << step;
}

TEST_F(ToolbarFixture, KnobDoubleClickAndWheel)
{
    NOEToolbarKnob knob(editor);
    knob.setSize(32, 32);
    knob.defaultValue = 160;
    knob.setValue(40);
    std::vector<std::pair<int, bool>> reports;
    knob.onValueChange = [&reports](uint8_t v, bool begins) { reports.push_back({ v, begins }); };

    knob.mouseDown(mouseEvent(knob, { 16, 16 }));
    knob.mouseUp(mouseEvent(knob, { 16, 16 }, juce::ModifierKeys::leftButtonModifier, { 16, 16 }, 2));
    EXPECT_EQ(knob.value, 160);
    EXPECT_FLOAT_EQ(knob.accumulatedValue, 160.0f);

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.05f; // five steps up
    knob.mouseWheelMove(mouseEvent(knob, { 16, 16 }), wheel);
    knob.mouseWheelMove(mouseEvent(knob, { 16, 16 }), wheel);
    wheel.deltaY = 1.0f; // far beyond the top
    knob.mouseWheelMove(mouseEvent(knob, { 16, 16 }), wheel);
    wheel.deltaY = -0.02f;
    knob.mouseWheelMove(mouseEvent(knob, { 16, 16 }), wheel);
    EXPECT_EQ(reports, (std::vector<std::pair<int, bool>>{ { 160, false }, { 165, true }, { 170, false },
                                                           { 255, false }, { 254, false } }));
    EXPECT_TRUE(knob.inGesture);
    knob.mouseExit(mouseEvent(knob, { 40, 40 }));
    EXPECT_FALSE(knob.inGesture);
}

TEST_F(ToolbarFixture, KnobPaintsTrackValueAndBody)
{
    NOEToolbarKnob knob(editor);
    Themed themed(knob, makeColourScheme(0, 4));
    knob.setSize(32, 32);
    knob.setValue(255);
    // At twice the scale the 1.875-pixel stroke covers whole device pixels.
    const auto image = snapshot(knob, 2.0f);
    EXPECT_EQ(pixel(image, 0, 0), themed.colour(darkAccentColourId).getARGB());
    EXPECT_EQ(pixel(image, 32, 44), themed.colour(accentColourId).getARGB()); // body, clear of the pointer
    // Full value: the arc's top passes through (cx, cy - r) in the value colour.
    EXPECT_EQ(pixel(image, 32, 8), themed.colour(darkAccentTextColourId).getARGB());
    knob.setValue(0);
    const auto empty = snapshot(knob, 2.0f);
    EXPECT_EQ(pixel(empty, 32, 8), themed.colour(accentColourId)
                                       .interpolatedWith(themed.colour(darkAccentColourId), 0.57f)
                                       .getARGB());
}
} // namespace
