// The standalone application: JUCE's standalone plug-in window and holder,
// with the desktop's own title bar so that the window manager's close button
// (and its WM_DELETE_WINDOW request) quits the application as on any Linux app.
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "app/AudioDeviceChoice.h"
#include "app/DocumentAutosave.h"
#include "app/JackQuiet.h"
#include "app/LateJackServer.h"
#include "app/QuitSignals.h"
#include "app/SingleInstance.h"
#include "app/StartupTrace.h"
#include "app/X11Helpers.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/editor/AppHooks.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEAudioSettingsDialog.h"
#include "ui/editor/NOEEditorLayout.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NorvaProcessorEditor.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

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

// For the trace too: how late the message thread runs a 10 ms timer, from
// the window's showing to the quit: the longest gap, and the first gaps over
// 100 ms as "length@end" (the end in the trace's time); said at the quit.
struct TimerGapProbe final : private juce::Timer
{
    TimerGapProbe() { startTimer(10); }
    ~TimerGapProbe() override
    {
        stopTimer();
        auto line = "message loop: a 10 ms timer's longest gap " + juce::String(longestMs, 1) + " ms over "
                    + juce::String(ticks) + " ticks; " + juce::String(lateCount) + " gaps over 100 ms";
        if (!lateAt.isEmpty())
            line << ": " << lateAt.joinIntoString(" ") << " (ms)";
        NorvaStartupTrace::mark(line.toRawUTF8());
    }
    void timerCallback() override
    {
        const double now = juce::Time::getMillisecondCounterHiRes();
        if (ticks++ > 0)
        {
            const double gap = now - last;
            longestMs = juce::jmax(longestMs, gap);
            if (gap > 100.0 && lateCount++ < 20)
                lateAt.add(juce::String(gap, 0) + "@" + juce::String(NorvaStartupTrace::sinceOriginMs(), 0));
        }
        last = now;
    }
    double last = 0, longestMs = 0;
    int ticks = 0, lateCount = 0;
    juce::StringArray lateAt;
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
    // JUCE's own guard does not serve on Linux: its lock is one per program
    // name for every user and folder, and it cannot reach the running copy.
    // The application guards its settings folder itself (NorvaSingleInstance).
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        NorvaStartupTrace::mark("application initialise begins");
        ignoreFileSizeSignal();
        // A second copy would write over this one's work at quit: it brings
        // the running window to the front and ends, before it opens anything.
        if (!guardSettingsFile())
            return;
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
                // What the user does there, or closes it on, is the devices' choice.
                if (auto* choice = runningDeviceChoice())
                    choice->dialogOpened();
                noeLaunchAudioSettingsDialog(holder->deviceManager, options, [onClosed = std::move(onClosed)] {
                    if (auto* choice = runningDeviceChoice())
                        choice->dialogClosed();
                    if (onClosed)
                        onClosed();
                });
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
        installQuitSignalHandlers([this] { quitForSignal(); });
        quietJackClientLibrary();
        std::optional<juce::File> keptSettings;
        // The window's own settings (devices, saved state) pass the same
        // guard as the editor's before JUCE's XML reader sees them.
        auto* windowSettings = NOESettings::openUserSettings(appProperties, &keptSettings);
        const bool jackChosen = windowSettings != nullptr
                                && savedSetupChoseJack(NOESettings::xmlValue(*windowSettings, "audioSetup").get());
        mainWindow = std::make_unique<NorvaWindow>(
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
            windowSettings, false);
        jackNotice = std::make_unique<JackUnavailableNotice>(mainWindow->pluginHolder->deviceManager, jackChosen);
        if (windowSettings != nullptr)
            deviceChoice = std::make_unique<AudioDeviceChoice>(
                mainWindow->pluginHolder->deviceManager, *windowSettings,
                [holder = mainWindow->pluginHolder.get()] { return (bool) holder->shouldMuteInput.getValue(); });
        lateJack = std::make_unique<LateJackServer>(mainWindow->pluginHolder->deviceManager);
        reportDamagedSettings(keptSettings);
        delayedSave = std::make_unique<NOESavedFiles::DelayedSave>(*appProperties.getUserSettings(), 3000);
        if (auto* processor = getProcessor())
            autosave = std::make_unique<DocumentAutosave>(*processor, [this] { return writeDocument(); });
        mainWindow->pluginHolder->processorHasPotentialFeedbackLoop = hasFeedbackRisk(*mainWindow->pluginHolder);
        placeWindowOnScreen(windowSettings != nullptr && windowSettings->containsKey("windowX")
                            && windowSettings->containsKey("windowY"));
        mainWindow->setVisible(true);
        NorvaStartupTrace::mark("window shown");
        releaseWindowProtocolAtomsConnection();
        queuedEventDispatcher = std::make_unique<X11QueuedEventDispatcher>();
        // Requests from later starts have waited in the guard's queue until now.
        singleInstance.answer([this] {
            if (mainWindow == nullptr)
                return;
            mainWindow->setVisible(true);
            mainWindow->setMinimised(false);
            mainWindow->toFront(true);
            raiseX11Window((unsigned long) (juce::pointer_sized_uint) mainWindow->getWindowHandle());
        });
        sayGuardDoubt();
        // The guard follows the settings folder as it changes (a drive
        // mounted, the folder made writable or replaced): a later start meets
        // this copy there too.
        folderFollower = std::make_unique<Ticker>(1000, [this] { followSettingsFolder(); });
        if (NorvaStartupTrace::enabled)
        {
            timerProbe = std::make_unique<TimerGapProbe>();
            paintProbe = std::make_unique<FirstPaintProbe>();
            paintProbe->setBounds(0, 0, 1, 1);
            mainWindow->getContentComponent()->addAndMakeVisible(*paintProbe);
        }
    }

    void shutdown() override
    {
        if (secondCopy)
            return;
        queuedEventDispatcher = nullptr;
        folderFollower = nullptr;
        autosave = nullptr;
        paintProbe = nullptr;
        timerProbe = nullptr;
        lateJack = nullptr;
        jackNotice = nullptr;
        if (deviceChoice != nullptr)
            deviceChoice->detach();
        // JUCE's window writes its device manager's record as it ends, which
        // may name a device the program fell back to: the choice stands.
        mainWindow = nullptr;
        if (deviceChoice != nullptr)
            deviceChoice->store();
        deviceChoice = nullptr;
        NorvaAppHooks::openAudioSettings = nullptr;
        NorvaAppHooks::editorBeingBuilt = nullptr;
        NorvaAppHooks::audioOutputOpen = nullptr;
        delayedSave = nullptr;
        // Whatever happened, the file is written only by the atomic save
        // (and not again after a signal's save failed and said so).
        if (auto* settings = appProperties.getUserSettings())
        {
            if (!signalSaveFailed)
                NOESavedFiles::saveIfNeeded(*settings);
            settings->setNeedsToBeSaved(false);
        }
        removeQuitSignalHandlers();
    }

    // A quit signal (see QuitSignals.h): the process ends whatever the save does. When a
    // file cannot be written, the earlier one stays as it is, one line on
    // stderr names it and the reason, and the exit status is 1.
    void quitForSignal()
    {
        if (secondCopy)
            return quit();
        autosave = nullptr;
        // An open dialog is dismissed, as for the close button; nothing asks
        // the user anything on this path.
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        if (mainWindow != nullptr)
        {
            mainWindow->pluginHolder->savePluginState();
            storeWindowPosition();
        }
        followSettingsFolder();
        const auto failures = saveBothFiles();
        // A file set aside that no alert has named yet: one line names it.
        if (const auto untold = NOESavedFiles::untold(); !untold.isEmpty())
        {
            std::fprintf(stderr, "%s\n", NOESavedFiles::untoldLine(untold).toRawUTF8());
            std::fflush(stderr);
        }
        if (!failures.empty())
        {
            juce::StringArray parts;
            // Only a file that was there is kept; a first save that failed left nothing.
            for (const auto& failure : failures)
                parts.add(failure.first.getFullPathName() + " (" + NOESavedFiles::saveFailedCause(failure.first, failure.second)
                          + (NOESavedFiles::isRegularFile(failure.first) ? "; the earlier file is left as it was)" : ")"));
            std::fprintf(stderr, "Norva V: quit on a signal without saving %s\n", parts.joinIntoString(", ").toRawUTF8());
            std::fflush(stderr);
            setApplicationReturnValue(1);
            signalSaveFailed = true;
        }
        quitWithoutSaving = true;
        quit();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->pluginHolder->savePluginState();

        // Open dialogs are dismissed and the quit goes on at once: their
        // callbacks are already posted and run before the quit's message.
        // Waiting for a later message or timer to go on could wait for ever
        // on a busy machine (seen under load: the continuation came only
        // with the next X event).
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        // Told before and after the save: a damaged file left in place goes aside at the save.
        if (toldBeforeQuit() && savedBeforeQuit() && toldBeforeQuit())
            quit();
    }

