#pragma once
// The JACK client library prints a block of errors to the terminal whenever a
// client looks for a server that is not running, as JUCE's device probe does
// at every start. Its error and info handlers are replaced with silent ones,
// and one plain line is printed only when the saved device setup chose JACK
// and JACK could not be opened.
#include <juce_audio_devices/juce_audio_devices.h>

// The JACK client library (the one JUCE opens), loaded once; null when absent.
void* jackClientLibrary();

// Before the first device probe. Does nothing when the library is absent.
void quietJackClientLibrary();

// Whether a device setup as JUCE saves it names no device at all: the user
// chose "<< none >>" for output and input.
bool setupChoseNoDevice(const juce::XmlElement& setup);

// Whether the saved device setup (the "audioSetup" XML JUCE's standalone
// window stores) chose JACK, and a device of it.
bool savedSetupChoseJack(const juce::XmlElement* audioSetup);

// Prints its line once, on the message thread, as soon as the device
// manager has settled on something other than an open JACK device.
class JackUnavailableNotice final : private juce::ChangeListener
{
public:
    JackUnavailableNotice(juce::AudioDeviceManager& manager, bool jackChosen);
    ~JackUnavailableNotice() override;

    // The line for the manager's state, or empty: nothing to say (yet).
    static juce::String lineFor(bool jackChosen, const juce::String& currentType, bool deviceOpen);

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    void check();

    juce::AudioDeviceManager& manager;
    bool jackChosen;
    bool printed = false;
};
