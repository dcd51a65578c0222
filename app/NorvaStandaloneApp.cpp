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
        // The native title bar hides the wrapper's options button, and the
        // mute banner's "Settings..." button goes with the banner: the editor
        // offers the dialog itself through this hook.
        NorvaAppHooks::openAudioSettings = &openAudioSettings;
        installQuitSignalHandlers([this] { systemRequestedQuit(); });
        mainWindow = std::make_unique<juce::StandaloneFilterWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            appProperties.getUserSettings(), false);
        mainWindow->setUsingNativeTitleBar(true);
        mainWindow->setVisible(true);
    }

    void shutdown() override
    {
        NorvaAppHooks::openAudioSettings = nullptr;
        mainWindow = nullptr;
        appProperties.saveIfNeeded();
        removeQuitSignalHandlers();
    }

    // The wrapper's Audio/MIDI settings dialog (message thread).
    static void openAudioSettings()
    {
        auto* app = dynamic_cast<NorvaStandaloneApp*>(juce::JUCEApplicationBase::getInstance());
        if (app != nullptr && app->mainWindow != nullptr)
            app->mainWindow->pluginHolder->showAudioSettingsDialog();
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
    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
};
} // namespace

START_JUCE_APPLICATION(NorvaStandaloneApp)
