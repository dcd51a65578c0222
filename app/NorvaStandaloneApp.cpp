// The standalone application: JUCE's standalone plug-in window and holder,
// with the desktop's own title bar so that the window manager's close button
// (and its WM_DELETE_WINDOW request) quits the application as on any Linux app.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/QuitSignals.h"
#include "ui/editor/AppHooks.h"
#include "ui/editor/NOEAudioSettingsDialog.h"
#include "ui/editor/NOEEditorSettings.h"

namespace
{
class NorvaStandaloneApp final : public juce::JUCEApplication
{
public:
    NorvaStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
        options.folderName = "~/.config";
        appProperties.setStorageParameters(options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        // Shown on the next turn of the message loop: the first start asks for
        // it while the window is still being built.
        NorvaAppHooks::openAudioSettings = [](std::function<void()> onClosed) {
            juce::MessageManager::callAsync([onClosed = std::move(onClosed)] {
                auto* holder = juce::StandalonePluginHolder::getInstance();
                if (holder == nullptr)
                {
                    if (onClosed)
                        onClosed();
                    return;
                }
                holder->processorHasPotentialFeedbackLoop = hasFeedbackRisk(*holder);
                auto& processor = *holder->processor;
                NOEAudioSettingsOptions options;
                options.maxInputChannels = mainBusChannels(processor, true);
                options.maxOutputChannels = mainBusChannels(processor, false);
                options.showMidiOutput = processor.producesMidi();
                options.muteInput = holder->processorHasPotentialFeedbackLoop ? &holder->shouldMuteInput : nullptr;
                noeLaunchAudioSettingsDialog(holder->deviceManager, options, std::move(onClosed));
            });
        };
        NorvaAppHooks::audioOutputOpen = [] {
            auto* holder = juce::StandalonePluginHolder::getInstance();
            auto* device = holder != nullptr ? holder->deviceManager.getCurrentAudioDevice() : nullptr;
            return device != nullptr && device->getActiveOutputChannels().countNumberOfSetBits() > 0;
        };
        // The window shows a strip over the editor while the input is muted
        // (the processor has an input bus). The editor owns the whole window:
        // while the window builds its content the holder reports no feedback
        // risk, so no strip is made; afterwards it reports it again, so the
        // settings dialog keeps its "Mute audio input" switch. The input
        // stays muted by default either way.
        NorvaAppHooks::editorBeingBuilt = [] {
            if (auto* holder = juce::StandalonePluginHolder::getInstance())
                holder->processorHasPotentialFeedbackLoop = false;
        };
        installQuitSignalHandlers([this] { systemRequestedQuit(); });
        mainWindow = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            // The window's own settings (devices, saved state) pass the same
            // guard as the editor's before JUCE's XML reader sees them.
            NOESettings::openUserSettings(appProperties), false);
        mainWindow->pluginHolder->processorHasPotentialFeedbackLoop = hasFeedbackRisk(*mainWindow->pluginHolder);
        mainWindow->setUsingNativeTitleBar(true);
        mainWindow->setVisible(true);
    }

    void shutdown() override
    {
        mainWindow = nullptr;
        NorvaAppHooks::openAudioSettings = nullptr;
        NorvaAppHooks::editorBeingBuilt = nullptr;
        NorvaAppHooks::audioOutputOpen = nullptr;
        appProperties.saveIfNeeded();
        removeQuitSignalHandlers();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay(100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    static int mainBusChannels(juce::AudioProcessor& processor, bool input)
    {
        auto* bus = processor.getBus(input, 0);
        return bus != nullptr ? std::max(0, bus->getDefaultLayout().size()) : 0;
    }

    static bool hasFeedbackRisk(juce::StandalonePluginHolder& holder)
    {
        return holder.getNumInputChannels() > 0 && holder.getNumOutputChannels() > 0;
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

START_JUCE_APPLICATION(NorvaStandaloneApp)
