// The devices the user chose are saved in the window's settings as soon as
// the choice changes, and the next start opens them; a device the program
// falls back to by itself (the chosen one absent) never replaces the choice.
// A table of starts and the user's or the program's steps, each followed by
// a next start from what was saved.
#include "app/AudioDeviceChoice.h"
#include "app/JackQuiet.h"
#include "app/LateJackServer.h"
#include "fake_audio_devices_support.h"
#include "message_loop_support.h"
#include "ui/editor/NOEEditorSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>

namespace
{
// An "ALSA" whose devices are there while `alsaThere` is and a "JACK" whose
// server is there while `jackThere` is; the window's settings as a start
// reads them, and the devices opened from them as JUCE's window opens them.
struct Start
{
    std::atomic<bool> alsaThere, jackThere;
    juce::AudioDeviceManager manager;
    juce::PropertySet settings;
    std::unique_ptr<AudioDeviceChoice> choice;

    Start(const juce::PropertySet* saved, const juce::StringArray& alsaDevices, bool jack)
        : alsaThere(!alsaDevices.isEmpty()), jackThere(jack)
    {
        manager.addAudioDeviceType(std::make_unique<FakeType>("ALSA", &alsaThere, alsaDevices));
        manager.addAudioDeviceType(std::make_unique<FakeType>("JACK", &jackThere));
        if (saved != nullptr)
            settings.addAllPropertiesFrom(*saved);
        const auto xml = NOESettings::xmlValue(settings, "audioSetup");
        manager.initialise(0, 2, xml.get(), true);
        choice = std::make_unique<AudioDeviceChoice>(manager, settings, [] { return true; });
    }
    ~Start()
    {
        choice = nullptr;
        manager.closeAudioDevice();
    }

    // The user's steps in the Audio/MIDI settings, as JUCE's selector makes them.
    void pickType(const char* type) { manager.setCurrentAudioDeviceType(type, true); }
    void pickOutput(const char* name)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = name;
        manager.setAudioDeviceSetup(setup, true);
    }
    void pickRateAndBuffer(double rate, int buffer)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.sampleRate = rate;
        setup.bufferSize = buffer;
        manager.setAudioDeviceSetup(setup, true);
    }
    void pickNone()
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.outputDeviceName = setup.inputDeviceName = {};
        manager.setAudioDeviceSetup(setup, true);
    }

    // Until the change messages posted so far have been delivered.
    static void flush()
    {
        bool done = false;
        juce::MessageManager::callAsync([&done] { done = true; });
        ASSERT_TRUE(pumpUntil([&done] { return done; }));
    }

    std::unique_ptr<juce::XmlElement> saved() const { return NOESettings::xmlValue(settings, "audioSetup"); }
    juce::String open() const
    {
        auto* device = manager.getCurrentAudioDevice();
        return device == nullptr ? juce::String("none") : device->getTypeName() + "/" + device->getName();
    }
};

juce::String named(const juce::XmlElement* setup)
{
    if (setup == nullptr)
        return "nothing";
    if (setupChoseNoDevice(*setup))
        return setup->getStringAttribute("deviceType") + "/none";
    return setup->getStringAttribute("deviceType") + "/" + setup->getStringAttribute("audioOutputDeviceName");
}

// JACK's server comes after the start; the program takes it.
void lateServer(Start& s)
{
    std::atomic<bool> answers { false };
    LateJackServer late(s.manager, 1000, [&answers] { return answers.load(); });
    ASSERT_TRUE(late.waiting());
    s.jackThere = true;
    answers = true;
    ASSERT_TRUE(pumpUntil([&s] { return s.manager.getCurrentAudioDevice() != nullptr; }));
}
} // namespace

