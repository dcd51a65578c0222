#include "ui/editor/NorvaProcessorEditor.h"

NorvaProcessorEditor::NorvaProcessorEditor(NorvaProcessor& p)
    : juce::AudioProcessorEditor(p),
      processor(p),
      keyboard(p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    patchName.setText(processor.getCurrentPatchName(), juce::dontSendNotification);
    patchName.setJustificationType(juce::Justification::centred);
    patchName.setFont(juce::Font(22.0f));
    addAndMakeVisible(patchName);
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
    patchName.setBounds(area.reduced(10));
}
