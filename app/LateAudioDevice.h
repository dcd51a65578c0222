#pragma once
// JUCE scans each audio device type once, when the window is built. A JACK
// server that answers too late (a busy machine) or starts after the program
// leaves it with no device open until the user picks one by hand. While no
// device is open, the types are scanned again once a second for a minute and
// the first one that then has an output device is opened.
#include <juce_audio_devices/juce_audio_devices.h>

class LateAudioDevice final : private juce::Timer
{
public:
    explicit LateAudioDevice(juce::AudioDeviceManager& manager, int tries = 60);
    ~LateAudioDevice() override;

    // One scan: opens the first type's default devices that has an output
    // device. True once a device is open (no more tries are made then).
    bool retry();
    bool waiting() const { return isTimerRunning(); }

private:
    void timerCallback() override;
    bool opened(); // a device is open: no more tries

    juce::AudioDeviceManager& manager;
    int triesLeft;
};
