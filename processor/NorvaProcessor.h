#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>

// The audio processor. This first version only declares the buses and answers
// the host with silence; the engine, document and state arrive with the
// processor work.
class NorvaProcessor : public juce::AudioProcessor
{
public:
    // The editor lives in a library above the processor; the application sets
    // this so that createEditor can build it. Without it a generic editor is shown.
    using EditorFactory = juce::AudioProcessorEditor* (*)(NorvaProcessor&);
    static inline EditorFactory editorFactory = nullptr;

    NorvaProcessor();
    ~NorvaProcessor() override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return "Norva V"; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool isMidiEffect() const override { return false; }
    double getTailLengthSeconds() const override { return 0.0; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

    juce::String getCurrentPatchName() const { return "(empty)"; }

    juce::MidiKeyboardState keyboardState;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NorvaProcessor)
};
