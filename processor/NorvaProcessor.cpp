#include "processor/NorvaProcessor.h"

NorvaProcessor::NorvaProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
{
}

NorvaProcessor::~NorvaProcessor() = default;

void NorvaProcessor::prepareToPlay(double, int)
{
    keyboardState.reset();
}

void NorvaProcessor::releaseResources() {}

bool NorvaProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto out = layouts.getMainOutputChannelSet();
    return out == juce::AudioChannelSet::mono() || out == juce::AudioChannelSet::stereo();
}

void NorvaProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    keyboardState.processNextMidiBuffer(midi, 0, buffer.getNumSamples(), true);
    buffer.clear();
}

juce::AudioProcessorEditor* NorvaProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory(*this);
    return new juce::GenericAudioProcessorEditor(*this);
}
