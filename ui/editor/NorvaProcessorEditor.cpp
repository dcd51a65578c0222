#include "ui/editor/NorvaProcessorEditor.h"

#include "ui/editor/AppHooks.h"

NorvaProcessorEditor::NorvaProcessorEditor(NorvaProcessor& p)
    : juce::AudioProcessorEditor(p),
      processor(p),
      keyboard(p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    patchName.setText(processor.getCurrentPatchName(), juce::dontSendNotification);
    patchName.setJustificationType(juce::Justification::centred);
    patchName.setFont(juce::Font(22.0f));
    patchName.setEditable(false, true, false);
    patchName.onTextChange = [this] {
        processor.changeProgramName(processor.getCurrentProgram(), patchName.getText());
        // Shows the stored form (disallowed characters dropped, 16 at most).
        patchName.setText(processor.getCurrentPatchName(), juce::dontSendNotification);
    };
    addAndMakeVisible(patchName);
    audioSettings.setTooltip("Audio device, sample rate, buffer size and MIDI inputs");
    audioSettings.onClick = [] {
        if (NorvaAppHooks::openAudioSettings != nullptr)
            NorvaAppHooks::openAudioSettings();
    };
    addChildComponent(audioSettings);
    audioSettings.setVisible(NorvaAppHooks::openAudioSettings != nullptr);
    addAndMakeVisible(keyboard);
    processor.patchReplacedBroadcaster.addChangeListener(this);
    processor.bankChangedBroadcaster.addChangeListener(this);
    setSize(900, 300);
}

NorvaProcessorEditor::~NorvaProcessorEditor()
{
    processor.patchReplacedBroadcaster.removeChangeListener(this);
    processor.bankChangedBroadcaster.removeChangeListener(this);
}

void NorvaProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster*)
{
    patchName.setText(processor.getCurrentPatchName(), juce::dontSendNotification);
}

void NorvaProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(0xff202428));
}

void NorvaProcessorEditor::resized()
{
    auto area = getLocalBounds();
    keyboard.setBounds(area.removeFromBottom(110));
    audioSettings.setBounds(area.getRight() - 110, 10, 100, 26);
    patchName.setBounds(area.reduced(120, 10));
}
