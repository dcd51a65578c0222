// Status bar, label, text button, value meter and load meter: geometry,
// flat-fill colours in snapshots, hover help and click sequences.
#include "editor_test_support.h"
#include "ui/components/NOEStatusBarComponent.h"

#include <gtest/gtest.h>

namespace
{
using namespace editor_test;
using juce::Rectangle;

TEST(NOEStatusBar, ABurstOfChangesRepaintsOnceAfterTheFirst)
{
    struct CountingBar : NOEStatusBarComponent
    {
        void timerCallback() override
        {
            ++callbacks;
            NOEStatusBarComponent::timerCallback();
        }
        int callbacks = 0;
    } bar;
    EXPECT_FALSE(bar.isTimerRunning());
    bar.setInfo("Volume", "Output level");
    EXPECT_TRUE(bar.isTimerRunning());
    EXPECT_EQ(bar.getTimerInterval(), 100);
    bar.setInfo("Pan", "Stereo position");
    bar.clearInfo();
    bar.timerCallback();
    EXPECT_FALSE(bar.isTimerRunning());
    EXPECT_EQ(bar.callbacks, 1);
    EXPECT_TRUE(bar.title.isEmpty());
    EXPECT_TRUE(bar.text.isEmpty());

    // Cleared texts paint only the background.
    Themed themed(bar);
    bar.setSize(300, 24);
    const auto image = snapshot(bar);
    const uint32_t background = themed.colour(darkAccentColourId).getARGB();
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 300; ++x)
            ASSERT_EQ(pixel(image, x, y), background) << x << "," << y;
}

TEST(NOEStatusBar, TextAreas)
{
    struct Case
    {
        bool alignRight;
        int w, h, tw, xw;
        Rectangle<int> title, text;
    } cases[] = {
        // Left-aligned: title, then text, each with a 4-pixel margin.
        { false, 600, 24, 50, 120, { 6, 5, 54, 14 }, { 60, 5, 124, 14 } },
        { false, 600, 24, 0, 30, { 6, 5, 4, 14 }, { 10, 5, 34, 14 } },
        // Right-aligned: the text ends where the title begins, at the right edge.
        { true, 600, 32, 50, 120, { 540, 5, 54, 22 }, { 416, 5, 124, 22 } },
        // Not enough room: the title keeps what there is, the text nothing.
        { true, 40, 32, 50, 120, { 6, 5, 28, 22 }, { 6, 5, 0, 22 } },
    };
    for (const auto& c : cases)
    {
        NOEStatusBarComponent bar;
        bar.alignRight = c.alignRight;
        const auto areas = bar.textAreas(c.w, c.h, c.tw, c.xw);
        EXPECT_EQ(areas.title, c.title) << c.alignRight << " " << c.w;
        EXPECT_EQ(areas.text, c.text) << c.alignRight << " " << c.w;
    }
}

TEST(NOEStatusBar, ChildrenPackFromTheRightOrFromTheLeft)
{
    for (bool alignRight : { false, true })
    {
        NOEStatusBarComponent bar;
        bar.alignRight = alignRight;
        juce::Component a, b, hidden, c;
        a.setSize(42, 10);
        b.setSize(4, 10);
        hidden.setSize(30, 10);
        c.setSize(500, 10); // wider than what is left
        for (auto* child : { &a, &b, &hidden, &c })
            bar.addAndMakeVisible(child);
        hidden.setVisible(false);
        bar.setSize(304, 26);
        if (alignRight)
        {
            EXPECT_EQ(a.getBounds(), Rectangle<int>(2, 2, 42, 22));
            EXPECT_EQ(b.getBounds(), Rectangle<int>(44, 2, 4, 22));
            EXPECT_EQ(c.getBounds(), Rectangle<int>(48, 2, 254, 22));
        }
        else
        {
            EXPECT_EQ(a.getBounds(), Rectangle<int>(260, 2, 42, 22));
            EXPECT_EQ(b.getBounds(), Rectangle<int>(256, 2, 4, 22));
            EXPECT_EQ(c.getBounds(), Rectangle<int>(2, 2, 254, 22));
        }
        EXPECT_EQ(hidden.getWidth(), 30);
    }
}

TEST(NOEStatusBar, TitleAndTextAreDrawnInTheTextColour)
{
    NOEStatusBarComponent bar;
    Themed themed(bar, makeColourScheme(0, 1));
    bar.setSize(400, 24);
    bar.setInfo("Cutoff", "Filter cutoff frequency");
    const auto image = snapshot(bar);
    const auto text = themed.colour(darkAccentTextColourId).getARGB();
    int inked = 0, inkedRight = 0;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 400; ++x)
            if (pixel(image, x, y) == text)
                ++inked, inkedRight += x > 200;
    EXPECT_GT(inked, 20);
    EXPECT_EQ(inkedRight, 0); // left-aligned and short
}

