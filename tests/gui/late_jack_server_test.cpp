// The standalone opens JACK when a server answers after its start (too late
// for JUCE's one scan, or started later), and only while no device is open
// and the user did not choose none; without an answer it leaves the device
// manager alone. The choice of none is tried with a real JACK server too.
#include "app/JackQuiet.h"
#include "app/LateJackServer.h"
#include "fake_audio_devices_support.h"
#include "message_loop_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <memory>

namespace
{
// An empty "ALSA" and a "JACK" whose server is there while `server` is, as
// JUCE's scan sees it; `answers` is what the worker's question hears.
struct Devices
{
    std::atomic<bool> none { false }, server { false }, answers { false };
    std::atomic<int> questions { 0 };
    juce::AudioDeviceManager manager;
    FakeType* alsa = nullptr;
    FakeType* jack = nullptr;
    explicit Devices(bool withJack = true, const juce::XmlElement* saved = nullptr)
    {
        auto a = std::make_unique<FakeType>("ALSA", &none);
        alsa = a.get();
        // Types added before any scan take the place of the system's own.
        manager.addAudioDeviceType(std::move(a));
        if (withJack)
        {
            auto j = std::make_unique<FakeType>("JACK", &server);
            jack = j.get();
            manager.addAudioDeviceType(std::move(j));
        }
        manager.initialise(0, 2, saved, saved == nullptr);
    }
    ~Devices() { manager.closeAudioDevice(); }
    std::function<bool()> question()
    {
        return [this] {
            ++questions;
            return answers.load();
        };
    }
};
} // namespace

TEST(LateJackServer, OpensJackOnceAServerAnswers)
{
    // Whether JACK was the current type (chosen in the settings, empty when
    // scanned) or the first type was.
    for (const bool jackCurrent : { false, true })
    {
        SCOPED_TRACE(jackCurrent ? "JACK current" : "ALSA current");
        Devices d;
        ASSERT_EQ(nullptr, d.manager.getCurrentAudioDevice());
        if (jackCurrent)
            d.manager.setCurrentAudioDeviceType("JACK", false);
        const int alsaScans = d.alsa->scans, jackScans = d.jack->scans;
        LateJackServer late(d.manager, 1000, d.question());
        EXPECT_TRUE(late.waiting());
        // Questions without an answer touch nothing on the message thread.
        ASSERT_TRUE(pumpUntil([&] { return d.questions >= 3; }));
        EXPECT_EQ(alsaScans, d.alsa->scans.load());
        EXPECT_EQ(jackScans, d.jack->scans.load());
        EXPECT_EQ(nullptr, d.manager.getCurrentAudioDevice());

        d.server = true;
        d.answers = true;
        ASSERT_TRUE(pumpUntil([&] { return d.manager.getCurrentAudioDevice() != nullptr; }));
        auto* device = d.manager.getCurrentAudioDevice();
        EXPECT_EQ(device->getName(), "system");
        EXPECT_EQ(d.manager.getCurrentAudioDeviceType(), "JACK");
        EXPECT_TRUE(device->isOpen());
        EXPECT_FALSE(late.waiting());
        EXPECT_EQ(alsaScans, d.alsa->scans.load());
    }
}

TEST(LateJackServer, AnAnswerJuceDoesNotSeeIsAskedAgain)
{
    // The server answers the question but not JUCE's scan (it went again, or
    // answered too late once more): nothing opens, and the next answer does.
    Devices d;
    const int jackScans = d.jack->scans;
    LateJackServer late(d.manager, 1000, d.question());
    d.answers = true;
    ASSERT_TRUE(pumpUntil([&] { return d.jack->scans > jackScans; }));
    EXPECT_EQ(nullptr, d.manager.getCurrentAudioDevice());
    EXPECT_TRUE(late.waiting());
    const int questions = d.questions;
    d.server = true;
    ASSERT_TRUE(pumpUntil([&] { return d.manager.getCurrentAudioDevice() != nullptr; }));
    EXPECT_GT(d.questions.load(), questions);
    EXPECT_EQ(d.manager.getCurrentAudioDeviceType(), "JACK");
}

