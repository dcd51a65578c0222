// Drags through JUCE's real drag-and-drop in a window (run under Xvfb): mouse
// events go in at the window's peer, exactly as the display delivers them.
#include "editor_test_support.h"
#include "module_view_test_support.h"
#include "ui/components/NOEAdvancedViewComponent.h"
#include "ui/components/NOEBankComponent.h"

#include <gtest/gtest.h>

#include <cstring>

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

void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

struct DragWindow : juce::Component
{
    DragWindow(juce::Component& content, int w, int h) : themed(*this)
    {
        addAndMakeVisible(content);
        content.setBounds(0, 0, w, h);
        setSize(w, h);
        addToDesktop(0);
        setVisible(true);
        toFront(true);
        pumpMessages();
    }
    ~DragWindow() override
    {
        juce::ModifierKeys::currentModifiers = {};
        // A drop fades the drag image out in a window of its own: that ends
        // before the next test's window comes (a generous limit for a busy machine).
        auto& animator = juce::Desktop::getInstance().getAnimator();
        const auto until = juce::Time::getMillisecondCounter() + 60000;
        while (animator.isAnimating() && juce::Time::getMillisecondCounter() < until)
        {
            pumpMessages();
            juce::Thread::sleep(10);
        }
        removeFromDesktop();
        pumpMessages();
    }

    // Presses at `from` (a point of `source`), moves in steps to `to` (a point of `target`) and releases.
    void drag(juce::Component& source, juce::Point<int> from, juce::Component& target, juce::Point<int> to)
    {
        auto* peer = getPeer();
        ASSERT_NE(peer, nullptr);
        const auto a = getLocalPoint(&source, from).toFloat(), b = getLocalPoint(&target, to).toFloat();
        const auto left = juce::ModifierKeys::leftButtonModifier;
        auto send = [&](juce::Point<float> p, juce::ModifierKeys mods) {
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   (juce::int64) juce::Time::getMillisecondCounter());
        };
        send(a, {});
        send(a, juce::ModifierKeys(left));
        for (int i = 1; i <= 10; ++i)
            send(a + (b - a) * ((float) i / 10.0f), juce::ModifierKeys(left));
        send(b, {});
        pumpMessages();
    }

    Themed themed;
};

TEST(NOEDragWindow, PanelDragMovesTheModuleWithOneUndoStep)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    ModuleEditor editor;
    fillEverySection(editor.patch);
    NOEAdvancedViewComponent view(editor);
    DragWindow window(view, 1100, 900);
    view.patchChanged(everythingChanged());
    auto& mods = view.modulatorColumn;
    const uint8_t second = editor.patch.slot(METAPATCH_SECTION_MOD, 1)[0];
    const uint8_t third = editor.patch.slot(METAPATCH_SECTION_MOD, 2)[0];
    auto* source = mods.getPanel(1);
    auto* target = mods.getPanel(2);
    ASSERT_TRUE(source->draggable);
    editor.log.clear();

    // Modulator 2 by its title bar onto the lower half of modulator 3: they change places.
    window.drag(source->titlebar, { 120, 10 }, *target, { 100, target->getHeight() - 6 });
    ASSERT_EQ(editor.edits(), 1) << (editor.log.empty() ? "" : editor.log.back());
    EXPECT_EQ(editor.undoSteps(), 1);
    EXPECT_EQ(editor.patch.slot(METAPATCH_SECTION_MOD, 2)[0], second);
    EXPECT_EQ(editor.patch.slot(METAPATCH_SECTION_MOD, 1)[0], third);
    EXPECT_FALSE(source->dragging);
    EXPECT_FALSE(target->dropHover);
    // JUCE fades its drag image out and ends the drag a moment later (a
    // generous limit for a busy machine).
    const auto until = juce::Time::getMillisecondCounter() + 60000;
    while (mods.isDragAndDropActive() && juce::Time::getMillisecondCounter() < until)
    {
        pumpMessages();
        juce::Thread::sleep(10);
    }
    EXPECT_FALSE(mods.isDragAndDropActive());
}

class CountingBank : public NOEBankComponentDelegate
{
public:
    NOEPatchNameRecord getPatchName(int row) override
    {
        NOEPatchNameRecord r{};
        if (row < 200)
        {
            const auto name = std::to_string(row);
            std::memcpy(r.name, name.c_str(), name.size() + 1);
        }
        return r;
    }
    void selectPatch(int row) override
    {
        current = row;
        ++undoSteps; // loading a slot is one undo step too
        log.push_back("select " + std::to_string(row));
    }
    int getCurrentPatchIndex() override { return current; }
    void bankShowPopupMenuForPatch(int, const juce::MouseEvent&) override {}
    void movePatch(int from, int to) override
    {
        ++undoSteps;
        log.push_back("move " + std::to_string(from) + " " + std::to_string(to));
        current = to;
    }
    juce::String dragPatchOut() override { return {}; }

    std::vector<std::string> log;
    int current = 2;
    int undoSteps = 0;
};

TEST(NOEDragWindow, BankRowDragMovesThePatchWithOneUndoStep)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    CountingBank delegate;
    editor_test::FakeEditor editor;
    NOEBankComponent bank(delegate, editor);
    DragWindow window(bank, 220, 400);
    auto& list = bank.listBox;
    list.selectRow(2);
    const int rh = list.getRowHeight();
    delegate.log.clear();
    delegate.undoSteps = 0;

    // The current patch (row 2) dropped just above row 6's top edge: boundary 6, slot 5.
    window.drag(list, { 60, 2 * rh + rh / 2 }, list, { 60, 6 * rh - 2 });
    // A press on the selected row loads nothing (that waits for a click's release): the move is all.
    EXPECT_EQ(delegate.log, (std::vector<std::string>{ "move 2 5" }));
    EXPECT_EQ(delegate.undoSteps, 1);
    EXPECT_EQ(list.getSelectedRow(), 5);
    EXPECT_EQ(bank.dropRow, -1);
}

// The pointer over the rows, as the display reports it: each row's help
// reaches the status bar, and leaving the window takes it down.
TEST(NOEDragWindow, BankRowsUnderThePointerShowTheirHelp)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    CountingBank delegate;
    FakeEditor editor;
    NOEBankComponent bank(delegate, editor);
    DragWindow window(bank, 220, 400);
    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const int rh = bank.listBox.getRowHeight();
    auto move = [&](juce::Point<int> p) {
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, p.toFloat(), {},
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               (juce::int64) juce::Time::getMillisecondCounter());
        pumpMessages();
    };
    struct Case
    {
        juce::Point<int> at;
        std::string title; // empty: the help taken down
    } cases[] = { { { 60, rh / 2 }, "Patch #1: 0" }, { { 60, 3 * rh + 4 }, "Patch #4: 3" },
                  { { 60, 2 * rh + 4 }, "Patch #3: 2" }, { { 500, 500 }, "" } };
    for (const auto& c : cases)
    {
        editor.log.clear();
        move(c.at);
        ASSERT_FALSE(editor.log.empty()) << c.title;
        const auto& last = editor.log.back();
        if (c.title.empty())
            EXPECT_EQ(last, "clear");
        else
            EXPECT_EQ(last.rfind("status " + c.title + " | Click to load this patch", 0), 0u) << last;
    }
}
} // namespace