private:
    static AudioDeviceChoice* runningDeviceChoice()
    {
        auto* app = dynamic_cast<NorvaStandaloneApp*>(juce::JUCEApplicationBase::getInstance());
        return app != nullptr ? app->deviceChoice.get() : nullptr;
    }

    // Claims the settings file for this copy. False when another copy of
    // this user runs with it: that copy is asked to raise its window (it
    // answers once its own start-up is done), one line says so, and this
    // start ends. A copy that ends meanwhile leaves the file to this one.
    bool guardSettingsFile()
    {
        const auto settingsFile = appProperties.getStorageParameters().getDefaultFile();
        const auto folder = settingsFile.getParentDirectory().getFullPathName();
        auto answer = NorvaSingleInstance::Raise::holderEnded;
        for (int round = 0; round < 20 && answer == NorvaSingleInstance::Raise::holderEnded; ++round)
        {
            const auto claim = singleInstance.claim(settingsFile);
            if (claim == NorvaSingleInstance::Claim::first)
                return true;
            if (claim == NorvaSingleInstance::Claim::refused)
            {
                // Two copies on one file would write over each other's work: none runs unguarded.
                std::fprintf(stderr,
                             "Norva V cannot make sure that no other copy runs with the settings in %s (%s); this start ends\n",
                             folder.toRawUTF8(), singleInstance.reason().toRawUTF8());
                secondCopy = true;
                setApplicationReturnValue(1);
                quit();
                return false;
            }
            // A start that waits has nothing to save: Ctrl+C ends it at once
            // (the message loop's own handler would only note it for later).
            std::signal(SIGINT, SIG_DFL);
            answer = singleInstance.askToRaise();
        }
        const bool raised = answer == NorvaSingleInstance::Raise::raised;
        secondCopy = true;
        std::fprintf(stderr, "Norva V is already running with the settings in %s%s\n", folder.toRawUTF8(),
                     raised ? "; its window is brought to the front" : "; it does not answer and this start ends");
        setApplicationReturnValue(raised ? 0 : 1);
        quit();
        return false;
    }

    // A copy that cannot make sure it is the only one runs, but says so and
    // what to do: on stderr, and in an alert once the window is up.
    void sayGuardDoubt()
    {
        const auto& doubt = singleInstance.doubt();
        if (doubt.isEmpty())
            return;
        const auto folder = appProperties.getStorageParameters().getDefaultFile().getParentDirectory().getFullPathName();
        const auto text = "Norva V cannot make sure that it is the only copy running with the settings in " + folder
                          + ": " + doubt.what + ", and " + doubt.cause
                          + ". A copy started another way (with a /tmp of its own, as a service) would not be found, "
                            "and two copies would write over each other's settings when they quit.\n\n"
                          + doubt.remedy + ", then quit Norva V and start it again.";
        std::fprintf(stderr, "%s\n", text.replace("\n\n", " ").toRawUTF8());
        std::fflush(stderr);
        juce::MessageManager::callAsync([this, text] {
            if (auto* editor = getEditor())
                editor->showModalAboveOverlay(guardDoubtTitle, text);
        });
    }
    static constexpr const char* guardDoubtTitle = "Norva V Cannot Guard Its Settings";

    // The guard takes the locks and names of the settings folder as it is
    // now. A copy that started after the folder changed under this one, and
    // before this copy took them, holds them: from then on this copy leaves
    // both files to it (its saves fail and say why), and says so once.
    void followSettingsFolder()
    {
        if (secondCopy || heldElsewhere)
            return;
        const auto settingsFile = appProperties.getStorageParameters().getDefaultFile();
        if (!singleInstance.follow(settingsFile))
            return;
        heldElsewhere = true;
        juce::Array<juce::File> files{ settingsFile };
        if (auto* processor = getProcessor())
            files.add(NOESavedFiles::fileOf(*processor->settings.getUserSettings()));
        for (const auto& file : files)
            NOESavedFiles::noteHeldElsewhere(file);
        std::fprintf(stderr, "Norva V: another copy now runs with the settings in %s (it started after the folder "
                             "changed); this copy no longer saves them\n",
                     settingsFile.getParentDirectory().getFullPathName().toRawUTF8());
        std::fflush(stderr);
    }
    struct Ticker final : private juce::Timer
    {
        Ticker(int ms, std::function<void()> f) : tick(std::move(f)) { startTimer(ms); }
        ~Ticker() override { stopTimer(); }
        void timerCallback() override { tick(); }
        std::function<void()> tick;
    };

    // The desktop's title bar in place of JUCE's, and the window at the size
    // its content asks for (JUCE sized it for its own title bar) on the usable
    // part of the screen: never past its edges where the screen is big
    // enough for the editor's smallest size, else from its top-left corner.
    void placeWindowOnScreen(bool placeSaved)
    {
        auto* content = mainWindow->getContentComponent();
        auto* editor = getEditor();
        if (content == nullptr || editor == nullptr)
            return mainWindow->setUsingNativeTitleBar(true);
        const juce::Point<int> size(content->getWidth(), content->getHeight());
        juce::Point<int> minimum = size;
        if (const auto* limits = editor->getConstrainer())
            minimum = juce::Point<int>(limits->getMinimumWidth() + size.x - editor->getWidth(),
                                       limits->getMinimumHeight() + size.y - editor->getHeight());
        mainWindow->setUsingNativeTitleBar(true);
        const auto wanted = mainWindow->getBounds().withSize(size.x, size.y);
        const auto& displays = juce::Desktop::getInstance().getDisplays();
        const auto* display = placeSaved ? displays.getDisplayForRect(wanted) : displays.getPrimaryDisplay();
        if (display == nullptr)
            return;
        auto area = display->userArea;
        if (auto* peer = mainWindow->getPeer())
            if (const auto frame = peer->getFrameSizeIfPresent())
                area = frame->subtractedFrom(area);
        mainWindow->setBounds(noeStartWindowBounds(wanted, area, minimum, !placeSaved));
    }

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
            notices.add(NOESavedFiles::stateUnreadable(NOESavedFiles::fileOf(*settings), *keptSettings));
        // What was restored is what the file keeps from now on.
        if (processor != nullptr)
            notices.add(NOESavedFiles::checkRestoredState(*settings, processor->lastRestoreReport, [processor] {
                juce::MemoryBlock data;
                processor->getStateInformation(data);
                return data.toBase64Encoding();
            }));
        // What an earlier run set aside and could not name (killed, or ended
        // while its alert waited).
        juce::Array<juce::File> files{ NOESavedFiles::fileOf(*settings) };
        if (processor != nullptr)
            files.add(NOESavedFiles::fileOf(*processor->settings.getUserSettings()));
        for (const auto& file : files)
            if (const auto kept = NOESavedFiles::untoldByEarlierStart(file); !kept.isEmpty())
                notices.add(NOESavedFiles::setAsideByEarlierStart(kept));
        notices.removeEmptyStrings();
        if (auto* editor = getEditor())
        {
            for (const auto& notice : editor->savedFileNotices)
                notices.addIfNotAlreadyThere(notice); // a folder in the way of both files: said once
            editor->savedFileNotices = notices;
        }
    }

    // A file set aside and not yet named (its alert waited behind a dialog,
    // say) is named before the window goes: the editor's alert (with its
    // waiting notices) first, then the quit.
    bool toldBeforeQuit()
    {
        auto* editor = getEditor();
        if (editor == nullptr || NOESavedFiles::untold().isEmpty())
            return true;
        editor->showSavedFileNotices([this] { systemRequestedQuit(); });
        return false;
    }

    // Writes both settings files before the window goes. When one cannot be
    // written the user is told, the earlier file stays as it was, and the
    // program keeps running unless the user quits anyway.
    bool savedBeforeQuit()
    {
        auto* editor = getEditor();
        if (quitWithoutSaving || editor == nullptr)
            return true;
        storeWindowPosition();
        followSettingsFolder();
        juce::StringArray failures;
        for (const auto& failure : saveBothFiles())
            failures.add(NOESavedFiles::saveFailed(failure.first, failure.second));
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
            systemRequestedQuit(); // what the failed save set aside is named first
        });
        return false;
    }

    void storeWindowPosition()
    {
        // The window stores its position as it goes; stored now, it is saved with the rest.
        auto* settings = appProperties.getUserSettings();
        settings->setValue("windowX", mainWindow->getX());
        settings->setValue("windowY", mainWindow->getY());
    }

    // Saves the window's settings (with the document) and the editor's;
    // returns each file that could not be saved with the reason.
    std::vector<std::pair<juce::File, juce::String>> saveBothFiles()
    {
        std::vector<std::pair<juce::File, juce::String>> failures;
        auto* processor = getProcessor();
        for (auto* file : { appProperties.getUserSettings(),
                            processor != nullptr ? processor->settings.getUserSettings() : nullptr })
            if (file != nullptr)
                if (const auto result = NOESavedFiles::saveIfNeeded(*file); result.failed())
                    failures.emplace_back(NOESavedFiles::fileOf(*file), result.getErrorMessage());
        return failures;
    }

    // The autosave: the document into the window's settings, and that file
    // through the atomic save.
    bool writeDocument()
    {
        if (mainWindow == nullptr)
            return false;
        const auto start = juce::Time::getHighResolutionTicks();
        followSettingsFolder();
        mainWindow->pluginHolder->savePluginState();
        const bool written = NOESavedFiles::saveIfNeeded(*appProperties.getUserSettings()).wasOk();
        if (NorvaStartupTrace::enabled)
            std::fprintf(stderr, "autosave %s in %.2f ms\n", written ? "written" : "failed",
                         juce::Time::highResolutionTicksToSeconds(juce::Time::getHighResolutionTicks() - start) * 1e3);
        return written;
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
    std::unique_ptr<LateJackServer> lateJack;
    std::unique_ptr<AudioDeviceChoice> deviceChoice;
    bool quitWithoutSaving = false;
    bool signalSaveFailed = false;
    bool secondCopy = false;
    bool heldElsewhere = false;
    NorvaSingleInstance singleInstance;
    std::unique_ptr<Ticker> folderFollower;
    std::unique_ptr<DocumentAutosave> autosave;
    std::unique_ptr<NOESavedFiles::DelayedSave> delayedSave;
    std::unique_ptr<FirstPaintProbe> paintProbe;
    std::unique_ptr<TimerGapProbe> timerProbe;
    std::unique_ptr<X11QueuedEventDispatcher> queuedEventDispatcher;
};

