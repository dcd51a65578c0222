// What needs a real window (run under Xvfb): keyboard focus and popup menus.
#include "editor_test_support.h"

#include <gtest/gtest.h>

bool prepareBareXDisplay();

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using namespace editor_test;

bool haveDisplay()
{
    return prepareBareXDisplay() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

TEST(NOEWindow, TextEditorOutlineFollowsKeyboardFocus)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    juce::Component window;
    Themed themed(window, makeColourScheme(0, 6));
    juce::TextEditor first, second;
    window.addAndMakeVisible(first);
    window.addAndMakeVisible(second);
    first.setBounds(0, 0, 100, 24);
    second.setBounds(0, 30, 100, 24);
    window.setSize(120, 60);
    window.addToDesktop(0);
    window.setVisible(true);
    window.toFront(true);

    auto outlined = [&](juce::TextEditor& editor)
    {
        juce::Image image(juce::Image::ARGB, 100, 24, true);
        juce::Graphics g(image);
        themed.lookAndFeel->drawTextEditorOutline(g, 100, 24, editor);
        return image.getPixelAt(50, 1).getARGB() == themed.colour(lightAccentColourId).getARGB();
    };
    first.grabKeyboardFocus();
    if (!first.hasKeyboardFocus(true))
        GTEST_SKIP() << "the display gives no keyboard focus";
    EXPECT_TRUE(outlined(first));
    EXPECT_FALSE(outlined(second));
    first.setReadOnly(true);
    EXPECT_FALSE(outlined(first)); // read-only never has one
    second.grabKeyboardFocus();
    EXPECT_TRUE(outlined(second));
    window.removeFromDesktop();
}

TEST(NOEWindow, PopupMenuWindowIsClearAroundItsRoundedCorners)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    auto lookAndFeel = createLookAndFeel(makeColourScheme(1, 2));
    juce::PopupMenu menu;
    menu.setLookAndFeel(lookAndFeel.get());
    menu.addSectionHeader("Appearance");
    menu.addItem(1, "Light", true, true);
    menu.addItem(2, "Dark", false, false);
    menu.addSeparator();
    juce::PopupMenu sub;
    sub.addItem(3, "Nested");
    menu.addSubMenu("More", sub);

    const int before = juce::Desktop::getInstance().getNumComponents();
    int result = -1;
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({ 100, 100, 10, 10 }),
                       [&result](int r) { result = r; });
    ASSERT_EQ(juce::Desktop::getInstance().getNumComponents(), before + 1);
    auto* window = juce::Desktop::getInstance().getComponent(before);
    EXPECT_FALSE(window->isOpaque());
    const auto image = window->createComponentSnapshot(window->getLocalBounds());
    EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(window->getWidth() / 2, window->getHeight() - 3).getARGB(),
              lookAndFeel->findColour(juce::PopupMenu::backgroundColourId).getARGB());
    juce::PopupMenu::dismissAllActiveMenus();
    // The window goes and the callback runs through the message queue.
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), before);
    EXPECT_EQ(result, 0);
}
} // namespace
