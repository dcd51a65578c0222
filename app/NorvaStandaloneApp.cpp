// The standalone application: JUCE's standalone plug-in window and holder,
// with the desktop's own title bar so that the window manager's close button
// (and its WM_DELETE_WINDOW request) quits the application as on any Linux app.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/QuitSignals.h"
#include "app/StartupTrace.h"
#include "ui/editor/AppHooks.h"
#include "ui/editor/NOEEditorSettings.h"

namespace
{
// For the start-up trace: a transparent corner of the window's content that
// notes when the window paints for the first time.
struct FirstPaintProbe final : public juce::Component
{
    FirstPaintProbe() { setInterceptsMouseClicks(false, false); }
    void paint(juce::Graphics&) override
    {
        if (painted)
            return;
        painted = true;
        NorvaStartupTrace::mark("first paint");
    }
    bool painted = false;
};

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
        NorvaStartupTrace::mark("application initialise begins");
        // Shown on the next turn of the message loop: the first start asks for
        // it while the window is still being built.
        NorvaAppHooks::openAudioSettings = [](std::function<void()> onClosed) {
            juce::MessageManager::callAsync([onClosed = std::move(onClosed)] {
                auto* holder = juce::StandalonePluginHolder::getInstance();
                juce::Component* dialog = nullptr;
                if (holder != nullptr)
                {
                    holder->processorHasPotentialFeedbackLoop = hasFeedbackRisk(*holder);
                    holder->showAudioSettingsDialog();
                    // The dialog enters its modal state as it is launched.
                    dialog = juce::Component::getCurrentlyModalComponent();
                }
                if (dialog == nullptr)
                {
                    if (onClosed)
                        onClosed();
                    return;
                }
                juce::ModalComponentManager::getInstance()->attachCallback(
                    dialog, juce::ModalCallbackFunction::create([onClosed](int) {
                        if (onClosed)
                            onClosed();
                    }));
            });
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
        NorvaStartupTrace::mark("window shown");
        if (NorvaStartupTrace::enabled)
        {
            paintProbe = std::make_unique<FirstPaintProbe>();
            paintProbe->setBounds(0, 0, 1, 1);
            mainWindow->getContentComponent()->addAndMakeVisible(*paintProbe);
        }
    }

    void shutdown() override
    {
        paintProbe = nullptr;
        mainWindow = nullptr;
        NorvaAppHooks::openAudioSettings = nullptr;
        NorvaAppHooks::editorBeingBuilt = nullptr;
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
    static bool hasFeedbackRisk(juce::StandalonePluginHolder& holder)
    {
        return holder.getNumInputChannels() > 0 && holder.getNumOutputChannels() > 0;
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<FirstPaintProbe> paintProbe;
};
} // namespace

START_JUCE_APPLICATION(NorvaStandaloneApp)
