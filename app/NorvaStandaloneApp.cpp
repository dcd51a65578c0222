// The standalone application: JUCE's standalone plug-in window and holder,
// with the desktop's own title bar so that the window manager's close button
// (and its WM_DELETE_WINDOW request) quits the application as on any Linux app.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/JackQuiet.h"
#include "app/QuitSignals.h"
#include "app/StartupTrace.h"
#include "ui/editor/AppHooks.h"
#include "ui/editor/NOEAudioSettingsDialog.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NorvaProcessorEditor.h"

namespace
{
// Closing the window asks the application to quit, which saves first and
// stays when the save fails.
class NorvaWindow final : public juce::StandaloneFilterWindow
{
public:
    using juce::StandaloneFilterWindow::StandaloneFilterWindow;
    void closeButtonPressed() override
    {
        if (auto* app = juce::JUCEApplicationBase::getInstance())
            app->systemRequestedQuit();
    }
};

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
        // Saved by the application's own atomic save (see DelayedSave).
        options.millisecondsBeforeSaving = -1;
        options.doNotSave = true;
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
        quietJackClientLibrary();
        std::optional<juce::File> keptSettings;
        // The window's own settings (devices, saved state) pass the same
        // guard as the editor's before JUCE's XML reader sees them.
        auto* windowSettings = NOESettings::openUserSettings(appProperties, &keptSettings);
        const bool jackChosen = windowSettings != nullptr
                                && savedSetupChoseJack(windowSettings->getXmlValue("audioSetup").get());
        mainWindow = std::make_unique<NorvaWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            windowSettings, false);
        jackNotice = std::make_unique<JackUnavailableNotice>(mainWindow->pluginHolder->deviceManager, jackChosen);
        reportDamagedSettings(keptSettings);
        delayedSave = std::make_unique<NOESavedFiles::DelayedSave>(*appProperties.getUserSettings(), 3000);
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
        jackNotice = nullptr;
        mainWindow = nullptr;
        NorvaAppHooks::openAudioSettings = nullptr;
        NorvaAppHooks::editorBeingBuilt = nullptr;
        NorvaAppHooks::audioOutputOpen = nullptr;
        delayedSave = nullptr;
        // Whatever happened, the file is written only by the atomic save.
        if (auto* settings = appProperties.getUserSettings())
        {
            NOESavedFiles::saveIfNeeded(*settings);
            settings->setNeedsToBeSaved(false);
        }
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
        else if (savedBeforeQuit())
        {
            quit();
        }
    }

private:
    NorvaProcessor* getProcessor() const
    {
        return mainWindow != nullptr ? dynamic_cast<NorvaProcessor*>(mainWindow->getAudioProcessor()) : nullptr;
    }

    NorvaProcessorEditor* getEditor() const
    {
        auto* processor = getProcessor();
        return processor != nullptr ? dynamic_cast<NorvaProcessorEditor*>(processor->getActiveEditor()) : nullptr;
    }

    // Once the window is built and the state restored: a settings file set
    // aside before it was read, or a saved state that did not restore in
    // full, goes into the editor's alert, shown when the message loop runs.
    void reportDamagedSettings(const std::optional<juce::File>& keptSettings)
    {
        auto* settings = appProperties.getUserSettings();
        auto* processor = getProcessor();
        juce::StringArray notices;
        if (keptSettings)
            notices.add(NOESavedFiles::stateUnreadable(settings->getFile(), *keptSettings));
        if (processor != nullptr)
            notices.add(NOESavedFiles::checkRestoredState(*settings, processor->lastRestoreReport));
        notices.removeEmptyStrings();
        if (auto* editor = getEditor())
        {
            notices.addArray(editor->savedFileNotices);
            editor->savedFileNotices = notices;
        }
    }

    // Writes both settings files before the window goes. When one cannot be
    // written the user is told, the earlier file stays as it was, and the
    // program keeps running unless the user quits anyway.
    bool savedBeforeQuit()
    {
        auto* editor = getEditor();
        if (quitWithoutSaving || editor == nullptr)
            return true;
        auto* settings = appProperties.getUserSettings();
        // The window stores its position as it goes; stored now, it is saved with the rest.
        settings->setValue("windowX", mainWindow->getX());
        settings->setValue("windowY", mainWindow->getY());
        juce::StringArray failures;
        for (auto* file : { settings, getProcessor()->settings.getUserSettings() })
            if (const auto result = NOESavedFiles::saveIfNeeded(*file); result.failed())
                failures.add(NOESavedFiles::saveFailed(file->getFile(), result.getErrorMessage()));
        if (failures.isEmpty())
            return true;

        const auto message = failures.joinIntoString("\n\n");
        auto* window = new NOEAlertWindow(NOESavedFiles::saveFailedTitle, message, editor);
        window->addButton("Quit Anyway", 1);
        window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
        editor->showModalAboveOverlay(window, [this](NOEAlertWindow&, int result) {
            if (result != 1)
                return;
            quitWithoutSaving = true;
            quit();
        });
        return false;
    }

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
    std::unique_ptr<JackUnavailableNotice> jackNotice;
    bool quitWithoutSaving = false;
    std::unique_ptr<NOESavedFiles::DelayedSave> delayedSave;
    std::unique_ptr<FirstPaintProbe> paintProbe;
};
} // namespace

START_JUCE_APPLICATION(NorvaStandaloneApp)
