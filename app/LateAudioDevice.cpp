#include "app/LateAudioDevice.h"

#include <algorithm>

LateAudioDevice::LateAudioDevice(juce::AudioDeviceManager& m, int tries) : manager(m), triesLeft(tries)
{
    if (manager.getCurrentAudioDevice() == nullptr && triesLeft > 0)
        startTimer(1000);
}

LateAudioDevice::~LateAudioDevice()
{
    stopTimer();
}

bool LateAudioDevice::retry()
{
    if (opened())
        return true;
    for (auto* type : manager.getAvailableDeviceTypes())
    {
        type->scanForDevices();
        const juce::StringArray outputs = type->getDeviceNames(false);
        if (outputs.isEmpty())
            continue;
        if (type->getTypeName() != manager.getCurrentAudioDeviceType())
        {
            // Takes the type's own last setup with its default devices.
            manager.setCurrentAudioDeviceType(type->getTypeName(), true);
        }
        else
        {
            // Already the current type (with nothing in it when it was
            // scanned): its default devices, with the rest of the setup kept.
            juce::AudioDeviceManager::AudioDeviceSetup setup = manager.getAudioDeviceSetup();
            setup.outputDeviceName = outputs[std::max(0, type->getDefaultDeviceIndex(false))];
            const juce::StringArray inputs = type->getDeviceNames(true);
            setup.inputDeviceName = inputs.isEmpty() ? juce::String()
                                                     : inputs[std::max(0, type->getDefaultDeviceIndex(true))];
            manager.setAudioDeviceSetup(setup, true);
        }
        if (opened())
            return true;
    }
    return false;
}

bool LateAudioDevice::opened()
{
    if (manager.getCurrentAudioDevice() == nullptr)
        return false;
    stopTimer();
    return true;
}

void LateAudioDevice::timerCallback()
{
    if (retry() || --triesLeft <= 0)
        stopTimer();
}