TEST(AudioDeviceChoice, SavesWhatTheUserChoseAndTheNextStartOpensIt)
{
    struct Case
    {
        const char* name;
        const char* savedType; // nullptr: nothing saved before
        const char* savedOutput;
        juce::StringArray alsa; // ALSA's devices at this start
        bool jack;              // a JACK server at this start
        std::function<void(Start&)> steps;
        const char* opensNow;   // what this start plays through after the steps
        const char* savedAfter; // the saved choice
        juce::StringArray alsaNext;
        const char* opensNext;
    };
    const auto inDialog = [](std::function<void(Start&)> f) {
        return [f](Start& s) {
            s.choice->dialogOpened();
            f(s);
            Start::flush();
            s.choice->dialogClosed();
        };
    };
    const auto nothing = [](Start&) {};
    const Case cases[] = {
        { "first start, closed on the device shown", nullptr, nullptr, { "a", "b" }, false, inDialog(nothing),
          "ALSA/a", "ALSA/a", { "b", "a" }, "ALSA/a" },
        { "JACK in use, picked again", nullptr, nullptr, {}, true, inDialog([](Start& s) { s.pickType("JACK"); }),
          "JACK/system", "JACK/system", { "a" }, "JACK/system" },
        { "JACK picked over the ALSA device in use", nullptr, nullptr, { "a" }, true,
          inDialog([](Start& s) { s.pickType("JACK"); }), "JACK/system", "JACK/system", { "a" }, "JACK/system" },
        { "another output picked", nullptr, nullptr, { "a", "b" }, false,
          inDialog([](Start& s) { s.pickOutput("b"); }), "ALSA/b", "ALSA/b", { "a", "b" }, "ALSA/b" },
        { "a chosen device changed again", "ALSA", "b", { "a", "b" }, true,
          inDialog([](Start& s) { s.pickOutput("a"); }), "ALSA/a", "ALSA/a", { "b", "a" }, "ALSA/a" },
        { "none picked", nullptr, nullptr, { "a" }, true, inDialog([](Start& s) { s.pickNone(); }), "none",
          "ALSA/none", { "a" }, "none" },
        { "the dialog looked at, the chosen device absent", "ALSA", "gone", { "a" }, false, inDialog(nothing),
          "ALSA/a", "ALSA/gone", { "a", "gone" }, "ALSA/gone" },
        { "the manager records the device it fell back to", "ALSA", "gone", { "a", "b" }, false,
          [](Start& s) { s.pickOutput("b"); }, "ALSA/b", "ALSA/gone", { "a", "b", "gone" }, "ALSA/gone" },
        { "another device picked while the chosen one is absent", "ALSA", "gone", { "a", "b" }, false,
          inDialog([](Start& s) { s.pickOutput("b"); }), "ALSA/b", "ALSA/b", { "a", "b", "gone" }, "ALSA/b" },
        { "a late JACK server, nothing chosen", nullptr, nullptr, {}, false, lateServer, "JACK/system", "JACK/system",
          { "a" }, "JACK/system" },
        { "a late JACK server, JACK chosen", "JACK", "system", {}, false, lateServer, "JACK/system", "JACK/system",
          { "a" }, "JACK/system" },
        { "a late JACK server beside an absent ALSA device", "ALSA", "gone", {}, false, lateServer, "JACK/system",
          "ALSA/gone", { "gone" }, "ALSA/gone" },
        { "closed with no device there", nullptr, nullptr, {}, false, inDialog(nothing), "none", "nothing", { "a" },
          "ALSA/a" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::PropertySet before;
        if (c.savedType != nullptr)
        {
            before.setValue("audioSetup", savedDeviceSetup(c.savedType, c.savedOutput).get());
            before.setValue("shouldMuteInput", true);
        }
        juce::PropertySet after;
        {
            Start s(&before, c.alsa, c.jack);
            c.steps(s);
            Start::flush();
            EXPECT_EQ(s.open(), c.opensNow);
            EXPECT_EQ(named(s.saved().get()), c.savedAfter);
            // Written as a pair, as the settings file's judgement asks.
            EXPECT_EQ(s.settings.containsKey("audioSetup"), s.settings.containsKey("shouldMuteInput"));
            // JUCE's window writes its manager's record as it ends; the choice is written back.
            s.choice->detach();
            s.settings.setValue("audioSetup", s.manager.createStateXml().get());
            s.choice->store();
            EXPECT_EQ(named(s.saved().get()), c.savedAfter);
            after.addAllPropertiesFrom(s.settings);
        }
        Start next(&after, c.alsaNext, true);
        EXPECT_EQ(next.open(), c.opensNext);
        EXPECT_EQ(named(next.saved().get()), c.savedAfter);
    }
}

TEST(AudioDeviceChoice, AChangeInTheDialogIsSavedAtOnceWithItsRateAndBuffer)
{
    Start s(nullptr, { "a", "b" }, false);
    s.choice->dialogOpened();
    s.pickOutput("b");
    s.pickRateAndBuffer(44100.0, 256);
    // Saved while the dialog is still open (an autosave or a kill then keeps it).
    ASSERT_TRUE(pumpUntil([&s] {
        const auto saved = s.saved();
        return saved != nullptr && saved->getIntAttribute("audioDeviceBufferSize") == 256;
    }));
    const auto saved = s.saved();
    EXPECT_EQ(named(saved.get()), "ALSA/b");
    EXPECT_EQ(saved->getDoubleAttribute("audioDeviceRate"), 44100.0);
    s.choice->dialogClosed();

    juce::PropertySet after;
    after.addAllPropertiesFrom(s.settings);
    Start next(&after, { "a", "b" }, false);
    auto* device = next.manager.getCurrentAudioDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(device->getName(), "b");
    EXPECT_EQ(device->getCurrentSampleRate(), 44100.0);
    EXPECT_EQ(device->getCurrentBufferSizeSamples(), 256);
}

TEST(AudioDeviceChoice, TheDevicesShownAreSavedAsJuceSavesAChoice)
{
    // The setup written when the dialog closes on what it showed reads back
    // as the same choice JUCE records when that device is picked.
    for (const double rate : { 44100.0, 48000.0 })
        for (const int buffer : { 256, 512 })
        {
            SCOPED_TRACE(juce::String(rate) + " Hz, " + juce::String(buffer));
            Start s(nullptr, { "a", "b" }, false);
            s.pickOutput("b");
            s.pickRateAndBuffer(rate, buffer);
            const auto recorded = s.manager.createStateXml();
            ASSERT_NE(nullptr, recorded);
            const auto shown = AudioDeviceChoice::setupOf(s.manager);
            EXPECT_TRUE(shown->isEquivalentTo(recorded.get(), false))
                << shown->toString().toStdString() << " against " << recorded->toString().toStdString();
        }
}

TEST(AudioDeviceChoice, AMidiInputTurnedOnInTheDialogIsSaved)
{
    const auto inputs = juce::MidiInput::getAvailableDevices();
    if (inputs.isEmpty())
        GTEST_SKIP() << "this machine has no MIDI input to turn on";
    Start s(nullptr, { "a" }, false);
    s.choice->dialogOpened();
    s.manager.setMidiInputDeviceEnabled(inputs[0].identifier, true);
    if (!s.manager.isMidiInputDeviceEnabled(inputs[0].identifier))
        GTEST_SKIP() << "the MIDI input " << inputs[0].name << " cannot be opened here";
    Start::flush();
    s.choice->dialogClosed();
    const auto saved = s.saved();
    ASSERT_NE(nullptr, saved);
    const auto* midi = saved->getChildByName("MIDIINPUT");
    ASSERT_NE(nullptr, midi);
    EXPECT_EQ(midi->getStringAttribute("identifier"), inputs[0].identifier);
    s.manager.setMidiInputDeviceEnabled(inputs[0].identifier, false);
}

TEST(AudioDeviceChoice, ALateJackServerIsRecordedAsChosenOnlyWhereNothingWas)
{
    // The manager's record is what JUCE opens again when a device goes.
    struct Case
    {
        const char* name;
        const char* savedType;
        const char* savedOutput;
        const char* recorded;
    };
    const Case cases[] = {
        { "nothing chosen", nullptr, nullptr, "JACK/system" },
        { "JACK chosen", "JACK", "system", "JACK/system" },
        { "an absent ALSA device chosen", "ALSA", "gone", "ALSA/gone" },
        { "JACK's absent device chosen", "JACK", "gone", "JACK/gone" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::PropertySet before;
        if (c.savedType != nullptr)
            before.setValue("audioSetup", savedDeviceSetup(c.savedType, c.savedOutput).get());
        Start s(&before, {}, false);
        lateServer(s);
        EXPECT_EQ(s.open(), "JACK/system");
        EXPECT_EQ(named(s.manager.createStateXml().get()), c.recorded);
    }
}

