#pragma once
// Audio device types for tests of the device manager's users: each offers
// its devices while a flag says they are there, found only by a scan.
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>

class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice(const juce::String& name, const juce::String& type) : AudioIODevice(name, type) {}
    juce::StringArray getOutputChannelNames() override { return { "out_1", "out_2" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 44100.0, 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256, 512 }; }
    int getDefaultBufferSize() override { return 512; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger& outputs, double rate, int buffer) override
    {
        isOpenNow = true;
        activeOutputs = outputs;
        currentRate = rate;
        currentBuffer = buffer;
        return {};
    }
    void close() override { isOpenNow = false; }
    bool isOpen() override { return isOpenNow; }
    void start(juce::AudioIODeviceCallback* c) override { callback = c; }
    void stop() override { callback = nullptr; }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBuffer; }
    double getCurrentSampleRate() override { return currentRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    bool isOpenNow = false;
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeOutputs;
    double currentRate = 48000.0;
    int currentBuffer = 512;
};

// A type whose output devices exist while `*present` is true (as a JACK
// server's), found only by a scan.
class FakeType final : public juce::AudioIODeviceType
{
public:
    FakeType(const juce::String& name, const std::atomic<bool>* p, juce::StringArray devices = { "system" })
        : AudioIODeviceType(name), offered(std::move(devices)), present(p)
    {
    }
    void scanForDevices() override
    {
        ++scans;
        names = present->load() ? offered : juce::StringArray{};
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

    std::atomic<int> scans { 0 };
    // What a scan finds while the devices are there.
    juce::StringArray offered;

private:
    const std::atomic<bool>* present;
    juce::StringArray names;
};

// A device setup as JUCE saves it, naming an output and no input (an empty
// output too: the user chose "<< none >>" for both).
inline std::unique_ptr<juce::XmlElement> savedDeviceSetup(const char* type, const char* output)
{
    auto xml = std::make_unique<juce::XmlElement>("DEVICESETUP");
    xml->setAttribute("deviceType", type);
    xml->setAttribute("audioOutputDeviceName", output);
    xml->setAttribute("audioInputDeviceName", "");
    return xml;
}