// A start that cannot keep its files under the home folder says why where
// the user sees it (a start from a menu has no stderr) and ends with status
// 1 once the alert is dismissed, closed or the process is signalled. Nothing
// under the home folder is read, locked or made: no settings, no single-
// instance lock (JUCE's own would be a file there), no device.
class HomeFolderAlertApp final : public juce::JUCEApplication
{
public:
    static inline std::string problem;

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8(JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted(const juce::String&) override {}

    void initialise(const juce::String&) override
    {
        setApplicationReturnValue(1);
        installQuitSignalHandlers([this] { quit(); });
        // The chosen appearance is in the settings, which are not read: the
        // automatic one, from what the desktop itself says.
        lookAndFeel = createLookAndFeel(makeColourScheme((uint32_t) schemeRowForAppearance(0, systemPrefersDarkAppearance()), 0));
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
        alert = noeLoneAlert(NOESavedFiles::homeFolderTitle, juce::String::fromUTF8(problem.c_str()));
        alert->enterModalState(true, juce::ModalCallbackFunction::create([this](int) { quit(); }), false);
        releaseWindowProtocolAtomsConnection();
        queuedEventDispatcher = std::make_unique<X11QueuedEventDispatcher>();
    }

    void shutdown() override
    {
        queuedEventDispatcher = nullptr;
        alert = nullptr;
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        lookAndFeel = nullptr;
        removeQuitSignalHandlers();
    }

    void systemRequestedQuit() override { quit(); }

private:
    std::unique_ptr<NOELookAndFeel> lookAndFeel;
    std::unique_ptr<NOEAlertWindow> alert;
    std::unique_ptr<X11QueuedEventDispatcher> queuedEventDispatcher;
};

juce::JUCEApplicationBase* createHomeFolderAlertApp()
{
    return new HomeFolderAlertApp();
}
} // namespace