TEST(NOEValueMeter, ValueGeometry)
{
    struct Case
    {
        bool bipolar;
        float value;
        Rectangle<int> fill;
    } cases[] = {
        // 22 x 22: track (1, 2, 20, 18)
        { false, 0.0f, { 1, 20, 20, 0 } },
        { false, 1.0f, { 1, 2, 20, 18 } },
        { false, 0.5f, { 1, 11, 20, 9 } },
        { false, 2.0f, { 1, 2, 20, 18 } },   // out of range clamps
        { false, NAN, { 1, 20, 20, 0 } },    // a broken reading shows nothing
        { true, 0.0f, {} },
        { true, 1.0f, { 11, 2, 10, 18 } },   // right half
        { true, -1.0f, { 1, 2, 10, 18 } },   // left half
        { true, 0.5f, { 11, 2, 5, 18 } },
        { true, -0.5f, { 6, 2, 5, 18 } },    // from the value to the centre
    };
    FakeEditor editor;
    for (const auto& c : cases)
    {
        NOEValueMeterComponent meter(editor);
        meter.setSize(22, 22);
        meter.bipolar = c.bipolar;
        meter.value = c.value;
        EXPECT_EQ(meter.valueArea(), c.fill) << c.bipolar << " " << c.value;
    }
}

TEST(NOEValueMeter, FlatFillsInTheSnapshot)
{
    FakeEditor editor;
    NOEValueMeterComponent meter(editor);
    Themed themed(meter, makeColourScheme(1, 4));
    meter.setSize(22, 22);
    meter.bipolar = true;
    meter.value = -1.0f;
    const auto image = snapshot(meter);
    const auto frame = themed.colour(darkAccentColourId).getARGB();
    const auto track = themed.colour(accentColourId).getARGB();
    const auto fill = themed.colour(lightAccentColourId).getARGB();
    EXPECT_EQ(pixel(image, 0, 10), frame);
    EXPECT_EQ(pixel(image, 5, 0), frame);
    EXPECT_EQ(pixel(image, 21, 10), frame);
    EXPECT_EQ(pixel(image, 2, 3), fill);
    EXPECT_EQ(pixel(image, 10, 19), fill);
    EXPECT_EQ(pixel(image, 12, 3), track);
    EXPECT_EQ(pixel(image, 20, 19), track);
}

