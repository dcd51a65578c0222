#pragma once

#include "processor/NorvaProcessor.h"

// Placeholder editor until the real editor window is built: the current
// patch's name (double-click to rename it), an on-screen keyboard wired to the
// processor's keyboard state and, in the standalone application, a button for
// the Audio/MIDI settings.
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
    juce::TextButton audioSettings{ "Settings..." };
    juce::MidiKeyboardComponent keyboard;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NorvaProcessorEditor)
};