JUCE_CREATE_APPLICATION_DEFINE(NorvaStandaloneApp)

// JUCE's window crashes without a display. Checked before JUCE starts, so
// that nothing (no device, no settings file, no lock) is opened or made; so
// is a home folder whose path is not text, judged once: the line on stderr,
// and with a display the same words in an alert of a JUCE application that
// does nothing else.
extern "C" JUCE_MAIN_FUNCTION
{
    const std::string homeProblem = NOESavedFiles::homeFolderProblem();
    const std::string displayProblem = x11DisplayProblem();
    if (!homeProblem.empty())
    {
        std::fprintf(stderr, "%s\n", homeProblem.c_str());
        std::fflush(stderr);
        if (!displayProblem.empty())
            return 1;
        HomeFolderAlertApp::problem = homeProblem;
        // JUCE asks gsettings for the desktop's theme where the display's
        // XSETTINGS name none; gsettings' usual store (dconf) makes
        // ~/.cache/dconf. Its store in memory makes nothing.
        ::setenv("GSETTINGS_BACKEND", "memory", 1);
        juce::JUCEApplicationBase::createInstance = &createHomeFolderAlertApp;
        return juce::JUCEApplicationBase::main(JUCE_MAIN_FUNCTION_ARGS);
    }
    if (!displayProblem.empty())
    {
        std::fprintf(stderr, "%s\n", displayProblem.c_str());
        return 1;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(JUCE_MAIN_FUNCTION_ARGS);
}
