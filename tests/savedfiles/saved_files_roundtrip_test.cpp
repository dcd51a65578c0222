// Everything the program writes, its next start reads back as written: values
// of every kind of character and length (device names holding controls as
// JUCE's device manager stores them, paths read from bytes that are not
// UTF-8, a newer version's values) saved by the program's own save with its
// check sum, then judged and read by the next start.
#include "processor/StrictXmlRead.h"
#include "savedfiles/saved_files_support.h"
#include "savedfiles/settings_values_generator.h"
#include "support/repeated_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>

using namespace saved_files_test;

namespace
{
// Saves `values` as the running program does, then starts as the next start
// does; true when the file was taken and every value read back equal.
void saveAndReadBack(const juce::StringPairArray& values)
{
    TempFolder temp;
    {
        juce::ApplicationProperties properties;
        properties.setStorageParameters(appOptions(temp.getFile()));
        auto* settings = properties.getUserSettings();
        for (const auto& key : values.getAllKeys())
            settings->setValue(key, values[key]);
        ASSERT_TRUE(NOESavedFiles::saveIfNeeded(*settings).wasOk());
    }
    juce::ApplicationProperties properties;
    properties.setStorageParameters(appOptions(temp.getFile()));
    std::optional<juce::File> kept;
    juce::String why;
    const auto file = appOptions(temp.getFile()).getDefaultFile();
    EXPECT_TRUE(NOESettings::settingsFileIsSound(file, NOESettings::standaloneKeys(), &why)) << why;
    auto* settings = NOESettings::openUserSettings(properties, &kept);
    ASSERT_FALSE(kept.has_value());
    EXPECT_EQ(values.size(), settings->getAllProperties().size());
    for (const auto& key : values.getAllKeys())
        EXPECT_TRUE(settings->getValue(key) == values[key]) << key << ": " << values[key].substring(0, 60);
    // The devices as the window's start and JUCE's device manager read them.
    const auto setup = NOESettings::xmlValue(*settings, "audioSetup");
    const auto written = juce::parseXML(values["audioSetup"]);
    ASSERT_NE(nullptr, setup);
    ASSERT_NE(nullptr, written);
    EXPECT_TRUE(setup->isEquivalentTo(written.get(), false));
}

juce::StringPairArray withDeviceNamed(const juce::String& device, const juce::String& path)
{
    juce::XmlElement setup("DEVICESETUP");
    setup.setAttribute("deviceType", "ALSA");
    setup.setAttribute("audioOutputDeviceName", device);
    setup.setAttribute("audioInputDeviceName", device);
    juce::StringPairArray values(false);
    values.set("audioSetup", setup.toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    values.set("shouldMuteInput", "1");
    values.set("lastStateFile", path);
    return values;
}
} // namespace

TEST(SavedFilesRoundTrip, WhatTheSaveWritesOfEachKindOfCharacterIsReadBack)
{
    const auto utf8 = [](const char* s) { return juce::String::fromUTF8(s); };
    struct Case
    {
        const char* name;
        juce::String device, path;
    };
    const Case cases[] = {
        { "U+0001 in a device name", utf8("USB Audio\x01"), "/home/me/state.bin" },
        { "U+001B in a device name", utf8("USB \x1b[1mAudio"), "/home/me/state.bin" },
        { "U+FFFE in a device name", utf8("USB Audio\xef\xbf\xbe"), "/home/me/state.bin" },
        { "a Latin-1 byte in a path (read as U+0003)", "USB Audio", utf8("/home/me/S\xe3o Paulo/state.bin") },
        { "tab", "USB\tAudio", "/home/me/a\tb" },
        { "CR LF", "USB\r\nAudio", "/home/me/a\r\nb" },
        { "]]>", "USB ]]> Audio", "/home/me/]]>/x" },
        { "U+1F3B9", utf8("USB \xf0\x9f\x8e\xb9"), utf8("/home/me/\xf0\x9f\x8e\xb9") },
        { "a surrogate", juce::String::charToString((juce::juce_wchar) 0xD800), "/x" },
        { "a value of 200,000 characters", juce::String(norva::test::repeated("Audio ", 33334)), "/x" },
        { "5,000 characters each written as a reference", juce::String(norva::test::repeated("\x02", 5000)), "/x" },
        { "200,000 characters, one in 200 written as a reference",
          juce::String(norva::test::repeated(norva::test::repeated("a", 199) + "^", 1000)), "/x" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        saveAndReadBack(withDeviceNamed(c.device, c.path));
    }
}

// A generated property, with a fixed seed: random values of every class of
// character and length.
TEST(SavedFilesRoundTrip, RandomValuesOfEveryKindAreReadBackAsWritten)
{
    std::mt19937 random(71);
    auto next = [&] { return (uint32_t) random(); };
    for (int round = 0; round < 150; ++round)
    {
        SCOPED_TRACE(round);
        saveAndReadBack(norva::test::randomSettings(next));
        if (HasFatalFailure() || HasNonfatalFailure())
            break;
    }
}
