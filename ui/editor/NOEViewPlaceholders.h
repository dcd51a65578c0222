#pragma once
// Plain stand-ins for the views the window hosts, for the window's own tests
// (NOEEditorViews::useStandIns). Each draws its name and records what the
// window asked of it, so the window's behaviour can be checked.
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/components/NOEEditorInterfaces.h"
#include "ui/editor/NOEEditorViews.h"

#include <vector>

class NOEViewPlaceholder : public juce::Component, public NOEEditorView
{
public:
    explicit NOEViewPlaceholder(const juce::String& title);

    void paint(juce::Graphics&) override;

    void updateRealtimeFeedback(const synth_feedback_t&) override { ++feedbackCount; }
    void clearRealtimeFeedback() override { ++clearCount; }
    void patchChanged(const metapatch_change_set_t& changes) override;
    void selectModule(metapatch_module_coords_t coords) override { selected = coords; }

    juce::String title;
    int feedbackCount = 0, clearCount = 0, patchChangedCount = 0;
    metapatch_change_set_t lastChanges{};
    metapatch_module_coords_t selected{ 0, 0 };
    uint64_t scheme = 0;
};

class NOEBankListPlaceholder : public juce::Component, private juce::ListBoxModel
{
public:
    explicit NOEBankListPlaceholder(NOEBankComponentDelegate& delegate);

    void resized() override { list.setBounds(getLocalBounds()); }
    void refreshed();

    NOEBankComponentDelegate& delegate;
    juce::ListBox list;
    int refreshCount = 0;

private:
    int getNumRows() override { return 200; }
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override { delegate.selectPatch(row); }
};

class NOEScopePlaceholder : public juce::Component
{
public:
    NOEScopePlaceholder(bool follow, int source) : follow(follow), source(source) {}

    void paint(juce::Graphics&) override;

    bool follow;
    int source; // 47: none
    metapatch_module_coords_t focused{ 0, 0 };
    std::vector<float> trace;
    int clearCount = 0;
};

class NOESignalPlaceholder : public juce::Component
{
public:
    NOESignalPlaceholder();

    void paint(juce::Graphics&) override;

    struct Block
    {
        juce::String title, name, help;
        bool active = false;
    };
    float levels[NOEEditorViews::signalLevelCount] = {};
    bool liveLevelsReceived = false;
    Block blocks[8];
    uint8_t routing[5] = {};
    int monitorPoint = 11;
    metapatch_module_coords_t selected{ 0, 0 };
    int levelRepaints = 0, mixerLineRepaints = 0;
};
