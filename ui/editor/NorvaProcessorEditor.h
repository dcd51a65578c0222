#pragma once

#include "processor/NorvaProcessor.h"

// Placeholder editor until the real editor window is built: the current
// patch's name and an on-screen keyboard wired to the processor's keyboard state.
class NorvaProcessorEditor : public juce::AudioProcessorEditor, private juce::ChangeListener
{
public:
    explicit NorvaProcessorEditor(NorvaProcessor&);
    ~NorvaProcessorEditor() override;

    void paint(juce::Graphics&) override;
    void resized() override;

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    NorvaProcessor& processor;
    juce::Label patchName;
    juce::MidiKeyboardComponent keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NorvaProcessorEditor)
};
