// The placeholder editor: the Settings button exists only where the
// application can open the settings, and editing the name renames the patch.
#include "ui/editor/AppHooks.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
template <typename T>
T* findChild(juce::Component& parent)
{
    for (auto* c : parent.getChildren())
        if (auto* found = dynamic_cast<T*>(c))
            return found;
    return nullptr;
}

int settingsOpened = 0;
void countSettingsOpened()
{
    ++settingsOpened;
}
} // namespace

TEST(PlaceholderEditor, SettingsButtonOnlyWhereTheApplicationOpensTheDialog)
{
    for (const bool standalone : { false, true })
    {
        SCOPED_TRACE(standalone);
        NorvaAppHooks::openAudioSettings = standalone ? &countSettingsOpened : nullptr;
        settingsOpened = 0;
        auto processor = std::make_unique<NorvaProcessor>();
        {
            NorvaProcessorEditor editor(*processor);
            auto* button = findChild<juce::TextButton>(editor);
            ASSERT_NE(nullptr, button);
            EXPECT_EQ(standalone, button->isVisible());
            EXPECT_TRUE(editor.getLocalBounds().contains(button->getBounds()));
            button->onClick();
            EXPECT_EQ(standalone ? 1 : 0, settingsOpened);
        }
    }
    NorvaAppHooks::openAudioSettings = nullptr;
}

TEST(PlaceholderEditor, EditingTheNameRenamesTheCurrentPatch)
{
    struct Case
    {
        const char* typed;
        const char* stored;
    };
    const Case cases[] = {
        { "Glass Pad", "Glass Pad" },
        { "   ", "Glass Pad" }, // blank: refused, the old name stays
        { "A name far longer than a patch holds", nullptr },
    };
    auto processor = std::make_unique<NorvaProcessor>();
    NorvaProcessorEditor editor(*processor);
    auto* name = findChild<juce::Label>(editor);
    ASSERT_NE(nullptr, name);
    EXPECT_TRUE(name->isEditableOnDoubleClick());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        name->setText(c.typed, juce::sendNotificationSync);
        const juce::String stored = processor->getCurrentPatchName();
        if (c.stored != nullptr)
            EXPECT_EQ(juce::String(c.stored), stored);
        else
            EXPECT_TRUE(juce::String(c.typed).startsWith(stored) && stored.length() < (int) strlen(c.typed)) << stored;
        EXPECT_EQ(stored, name->getText()) << "the label shows the stored name";
        EXPECT_EQ(stored, processor->getProgramName(processor->getCurrentProgram()));
    }
}