TEST(LateJackServer, StopsAfterItsTriesAndLeavesAnOpenDeviceOrNoJackAlone)
{
    {
        SCOPED_TRACE("no answer within the tries");
        Devices d;
        const int scans = d.alsa->scans + d.jack->scans;
        LateJackServer late(d.manager, 2, d.question());
        EXPECT_TRUE(pumpUntil([&] { return !late.waiting(); }));
        EXPECT_EQ(2, d.questions.load());
        EXPECT_EQ(scans, d.alsa->scans + d.jack->scans);
        EXPECT_EQ(nullptr, d.manager.getCurrentAudioDevice());
    }
    {
        SCOPED_TRACE("a device already open");
        Devices d;
        d.server = true;
        d.jack->scanForDevices();
        d.manager.setCurrentAudioDeviceType("JACK", true);
        auto* device = d.manager.getCurrentAudioDevice();
        ASSERT_NE(nullptr, device);
        d.answers = true;
        LateJackServer late(d.manager, 1000, d.question());
        EXPECT_FALSE(late.waiting());
        EXPECT_TRUE(late.openIfAnswered());
        EXPECT_EQ(0, d.questions.load());
        EXPECT_EQ(device, d.manager.getCurrentAudioDevice());
    }
    {
        SCOPED_TRACE("no JACK type");
        Devices d(false);
        LateJackServer late(d.manager, 1000, d.question());
        EXPECT_FALSE(late.waiting());
        EXPECT_EQ(0, d.questions.load());
    }
}

TEST(LateJackServer, AQuestionStuckInTheJackLibraryDoesNotHoldUpTheEnd)
{
    // A JACK client can hang in its own clean-up on a busy machine: the end
    // (the program's quit) leaves such a worker behind instead of waiting.
    Devices d;
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto asked = std::make_shared<std::atomic<bool>>(false);
    // A limit, not a wait: if the end waited for the question, this answers
    // it after a minute so that the test fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool ended = false, answeredByLimit = false;
    std::thread limit([&] {
        std::unique_lock<std::mutex> guard(m);
        if (!cv.wait_for(guard, std::chrono::seconds(60), [&] { return ended; }))
        {
            answeredByLimit = true;
            release->set_value();
        }
    });
    {
        LateJackServer late(d.manager, 1000, [released, asked] {
            *asked = true;
            released.wait();
            return false;
        });
        EXPECT_TRUE(pumpUntil([&] { return asked->load(); }));
    }
    {
        const std::lock_guard<std::mutex> guard(m);
        ended = true;
    }
    cv.notify_all();
    limit.join();
    EXPECT_FALSE(answeredByLimit) << "the end waited for the stuck question";
    // The worker left behind ends on its own once it is answered.
    if (!answeredByLimit)
        release->set_value();
}

namespace
{
// The user picks "<< none >>" in the settings dialog.
void chooseNone(juce::AudioDeviceManager& manager)
{
    auto setup = manager.getAudioDeviceSetup();
    setup.outputDeviceName = setup.inputDeviceName = {};
    manager.setAudioDeviceSetup(setup, true);
}
} // namespace

