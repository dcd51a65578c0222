#pragma once
// The audio and MIDI devices the user chose, kept in the window's settings
// ("audioSetup", with "shouldMuteInput" beside it) as soon as the choice
// changes, so that the next start opens them.
//
// JUCE's device manager records a setup only when it is changed explicitly,
// and records the device a start fell back to when it opens the saved MIDI
// inputs again; its window writes that record only when it ends. Here the
// choice changes only by the user's hand:
//  - a change made in the Audio/MIDI settings while they are open;
//  - the devices shown there when they close while nothing is chosen yet
//    (the first start, or the type already in use picked again);
//  - a JACK server taken late while nothing is chosen yet.
// A device the program falls back to (the chosen one is absent at a start,
// or gone while it runs) never replaces the choice. Message thread.
#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>

class AudioDeviceChoice final : private juce::ChangeListener
{
public:
    // `settings` holds the saved choice, if any; `inputMuted` is the input
    // mute switch, saved with it.
    AudioDeviceChoice(juce::AudioDeviceManager& manager, juce::PropertySet& settings,
                      std::function<bool()> inputMuted);
    ~AudioDeviceChoice() override;

    // Around the Audio/MIDI settings dialog.
    void dialogOpened();
    void dialogClosed();

    // Stops following the manager (before it goes); the choice stays.
    void detach();
    // Writes the choice into the settings again, after JUCE's window wrote its own record at its end.
    void store();

    // The choice; null while none is made.
    const juce::XmlElement* chosen() const { return choice.get(); }

    // The manager's current devices in the form JUCE saves them.
    static std::unique_ptr<juce::XmlElement> setupOf(juce::AudioDeviceManager& manager);

private:
    void changeListenerCallback(juce::ChangeBroadcaster*) override;
    // Takes what the dialog changed since it opened or last changed.
    void takeDialogChange();
    void take(std::unique_ptr<juce::XmlElement> setup);

    juce::AudioDeviceManager* manager;
    juce::PropertySet& settings;
    std::function<bool()> inputMuted;
    std::unique_ptr<juce::XmlElement> choice;
    // The manager's record when the dialog opened or last changed it; set while it is open.
    std::unique_ptr<juce::XmlElement> recordInDialog;
    bool dialogOpen = false;
};
