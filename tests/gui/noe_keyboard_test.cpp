// The on-screen keyboard: a key is drawn lit exactly while its note is on; a
// pointer resting on a key only tints it; the pointer's note ends when the
// keyboard is disabled or blocked by a dialog (whose mouse-up it never hears),
// headless and, with a real chooser over a held click, in a window on the
// display (Xvfb).
#include "editor_commands_test_support.h"
#include "editor_real_window_support.h"
#include "editor_test_support.h"
#include "message_loop_support.h"
#include "ui/components/NOEKeyboardComponent.h"
#include "ui/editor/NOEEditorCommands.h"

#include <gtest/gtest.h>

#include <set>

bool prepareBareXDisplay();

namespace
{
using namespace editor_test;

bool haveDisplay()
{
    return prepareBareXDisplay() && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

struct Keyboard
{
    Keyboard() : keyboard(state), themed(keyboard)
    {
        keyboard.setKeyWidth(32.0f);
        keyboard.setLowestVisibleKey(48);
        keyboard.setSize(640, 48);
    }
    // In a window on the display: the keyboard finds the key under a point
    // only where it is really shown.
    void show()
    {
        window.setSize(keyboard.getWidth(), keyboard.getHeight());
        window.addAndMakeVisible(keyboard);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    ~Keyboard() { window.removeFromDesktop(); }

    juce::MidiKeyboardState state;
    NOEKeyboardComponent keyboard;
    Themed themed;
    juce::Component window;
};

// A point inside the part of the key that no other key covers.
juce::Point<float> keyPoint(NOEKeyboardComponent& k, int note)
{
    const auto r = k.getRectangleForKey(note);
    if (juce::MidiMessage::isMidiNoteBlack(note))
        return r.getCentre();
    return { r.getX() + 3.0f, r.getBottom() - 6.0f };
}

// The visible keys drawn lit: each sampled where the key is its own and
// compared with the same keyboard drawn with every note on.
std::set<int> drawnLit(NOEKeyboardComponent& k)
{
    Keyboard allOn;
    for (int n = 0; n < 128; ++n)
        allOn.state.noteOn(1, n, 1.0f);
    allOn.keyboard.setLookAndFeel(&k.getLookAndFeel());
    allOn.keyboard.setSize(k.getWidth(), k.getHeight());
    allOn.keyboard.setKeyWidth(k.getKeyWidth());
    allOn.keyboard.setLowestVisibleKey(k.getLowestVisibleKey());
    Keyboard allOff;
    allOff.keyboard.setLookAndFeel(&k.getLookAndFeel());
    allOff.keyboard.setBounds(allOn.keyboard.getBounds());
    allOff.keyboard.setKeyWidth(k.getKeyWidth());
    allOff.keyboard.setLowestVisibleKey(k.getLowestVisibleKey());
    const auto shown = snapshot(k), lit = snapshot(allOn.keyboard), unlit = snapshot(allOff.keyboard);
    std::set<int> keys;
    for (int n = k.getLowestVisibleKey(); n < 128; ++n)
    {
        const auto p = keyPoint(k, n).toInt();
        if (p.x < 0 || p.x >= k.getWidth())
            break;
        // Under a scroll button a key shows neither way.
        if (pixel(lit, p.x, p.y) != pixel(unlit, p.x, p.y) && pixel(shown, p.x, p.y) == pixel(lit, p.x, p.y))
            keys.insert(n);
    }
    return keys;
}

std::set<int> notesOn(const juce::MidiKeyboardState& state)
{
    std::set<int> keys;
    for (int n = 0; n < 128; ++n)
        if (state.isNoteOnForChannels(0xffff, n))
            keys.insert(n);
    return keys;
}

void press(NOEKeyboardComponent& k, int note)
{
    k.mouseDown(mouseEvent(k, keyPoint(k, note)));
}

void hover(NOEKeyboardComponent& k, int note)
{
    k.mouseMove(mouseEvent(k, keyPoint(k, note), {}));
}
} // namespace

TEST(NOEKeyboard, AKeyIsDrawnLitOnlyWhileItsNoteIsOn)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    // White and black keys, hovered or not, on or off.
    for (const int note : { 50, 49, 52, 54, 60, 66 })
        for (const bool on : { false, true })
            for (const bool hovered : { false, true })
            {
                SCOPED_TRACE(juce::String(note) + (on ? " on" : " off") + (hovered ? " hovered" : ""));
                Keyboard k;
                k.show();
                if (on)
                    k.state.noteOn(1, note, 1.0f);
                if (hovered)
                    hover(k.keyboard, note);
                EXPECT_EQ(drawnLit(k.keyboard), notesOn(k.state));
                // A hovered key that does not play still shows the pointer.
                if (hovered && !on)
                {
                    Keyboard plain;
                    const auto p = keyPoint(k.keyboard, note).toInt();
                    EXPECT_NE(pixel(snapshot(k.keyboard), p.x, p.y), pixel(snapshot(plain.keyboard), p.x, p.y));
                }
            }
}

TEST(NOEKeyboard, ThePointersNoteEndsWhenTheKeyboardCannotHearItsRelease)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    struct Case
    {
        const char* what;
        std::function<void(juce::Component& parent, NOEKeyboardComponent&)> take, giveBack;
    } cases[] = {
        { "the keyboard disabled", [](juce::Component&, NOEKeyboardComponent& k) { k.setEnabled(false); },
          [](juce::Component&, NOEKeyboardComponent& k) { k.setEnabled(true); } },
        { "its window disabled", [](juce::Component& parent, NOEKeyboardComponent&) { parent.setEnabled(false); },
          [](juce::Component& parent, NOEKeyboardComponent&) { parent.setEnabled(true); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Keyboard k;
        k.show();
        press(k.keyboard, 60);
        ASSERT_EQ(notesOn(k.state), std::set<int>{ 60 });
        EXPECT_EQ(drawnLit(k.keyboard), std::set<int>{ 60 });
        c.take(k.window, k.keyboard);
        EXPECT_TRUE(notesOn(k.state).empty());
        EXPECT_TRUE(drawnLit(k.keyboard).empty());
        c.giveBack(k.window, k.keyboard);
        // The late mouse-up changes nothing, and the next click plays again.
        k.keyboard.mouseUp(mouseEvent(k.keyboard, keyPoint(k.keyboard, 60), {}));
        EXPECT_TRUE(notesOn(k.state).empty());
        press(k.keyboard, 62);
        EXPECT_EQ(notesOn(k.state), std::set<int>{ 62 });
    }

    // A modal component that leaves the keyboard enabled (a menu): the next
    // tick of the keyboard's display timer lets go.
    Keyboard k;
    k.show();
    press(k.keyboard, 61);
    juce::Component modal;
    modal.enterModalState(false);
    ASSERT_TRUE(k.keyboard.isCurrentlyBlockedByAnotherModalComponent());
    k.keyboard.timerCallback();
    EXPECT_TRUE(notesOn(k.state).empty());
    EXPECT_TRUE(drawnLit(k.keyboard).empty());
    modal.exitModalState(0);
    dispatchPending();
}

// The real window on the display: a click held on a key of the on-screen
// keyboard, then Export Bank's chooser opens (as by its shortcut) and is
// cancelled. The mouse-up may come while the chooser is up or never; either
// way afterwards no key is lit and the engine holds no note.
TEST(NOEKeyboard, AChooserOverAHeldClickLeavesNoKeyLit)
{
    if (!haveDisplay())
        GTEST_SKIP() << "no display";
    for (const bool releaseDuringChooser : { false, true })
    {
        SCOPED_TRACE(releaseDuringChooser ? "released while the chooser is up" : "never released");
        RealWindow w;
        auto& e = w.e();
        auto* keyboard = dynamic_cast<NOEKeyboardComponent*>(e.keyboard.get());
        ASSERT_NE(nullptr, keyboard);
        w.processor->prepareToPlay(48000.0, 48);
        const auto heldByEngine = [&]
        {
            // MIDI reaches the engine at its next block; a note-off within the
            // note's shortest gate is applied when that has passed.
            juce::AudioBuffer<float> buffer(2, 48);
            for (int block = 0; block < (int) SYNTH_SHORTEST_GATE_BLOCKS + 4; ++block)
            {
                juce::MidiBuffer midi;
                w.processor->processBlock(buffer, midi);
            }
            std::set<int> keys;
            for (const auto& input : w.processor->engine.voice_inputs)
                for (int i = 0; i < input.held_count; ++i)
                    keys.insert(input.held_notes[i]);
            return keys;
        };
        e.addToDesktop(0);
        e.setVisible(true);
        dispatchPending();
        auto* peer = e.getPeer();
        ASSERT_NE(nullptr, peer);
        const int note = 60;
        const auto at = e.getLocalPoint(keyboard, keyPoint(*keyboard, note));
        const auto send = [&](juce::ModifierKeys mods)
        {
            juce::ModifierKeys::currentModifiers = mods;
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, mods,
                                   juce::MouseInputSource::defaultPressure,
                                   juce::MouseInputSource::defaultOrientation,
                                   (juce::int64) juce::Time::getMillisecondCounter());
        };
        send({});
        send(juce::ModifierKeys::leftButtonModifier);
        ASSERT_EQ(notesOn(w.processor->keyboardState), std::set<int>{ note });
        EXPECT_EQ(heldByEngine(), std::set<int>{ note });
        EXPECT_EQ(drawnLit(*keyboard), std::set<int>{ note });

        e.perform(juce::ApplicationCommandTarget::InvocationInfo(NOECommands::exportBank));
        auto* mcm = juce::ModalComponentManager::getInstance();
        ASSERT_TRUE(pumpUntil([&] { return mcm->getNumModalComponents() > 0; }));
        auto* chooser = dynamic_cast<juce::FileChooserDialogBox*>(mcm->getModalComponent(0));
        ASSERT_NE(nullptr, chooser);
        if (releaseDuringChooser)
            send({});
        chooser->exitModalState(0);
        ASSERT_TRUE(pumpUntil([&] { return mcm->getNumModalComponents() == 0 && e.isEnabled(); }));
        dispatchPending();

        EXPECT_EQ(drawnLit(*keyboard), notesOn(w.processor->keyboardState));
        EXPECT_EQ(heldByEngine(), notesOn(w.processor->keyboardState));
        EXPECT_TRUE(notesOn(w.processor->keyboardState).empty());
        saveForViewing(snapshot(e), "keyboard-after-chooser");
        juce::ModifierKeys::currentModifiers = {};
        e.removeFromDesktop();
        w.processor->releaseResources();
        dispatchPending();
    }
}
