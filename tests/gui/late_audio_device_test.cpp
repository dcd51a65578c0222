// The standalone opens an audio device that appears after its start (a JACK
// server that answered too late or started later), and only while none is open.
#include "app/LateAudioDevice.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice(const juce::String& name, const juce::String& type) : AudioIODevice(name, type) {}
    juce::StringArray getOutputChannelNames() override { return { "out_1", "out_2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        isOpenNow = true;
        return {};
    }
    void close() override { isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    void start(juce::AudioIODeviceCallback* c) override { callback = c; }
    void stop() override { callback = nullptr; }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override
    {
        juce::BigInteger b;
        b.setRange(0, 2, true);
        return b;
    }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool isOpenNow = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

// A type whose one output device exists while `*present` is true (as a JACK
// server's), found only by a scan.
class FakeType final : public juce::AudioIODeviceType
{
public:
    FakeType(const juce::String& name, const bool* p) : AudioIODeviceType(name), present(p) {}
    void scanForDevices() override
    {
        ++scans;
        names = *present ? juce::StringArray{ "server" } : juce::StringArray{};
    }
    juce::StringArray getDeviceNames(bool input) const override { return input ? juce::StringArray{} : names; }
    int getDefaultDeviceIndex(bool) const override { return 0; }
    int getIndexOfDevice(juce::AudioIODevice* d, bool input) const override
    {
        return d == nullptr || input ? -1 : names.indexOf(d->getName());
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& out, const juce::String&) override
    {
        return names.contains(out) ? new FakeDevice(out, getTypeName()) : nullptr;
    }

    int scans = 0;

private:
    const bool* present;
    juce::StringArray names;
};

struct Devices
{
    bool first = false, second = false;
    juce::AudioDeviceManager manager;
    FakeType *typeA, *typeB;
    Devices()
    {
        auto a = std::make_unique<FakeType>("First", &first);
        auto b = std::make_unique<FakeType>("Second", &second);
        typeA = a.get();
        typeB = b.get();
        // Types added before any scan take the place of the system's own.
        manager.addAudioDeviceType(std::move(a));
        manager.addAudioDeviceType(std::move(b));
        manager.initialise(0, 2, nullptr, true);
    }
    ~Devices() { manager.closeAudioDevice(); }
};
} // namespace

TEST(LateAudioDevice, OpensTheFirstTypeThatHasADeviceOnceOneAppears)
{
    // Which type's device appears later; and whether that type was already the
    // current one (chosen, but empty when it was scanned) or another was.
    struct Case
    {
        bool appearsInSecond;
        bool secondIsCurrent;
    };
    for (const Case c : { Case{ true, false }, Case{ true, true }, Case{ false, false }, Case{ false, true } })
    {
        SCOPED_TRACE(juce::String("appears in the ") + (c.appearsInSecond ? "second" : "first") + " type, "
                     + (c.secondIsCurrent ? "the second current" : "the first current"));
        Devices d;
        ASSERT_EQ(nullptr, d.manager.getCurrentAudioDevice());
        if (c.secondIsCurrent)
            d.manager.setCurrentAudioDeviceType("Second", false);
        LateAudioDevice late(d.manager, 5);
        EXPECT_TRUE(late.waiting());
        EXPECT_FALSE(late.retry());
        EXPECT_EQ(nullptr, d.manager.getCurrentAudioDevice());
        EXPECT_TRUE(late.waiting());

        (c.appearsInSecond ? d.second : d.first) = true;
        const int scansBefore = d.typeA->scans + d.typeB->scans;
        EXPECT_TRUE(late.retry());
        EXPECT_GT(d.typeA->scans + d.typeB->scans, scansBefore);
        auto* device = d.manager.getCurrentAudioDevice();
        ASSERT_NE(nullptr, device);
        EXPECT_EQ(device->getName(), "server");
        EXPECT_EQ(d.manager.getCurrentAudioDeviceType(), c.appearsInSecond ? "Second" : "First");
        EXPECT_TRUE(device->isOpen());
        EXPECT_FALSE(late.waiting());

        // Once one is open nothing is scanned or changed again.
        const int scansAfter = d.typeA->scans + d.typeB->scans;
        EXPECT_TRUE(late.retry());
        EXPECT_EQ(d.typeA->scans + d.typeB->scans, scansAfter);
        EXPECT_EQ(device, d.manager.getCurrentAudioDevice());
    }
}

TEST(LateAudioDevice, LeavesAnOpenDeviceAlone)
{
    Devices d;
    d.first = true;
    d.second = true;
    d.typeA->scanForDevices();
    d.typeB->scanForDevices();
    d.manager.setCurrentAudioDeviceType("Second", true);
    auto* device = d.manager.getCurrentAudioDevice();
    ASSERT_NE(nullptr, device);
    LateAudioDevice late(d.manager);
    EXPECT_FALSE(late.waiting());
    EXPECT_TRUE(late.retry());
    EXPECT_EQ(device, d.manager.getCurrentAudioDevice());
    EXPECT_EQ(d.manager.getCurrentAudioDeviceType(), "Second");
}
