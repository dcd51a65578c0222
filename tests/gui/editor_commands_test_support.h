#pragma once
// A stand-in for the editor window behind the command bodies: a real
// processor on the heap, a plain component as the editor, and a log of
// what the commands asked of the window.
#include "processor/NorvaProcessor.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOECommandHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

// Two blocks hold the same bytes. Not MemoryBlock's == : an empty block has
// no data, and the memcmp behind == would be handed a null pointer.
inline bool sameBytes(const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize()
           && (a.getSize() == 0 || std::memcmp(a.getData(), b.getData(), a.getSize()) == 0);
}

namespace editor_test
{
class FakeCommandHost : public NOECommandHost
{
public:
    virtual ~FakeCommandHost() = default;
    FakeCommandHost() : processor(std::make_unique<NorvaProcessor>()), overlay(editor) { editor.setSize(400, 300); }

    NorvaProcessor& getProcessor() override { return *processor; }
    juce::Component& getEditorComponent() override { return editor; }
    DimmingOverlay& getOverlay() override { return overlay; }
    void showMessage(const juce::String& title, const juce::String& message) override
    {
        messages.push_back((title + " / " + message).toStdString());
    }
    void historyChanged() override { ++historyCalls; }
    void applyChangeSet(const metapatch_change_set_t& changes) override { changeSets.push_back(changes); }
    void updateToolbarState() override { ++toolbarCalls; }
    void selectPatch(int row) override
    {
        selected.push_back(row);
        processor->loadPatch((uint64_t) row);
    }
    void currentPatchReplacedInPlace() override { ++replacedInPlace; }

    synth_document_t& doc() { return processor->document; }
    uint64_t undoCount() const { return processor->undoRing.count; }

    std::unique_ptr<NorvaProcessor> processor;
    juce::Component editor;
    DimmingOverlay overlay;
    std::vector<std::string> messages;
    std::vector<metapatch_change_set_t> changeSets;
    std::vector<int> selected;
    int historyCalls = 0, toolbarCalls = 0, replacedInPlace = 0;
};

// Runs the message loop until nothing is pending.
inline void dispatchPending()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// Keys as a display without a window manager delivers them while a window
// opens: to the editor's window, whose peer hands them to the component with
// the keyboard focus (to the modal window when that is in the editor), then
// Return. Nothing runs on the message loop between them: they are there
// before anything the opening window left for a later turn.
inline void typeAtEditorWindow(juce::Component& editor, const juce::String& text)
{
    auto* peer = editor.getPeer();
    ASSERT_NE(nullptr, peer);
    for (const auto c : text)
        peer->handleKeyPress(juce::KeyPress((int) c, {}, c));
    peer->handleKeyPress(juce::KeyPress(juce::KeyPress::returnKey));
    dispatchPending();
}

// The items of a menu (not of its submenus), in order.
inline std::vector<juce::PopupMenu::Item> menuItems(const juce::PopupMenu& menu)
{
    std::vector<juce::PopupMenu::Item> items;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
        items.push_back(it.getItem());
    return items;
}

inline std::vector<std::string> menuTexts(const juce::PopupMenu& menu)
{
    std::vector<std::string> texts;
    for (const auto& item : menuItems(menu))
        texts.push_back(item.text.toStdString() + (item.isTicked ? " *" : "")
                        + (item.isEnabled || item.isSectionHeader || item.isSeparator ? "" : " (off)"));
    return texts;
}

// The item with the text, at any depth.
inline const juce::PopupMenu::Item* findItem(const juce::PopupMenu& menu, const juce::String& text)
{
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        if (it.getItem().text == text)
            return &it.getItem();
    return nullptr;
}
} // namespace editor_test
