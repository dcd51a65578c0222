// The scope and the signal-flow view headless: follow mode, the bipolar rule,
// the bounded ring, flat traces, broken levels; the signal strip's layout,
// monitor highlighting and the long press.
#include "editor_test_support.h"
#include "ui/components/NOEPopupMenu.h"
#include "ui/components/NOEScopeComponent.h"
#include "ui/components/NOESignalComponent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using namespace editor_test;

struct Scope
{
    Scope(int w = 200, int h = 50) : scope(editor), themed(scope) { scope.setSize(w, h); }
    void push(float v, int times = 1)
    {
        synth_feedback_t s{};
        for (auto& x : s.sources)
            x = v;
        for (int i = 0; i < times; ++i)
            scope.pushFeedback(s);
    }
    FakeEditor editor;
    NOEScopeComponent scope;
    Themed themed;
};

TEST(NOEScope, FollowModeTakesTheFocusedModulator)
{
    Scope s;
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 0); // "Last focused modulator"
    EXPECT_TRUE(s.scope.follow);
    EXPECT_EQ(s.scope.source, NOEScopeComponent::noSource); // nothing focused yet: title only
    s.push(0.5f);
    EXPECT_EQ(s.scope.sampleCount(), 0);
    struct Step
    {
        metapatch_module_coords_t focus;
        int source;
    } steps[] = {
        { { METAPATCH_SECTION_MOD, 2 }, 14 },    // modulator 3
        { { METAPATCH_SECTION_OSC, 0 }, 14 },    // an oscillator keeps it
        { { METAPATCH_SECTION_FX, 1 }, 14 },     // so does an effect
        { { METAPATCH_SECTION_GENERAL, 1 }, 11 }, // the velocity envelope
        { { METAPATCH_SECTION_MOD, 15 }, 27 },
    };
    for (const auto& step : steps)
    {
        s.scope.setFocusedModule(step.focus);
        EXPECT_EQ(s.scope.source, step.source);
    }
    EXPECT_EQ(s.scope.title, "MOD16*");
    // A fixed source ignores the focus.
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 2);
    s.scope.setFocusedModule({ METAPATCH_SECTION_MOD, 0 });
    EXPECT_EQ(s.scope.source, 2);
    EXPECT_FALSE(s.scope.follow);
    EXPECT_EQ(s.scope.title, "Control A");
    // A dismissed menu or a foreign id changes nothing.
    s.scope.handleSourceMenuResult(0);
    s.scope.handleSourceMenuResult(NOEMenuDestinationBase + 5);
    EXPECT_EQ(s.scope.source, 2);

    // The menu: the first entry relabelled, the ticked entry 0 in follow mode.
    s.scope.follow = true;
    const auto menu = s.scope.createSourceMenu();
    juce::PopupMenu::MenuItemIterator it(menu);
    ASSERT_TRUE(it.next());
    auto* first = dynamic_cast<NOEPopupMenuItem*>(it.getItem().customComponent.get());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label, "Last focused modulator");
    EXPECT_TRUE(first->ticked);
}

TEST(NOEScope, BipolarRules)
{
    Scope s;
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 7); // pitch bend starts bipolar
    EXPECT_TRUE(s.scope.bipolar);
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 1); // expression starts unipolar
    EXPECT_FALSE(s.scope.bipolar);
    s.push(0.3f);
    EXPECT_FALSE(s.scope.bipolar);
    s.push(-0.1f);
    EXPECT_TRUE(s.scope.bipolar);
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 3);
    EXPECT_FALSE(s.scope.bipolar);
    EXPECT_EQ(s.scope.sampleCount(), 0);
}

