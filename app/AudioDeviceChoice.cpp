#include "app/AudioDeviceChoice.h"

#include "ui/editor/NOEEditorSettings.h"

namespace
{
const char* const setupKey = "audioSetup";
const char* const muteKey = "shouldMuteInput";

bool same(const juce::XmlElement* a, const juce::XmlElement* b)
{
    return a == b || (a != nullptr && b != nullptr && a->isEquivalentTo(b, false));
}
} // namespace

AudioDeviceChoice::AudioDeviceChoice(juce::AudioDeviceManager& m, juce::PropertySet& s, std::function<bool()> muted)
    : manager(&m), settings(s), inputMuted(std::move(muted))
{
    // An empty or foreign value is no choice.
    if (auto saved = NOESettings::xmlValue(settings, setupKey); saved != nullptr && saved->hasTagName("DEVICESETUP"))
        choice = std::move(saved);
    manager->addChangeListener(this);
}

AudioDeviceChoice::~AudioDeviceChoice()
{
    detach();
}

void AudioDeviceChoice::detach()
{
    if (manager == nullptr)
        return;
    if (dialogOpen)
        takeDialogChange();
    manager->removeChangeListener(this);
    manager = nullptr;
    dialogOpen = false;
}

void AudioDeviceChoice::dialogOpened()
{
    if (manager == nullptr)
        return;
    dialogOpen = true;
    recordInDialog = manager->createStateXml();
}

void AudioDeviceChoice::dialogClosed()
{
    if (manager == nullptr || !dialogOpen)
        return;
    takeDialogChange();
    dialogOpen = false;
    recordInDialog = nullptr;
    // Closed on what it showed: those devices are chosen, unless the user
    // chose before (a device the program fell back to stays unchosen).
    if (choice == nullptr && manager->getCurrentAudioDevice() != nullptr)
        take(setupOf(*manager));
}

void AudioDeviceChoice::changeListenerCallback(juce::ChangeBroadcaster*)
{
    if (manager == nullptr)
        return;
    if (dialogOpen)
        return takeDialogChange();
    // Outside the dialog only the program changes the devices; its record
    // counts while nothing is chosen (JACK taken for a late server).
    if (choice == nullptr)
        if (auto record = manager->createStateXml())
            take(std::move(record));
}

void AudioDeviceChoice::takeDialogChange()
{
    auto record = manager->createStateXml();
    if (record == nullptr || same(record.get(), recordInDialog.get()))
        return;
    recordInDialog = std::make_unique<juce::XmlElement>(*record);
    take(std::move(record));
}

void AudioDeviceChoice::take(std::unique_ptr<juce::XmlElement> setup)
{
    if (setup == nullptr || same(setup.get(), choice.get()))
        return;
    choice = std::move(setup);
    store();
}

void AudioDeviceChoice::store()
{
    if (choice == nullptr)
        return;
    // Always written as a pair; the mute switch as it is now, or as JUCE's
    // window wrote it at its end.
    if (manager != nullptr && inputMuted)
        settings.setValue(muteKey, inputMuted());
    settings.setValue(setupKey, choice.get());
}

std::unique_ptr<juce::XmlElement> AudioDeviceChoice::setupOf(juce::AudioDeviceManager& m)
{
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    const auto setup = m.getAudioDeviceSetup();
    xml->setAttribute("deviceType", m.getCurrentAudioDeviceType());
    xml->setAttribute("audioOutputDeviceName", setup.outputDeviceName);
    xml->setAttribute("audioInputDeviceName", setup.inputDeviceName);
    if (auto* device = m.getCurrentAudioDevice())
    {
        xml->setAttribute("audioDeviceRate", device->getCurrentSampleRate());
        if (device->getDefaultBufferSize() != device->getCurrentBufferSizeSamples())
            xml->setAttribute("audioDeviceBufferSize", device->getCurrentBufferSizeSamples());
        if (!setup.useDefaultInputChannels)
            xml->setAttribute("audioDeviceInChans", setup.inputChannels.toString(2));
        if (!setup.useDefaultOutputChannels)
            xml->setAttribute("audioDeviceOutChans", setup.outputChannels.toString(2));
    }
    for (const auto& input : juce::MidiInput::getAvailableDevices())
        if (m.isMidiInputDeviceEnabled(input.identifier))
        {
            auto* child = xml->createNewChildElement("MIDIINPUT");
            child->setAttribute("name", input.name);
            child->setAttribute("identifier", input.identifier);
        }
    if (auto* output = m.getDefaultMidiOutput())
    {
        xml->setAttribute("defaultMidiOutput", output->getName());
        xml->setAttribute("defaultMidiOutputDevice", output->getIdentifier());
    }
    return xml;
}
