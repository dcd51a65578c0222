// Saved state and program renaming.
#include "processor/NorvaProcessor.h"

void NorvaProcessor::changeProgramName(int, const juce::String&) {}

void NorvaProcessor::getStateInformation(juce::MemoryBlock&) {}

void NorvaProcessor::setStateInformation(const void*, int)
{
    lastStateRestoreTime = juce::Time::getMillisecondCounter();
}
