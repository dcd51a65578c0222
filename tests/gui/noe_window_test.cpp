// What needs a real window (run under Xvfb): keyboard focus and popup menus.
#include "editor_test_support.h"
#include "message_loop_support.h"
#include "ui/components/NOEParamKnob.h"
#include "ui/components/NOEParamSpinner.h"
#include "ui/components/NOEPopupMenu.h"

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
    // The display gives the window focus when it gets to it.
    if (!pumpUntil([&first] { return first.hasKeyboardFocus(true); }))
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
void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// A window holding a component, on the desktop for the test's life.
struct Window : juce::Component
{
    explicit Window(juce::Component& content, int w = 200, int h = 100) : themed(*this)
    {
        addAndMakeVisible(content);
        setSize(w, h);
        addToDesktop(0);
        setVisible(true);
        toFront(true);
    }
    ~Window() override { removeFromDesktop(); }
    Themed themed;
};

TEST(NOEWindow, KnobContextMenuResetsThroughARealPopupMenu)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    FakeEditor editor;
    constexpr metapatch_param_coords_t volume{ METAPATCH_SECTION_GENERAL, 0, 0 };
    NOEParamKnob knob(editor, volume, *metapatch_param(editor.patch, volume));
    knob.setBounds(10, 10, 40, 40);
    Window window(knob);
    knob.commitValue(20);
    ASSERT_EQ(editor.patch.bytes[0], 20);

    const int before = juce::Desktop::getInstance().getNumComponents();
    knob.mouseDown(mouseEvent(knob, { 20, 20 }, juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ(juce::Desktop::getInstance().getNumComponents(), before + 1);
    auto* menuWindow = juce::Desktop::getInstance().getComponent(before);
    // The first item is "Reset": highlight it and choose it from the keyboard.
    menuWindow->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    menuWindow->keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), before);
    EXPECT_EQ(editor.patch.bytes[0], metapatch_param(editor.patch, volume)->default_value);
    EXPECT_EQ(editor.log.back(), "edit op3 0/0/0=0");
}

TEST(NOEWindow, SpinnerTextEntryClosesOnAClickOutside)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    FakeEditor editor;
    metapatch_value_type_t vt{};
    vt.id = "steps";
    vt.kind = METAPATCH_KIND_RANGE;
    vt.min = 1;
    vt.max = 16;
    metapatch_param_t param{};
    param.value_type = &vt;
    struct Panel : juce::Component
    {
        int presses = 0;
        void mouseDown(const juce::MouseEvent&) override { ++presses; }
    } panel;
    NOEParamSpinner spinner(editor, { METAPATCH_SECTION_GENERAL, METAPATCH_GENERAL_ARP, 3 }, param);
    panel.addAndMakeVisible(spinner);
    spinner.setBounds(0, 0, 80, 24);
    panel.setBounds(0, 0, 200, 100);
    Window window(panel);
    spinner.setValue(4, 3);
    spinner.showTextEditor();
    ASSERT_TRUE(spinner.editing);
    spinner.textEditor.setText("9");

    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto now = juce::Time::currentTimeMillis();
    const juce::Point<float> outside(150.0f, 70.0f);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, outside,
                           juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, now);
    peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, outside, juce::ModifierKeys(), 0.0f, 0.0f,
                           now + 10);
    pumpMessages();
    EXPECT_EQ(panel.presses, 1);
    EXPECT_FALSE(spinner.editing);
    EXPECT_EQ(spinner.textEditor.getParentComponent(), nullptr);
    EXPECT_EQ(spinner.value, 4); // not committed
    EXPECT_TRUE(editor.log.empty());
}
TEST(NOEWindow, ParameterMenuRowsInARealMenu)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    auto lookAndFeel = createLookAndFeel(makeColourScheme(1, 6));
    auto menu = createValueMenu(metapatch_vt_color, 2, nullptr);
    menu.setLookAndFeel(lookAndFeel.get());
    const int before = juce::Desktop::getInstance().getNumComponents();
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({ 50, 50, 10, 10 }), [](int) {});
    ASSERT_EQ(juce::Desktop::getInstance().getNumComponents(), before + 1);
    auto* window = juce::Desktop::getInstance().getComponent(before);
    // Nine rows of 20 pixels inside the border, each as wide as its label asks.
    EXPECT_GE(window->getHeight(), 9 * 20);
    const auto image = window->createComponentSnapshot(window->getLocalBounds(), true, 2.0f);
    saveForViewing(image, "menu-colours-dark");
    // The ticked row (orange, the third) is tinted with the accent at alpha 51 over the background.
    const auto background = lookAndFeel->findColour(juce::PopupMenu::backgroundColourId);
    const auto tint = background.overlaidWith(lookAndFeel->findColour(accentColourId).withAlpha((juce::uint8) 51));
    const auto sample = image.getPixelAt(image.getWidth() - 12, 2 * (2 + 2 * 20 + 10));
    EXPECT_NEAR(sample.getRed(), tint.getRed(), 2);
    EXPECT_NEAR(sample.getBlue(), tint.getBlue(), 2);
    juce::PopupMenu::dismissAllActiveMenus();
    pumpMessages();
}
} // namespace
