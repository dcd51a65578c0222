#include "app/JackQuiet.h"

#include <cstdio>
#include <dlfcn.h>

namespace
{
void silent(const char*) {}
} // namespace

void* jackClientLibrary()
{
    // Stays loaded, so handlers set in it stay valid.
    static void* const library = [] {
        void* l = dlopen("libjack.so.0", RTLD_LAZY);
        return l != nullptr ? l : dlopen("libjack.so", RTLD_LAZY);
    }();
    return library;
}

void quietJackClientLibrary()
{
    void* jack = jackClientLibrary();
    if (jack == nullptr)
        return;
    using SetHandler = void (*)(void (*)(const char*));
    for (const char* name : { "jack_set_error_function", "jack_set_info_function" })
        if (auto set = reinterpret_cast<SetHandler>(dlsym(jack, name)))
            set(silent);
}

bool setupChoseNoDevice(const juce::XmlElement& setup)
{
    return setup.hasAttribute("audioOutputDeviceName") && setup.getStringAttribute("audioDeviceName").isEmpty()
           && setup.getStringAttribute("audioOutputDeviceName").isEmpty()
           && setup.getStringAttribute("audioInputDeviceName").isEmpty();
}

bool savedSetupChoseJack(const juce::XmlElement* audioSetup)
{
    // JACK with no device chosen has nothing to miss when no server runs.
    return audioSetup != nullptr && audioSetup->getStringAttribute("deviceType") == "JACK"
           && !setupChoseNoDevice(*audioSetup);
}

JackUnavailableNotice::JackUnavailableNotice(juce::AudioDeviceManager& m, bool chosen) : manager(m), jackChosen(chosen)
{
    if (!jackChosen)
        return;
    manager.addChangeListener(this);
    // The manager may have settled before this was made.
    check();
}

JackUnavailableNotice::~JackUnavailableNotice()
{
    manager.removeChangeListener(this);
}

juce::String JackUnavailableNotice::lineFor(bool chosen, const juce::String& currentType, bool deviceOpen)
{
    // No type yet: the devices have not been opened.
    if (!chosen || currentType.isEmpty() || (currentType == "JACK" && deviceOpen))
        return {};
    if (currentType != "JACK" && deviceOpen)
        return "Norva V: JACK is not available (no JACK server is running); playing through " + currentType
               + " instead.";
    return "Norva V: JACK is not available (no JACK server is running); no audio device is open.";
}

void JackUnavailableNotice::changeListenerCallback(juce::ChangeBroadcaster*)
{
    check();
}

void JackUnavailableNotice::check()
{
    if (printed)
        return;
    const juce::String line = lineFor(jackChosen, manager.getCurrentAudioDeviceType(),
                                      manager.getCurrentAudioDevice() != nullptr);
    if (line.isEmpty())
        return;
    printed = true;
    std::fprintf(stderr, "%s\n", line.toRawUTF8());
}
