#pragma once
// The program's one window: toolbar, bank list, scopes, signal view, the
// editor and matrix views, status bar with meters and load meter, on-screen
// keyboard and the in-window menu bar. It implements the editor interfaces
// for every component, runs the edit path with its undo grouping, reacts to
// the processor's notifications, drives the live feedback and applies the
// user settings. Message thread only.
#include "processor/NorvaProcessor.h"
#include "ui/components/NOEEditorInterfaces.h"
#include "ui/components/NOELookAndFeel.h"
#include "ui/components/NOEParamComponent.h"
#include "ui/components/NOEStatusBarComponent.h"
#include "ui/components/NOEToolbarButton.h"
#include "ui/components/NOEToolbarKnob.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOECommandHost.h"
#include "ui/editor/NOEEditorCommands.h"
#include "ui/editor/NOEEditorLayout.h"
#include "ui/editor/NOEPatchFiles.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NOEToolbarMenus.h"
#include "ui/editor/NOETuningActions.h"
#include "ui/editor/NOEVisualBell.h"

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <memory>

class NorvaProcessorEditor : public juce::AudioProcessorEditor,
                             public NOEShared,
                             public juce::ApplicationCommandTarget,
                             public juce::MenuBarModel,
                             public NOEEditor,
                             public NOEBankComponentDelegate,
                             public juce::ChangeListener,
                             public juce::FileDragAndDropTarget,
                             public NOECommandHost
{
public:
    struct Options
    {
        bool standalone = juce::JUCEApplicationBase::isStandaloneApp();
        // Never attach OpenGL (tests, and machines without it).
        bool softwareRendererOnly = false;
    };

    explicit NorvaProcessorEditor(NorvaProcessor&);
    NorvaProcessorEditor(NorvaProcessor&, const Options&);
    ~NorvaProcessorEditor() override;

    // --- juce::Component ---
    void lookAndFeelChanged() override;
    void paint(juce::Graphics&) override;
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void enablementChanged() override;

    // --- juce::ApplicationCommandTarget ---
    juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
    void getAllCommands(juce::Array<juce::CommandID>&) override;
    void getCommandInfo(juce::CommandID, juce::ApplicationCommandInfo&) override;
    bool perform(const InvocationInfo&) override;

    // --- juce::MenuBarModel ---
    juce::StringArray getMenuBarNames() override { return NOECommands::menuBarNames(); }
    juce::PopupMenu getMenuForIndex(int index, const juce::String& name) override;
    void menuItemSelected(int, int) override {}

    // --- juce::ChangeListener ---
    void changeListenerCallback(juce::ChangeBroadcaster*) override;

    // --- juce::FileDragAndDropTarget (bank files; patch files go to the view container) ---
    bool isInterestedInFileDrag(const juce::StringArray& files) override { return bankDrop.isInterestedInFileDrag(files); }
    void fileDragEnter(const juce::StringArray& files, int, int) override { bankDrop.fileDragEnter(files); }
    void fileDragExit(const juce::StringArray&) override { bankDrop.fileDragExit(); }
    void filesDropped(const juce::StringArray& files, int, int) override { bankDrop.filesDropped(files); }

    // --- NOECommandHost ---
    NorvaProcessor& getProcessor() override { return processor; }
    juce::Component& getEditorComponent() override { return *this; }
    DimmingOverlay& getOverlay() override { return overlay; }
    void showMessage(const juce::String& title, const juce::String& message) override;
    void historyChanged() override;
    void currentPatchReplacedInPlace() override;

    // Dialogs above the dimmed editor.
    void showModalAboveOverlay(const juce::String& title, const juce::String& message);
    void showModalAboveOverlay(NOEAlertWindow* window, std::function<void(NOEAlertWindow&, int)>&& callback);
    void showModalAboveOverlay(juce::FileChooser* chooser, int flags,
                               std::function<void(const juce::FileChooser&)>&& callback);

    // --- NOEShared ---
    juce::PropertiesFile& getSettings() override;
    // Sentences about damaged saved files, shown in one alert once the window
    // is up (the application adds its own before the message loop runs),
    // with every file set aside and not yet named (NOESavedFiles::savedFilesAlert).
    // `onDismissed` runs once it is dismissed, or at once when there is
    // nothing to say (the quit goes on).
    juce::StringArray savedFileNotices;
    void showSavedFileNotices(std::function<void()> onDismissed = {});
    // A read-only box that scrolls `text`, sized to the room an alert over
    // `over` has on its screen, when the alert (`title` and `text`) would be
    // taller than its screen; nullptr when the alert's own message shows all of it.
    static std::unique_ptr<juce::TextEditor> scrollingMessageBox(const juce::String& title, const juce::String& text,
                                                                 juce::Component& over);
    juce::ApplicationCommandManager& getCommandManager() override { return commandManager; }
    juce::MenuBarModel& getMenuBarModel() override { return *this; }
    void applyAppearance() override;
    void setPatchColour(int colour) override;

    // --- NOEEditor ---
    void showStatusMessage(const juce::String& name, const juce::String& description) override;
    void clearStatusMessage() override;
    const metapatch_patch_t* getCurrentPatch() override { return &processor.document.currentPatch; }
    int getCurrentPatchIndex() override { return (int) processor.document.bankIndex; }
    void setSelectedModule(metapatch_module_coords_t coords) override;
    void editPatch(const metapatch_edit_t& edit) override;
    void setSuppressUndo(bool suppress) override { undoSuppressed = suppress; }
    void copyModule(metapatch_module_coords_t coords) override;
    bool pasteModule(metapatch_module_coords_t coords) override;
    bool canCopyModule(metapatch_module_coords_t coords) override;
    bool canPasteModule(metapatch_module_coords_t coords) override;
    void beginParameterGesture(metapatch_param_coords_t coords) override { processor.beginHostGesture(coords); }
    void notifyHostParameterChanged(metapatch_param_coords_t coords) override { processor.notifyHostOfChange(coords); }
    void endParameterGesture(metapatch_param_coords_t coords) override { processor.endHostGesture(coords); }
    void setTemporaryMonitorPoint(int point) override;
    bool addMidiMappingItems(juce::PopupMenu& menu, synth_source_t source, bool withHeader,
                             const juce::String& title) override;
    void setMatrixAlternate(bool alternate) override { processor.document.simpleMatrixIsAlternate = alternate ? 1 : 0; }
    bool isMatrixAlternate() override { return processor.document.simpleMatrixIsAlternate != 0; }

    // --- NOEBankComponentDelegate ---
    NOEPatchNameRecord getPatchName(int row) override;
    void selectPatch(int row) override;
    void bankShowPopupMenuForPatch(int row, const juce::MouseEvent& event) override;
    void movePatch(int from, int to) override;
    juce::String dragPatchOut() override;

    // --- Window operations ---
    void rebuildView();
    void updateViewMode();
    void updateSelection();
    void updateMonitorButton();
    void applyChangeSet(const metapatch_change_set_t& changes) override;
    void onEditFlushTimer();
    void onProcessorParameterChanged(metapatch_param_coords_t coords);
    void updateHistoryButtons();
    void onPatchReplacedTimer();
    void onBankChangedTimer();
    void updateToolbarState() override;
    void updateTempoButton();
    void updateTuningButton();
    void applyFeedbackSpeed();
    void onFeedbackTimer();
    void clearLiveDisplays();
    void setAppearance(int value);
    void setFeedbackSpeed(int value);
    void applyRendererSetting();
    void openSettings();
    // The status bar's notice while the application has no audio output open.
    void updateAudioOutputNotice();
    void onViewButtonClicked();
    void onAudioSettingsButtonClicked();
    void onMasterVolumeChanged(uint8_t value, bool beginsGesture);
    // The master volume as its bubble shows it: the output gain it gives, in dB.
    static juce::String masterVolumeText(uint8_t value);
    bool invokeCommand(int id);

    // The MIDI-mode button and the toolbar buttons that open a menu
    // (NorvaProcessorEditor_actions.cpp).
    void showToolbarMenu(int button);

    // Toolbar items, in toolbar order after the knob.
    enum ToolbarItem
    {
        previousPatchButton, nextPatchButton, savePatchButton, viewButton, undoButton, redoButton, copyPatchButton,
        pastePatchButton, resetPatchButton, randomizePatchButton, midiModeButton, polyphonyButton, tuningButton,
        tempoButton, monitorButton, midiMappingsButton, audioSettingsButton, manualButton, toolbarButtonCount
    };
    enum MeterItem { meterPB, meterV, meterA, meterB, meterC, meterD, meterCount };

    NOECommands::Platform platform() const;
    NOECommands::LiveState liveState();

    // Holds the two views; patch files dropped on it are imported.
    class EditorViewContainer : public juce::Component, public juce::FileDragAndDropTarget
    {
    public:
        explicit EditorViewContainer(NOECommandHost& host) : drop(NOEFileDrop::patchFiles, *this, overlay, host) {}

        void resized() override
        {
            for (auto* c : getChildren())
                c->setBounds(getLocalBounds());
        }
        void paintOverChildren(juce::Graphics& g) override { overlay.paint(g); }

        bool isInterestedInFileDrag(const juce::StringArray& files) override { return drop.isInterestedInFileDrag(files); }
        void fileDragEnter(const juce::StringArray& files, int, int) override { drop.fileDragEnter(files); }
        void fileDragExit(const juce::StringArray&) override { drop.fileDragExit(); }
        void filesDropped(const juce::StringArray& files, int, int) override { drop.filesDropped(files); }

        DimmingOverlay overlay{ *this };
        NOEFileDrop drop;
    };

    NorvaProcessor& processor;
    const Options options;
    NOEWindowConstrainer windowConstrainer;
    // The editor's settings file, saved a while after each change.
    std::unique_ptr<NOESavedFiles::DelayedSave> settingsSave;
    // Opened, judged and its folder cleaned once, at the first use; every
    // later read comes from memory.
    juce::PropertiesFile* settingsFile = nullptr;
    std::unique_ptr<NOELookAndFeel> lookAndFeel;
    std::unique_ptr<juce::Drawable> textLogo, productLogo;
    juce::Colour logoColour{ 0xff000000 };
    juce::ApplicationCommandManager commandManager;
    int patchColour = 0;
    // Dims the whole editor under dialogs and while a bank file is dragged over it.
    DimmingOverlay overlay{ *this };
    // Flashes the window where the toolkit would ring the terminal's bell.
    NOEVisualBell visualBell{ *this };
    NOEFileDrop bankDrop{ NOEFileDrop::bankFiles, *this, overlay, *this };
    EditorViewContainer viewContainer{ *this };
    std::unique_ptr<juce::Component> advancedView, simpleView, bankList;
    NOEStatusBarComponent statusBar;
    juce::Component statusSpacer;
    NOEStatusBarComponent toolbar;
    std::array<std::unique_ptr<NOEToolbarButton>, toolbarButtonCount> buttons;
    NOEToolbarKnob volumeKnob{ *this };
    juce::MenuBarComponent menuBar;
    std::array<std::unique_ptr<NOEValueMeterComponent>, meterCount> meters;
    NOECPULoadComponent loadMeter{ *this };
    std::array<std::unique_ptr<juce::Component>, 2> scopes;
    std::unique_ptr<juce::Component> signalView;
    std::unique_ptr<juce::MidiKeyboardComponent> keyboard;
    NOETimer layoutTimer, editFlushTimer, feedbackTimer, patchReplacedTimer, bankChangedTimer;
    metapatch_module_coords_t selectedModule{ 0, 0 };
    metapatch_change_set_t pendingChanges{};
    synth_feedback_frame_t feedback{};
    struct ModuleClipboard
    {
        uint8_t bytes[32] = {};
        uint8_t section = 0, count = 0;
        bool valid = false;
    } moduleClipboard;
    NOEMonitorPoints monitorPoints;
    bool undoSuppressed = false;
    bool mainMenuInstalled = false;
    std::unique_ptr<juce::OpenGLContext> openGLContext;
    // The renderer is applied once the window has painted in software: an
    // OpenGL context takes long to create, and the first picture need not wait.
    bool rendererAwaitsFirstPaint = true;
    // The tunings button's menu, the tuning file import and the reference-tone dialog.
    std::unique_ptr<NOETuningActions> tuningActions;

    // Counters for tests and diagnostics.
    int layoutPasses = 0, appearanceApplications = 0, settingsOpened = 0, rendererApplications = 0;
    bool noAudioOutput = false;

private:
    void buildToolbar();
    void buildStatusBar();
    void refreshBankList();
    int effectiveMonitorPoint() const;
    void refreshSignalBlocks(const metapatch_change_set_t& c, const metapatch_patch_t& patch);
    void refreshHostParameters(const metapatch_change_set_t& c);
    void setMixLevelsFromPatch(bool onlyWhenChanged);

    juce::Component::SafePointer<juce::Component> keyListenerHost;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(NorvaProcessorEditor)
};