TEST(NOEScope, RingHoldsTheDisplayWidthAndNeverMoreThan2048)
{
    struct Case
    {
        int width, pushes, held;
    } cases[] = { { 200, 150, 150 }, { 200, 500, 200 }, { 3000, 2500, 2048 }, { 2048, 2100, 2048 } };
    for (const auto& c : cases)
    {
        Scope s(c.width);
        s.scope.handleSourceMenuResult(NOEMenuValueBase + 2);
        synth_feedback_t f{};
        for (int i = 0; i < c.pushes; ++i)
        {
            f.sources[2] = (float) (i % 2); // never flat
            s.scope.pushFeedback(f);
        }
        EXPECT_EQ(s.scope.sampleCount(), c.held) << c.width;
        snapshot(s.scope); // painting reads only held samples
    }
    Scope s(300);
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 2);
    s.push(0.5f, 10);
    s.scope.setSize(300, 80); // height only: kept
    EXPECT_EQ(s.scope.sampleCount(), 10);
    EXPECT_FLOAT_EQ(s.scope.threshold, 1.0f / 80.0f);
    s.scope.setSize(200, 80); // narrower: emptied
    EXPECT_EQ(s.scope.sampleCount(), 0);
}

TEST(NOEScope, AFlatTraceStopsScrollingUntilTheValueMoves)
{
    Scope s(100, 50);
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 2);
    s.push(0.5f, 100);
    auto image = snapshot(s.scope);
    EXPECT_TRUE(s.scope.flat);
    // A horizontal line at (1 - 0.5) * 50 across the width.
    const auto background = s.themed.colour(accentColourId).getARGB();
    for (int x : { 5, 50, 95 })
    {
        EXPECT_NE(pixel(image, x, 25), background) << x;
        EXPECT_EQ(pixel(image, x, 40), background) << x;
    }
    EXPECT_EQ(pixel(image, 80, 10), background);
    const float before = s.scope.sample(99);
    s.push(0.5f + 0.5f / 50.0f); // below 1 / height: still flat, nothing pushed
    EXPECT_EQ(s.scope.sample(99), before);
    s.push(0.6f);
    EXPECT_FLOAT_EQ(s.scope.sample(99), 0.6f);
    EXPECT_FALSE(s.scope.flat);
}

TEST(NOEScope, BrokenValuesNeverReachTheTrace)
{
    Scope s(100, 50);
    s.scope.handleSourceMenuResult(NOEMenuValueBase + 2);
    const float inf = std::numeric_limits<float>::infinity();
    for (float v : { std::numeric_limits<float>::quiet_NaN(), inf, -inf, 0.25f })
        s.push(v);
    ASSERT_EQ(s.scope.sampleCount(), 4);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(std::isfinite(s.scope.sample(k)) && std::abs(s.scope.sample(k)) <= 1.0f) << k;
    snapshot(s.scope);
}

// --- Signal-flow view -------------------------------------------------------------------------------

struct Signal
{
    Signal() : view(editor), themed(view) {}
    FakeEditor editor;
    NOESignalComponent view;
    Themed themed;
};