TEST(NOEValueMeter, HoverAndPopupFollowEnablement)
{
    FakeEditor editor;
    juce::Component parent;
    NOEValueMeterComponent meter(editor);
    parent.addAndMakeVisible(meter);
    meter.setSize(22, 22);
    meter.setInfo("Control A", "The value of control A");
    int popups = 0;
    meter.onPopup = [&popups](const juce::MouseEvent&) { ++popups; };

    meter.mouseEnter(mouseEvent(meter, { 5, 5 }));
    meter.mouseDown(mouseEvent(meter, { 5, 5 }, juce::ModifierKeys::leftButtonModifier));
    meter.mouseDown(mouseEvent(meter, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    meter.mouseExit(mouseEvent(meter, { 5, 5 }));
    parent.setEnabled(false);
    meter.mouseEnter(mouseEvent(meter, { 5, 5 }));
    meter.mouseDown(mouseEvent(meter, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(editor.log, (std::vector<std::string>{ "status Control A | The value of control A", "clear" }));
}

TEST(NOECPULoad, TrackBarAndOverload)
{
    struct Case
    {
        int load;
        int barEnd; // first pixel column after the bar
        bool overload;
    } cases[] = { { 0, 4, false }, { 50, 21, false }, { 100, 38, false }, { 101, 38, true }, { 999, 38, true } };
    FakeEditor editor;
    for (const auto& c : cases)
    {
        NOECPULoadComponent meter(editor);
        Themed themed(meter, makeColourScheme(0, 2));
        meter.setSize(42, 22);
        meter.setLoad((uint16_t) c.load);
        EXPECT_EQ(meter.text, juce::String(c.load) + "%");
        const auto image = snapshot(meter);
        const auto frame = themed.colour(darkAccentColourId).getARGB();
        const auto bar = themed.colour(c.overload ? lightOutlineColourId : lightAccentColourId).getARGB();
        const auto track = themed.colour(accentColourId).getARGB();
        EXPECT_EQ(pixel(image, 2, 10), frame) << c.load;
        EXPECT_EQ(pixel(image, 39, 10), frame) << c.load;
        EXPECT_EQ(pixel(image, 10, 0), frame) << c.load;
        // Sample the top row of the area, clear of the centred text.
        if (c.barEnd > 4)
        {
            EXPECT_EQ(pixel(image, 4, 2), bar) << c.load;
            EXPECT_EQ(pixel(image, c.barEnd - 1, 2), bar) << c.load;
        }
        if (c.barEnd < 38)
        {
            EXPECT_EQ(pixel(image, c.barEnd, 2), track) << c.load;
            EXPECT_EQ(pixel(image, 37, 2), track) << c.load;
        }
    }
}

TEST(NOECPULoad, HoverTexts)
{
    FakeEditor editor;
    NOECPULoadComponent meter(editor);
    meter.mouseEnter(mouseEvent(meter, { 1, 1 }));
    meter.mouseExit(mouseEvent(meter, { 1, 1 }));
    EXPECT_EQ(editor.log, (std::vector<std::string>{ "status Patch load on Norva Oxe | The amount of resources used by "
                                                     "the patch (must stay under 100% to run on Norva Oxe)",
                                                     "clear" }));
}

TEST(NOETextButton, ClickSequences)
{
    struct Case
    {
        const char* name;
        bool triggerOnDown, enabled;
        juce::Point<float> release;
        int clicks;
        std::vector<std::string> log;
    } cases[] = {
        { "click", false, true, { 5, 5 }, 1, { "status Go | Next", "clear" } },
        { "released outside", false, true, { 50, 5 }, 0, { "status Go | Next" } },
        { "on press", true, true, { 50, 5 }, 1, { "status Go | Next", "clear" } },
        { "disabled", false, false, { 5, 5 }, 0, {} },
    };
    for (const auto& c : cases)
    {
        FakeEditor editor;
        NOETextButton button(editor);
        button.setSize(20, 20);
        button.name = "Go";
        button.description = "Next";
        button.triggerOnMouseDown = c.triggerOnDown;
        button.setEnabled(c.enabled);
        int clicks = 0;
        button.onClick = [&clicks] { ++clicks; };
        button.mouseEnter(mouseEvent(button, { 5, 5 }));
        button.mouseDown(mouseEvent(button, { 5, 5 }));
        button.mouseDrag(mouseEvent(button, c.release, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
        button.mouseUp(mouseEvent(button, c.release, juce::ModifierKeys::leftButtonModifier, { 5, 5 }));
        EXPECT_EQ(clicks, c.clicks) << c.name;
        EXPECT_EQ(editor.log, c.log) << c.name;
        EXPECT_FALSE(button.pressed) << c.name;
        EXPECT_FALSE(button.hover && !c.enabled) << c.name;
    }
}

TEST(NOETextButton, ColoursBySelectionHoverAndDimming)
{
    FakeEditor editor;
    NOETextButton button(editor);
    Themed themed(button, makeColourScheme(0, 5));
    button.setSize(40, 20);
    EXPECT_EQ(pixel(snapshot(button), 1, 1), themed.colour(lightAccentColourId).getARGB());
    button.selected = true;
    EXPECT_EQ(pixel(snapshot(button), 1, 1), themed.colour(accentColourId).getARGB());
    button.selected = false;
    button.hover = true;
    EXPECT_EQ(pixel(snapshot(button), 1, 1), themed.colour(accentColourId).getARGB());

    // Empty text: only the background.
    const auto image = snapshot(button);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(pixel(image, x, y), themed.colour(accentColourId).getARGB());
}

TEST(NOELabel, ForwardsMouseToItsParentAndShowsHelp)
{
    struct Parent : juce::Component
    {
        void mouseDown(const juce::MouseEvent& e) override { downs.push_back(e.getPosition()); }
        void mouseUp(const juce::MouseEvent& e) override { ups.push_back(e.getPosition()); }
        std::vector<juce::Point<int>> downs, ups;
    } parent;
    FakeEditor editor;
    NOELabelComponent label(editor);
    parent.setSize(200, 100);
    parent.addAndMakeVisible(label);
    label.setBounds(30, 40, 80, 16);
    label.name = "Patch";
    label.description = "The patch name";
    label.mouseEnter(mouseEvent(label, { 2, 3 }));
    label.mouseDown(mouseEvent(label, { 2, 3 }));
    label.mouseUp(mouseEvent(label, { 4, 5 }));
    label.mouseExit(mouseEvent(label, { 4, 5 }));
    EXPECT_EQ(parent.downs, (std::vector<juce::Point<int>>{ { 32, 43 } }));
    EXPECT_EQ(parent.ups, (std::vector<juce::Point<int>>{ { 34, 45 } }));
    EXPECT_EQ(editor.log, (std::vector<std::string>{ "status Patch | The patch name", "clear" }));
}
} // namespace
