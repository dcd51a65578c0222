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
    setSize(900, 300);
}

NorvaProcessorEditor::~NorvaProcessorEditor() = default;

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
