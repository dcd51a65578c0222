#pragma once
// JUCE looks for a JACK server once, when the window is built. A server that
// answers too late (a busy machine) or starts after the program leaves it
// with no device open until the user picks one by hand. While no device is
// open, a worker thread asks once a second, for five minutes, whether a JACK
// server answers; only when one does is JACK scanned and opened, on the
// message thread. Nothing else about the manager is touched meanwhile, so a
// machine without a server sees the same start as before. A device choice
// of none (saved, or made while it waits) is a choice: nothing is opened.
// JACK opened here is recorded as chosen only where no device was chosen:
// a chosen device that is absent at this start stays the one saved.
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class LateJackServer final : private juce::Timer
{
public:
    // `serverAnswers` runs on the worker thread; by default it opens and
    // closes a JACK client that never starts a server.
    LateJackServer(juce::AudioDeviceManager& manager, int tries = 300,
                   std::function<bool()> serverAnswers = jackServerAnswers);
    ~LateJackServer() override;

    // Message thread: when the worker has heard a server, scans JACK and
    // opens its default devices. True once a device is open (all stops then).
    bool openIfAnswered();
    bool waiting() const { return isTimerRunning(); }
    bool answered() const { return shared->heard.load(); }

    static bool jackServerAnswers();
    // Whether the manager's chosen setup names no device at all (the user
    // chose "<< none >>" for both output and input).
    static bool noDeviceChosen(const juce::AudioDeviceManager& manager);

private:
    // What the worker and the message thread share. The worker holds it too:
    // a worker stuck in the JACK library (its clients were seen hanging in
    // their own clean-up on a busy machine) is left behind at the end rather
    // than holding up the quit, and keeps what it uses alive.
    struct Shared
    {
        std::function<bool()> serverAnswers;
        std::atomic<bool> heard { false };
        std::atomic<bool> asking { false };
        std::mutex lock;
        std::condition_variable wake;
        bool stopping = false;
    };

    void timerCallback() override;
    static void ask(Shared& shared, int tries);
    void stopAsking(); // the worker ends after its current question
    bool opened();

    juce::AudioDeviceManager& manager;
    std::shared_ptr<Shared> shared;
    std::thread worker;
};
