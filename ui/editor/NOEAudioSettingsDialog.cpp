#include "ui/editor/NOEAudioSettingsDialog.h"

namespace
{
constexpr int dialogWidth = 500;
constexpr int buttonRowHeight = 48;

// The device selector's empty lists draw their message in a fixed grey that
// reads on no background; keyed by the caption JUCE attaches to each list.
juce::String emptyListMessage(const juce::String& caption)
{
    if (caption.containsIgnoreCase("MIDI input"))
        return "(No MIDI inputs available)";
    if (caption.containsIgnoreCase("output channel"))
        return "(no audio output channels found)";
    if (caption.containsIgnoreCase("input channel"))
        return "(no audio input channels found)";
    return {};
}
} // namespace

NOEAudioSettingsComponent::NOEAudioSettingsComponent(juce::AudioDeviceManager& manager,
                                                     const NOEAudioSettingsOptions& options)
    : selector(manager, 0, options.maxInputChannels, 0, options.maxOutputChannels, true, options.showMidiOutput, true,
               false),
      showsMute(options.muteInput != nullptr)
{
    setOpaque(true);
    addAndMakeVisible(selector);
    if (showsMute)
    {
        muteButton.setClickingTogglesState(true);
        muteButton.getToggleStateValue().referTo(*options.muteInput);
        addAndMakeVisible(muteButton);
        addAndMakeVisible(muteLabel);
        muteLabel.attachToComponent(&muteButton, true);
    }
    closeButton.onClick = [this]
    {
        if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
            window->closeButtonPressed();
    };
    addAndMakeVisible(closeButton);
    setSize(dialogWidth, 550);
    fitToContent();
}

void NOEAudioSettingsComponent::paint(juce::Graphics& g)
{
    g.fillAll(findColour(juce::ResizableWindow::backgroundColourId));
}

void NOEAudioSettingsComponent::paintOverChildren(juce::Graphics& g)
{
    const std::function<void(juce::Component&)> visit = [&](juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
        {
            visit(*child);
            auto* caption = dynamic_cast<juce::Label*>(child);
            auto* list = caption != nullptr ? dynamic_cast<juce::ListBox*>(caption->getAttachedComponent()) : nullptr;
            if (list == nullptr || !list->isVisible() || list->getModel() == nullptr
                || list->getModel()->getNumRows() != 0)
                continue;
            const juce::String message = emptyListMessage(caption->getText());
            if (message.isEmpty())
                continue;
            const auto area = getLocalArea(list, juce::Rectangle<int>(0, 0, list->getWidth(), list->getHeight() / 2))
                                  .reduced(2, 1);
            g.setColour(list->findColour(juce::ListBox::backgroundColourId));
            g.fillRect(area);
            g.setColour(list->findColour(juce::ListBox::textColourId));
            g.setFont(0.5f * (float) list->getRowHeight());
            g.drawText(message, area, juce::Justification::centred, true);
        }
    };
    visit(selector);
}

void NOEAudioSettingsComponent::resized()
{
    const juce::ScopedValueSetter<bool> scope(resizing, true);
    auto r = getLocalBounds();
    auto buttons = r.removeFromBottom(buttonRowHeight).reduced(12, 8);
    closeButton.setBounds(buttons.removeFromRight(100));
    if (showsMute)
    {
        const int itemHeight = selector.getItemHeight();
        const auto row = r.removeFromTop(itemHeight);
        const int separator = itemHeight / 2;
        muteButton.setBounds(row.proportionOfWidth(0.35f), separator, row.proportionOfWidth(0.60f), itemHeight);
        r.removeFromTop(separator);
    }
    selector.setBounds(r);
}

void NOEAudioSettingsComponent::childBoundsChanged(juce::Component* child)
{
    // The selector grows and shrinks with the device type's options.
    if (!resizing && child == &selector)
        fitToContent();
}

void NOEAudioSettingsComponent::fitToContent()
{
    const int itemHeight = selector.getItemHeight();
    const int muteHeight = showsMute ? itemHeight + itemHeight / 2 : 0;
    setSize(getWidth(), selector.getHeight() + muteHeight + buttonRowHeight);
}

juce::DialogWindow* noeLaunchAudioSettingsDialog(juce::AudioDeviceManager& manager,
                                                 const NOEAudioSettingsOptions& options,
                                                 std::function<void()> onClosed)
{
    auto content = std::make_unique<NOEAudioSettingsComponent>(manager, options);
    juce::DialogWindow::LaunchOptions o;
    o.dialogTitle = noeAudioSettingsTitle;
    o.dialogBackgroundColour = content->getLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId);
    o.content.setOwned(content.release());
    o.escapeKeyTriggersCloseButton = true;
    // JUCE draws the title bar with the title and its close button: a native
    // one shows neither without a window manager.
    o.useNativeTitleBar = false;
    o.resizable = false;
    auto* window = o.launchAsync();
    juce::ModalComponentManager::getInstance()->attachCallback(
        window, juce::ModalCallbackFunction::create([onClosed = std::move(onClosed)](int)
                                                    {
                                                        if (onClosed)
                                                            onClosed();
                                                    }));
    return window;
}