TEST(LateJackServer, AChoiceOfNoneIsKeptWhenAServerAnswers)
{
    struct Case
    {
        const char* name;
        const char* savedType; // nullptr: nothing saved
        bool chooseNoneWhileWaiting;
    };
    const Case cases[] = {
        { "JACK saved with no device", "JACK", false },
        { "ALSA saved with no device", "ALSA", false },
        { "none chosen while it waits", nullptr, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto saved = c.savedType != nullptr ? savedDeviceSetup(c.savedType, "") : nullptr;
        Devices d(true, saved.get());
        ASSERT_EQ(nullptr, d.manager.getCurrentAudioDevice());
        LateJackServer late(d.manager, 1000, d.question());
        if (c.chooseNoneWhileWaiting)
        {
            EXPECT_TRUE(late.waiting());
            chooseNone(d.manager);
        }
        EXPECT_TRUE(LateJackServer::noDeviceChosen(d.manager));
        d.server = true;
        d.answers = true;
        ASSERT_TRUE(pumpUntil([&] { return !late.waiting(); }));
        EXPECT_FALSE(late.openIfAnswered());
        EXPECT_EQ(nullptr, d.manager.getCurrentAudioDevice());
    }
    // A device that could not be opened is no choice of none.
    const auto system = savedDeviceSetup("JACK", "system");
    Devices d(true, system.get());
    EXPECT_FALSE(LateJackServer::noDeviceChosen(d.manager));
}

TEST(LateJackServer, ASavedChoiceOfNoneIsNoJackToMiss)
{
    // Whether a missing JACK server is worth the line on the terminal.
    struct Case
    {
        const char* xml;
        bool jackChosen;
    };
    const Case cases[] = {
        { R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName=""/>)", true },
        { R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName="system"/>)", true },
        { R"(<DEVICESETUP deviceType="JACK" audioDeviceName="system" audioOutputDeviceName=""/>)", true },
        { R"(<DEVICESETUP deviceType="JACK"/>)", true },
        { R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="" audioInputDeviceName=""/>)", false },
        { R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName=""/>)", false },
        { R"(<DEVICESETUP deviceType="ALSA" audioOutputDeviceName="default"/>)", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        const auto xml = juce::parseXML(c.xml);
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(savedSetupChoseJack(xml.get()), c.jackChosen);
    }
    EXPECT_FALSE(savedSetupChoseJack(nullptr));
}

namespace
{
// JACK's dummy back-end under a server name of this process's own, started
// when asked; the test's JACK clients use that name.
class JackServer
{
public:
    JackServer() : name("norva_gui_" + std::to_string(::getpid()))
    {
        ::setenv("JACK_DEFAULT_SERVER", name.c_str(), 1);
        ::setenv("JACK_NO_START_SERVER", "1", 1);
        ::setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    }
    ~JackServer() { stop(); }
    static bool installed() { return std::system("command -v jackd > /dev/null 2>&1") == 0; }

    // True once the server answers a client.
    bool start()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const std::string server = name;
        char* const argv[] = { const_cast<char*>("jackd"), const_cast<char*>("-n"), const_cast<char*>(server.c_str()),
                               const_cast<char*>("-d"), const_cast<char*>("dummy"), const_cast<char*>("-r"),
                               const_cast<char*>("48000"), const_cast<char*>("-p"), const_cast<char*>("512"),
                               nullptr };
        const int error = posix_spawnp(&pid, "jackd", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
        {
            pid = -1;
            return false;
        }
        return pumpUntil([this] { return LateJackServer::jackServerAnswers() || ended(); }) && !ended();
    }
    void stop()
    {
        if (pid <= 0)
            return;
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        pid = -1;
    }

private:
    bool ended() { return ::waitpid(pid, nullptr, WNOHANG) == pid; }
    std::string name;
    pid_t pid = -1;
};
} // namespace

TEST(LateJackServer, ARealServerBesideAChoiceOfNoneIsNotOpened)
{
    if (!JackServer::installed())
        GTEST_SKIP() << "jackd is not installed";
    struct Case
    {
        const char* name;
        const char* savedOutput;
        bool chooseNoneWhileWaiting;
        bool opens;
    };
    const Case cases[] = {
        { "JACK chosen, its server not yet running", "system", false, true },
        { "JACK saved with no device", "", false, false },
        { "none chosen while it waits", "system", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        JackServer server;
        ASSERT_FALSE(LateJackServer::jackServerAnswers()) << "a server already answers to the test's own name";
        const auto saved = savedDeviceSetup("JACK", c.savedOutput);
        juce::AudioDeviceManager manager;
        manager.initialise(0, 2, saved.get(), false);
        ASSERT_EQ(nullptr, manager.getCurrentAudioDevice());
        std::atomic<int> answers{ 0 };
        LateJackServer late(manager, 1000, [&answers] {
            const bool answered = LateJackServer::jackServerAnswers();
            answers += answered ? 1 : 0;
            return answered;
        });
        if (c.chooseNoneWhileWaiting)
        {
            ASSERT_TRUE(late.waiting());
            chooseNone(manager);
        }
        ASSERT_TRUE(server.start()) << "jackd -d dummy did not start";
        if (c.opens)
        {
            ASSERT_TRUE(pumpUntil([&] { return manager.getCurrentAudioDevice() != nullptr; }));
            EXPECT_EQ(manager.getCurrentAudioDeviceType(), "JACK");
        }
        else
        {
            ASSERT_TRUE(pumpUntil([&] { return !late.waiting(); }));
            // Whatever the worker heard, the message thread's turn opens nothing.
            EXPECT_FALSE(late.openIfAnswered());
            EXPECT_EQ(nullptr, manager.getCurrentAudioDevice());
            EXPECT_TRUE(LateJackServer::noDeviceChosen(manager));
        }
        manager.closeAudioDevice();
    }
}
