#include "app/LateJackServer.h"

#include "app/JackQuiet.h"

#include <algorithm>
#include <chrono>
#include <dlfcn.h>

namespace
{
juce::AudioIODeviceType* jackType(juce::AudioDeviceManager& manager)
{
    for (auto* type : manager.getAvailableDeviceTypes())
        if (type->getTypeName() == "JACK")
            return type;
    return nullptr;
}
} // namespace

LateJackServer::LateJackServer(juce::AudioDeviceManager& m, int tries, std::function<bool()> answers)
    : manager(m), shared(std::make_shared<Shared>())
{
    shared->serverAnswers = std::move(answers);
    if (manager.getCurrentAudioDevice() != nullptr || tries <= 0 || noDeviceChosen(manager))
        return;
    if (jackType(manager) == nullptr)
        return;
    shared->asking = true;
    worker = std::thread([s = shared, tries] { ask(*s, tries); });
    startTimer(200);
}

LateJackServer::~LateJackServer()
{
    stopTimer();
    stopAsking();
    if (!worker.joinable())
        return;
    bool ended;
    {
        std::unique_lock<std::mutex> guard(shared->lock);
        ended = shared->wake.wait_for(guard, std::chrono::seconds(2), [this] { return !shared->asking.load(); });
    }
    if (ended)
        worker.join();
    else
        worker.detach();
}

void LateJackServer::stopAsking()
{
    {
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->stopping = true;
    }
    shared->wake.notify_all();
}

void LateJackServer::ask(Shared& s, int tries)
{
    for (int i = 0; i < tries; ++i)
    {
        // One answer at a time: the message thread takes it before the next is asked for.
        if (!s.heard.load() && s.serverAnswers())
            s.heard = true;
        std::unique_lock<std::mutex> guard(s.lock);
        if (s.wake.wait_for(guard, std::chrono::seconds(1), [&s] { return s.stopping; }))
            break;
    }
    const std::lock_guard<std::mutex> guard(s.lock);
    s.asking = false;
    s.wake.notify_all();
}

bool LateJackServer::jackServerAnswers()
{
    using Open = void* (*) (const char*, int, int*, ...);
    using Close = int (*)(void*);
    void* library = jackClientLibrary();
    if (library == nullptr)
        return false;
    auto open = reinterpret_cast<Open>(dlsym(library, "jack_client_open"));
    auto close = reinterpret_cast<Close>(dlsym(library, "jack_client_close"));
    if (open == nullptr || close == nullptr)
        return false;
    constexpr int noStartServer = 0x01; // JackNoStartServer
    int status = 0;
    void* client = open("Norva V probe", noStartServer, &status);
    if (client == nullptr)
        return false;
    close(client);
    return true;
}

bool LateJackServer::noDeviceChosen(const juce::AudioDeviceManager& manager)
{
    // The setup last chosen, as it is saved; none before a first choice.
    const auto chosen = manager.createStateXml();
    return chosen != nullptr && setupChoseNoDevice(*chosen);
}

bool LateJackServer::opened()
{
    if (manager.getCurrentAudioDevice() == nullptr)
        return false;
    stopTimer();
    return true;
}

bool LateJackServer::openIfAnswered()
{
    if (opened())
        return true;
    if (noDeviceChosen(manager))
    {
        stopTimer();
        return false;
    }
    if (!shared->heard.load())
        return false;
    if (auto* jack = jackType(manager))
    {
        jack->scanForDevices();
        const juce::StringArray outputs = jack->getDeviceNames(false);
        if (!outputs.isEmpty())
        {
            // The program's own pick: it becomes the choice only where the
            // user has made none (a chosen device that is absent stays chosen).
            const bool nothingChosen = manager.createStateXml() == nullptr;
            if (manager.getCurrentAudioDeviceType() != "JACK")
            {
                // Takes JACK's own last setup with its default devices.
                manager.setCurrentAudioDeviceType("JACK", nothingChosen);
            }
            else
            {
                // JACK was already chosen (and empty when it was scanned):
                // its default devices, with the rest of the setup kept.
                auto setup = manager.getAudioDeviceSetup();
                setup.outputDeviceName = outputs[std::max(0, jack->getDefaultDeviceIndex(false))];
                const juce::StringArray inputs = jack->getDeviceNames(true);
                setup.inputDeviceName
                    = inputs.isEmpty() ? juce::String() : inputs[std::max(0, jack->getDefaultDeviceIndex(true))];
                manager.setAudioDeviceSetup(setup, nothingChosen);
            }
        }
    }
    // Not open after all (the server went again, or answered JUCE too late):
    // the worker asks again.
    shared->heard = false;
    return opened();
}

void LateJackServer::timerCallback()
{
    const bool stillAsking = shared->asking.load();
    if (openIfAnswered() || noDeviceChosen(manager))
    {
        stopAsking();
        return;
    }
    if (!stillAsking && !shared->heard.load())
        stopTimer();
}
