#pragma once
// The standalone application's Audio/MIDI settings dialog: JUCE's device
// selector, the input mute switch while the input could feed back, and a
// Close button, in a dialog window that draws its own title bar, so that its
// title and close button show also without a window manager. Message thread.
#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

inline const juce::String noeAudioSettingsTitle { "Audio/MIDI Settings" };

struct NOEAudioSettingsOptions
{
    int maxInputChannels = 2, maxOutputChannels = 2;
    bool showMidiOutput = false;
    // The input mute switch; none when null (no feedback risk).
    juce::Value* muteInput = nullptr;
};

class NOEAudioSettingsComponent : public juce::Component
{
public:
    NOEAudioSettingsComponent(juce::AudioDeviceManager& manager, const NOEAudioSettingsOptions& options);

    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged(juce::Component*) override;

    // Height for the selector's current contents.
    void fitToContent();

    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton muteButton { "Mute audio input" };
    juce::Label muteLabel { {}, "Feedback Loop:" };
    juce::TextButton closeButton { "Close" };

private:
    bool showsMute = false;
    bool resizing = false;
};

// Opens the dialog (modal, not blocking); `onClosed` runs once when it
// closes. Returns the window, which deletes itself when dismissed.
juce::DialogWindow* noeLaunchAudioSettingsDialog(juce::AudioDeviceManager& manager,
                                                 const NOEAudioSettingsOptions& options,
                                                 std::function<void()> onClosed);

// The status bar's notice while no audio output is open.
inline const juce::String noeNoAudioOutputTitle { "No audio output" };
inline const juce::String noeNoAudioOutputText {
    "No audio device is playing. Choose an output in Audio/MIDI Settings."
};