TEST(NOESignal, LayoutAt781x80)
{
    Signal s;
    s.view.effectRouting = { 0, 1, 2, 3, 0 };
    s.view.setSize(781, 80);
    using R = juce::Rectangle<int>;
    struct Case
    {
        juce::Component* block;
        R bounds;
    } cases[] = {
        { s.view.oscillators[0].get(), R(8, 5, 64, 23) }, { s.view.oscillators[1].get(), R(8, 28, 64, 23) },
        { s.view.oscillators[2].get(), R(8, 51, 64, 23) }, { &s.view.mainMix, R(100, 11, 64, 23) },
        { &s.view.auxMix, R(100, 43, 64, 23) },            { s.view.effects[0].get(), R(176, 11, 64, 55) },
        { s.view.effects[1].get(), R(249, 11, 64, 23) },   { s.view.effects[2].get(), R(322, 43, 64, 23) },
        { s.view.effects[3].get(), R(395, 27, 64, 23) },   { s.view.effects[4].get(), R(468, 11, 64, 55) },
        { &s.view.pan, R(571, 17, 48, 46) },               { &s.view.reverb, R(630, 0, 72, 23) },
        { &s.view.output, R(724, 17, 54, 46) },            { &s.view.background, R(0, 0, 781, 80) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.block->getBounds(), c.bounds) << c.bounds.toString();
    EXPECT_EQ(s.view.repaintRegions[0], R(72, 5, 28, 69));
    EXPECT_EQ(s.view.repaintRegions[1], R(164, 19, 304, 6));
    EXPECT_EQ(s.view.repaintRegions[2], R(164, 51, 368, 6));
    EXPECT_EQ(s.view.repaintRegions[3], R(532, 0, 192, 63));

    // Lines brighten with their level; a broken level draws like silence.
    s.view.signalLevels[3] = 1.0f;
    s.view.signalLevels[14] = std::numeric_limits<float>::quiet_NaN();
    const auto image = snapshot(s.view);
    saveForViewing(image, "signal-view-light");
    EXPECT_EQ(pixel(image, 170, 22), s.themed.colour(accentTextColourId).getARGB()); // main bus, full level
    EXPECT_EQ(s.view.levelColour(14), s.view.levelColour(8));
    EXPECT_EQ(s.view.levelColour(99), s.view.levelColour(8));
}

TEST(NOESignal, MonitorPointsHighlightTheirBlock)
{
    Signal s;
    s.view.setMonitorPoint(4);
    EXPECT_TRUE(s.view.effects[1]->monitored);
    EXPECT_FALSE(s.view.effects[0]->monitored);
    s.view.setMonitorPoint(10);
    EXPECT_TRUE(s.view.reverb.monitored);
    EXPECT_FALSE(s.view.effects[1]->monitored);
    s.view.setMonitorPoint(11);
    for (auto* b : s.view.allBlocks())
        EXPECT_FALSE(b->monitored);
    s.view.setMonitorPoint(200);
    EXPECT_FALSE(s.view.pan.monitored);
    EXPECT_EQ(s.view.mainMix.help, " (long press to monitor)");
    EXPECT_EQ(s.view.mainMix.name, "Mix (Main bus)");
    s.view.pan.setTexts("Pan", "Stereo position");
    EXPECT_EQ(s.view.pan.help, "Stereo position");
}

TEST(NOESignal, ShortClickFocusesLongPressListens)
{
    Signal s;
    s.view.setSize(781, 80);
    auto& block = *s.view.effects[2];
    block.mouseDown(mouseEvent(block, { 5, 5 }));
    EXPECT_TRUE(block.pressTimer.isTimerRunning());
    EXPECT_EQ(block.pressTimer.getTimerInterval(), 200);
    block.mouseUp(mouseEvent(block, { 5, 5 }));
    EXPECT_EQ(s.editor.log, (std::vector<std::string>{ "monitor 11", "select 2/2" }));

    // Held past 200 ms (the timer really fires): listens, and the release does not focus.
    s.editor.log.clear();
    block.mouseDown(mouseEvent(block, { 5, 5 }));
    const auto start = juce::Time::getMillisecondCounter();
    while (block.pressTimer.isTimerRunning() && juce::Time::getMillisecondCounter() - start < 60000)
    {
        juce::dispatchNextMessageOnSystemQueue(true);
        juce::Thread::sleep(2);
    }
    // (JUCE's timer thread may fire a freshly started timer somewhat early, so
    // the wall time is not checked; the interval is, above.)
    EXPECT_FALSE(block.pressTimer.isTimerRunning());
    block.mouseUp(mouseEvent(block, { 5, 5 }));
    EXPECT_EQ(s.editor.log, (std::vector<std::string>{ "monitor 5", "monitor 11" }));

    // Right button or control: no press at all.
    s.editor.log.clear();
    block.mouseDown(mouseEvent(block, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
    EXPECT_FALSE(block.pressTimer.isTimerRunning());
    block.mouseDown(mouseEvent(block, { 5, 5 },
                               juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier)));
    EXPECT_FALSE(block.pressTimer.isTimerRunning());
}
} // namespace
