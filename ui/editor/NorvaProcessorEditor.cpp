#include "ui/editor/NorvaProcessorEditor.h"

#include "patch/catalogue.h"
#include "patch/default_patch.h"
#include "patch/load_estimate.h"
#include "processor/output_stage.h"
#include "ui/components/NOEColours.h"
#include "ui/components/NOEIconFont.h"
#include "ui/components/NOEKeyboardComponent.h"
#include "ui/editor/AppHooks.h"
#include "ui/editor/NOEAboutDialog.h"
#include "ui/editor/NOEAudioSettingsDialog.h"
#include "ui/editor/NOEBankSlotMenu.h"
#include "ui/editor/NOEDocumentCommands.h"
#include "ui/editor/NOEMatrixCommands.h"
#include "ui/editor/NOEMidiMappingMenus.h"
#include "ui/editor/NOEPatchClipboard.h"
#include "ui/editor/NOEEditorLayout.h"
#include "ui/editor/NOEEditorSettings.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NOEEditorViews.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace
{
// Our own artwork, drawn in black; the window recolours it to the light accent.
const char* const productLogoSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="531" height="179" viewBox="0 0 531 179">
<path fill="#000000" d="M10 169 L10 10 L40 10 L110 120 L110 10 L140 10 L140 169 L110 169 L40 59 L40 169 Z"/>
<path fill="#000000" d="M170 10 L210 10 L265 140 L320 10 L360 10 L285 169 L245 169 Z"/>
<circle fill="#000000" cx="445" cy="90" r="36"/>
</svg>)";
const char* const textLogoSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="433" height="34" viewBox="0 0 433 34">
<rect fill="#000000" x="0" y="14" width="433" height="6"/>
<rect fill="#000000" x="0" y="0" width="6" height="34"/>
<rect fill="#000000" x="427" y="0" width="6" height="34"/>
</svg>)";

std::unique_ptr<juce::Drawable> parseSvg(const char* text)
{
    return juce::Drawable::createFromImageData(text, std::strlen(text));
}

// Latin-1 bytes to a string.
juce::String latin1(const char* text, size_t maxLength)
{
    juce::String s;
    for (size_t i = 0; i < maxLength && text != nullptr && text[i] != 0; ++i)
        s += juce::String::charToString((juce::juce_wchar) (uint8_t) text[i]);
    return s;
}

bool openGLLoadable()
{
    if (juce::SystemStats::getEnvironmentVariable("NORVA_SOFTWARE_RENDERER", {}).isNotEmpty())
        return false;
    static const bool loadable = [] {
        void* handle = dlopen("libGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (handle != nullptr)
            dlclose(handle);
        return handle != nullptr;
    }();
    return loadable;
}

struct ButtonSpec
{
    int mode;
    juce::juce_wchar glyph;
    const char* label;
    int width;
    const char* name;
    const char* description;
};

const ButtonSpec buttonSpecs[NorvaProcessorEditor::toolbarButtonCount] = {
    { NOEToolbarButton::fontAwesomeGlyph, 0xF0D8, "", 32, "Previous Patch", "Select the previous patch in the bank" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF0D7, "", 32, "Next Patch", "Select the next patch in the bank" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF0C7, "", 96, "Save Patch",
      "Save the currently edited patch back into the bank" },
    { NOEToolbarButton::text, 0, "VIEW", 64, "View", "Switch between matrix and editor views" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF0E2, "", 32, "Undo", "Undo the last change" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF01E, "", 32, "Redo", "Redo the last undo" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF0C5, "", 32, "Copy Patch",
      "Copy the currently edited patch into the clipboard" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF0EA, "", 32, "Paste Patch",
      "Paste the contents of the clipboard into the currently edited patch" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF15B, "", 32, "Reset Patch", "Reset the patch to its initial state" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF074, "", 32, "Randomize Patch", "Reset the patch to a random state" },
    { NOEToolbarButton::text, 0, "MODE", 48, "Mode", "Switch between mono, poly, and MPE MIDI input modes" },
    { NOEToolbarButton::text, 0, "POLYPHONY", 64, "Polyphony", "Adjust the maximum number of voices" },
    { NOEToolbarButton::text, 0, "TUNING", 64, "Tuning", "Setup the available tunings" },
    { NOEToolbarButton::text, 0, "TEMPO", 64, "Tempo", "Adjust the internal tempo" },
    { NOEToolbarButton::text, 0, "MONITOR", 64, "Monitor", "Monitor parts of the audio signal" },
    { NOEToolbarButton::audioGlyph, 0xF158, "", 32, "MIDI Mappings", "Adjust the MIDI mappings" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF028, "", 32, "Audio/MIDI Settings", "Setup audio and MIDI devices" },
    { NOEToolbarButton::fontAwesomeGlyph, 0xF059, "", 32, "Manual", "Show the user manual" },
};

struct MeterSpec
{
    const char* caption;
    const char* name;
    const char* description;
    int source;
};
// In the order the status bar receives them (it places them from the right).
const MeterSpec meterSpecs[NorvaProcessorEditor::meterCount] = {
    { "PB", "Pitch-bend", "The pitch-bend of the controller", 7 },
    { "V", "Expression/VelEnv", "CC2/11 by default, Velocity Envelope if not available", 1 },
    { "A", "Control A", "ModWheel by default", 2 },
    { "B", "Control B", "CC75/74 by default", 3 },
    { "C", "Control C", "CC76/Aftertouch by default", 4 },
    { "D", "Control D", "CC12/84 by default", 5 },
};

const char* const monitorCaptions[11] = { "OSC1", "OSC2", "OSC3", "FX1", "FX2", "FX3", "FX4", "FX5",
                                          "Main (Pre-FX)", "Aux (Pre-FX)", "Reverb" };

using DocumentLock = std::lock_guard<synth_document_lock_t>;

metapatch_change_set_t allChanged()
{
    metapatch_change_set_t c;
    std::memset(c.modules, METAPATCH_CHANGE_ALL, sizeof c.modules);
    return c;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and tear-down

NorvaProcessorEditor::NorvaProcessorEditor(NorvaProcessor& p) : NorvaProcessorEditor(p, Options{}) {}

NorvaProcessorEditor::NorvaProcessorEditor(NorvaProcessor& p, const Options& o)
    : juce::AudioProcessorEditor(p), processor(p), options(o)
{
    if (options.standalone && NorvaAppHooks::editorBeingBuilt != nullptr)
        NorvaAppHooks::editorBeingBuilt();

    NOETuningActions::Hooks tuningHooks;
    tuningHooks.showAlert = [this](const juce::String& title, const juce::String& message) {
        showMessage(title, message);
    };
    tuningHooks.launchFileChooser = [this](juce::FileChooser& chooser, int flags,
                                           std::function<void(const juce::FileChooser&)> done) {
        // The tuning actions own this chooser; the editor is dimmed while it is up.
        setEnabled(false);
        overlay.showPlain();
        chooser.launchAsync(flags, [safe = juce::Component::SafePointer<NorvaProcessorEditor>(this),
                                    done = std::move(done)](const juce::FileChooser& fc) {
            if (safe != nullptr)
            {
                safe->setEnabled(true);
                safe->overlay.hide();
            }
            if (done)
                done(fc);
        });
    };
    tuningHooks.createDialogWindow = [this](const juce::String& title, const juce::String& message) {
        return std::unique_ptr<juce::AlertWindow>(std::make_unique<NOEAlertWindow>(title, message, this));
    };
    tuningHooks.showDialog = [this](std::unique_ptr<juce::AlertWindow> window, NOETuningActions::DialogCallback done) {
        // Only windows made by createDialogWindow arrive here.
        auto* own = dynamic_cast<NOEAlertWindow*>(window.get());
        jassert(own != nullptr);
        if (own == nullptr)
            return;
        window.release();
        showModalAboveOverlay(own, [done = std::move(done)](NOEAlertWindow& w, int result) {
            if (done)
                done(w, result);
        });
    };
    tuningHooks.afterTuningEdit = [this] {
        commandManager.commandStatusChanged();
        updateHistoryButtons();
        updateToolbarState();
    };
    tuningActions = std::make_unique<NOETuningActions>(processor, std::move(tuningHooks));

    // 1. Members.
    advancedView = NOEEditorViews::createAdvancedView(*this);
    simpleView = NOEEditorViews::createSimpleView(*this);
    bankList = NOEEditorViews::createBankList(*this, *this);
    scopes[0] = NOEEditorViews::createScope(*this, true, 47);
    scopes[1] = NOEEditorViews::createScope(*this, false, 1);
    signalView = NOEEditorViews::createSignalView(*this);
    metapatch_change_set_clear(&pendingChanges);

    // 2. Logos.
    textLogo = parseSvg(textLogoSvg);
    productLogo = parseSvg(productLogoSvg);

    // 3. Colours.
    applyAppearance();

    // 4. Commands.
    commandManager.registerAllCommandsForTarget(this);
    commandManager.setFirstCommandTarget(this);
    setApplicationCommandManagerToWatch(&commandManager);
    addKeyListener(commandManager.getKeyMappings());
    setWantsKeyboardFocus(true);

    // 5. The menus live in the window: a menu bar at the top.
    menuBar.setModel(this);
    addAndMakeVisible(menuBar);
    if (!options.standalone)
        addAndMakeVisible(*textLogo);

    // 6. Size.
    windowConstrainer.setSizeLimits(1175, 650, 3120, 3120);
    setConstrainer(&windowConstrainer);
    setResizable(true, true);

    // 7. Timers.
    layoutTimer.callback = [this] {
        layoutTimer.stopTimer();
        rebuildView();
    };
    editFlushTimer.callback = [this] { onEditFlushTimer(); };
    feedbackTimer.callback = [this] { onFeedbackTimer(); };
    patchReplacedTimer.callback = [this] { onPatchReplacedTimer(); };
    bankChangedTimer.callback = [this] { onBankChangedTimer(); };

    // 8. Children.
    addAndMakeVisible(*bankList);
    addAndMakeVisible(*scopes[0]);
    addAndMakeVisible(*scopes[1]);
    addAndMakeVisible(*signalView);
    buildStatusBar();
    addAndMakeVisible(statusBar);
    viewContainer.addChildComponent(*advancedView);
    viewContainer.addChildComponent(*simpleView);
    addAndMakeVisible(viewContainer);
    // 9. Toolbar.
    buildToolbar();
    addAndMakeVisible(toolbar);
    addAndMakeVisible(*productLogo);
    lookAndFeelChanged();

    // 10. On-screen keyboard.
    if (options.standalone)
    {
        keyboard = std::make_unique<NOEKeyboardComponent>(processor.keyboardState);
        keyboard->setKeyWidth(32.0f);
        keyboard->setLowestVisibleKey(32);
        keyboard->setWantsKeyboardFocus(false);
        addAndMakeVisible(*keyboard);
    }

    // 11-12. Processor reports.
    for (auto* b : { &processor.patchReplacedBroadcaster, &processor.bankChangedBroadcaster,
                     &processor.polyModeBroadcaster, &processor.tuningBroadcaster, &processor.tempoBroadcaster,
                     &processor.documentBroadcaster })
        b->addChangeListener(this);
    processor.parameterListener = [this](metapatch_param_coords_t c) { onProcessorParameterChanged(c); };

    // 13. Feedback (the renderer follows the first paint).
    applyFeedbackSpeed();

    // 14. The whole window refreshes from the document shortly after opening.
    metapatch_change_set_clear(&pendingChanges);
    editFlushTimer.stopTimer();
    undoSuppressed = false;
    patchReplacedTimer.startTimer(50);
    bankChangedTimer.startTimer(200);

    setSize(1250, options.standalone ? 768 : 720);

    // 15. The tuning caption reads the document, as the tuning menu does: no
    // audio block may have run yet (nor ever, without an audio device).
    processor.resolveActiveTuning();
    updateToolbarState();
    commandManager.commandStatusChanged();
    updateTempoButton();
    updateViewMode();
    commandManager.commandStatusChanged();
    toolbar.resized();

    // 16. Monitor point.
    const int point = effectiveMonitorPoint();
    processor.monitorPoint.store((uint8_t) point);
    NOEEditorViews::signalSetMonitorPoint(*signalView, point);
    updateMonitorButton();

    updateAudioOutputNotice();

    // 17. First run.
    if (options.standalone && !getSettings().getBoolValue(NOESettings::didFirstRun, false))
    {
        openSettings();
        getSettings().setValue(NOESettings::didFirstRun, true);
    }

    // Damaged saved files found while the window was built, and those the
    // application adds before the message loop runs, in one alert.
    juce::MessageManager::callAsync([safe = juce::Component::SafePointer<NorvaProcessorEditor>(this)] {
        if (safe != nullptr)
            safe->showSavedFileNotices();
    });
}

NorvaProcessorEditor::~NorvaProcessorEditor()
{
    // Components deleted below never reach back into the status bar.
    statusOwner = nullptr;
    if (settingsSave != nullptr)
    {
        settingsSave = nullptr;
        NOESavedFiles::saveIfNeeded(*processor.settings.getUserSettings());
    }
    processor.parameterListener = nullptr;
    for (auto* b : { &processor.patchReplacedBroadcaster, &processor.bankChangedBroadcaster,
                     &processor.polyModeBroadcaster, &processor.tuningBroadcaster, &processor.tempoBroadcaster,
                     &processor.documentBroadcaster })
        b->removeChangeListener(this);
    processor.monitorPoint.store(SYNTH_MONITOR_NONE);
    if (openGLContext != nullptr)
    {
        openGLContext->detach();
        openGLContext = nullptr;
    }
    layoutTimer.stopTimer();
    editFlushTimer.stopTimer();
    feedbackTimer.stopTimer();
    patchReplacedTimer.stopTimer();
    bankChangedTimer.stopTimer();
    if (keyListenerHost != nullptr)
        keyListenerHost->removeKeyListener(commandManager.getKeyMappings());
    removeKeyListener(commandManager.getKeyMappings());
    menuBar.setModel(nullptr);
    setApplicationCommandManagerToWatch(nullptr);
    NOEIconFont::releaseTypeface();
    // Popup menus and dialogs must not keep drawing with a look-and-feel that is gone.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == lookAndFeel.get())
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    if (lookAndFeel != nullptr)
        lookAndFeel->onAlert = nullptr;
    setLookAndFeel(nullptr);
}

void NorvaProcessorEditor::buildToolbar()
{
    toolbar.alignRight = true; // items from the left
    volumeKnob.setInfo("Master Volume", "Adjust the output volume");
    volumeKnob.setSize(32, 32);
    volumeKnob.defaultValue = 160;
    volumeKnob.setValue(processor.document.masterVolume);
    volumeKnob.onValueChange = [this](uint8_t v, bool begins) { onMasterVolumeChanged(v, begins); };
    volumeKnob.valueText = [](uint8_t v) { return masterVolumeText(v); };
    toolbar.addAndMakeVisible(volumeKnob);

    for (int i = 0; i < toolbarButtonCount; ++i)
    {
        const auto& spec = buttonSpecs[i];
        auto b = std::make_unique<NOEToolbarButton>(*this);
        b->mode = spec.mode;
        if (spec.mode == NOEToolbarButton::fontAwesomeGlyph)
            b->fontAwesomeGlyphText = juce::String::charToString(spec.glyph);
        if (spec.mode == NOEToolbarButton::audioGlyph)
            b->audioGlyphCode = spec.glyph;
        b->label = spec.label;
        b->setInfo(spec.name, spec.description);
        b->setSize(spec.width, 32);
        toolbar.addChildComponent(*b);
        b->setVisible(i != audioSettingsButton || options.standalone);
        buttons[(size_t) i] = std::move(b);
    }
    for (int i : { tuningButton, midiMappingsButton, tempoButton, monitorButton, polyphonyButton })
        buttons[(size_t) i]->triggerOnMouseDown = true;

    const auto command = [this](int id) { return [this, id] { invokeCommand(id); }; };
    buttons[previousPatchButton]->onClick = command(NOECommands::previousPatch);
    buttons[nextPatchButton]->onClick = command(NOECommands::nextPatch);
    buttons[savePatchButton]->onClick = command(NOECommands::savePatch);
    buttons[viewButton]->onClick = [this] { onViewButtonClicked(); };
    buttons[undoButton]->onClick = command(NOECommands::undo);
    buttons[redoButton]->onClick = command(NOECommands::redo);
    buttons[copyPatchButton]->onClick = command(NOECommands::copyPatch);
    buttons[pastePatchButton]->onClick = command(NOECommands::pastePatch);
    buttons[resetPatchButton]->onClick = command(NOECommands::resetPatch);
    buttons[randomizePatchButton]->onClick = command(NOECommands::randomizePatch);
    buttons[audioSettingsButton]->onClick = [this] { onAudioSettingsButtonClicked(); };
    buttons[manualButton]->onClick = command(NOECommands::manual);
    for (int i : { midiModeButton, polyphonyButton, tuningButton, tempoButton, monitorButton, midiMappingsButton })
        buttons[(size_t) i]->onClick = [this, i] { showToolbarMenu(i); };
}

void NorvaProcessorEditor::buildStatusBar()
{
    loadMeter.setSize(42, 22);
    statusBar.addAndMakeVisible(loadMeter);
    statusSpacer.setSize(4, 22);
    statusBar.addAndMakeVisible(statusSpacer);
    // Added D first: the bar places items from the right, so PB ends up leftmost.
    for (int i = meterCount - 1; i >= 0; --i)
    {
        const auto& spec = meterSpecs[i];
        auto m = std::make_unique<NOEValueMeterComponent>(*this);
        m->caption = spec.caption;
        m->setInfo(spec.name, spec.description);
        m->bipolar = (i == meterPB);
        m->setSize(22, 22);
        m->onPopup = [this, source = spec.source](const juce::MouseEvent&) {
            noeShowValueMeterMenu(*this, *this, source);
        };
        statusBar.addAndMakeVisible(*m);
        meters[(size_t) i] = std::move(m);
    }
}

void NorvaProcessorEditor::parentHierarchyChanged()
{
    // Shortcuts work wherever the focus is inside the window, and also when
    // nothing inside has it (the window itself then receives the keys).
    auto* top = getTopLevelComponent();
    if (top == keyListenerHost.getComponent())
        return;
    if (keyListenerHost != nullptr)
        keyListenerHost->removeKeyListener(commandManager.getKeyMappings());
    keyListenerHost = top != this ? top : nullptr;
    if (keyListenerHost != nullptr)
        keyListenerHost->addKeyListener(commandManager.getKeyMappings());
}

// ---------------------------------------------------------------------------------------------
// Component overrides and layout

void NorvaProcessorEditor::resized()
{
    layoutTimer.stopTimer();
    layoutTimer.startTimer(100);
}

void NorvaProcessorEditor::enablementChanged()
{
    // A dialog or a chooser dims the window: the pointer's leaving the
    // component under it is not reported while that is up, so its help goes now.
    if (!isEnabled())
        clearStatusMessage();
}

void NorvaProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(findColour(backgroundColourId));
}

void NorvaProcessorEditor::paintOverChildren(juce::Graphics& g)
{
    overlay.paint(g);
    visualBell.paint(g);
    // A snapshot for the dimming overlay is no paint on the screen.
    if (rendererAwaitsFirstPaint && isShowing())
    {
        rendererAwaitsFirstPaint = false;
        juce::MessageManager::callAsync([safe = juce::Component::SafePointer<NorvaProcessorEditor>(this)] {
            if (safe != nullptr)
                safe->applyRendererSetting();
        });
    }
}

void NorvaProcessorEditor::lookAndFeelChanged()
{
    const auto c = findColour(lightAccentColourId);
    for (auto* logo : { textLogo.get(), productLogo.get() })
        if (logo != nullptr)
            logo->replaceColour(logoColour, c);
    logoColour = c;
    repaint();
}

void NorvaProcessorEditor::rebuildView()
{
    ++layoutPasses;
    const auto L = computeWindowLayout(getWidth(), getHeight(), menuBar.isVisible(), keyboard != nullptr);
    if (menuBar.isVisible())
        menuBar.setBounds(L.menuBar);
    if (textLogo != nullptr && textLogo->isVisible())
        textLogo->setTransformToFit(L.textLogo.toFloat(), juce::RectanglePlacement::xRight
                                                              | juce::RectanglePlacement::yMid);
    if (keyboard != nullptr)
        keyboard->setBounds(L.keyboard);
    statusBar.setBounds(L.statusBar);
    toolbar.setBounds(L.toolbar);
    if (productLogo != nullptr)
        productLogo->setTransformToFit(L.productLogo.toFloat(), juce::RectanglePlacement::xRight
                                                                    | juce::RectanglePlacement::yMid);
    bankList->setBounds(L.bankList);
    scopes[0]->setBounds(L.scope1);
    scopes[1]->setBounds(L.scope2);
    signalView->setBounds(L.signalView);
    viewContainer.setBounds(L.viewContainer);
}

// ---------------------------------------------------------------------------------------------
// View mode, selection, monitor button

void NorvaProcessorEditor::updateViewMode()
{
    const bool a = processor.document.inAdvancedView != 0;
    auto& b = *buttons[viewButton];
    b.caption = a ? "EDITOR" : "MATRIX";
    b.on = !a;
    b.repaint();
    simpleView->setVisible(!a);
    advancedView->setVisible(a);
    if (auto* view = dynamic_cast<NOEEditorView*>(a ? advancedView.get() : simpleView.get()))
    {
        view->clearRealtimeFeedback();
        view->patchChanged(allChanged());
    }
    rebuildView();
    commandManager.commandStatusChanged();
}

void NorvaProcessorEditor::setSelectedModule(metapatch_module_coords_t coords)
{
    selectedModule = coords;
    updateSelection();
}

void NorvaProcessorEditor::updateSelection()
{
    if (processor.document.inAdvancedView == 0)
    {
        processor.document.inAdvancedView = 1;
        updateViewMode();
    }
    for (auto& s : scopes)
        NOEEditorViews::scopeSetFocusedModule(*s, selectedModule);
    NOEEditorViews::signalSetSelectedModule(*signalView, selectedModule);
    if (auto* view = dynamic_cast<NOEEditorView*>(advancedView.get()))
        view->selectModule(selectedModule);
    commandManager.commandStatusChanged();
}

int NorvaProcessorEditor::effectiveMonitorPoint() const
{
    if (monitorPoints.temporary <= SYNTH_MONITOR_REVERB)
        return monitorPoints.temporary;
    return monitorPoints.toolbar <= SYNTH_MONITOR_REVERB ? monitorPoints.toolbar : SYNTH_MONITOR_NONE;
}

void NorvaProcessorEditor::updateMonitorButton()
{
    const int point = effectiveMonitorPoint();
    auto& b = *buttons[monitorButton];
    b.caption = point <= 10 ? monitorCaptions[point] : "OFF";
    b.on = point <= 10;
    b.repaint();
}

void NorvaProcessorEditor::setTemporaryMonitorPoint(int point)
{
    monitorPoints.temporary = point;
    const int effective = effectiveMonitorPoint();
    processor.monitorPoint.store((uint8_t) effective);
    NOEEditorViews::signalSetMonitorPoint(*signalView, effective);
    updateMonitorButton();
}

// ---------------------------------------------------------------------------------------------
// Edit path

void NorvaProcessorEditor::editPatch(const metapatch_edit_t& edit)
{
    if (!undoSuppressed)
    {
        {
            DocumentLock lock(processor.documentLock);
            synth_undo_push(processor.undoRing, processor.document);
        }
        commandManager.commandStatusChanged();
        updateHistoryButtons();
    }
    if (!editFlushTimer.isTimerRunning())
        editFlushTimer.startTimer(30);

    metapatch_change_set_t local;
    metapatch_change_set_clear(&local);
    {
        DocumentLock lock(processor.documentLock);
        metapatch_apply_edit(&processor.document.currentPatch, &edit, &local);
    }
    for (int i = 0; i < METAPATCH_MODULE_COUNT; ++i)
    {
        const uint8_t e = local.modules[i];
        uint8_t& p = pendingChanges.modules[i];
        if (e == METAPATCH_CHANGE_NONE)
            continue;
        if (e == METAPATCH_CHANGE_ALL)
            p = METAPATCH_CHANGE_ALL;
        else if (p == METAPATCH_CHANGE_NONE)
            p = e;
        else if (p != e)
            p = METAPATCH_CHANGE_ALL;
    }
}

void NorvaProcessorEditor::onEditFlushTimer()
{
    editFlushTimer.stopTimer();
    const auto changes = pendingChanges;
    metapatch_change_set_clear(&pendingChanges);
    applyChangeSet(changes);
    commandManager.commandStatusChanged();
    updateHistoryButtons();
}

void NorvaProcessorEditor::onProcessorParameterChanged(metapatch_param_coords_t coords)
{
    metapatch_change_set_t c;
    metapatch_change_set_clear(&c);
    const int m = metapatch_module_index(coords.section, coords.slot);
    if (m < 0)
        return;
    c.modules[m] = coords.param;
    applyChangeSet(c);
}

void NorvaProcessorEditor::applyChangeSet(const metapatch_change_set_t& c)
{
    const auto& patch = processor.document.currentPatch;
    const auto isAll = [&](int m) { return c.modules[m] == METAPATCH_CHANGE_ALL; };

    // 1. Colour and bank list.
    if (isAll(0) || c.modules[0] == 1)
    {
        setPatchColour(patch.bytes[1]);
        refreshBankList();
    }
    // 2. Tuning button.
    if (isAll(0) || c.modules[0] == 6)
        updateTuningButton();
    // 3. A single new module becomes the selection.
    int count = 0, first = -1;
    for (int m = 0; m < METAPATCH_MODULE_COUNT; ++m)
        if (isAll(m) && count++ == 0)
            first = m;
    if (count == 1)
    {
        metapatch_module_coords_t coords{};
        if (metapatch_module_coords_of_index(first, &coords))
            setSelectedModule(coords);
    }
    // 4. Scopes on a modulator whose module changed start over.
    for (auto& s : scopes)
    {
        const int source = NOEEditorViews::scopeSource(*s);
        if (source >= 12 && source <= 27 && isAll(metapatch_section_first_module[METAPATCH_SECTION_MOD] + source - 12))
            NOEEditorViews::scopeClear(*s, true);
    }
    // 5. Mix levels while no live levels arrived.
    if (c.modules[2] != METAPATCH_CHANGE_NONE || c.modules[3] != METAPATCH_CHANGE_NONE)
        setMixLevelsFromPatch(true);
    // 6-7. Signal view blocks.
    refreshSignalBlocks(c, patch);
    // 8. The shown view.
    if (auto* view = dynamic_cast<NOEEditorView*>(processor.document.inAdvancedView ? advancedView.get()
                                                                                     : simpleView.get()))
        view->patchChanged(c);
    // 9. Load meter.
    const float estimate = metapatch_estimate_load(&patch);
    const auto load = (uint16_t) (std::isfinite(estimate) ? juce::jlimit(0.0f, 65535.0f, estimate) : 0.0f);
    if (load != loadMeter.load)
    {
        loadMeter.setLoad(load);
        loadMeter.repaint();
    }
    // 10. Host parameters.
    refreshHostParameters(c);
}

void NorvaProcessorEditor::setMixLevelsFromPatch(bool onlyWhenChanged)
{
    bool* live = NOEEditorViews::signalLiveLevelsReceived(*signalView);
    float* levels = NOEEditorViews::signalLevels(*signalView);
    if (levels == nullptr || (onlyWhenChanged && live != nullptr && *live))
        return;
    const auto& b = processor.document.currentPatch.bytes;
    const int index[6] = { 0, 1, 2, 11, 12, 13 };
    const int byte[6] = { 32, 33, 34, 48, 49, 50 };
    bool changed = false;
    for (int i = 0; i < 6; ++i)
    {
        const float v = (float) b[byte[i]] / 127.0f;
        if (levels[index[i]] != v)
        {
            levels[index[i]] = v;
            changed = true;
        }
    }
    if (changed || !onlyWhenChanged)
        NOEEditorViews::signalRepaintLevels(*signalView, onlyWhenChanged);
}

void NorvaProcessorEditor::refreshSignalBlocks(const metapatch_change_set_t& c, const metapatch_patch_t& patch)
{
    static const char* const oscNames[3] = { "OSC1", "OSC2", "OSC3" };
    static const char* const fxNames[5] = { "SFX1", "SFX2", "SFX3", "SFX4", "SFX5" };
    for (int j = 0; j < 3; ++j)
    {
        if (c.modules[8 + j] != METAPATCH_CHANGE_ALL)
            continue;
        const int t = patch.bytes[128 + 20 * j];
        const auto* type = (t >= 1 && t <= 53) ? metapatch_type_by_index(METAPATCH_SECTION_OSC, t) : nullptr;
        if (type != nullptr)
            NOEEditorViews::signalSetBlock(*signalView, j, latin1(type->short_label, 64), latin1(type->label, 64),
                                           latin1(type->description, 4096), true);
        else
            NOEEditorViews::signalSetBlock(*signalView, j, oscNames[j], oscNames[j], {}, false);
    }
    for (int k = 0; k < 5; ++k)
    {
        const uint8_t e = c.modules[11 + k];
        if (e == METAPATCH_CHANGE_NONE || (e != METAPATCH_CHANGE_ALL && e != 1))
            continue;
        const int t = patch.bytes[188 + 20 * k];
        const auto* type = t <= 35 ? metapatch_type_by_index(METAPATCH_SECTION_FX, t) : nullptr;
        uint8_t code = 3;
        if (type != nullptr)
        {
            const auto* vt = metapatch_param_value_type(metapatch_type_param(type, 1));
            const uint8_t bus = patch.bytes[189 + 20 * k];
            if (vt == &metapatch_vt_bus)
                code = (uint8_t) (bus + 1);
            else if (vt == &metapatch_vt_bus_with_both)
                code = bus;
            else if (vt != nullptr)
                code = 0;
        }
        if (e == METAPATCH_CHANGE_ALL)
        {
            if (t >= 1 && type != nullptr)
                NOEEditorViews::signalSetBlock(*signalView, 3 + k, latin1(type->short_label, 64),
                                               latin1(type->label, 64), latin1(type->description, 4096), true);
            else
            {
                NOEEditorViews::signalSetBlock(*signalView, 3 + k, fxNames[k], fxNames[k], {}, false);
                code = 3;
            }
        }
        NOEEditorViews::signalSetRouting(*signalView, k, code);
    }
}

void NorvaProcessorEditor::refreshHostParameters(const metapatch_change_set_t& c)
{
    for (int i = 0; i < SYNTH_HOST_PARAM_COUNT; ++i)
    {
        const auto coords = synth_host_param_coords[i];
        const int m = metapatch_module_index(coords.section, coords.slot);
        if (m < 0 || processor.hostParameters[i] == nullptr || processor.hostChangeDelivering[i])
            continue;
        if (c.modules[m] != METAPATCH_CHANGE_ALL && c.modules[m] != coords.param)
            continue;
        const bool ownGesture = !processor.gestureActive[i];
        if (ownGesture)
            processor.beginHostGesture(coords);
        processor.notifyHostOfChange(coords);
        if (ownGesture)
            processor.endHostGesture(coords);
    }
}

void NorvaProcessorEditor::updateHistoryButtons()
{
    const auto& ring = processor.undoRing;
    const uint64_t index = processor.document.bankIndex;
    const std::pair<int, bool> rules[] = { { undoButton, ring.count != 0 },
                                           { redoButton, ring.count < ring.redoLimit },
                                           { previousPatchButton, index > 0 },
                                           { nextPatchButton, index < 199 } };
    for (const auto& [i, enabled] : rules)
    {
        auto& b = *buttons[(size_t) i];
        if (b.isEnabled() != enabled)
        {
            b.setEnabled(enabled);
            if (!enabled)
                b.hover = false;
        }
        b.repaint();
    }
}

juce::String NorvaProcessorEditor::masterVolumeText(uint8_t value)
{
    // The gain the engine block derives from the master volume.
    const float gain = synth_output_gain((float) value * 0.003921569f);
    if (!(gain > 0.0f))
        return "-inf dB";
    return juce::String(20.0 * std::log10((double) gain), 1) + " dB";
}

void NorvaProcessorEditor::onMasterVolumeChanged(uint8_t value, bool beginsGesture)
{
    if (beginsGesture)
    {
        {
            DocumentLock lock(processor.documentLock);
            synth_undo_push(processor.undoRing, processor.document);
        }
        commandManager.commandStatusChanged();
        updateHistoryButtons();
    }
    {
        DocumentLock lock(processor.documentLock);
        processor.document.masterVolume = value;
    }
    commandManager.commandStatusChanged();
    updateHistoryButtons();
}

// ---------------------------------------------------------------------------------------------
// Processor notifications

void NorvaProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    if (source == &processor.patchReplacedBroadcaster)
    {
        metapatch_change_set_clear(&pendingChanges);
        editFlushTimer.stopTimer();
        undoSuppressed = false;
        patchReplacedTimer.stopTimer();
        patchReplacedTimer.startTimer(50);
    }
    else if (source == &processor.bankChangedBroadcaster)
    {
        bankChangedTimer.stopTimer();
        bankChangedTimer.startTimer(200);
    }
    else if (source == &processor.polyModeBroadcaster || source == &processor.tuningBroadcaster)
    {
        updateToolbarState();
        commandManager.commandStatusChanged();
    }
    else if (source == &processor.tempoBroadcaster)
    {
        updateTempoButton();
    }
    else if (source == &processor.documentBroadcaster)
    {
        volumeKnob.setValue(processor.document.masterVolume);
        volumeKnob.repaint();
        commandManager.commandStatusChanged();
        updateHistoryButtons();
    }
}

void NorvaProcessorEditor::refreshBankList()
{
    NOEEditorViews::refreshBankList(*bankList, getCurrentPatchIndex());
}

void NorvaProcessorEditor::onPatchReplacedTimer()
{
    patchReplacedTimer.stopTimer();
    // Undo, redo and a restored state bring back the document's view and
    // matrix too: show them, or the refreshes would go to the hidden view.
    if (advancedView->isVisible() != (processor.document.inAdvancedView != 0))
        updateViewMode();
    NOEEditorViews::applySimpleViewScheme(*simpleView, lookAndFeel->getColourScheme());
    applyChangeSet(allChanged());
    refreshBankList();
    commandManager.commandStatusChanged();
    updateToolbarState();
    clearLiveDisplays();
}

void NorvaProcessorEditor::onBankChangedTimer()
{
    bankChangedTimer.stopTimer();
    refreshBankList();
    commandManager.commandStatusChanged();
    updateToolbarState();
}

void NorvaProcessorEditor::updateToolbarState()
{
    updateHistoryButtons();
    updateTuningButton();

    const int m = processor.midiSelectedMode.load();
    const int d = processor.document.polyMode;
    const int effective = m < 3 ? m : d;
    static const char* const modeNames[3] = { "Mono", "Poly", "MPE" };
    auto& mode = *buttons[midiModeButton];
    mode.caption = effective >= 0 && effective < 3 ? modeNames[effective] : "";
    mode.highlighted = m < 3 && m != d;
    mode.repaint();

    updateTempoButton();
    updateMonitorButton();

    auto& poly = *buttons[polyphonyButton];
    poly.caption = juce::String(processor.document.polyphony);
    poly.repaint();
}

void NorvaProcessorEditor::updateTempoButton()
{
    auto& b = *buttons[tempoButton];
    int source = processor.clockSource.load();
    uint32_t tempo = processor.tempoWord.load() & 0xFFFu;
    if (source == 0)
    {
        // No audio block has run yet: the document's internal clock is what plays.
        source = 1;
        tempo = processor.document.internalClockTempo;
    }
    b.caption = (source == 1 || source == 3) ? juce::String((int) tempo) + " BPM" : (source == 2 ? "EXT" : "");
    b.dimmed = processor.hostPositionAvailable.load() && processor.document.forceInternalClock == 0;
    b.repaint();
}

void NorvaProcessorEditor::updateTuningButton()
{
    auto& b = *buttons[tuningButton];
    const char* name = processor.activeTuningName.load();
    const uint64_t slot = processor.activeTuningIndex.load();
    if (name != nullptr && name[0] != 0)
        b.caption = juce::String::fromUTF8(name, (int) strnlen(name, 17));
    else if (slot <= 7)
        b.caption = "TUN" + juce::String((int) slot + 1);
    else
        b.caption = "None";
    b.repaint();
}

// ---------------------------------------------------------------------------------------------
// Live feedback

void NorvaProcessorEditor::applyFeedbackSpeed()
{
    int s = getSettings().getIntValue(NOESettings::feedbackSpeed, 0);
    if (feedbackTimer.isTimerRunning())
        feedbackTimer.stopTimer();
    else if (s >= 2)
        return;
    s = getSettings().getIntValue(NOESettings::feedbackSpeed, 0);
    if (const int interval = NOESettings::feedbackIntervalMs(s); interval > 0)
        feedbackTimer.startTimer(interval);
    else
        clearLiveDisplays();
}

void NorvaProcessorEditor::onFeedbackTimer()
{
    const juce::ScopedNoDenormals noDenormals;
    updateAudioOutputNotice();
    processor.readFeedbackSnapshot(feedback);
    const auto& snapshot = feedback.snapshot;

    for (int i = 0; i < meterCount; ++i)
    {
        const float v = snapshot.sources[meterSpecs[i].source];
        if (!NOEFeedback::usable(v))
            continue;
        auto& meter = *meters[(size_t) i];
        const float clamped = NOEFeedback::clampForDisplay(v);
        if (meter.value != clamped)
        {
            meter.value = clamped;
            meter.repaint();
        }
    }
    for (auto& s : scopes)
        NOEEditorViews::scopePushFeedback(*s, snapshot);

    if (bool* live = NOEEditorViews::signalLiveLevelsReceived(*signalView))
        *live = true;
    if (float* shown = NOEEditorViews::signalLevels(*signalView); shown != nullptr && snapshot.signalLevels != nullptr)
    {
        bool any = false;
        for (int i = 0; i < NOEEditorViews::signalLevelCount; ++i)
            any |= NOEFeedback::updateLevel(shown[i], snapshot.signalLevels[i]);
        if (any)
            NOEEditorViews::signalRepaintLevels(*signalView, false);
    }

    if (auto* view = dynamic_cast<NOEEditorView*>(processor.document.inAdvancedView ? advancedView.get()
                                                                                     : simpleView.get()))
        view->updateRealtimeFeedback(snapshot);
}

void NorvaProcessorEditor::clearLiveDisplays()
{
    for (auto& m : meters)
        if (m->value != 0.0f)
        {
            m->value = 0.0f;
            m->repaint();
        }
    for (auto& s : scopes)
        NOEEditorViews::scopeClear(*s, false);
    if (bool* live = NOEEditorViews::signalLiveLevelsReceived(*signalView); live != nullptr && *live)
    {
        *live = false;
        if (float* levels = NOEEditorViews::signalLevels(*signalView))
            std::fill(levels, levels + NOEEditorViews::signalLevelCount, 0.0f);
        setMixLevelsFromPatch(false);
    }
    if (auto* view = dynamic_cast<NOEEditorView*>(processor.document.inAdvancedView ? advancedView.get()
                                                                                     : simpleView.get()))
        view->clearRealtimeFeedback();
}

// ---------------------------------------------------------------------------------------------
// Settings

juce::PropertiesFile& NorvaProcessorEditor::getSettings()
{
    if (settingsFile != nullptr)
        return *settingsFile;
    std::optional<juce::File> kept;
    settingsFile = NOESettings::openUserSettings(processor.settings, &kept);
    if (kept)
        savedFileNotices.addIfNotAlreadyThere(NOESavedFiles::settingsUnreadable(NOESavedFiles::fileOf(*settingsFile), *kept));
    // Saved by the atomic save a while after each change, and when the editor goes.
    settingsSave = std::make_unique<NOESavedFiles::DelayedSave>(*settingsFile, 3000);
    return *settingsFile;
}

std::unique_ptr<juce::TextEditor> NorvaProcessorEditor::scrollingMessageBox(const juce::String& title,
                                                                             const juce::String& text,
                                                                             juce::Component& over)
{
    // The room an alert has on the screen below its title and above its
    // button, and the width it would take, as the alert window reckons them.
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(over.getScreenBounds());
    if (display == nullptr)
        display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return {};
    const auto area = display->userArea;
    const auto font = over.getLookAndFeel().getAlertWindowMessageFont();
    const int textWidth = font.getStringWidth(text);
    const int width = juce::jmin((int) ((float) area.getWidth() * 0.7f),
                                 300 + 2 * (int) std::sqrt(font.getHeight() * (float) textWidth)) - 40;
    // Its height: the title and the text, the button below (a margin kept).
    const int room = area.getHeight() - 50 - 16 - 24 - 20 - 40;
    juce::AttributedString attributed;
    attributed.append(title, over.getLookAndFeel().getAlertWindowTitleFont());
    attributed.append("\n\n" + text, font);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths(attributed, (float) width);
    if (width <= 0 || room <= 0 || layout.getHeight() <= (float) room)
        return {};
    // The alert window places a custom item at a tenth of its width, and
    // its button at 95 % of its height: a box of at most 400 pixels clears it.
    auto box = std::make_unique<juce::TextEditor>(); // (a named item gets a label)
    box->setMultiLine(true, true);
    box->setReadOnly(true);
    box->setScrollbarsShown(true);
    box->setCaretVisible(false);
    box->setFont(font);
    box->setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    box->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    box->setColour(juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    box->setText(text, false);
    box->setSize(juce::jmin(width, (int) ((float) area.getWidth() * 0.7f * 0.8f) - 8), juce::jmin(room, 400));
    return box;
}

void NorvaProcessorEditor::showSavedFileNotices(std::function<void()> onDismissed)
{
    // At start only what this editor's start found; the quit names every untold file.
    if (savedFileNotices.isEmpty() && !onDismissed)
        return;
    // After a dialog that is already up (the first-run audio settings, which
    // a damaged settings file brings back): the alert says why it came.
    if (auto* modal = juce::Component::getCurrentlyModalComponent())
    {
        juce::ModalComponentManager::getInstance()->attachCallback(
            modal, juce::ModalCallbackFunction::create(
                       [safe = juce::Component::SafePointer<NorvaProcessorEditor>(this),
                        onDismissed = std::move(onDismissed)](int) mutable {
                           if (safe != nullptr)
                               safe->showSavedFileNotices(std::move(onDismissed));
                       }));
        return;
    }
    const auto alert = NOESavedFiles::savedFilesAlert(savedFileNotices);
    savedFileNotices.clear();
    if (alert.text.isEmpty())
    {
        if (onDismissed)
            onDismissed();
        return;
    }
    // Every file it names can be seen: a text taller than the screen leaves
    // the alert's message for a box that scrolls.
    auto scrolling = scrollingMessageBox(alert.title, alert.text, *this);
    auto* window = new NOEAlertWindow(alert.title, scrolling != nullptr ? juce::String() : alert.text, this);
    if (scrolling != nullptr)
    {
        NOESavedFiles::logAlert(alert.title, alert.text);
        NOESavedFiles::told(alert.text);
        scrolling->applyColourToAllText(window->findColour(juce::AlertWindow::textColourId));
        window->addCustomComponent(scrolling.release());
    }
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey));
    showModalAboveOverlay(window, [onDismissed = std::move(onDismissed)](NOEAlertWindow&, int) {
        if (onDismissed)
            onDismissed();
    });
}

void NorvaProcessorEditor::applyAppearance()
{
    ++appearanceApplications;
    const int appearance = getSettings().getIntValue(NOESettings::appearance, 0);
    const bool automatic = !(appearance >= 1 && appearance <= 4);
    const int row = schemeRowForAppearance(appearance, automatic && systemPrefersDarkAppearance());
    const auto scheme = makeColourScheme((uint32_t) row, (uint32_t) juce::jlimit(0, 8, patchColour));
    if (lookAndFeel != nullptr)
    {
        lookAndFeel->setColourScheme(scheme);
        sendLookAndFeelChange();
    }
    else
    {
        lookAndFeel = createLookAndFeel(scheme);
        lookAndFeel->onAlert = [this] { visualBell.ring(); };
        setLookAndFeel(lookAndFeel.get());
        juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    }
    if (simpleView != nullptr)
        NOEEditorViews::applySimpleViewScheme(*simpleView, lookAndFeel->getColourScheme());
}

void NorvaProcessorEditor::setPatchColour(int colour)
{
    if (colour == patchColour)
        return;
    patchColour = colour;
    applyAppearance();
}

void NorvaProcessorEditor::setAppearance(int value)
{
    getSettings().setValue(NOESettings::appearance, value);
    commandManager.commandStatusChanged();
    applyAppearance();
}

void NorvaProcessorEditor::setFeedbackSpeed(int value)
{
    getSettings().setValue(NOESettings::feedbackSpeed, value);
    commandManager.commandStatusChanged();
    applyFeedbackSpeed();
}

void NorvaProcessorEditor::applyRendererSetting()
{
    ++rendererApplications;
    const bool soft = getSettings().getBoolValue(NOESettings::useSoftwareRenderer, false)
                      || options.softwareRendererOnly || !openGLLoadable();
    if (openGLContext != nullptr)
    {
        openGLContext->detach();
        openGLContext = nullptr;
    }
    if (soft)
        return;
    openGLContext = std::make_unique<juce::OpenGLContext>();
    openGLContext->attachTo(*getTopLevelComponent());
}

void NorvaProcessorEditor::openSettings()
{
    ++settingsOpened;
    if (NorvaAppHooks::openAudioSettings == nullptr)
        return;
    // The dimmed picture shows the laid-out window, also on the first run.
    if (layoutTimer.isTimerRunning())
    {
        layoutTimer.stopTimer();
        rebuildView();
    }
    overlay.showPlain();
    NorvaAppHooks::openAudioSettings([safe = juce::Component::SafePointer<NorvaProcessorEditor>(this)] {
        if (safe == nullptr)
            return;
        safe->overlay.hide();
        safe->updateAudioOutputNotice();
    });
}

void NorvaProcessorEditor::onViewButtonClicked()
{
    processor.document.inAdvancedView = processor.document.inAdvancedView ? 0 : 1;
    updateViewMode();
}

void NorvaProcessorEditor::onAudioSettingsButtonClicked()
{
    auto& b = *buttons[audioSettingsButton];
    b.hover = false;
    b.repaint();
    openSettings();
}

// ---------------------------------------------------------------------------------------------
// Commands and menus

NOECommands::Platform NorvaProcessorEditor::platform() const
{
    NOECommands::Platform p;
    p.standalone = options.standalone;
    p.automaticAppearance = true;
    p.mainMenuInstalled = mainMenuInstalled;
    return p;
}

NOECommands::LiveState NorvaProcessorEditor::liveState()
{
    NOECommands::LiveState s;
    s.canCopy = canCopyModule(selectedModule);
    s.canPaste = canPasteModule(selectedModule);
    s.undoCount = processor.undoRing.count;
    s.redoLimit = processor.undoRing.redoLimit;
    s.bankIndex = processor.document.bankIndex;
    s.inAdvancedView = processor.document.inAdvancedView != 0;
    auto& settings = getSettings();
    s.appearance = settings.getIntValue(NOESettings::appearance, 0);
    s.feedbackSpeed = settings.getIntValue(NOESettings::feedbackSpeed, 0);
    s.softwareRenderer = settings.getBoolValue(NOESettings::useSoftwareRenderer, false);
    s.freezeWhenInactive = settings.getBoolValue(NOESettings::freezeWhenInactive, false);
    s.automaticAppearance = platform().automaticAppearance;
    return s;
}

void NorvaProcessorEditor::getAllCommands(juce::Array<juce::CommandID>& out)
{
    for (int id : NOECommands::commandOrder(platform()))
        out.add(id);
}

void NorvaProcessorEditor::getCommandInfo(juce::CommandID id, juce::ApplicationCommandInfo& info)
{
    NOECommands::fillCommandInfo(id, liveState(), info);
}

juce::PopupMenu NorvaProcessorEditor::getMenuForIndex(int index, const juce::String&)
{
    return NOECommands::buildMenu(index, platform(), commandManager);
}

bool NorvaProcessorEditor::invokeCommand(int id)
{
    return commandManager.invokeDirectly(id, false);
}

bool NorvaProcessorEditor::perform(const InvocationInfo& info)
{
    namespace C = NOECommands;
    switch (info.commandID)
    {
        case C::copy: copyModule(selectedModule); break;
        case C::paste: pasteModule(selectedModule); break;
        case C::undo: noeUndo(*this); break;
        case C::redo: noeRedo(*this); break;
        case C::importBank: noeImportBankWithChooser(*this); break;
        case C::exportBank: noeExportBankWithChooser(*this); break;
        case C::resetBank: noeResetBank(*this, false); break;
        case C::resetBankToFactory: noeResetBank(*this, true); break;
        case C::importPatch: noeImportPatchWithChooser(*this); break;
        case C::exportPatch: noeExportPatchWithChooser(*this); break;
        case C::closeWindow:
        case C::quit:
            // Only the application's own window is closed, never a host's.
            if (options.standalone)
                noeCloseWindow(*this);
            break;
        case C::softwareRendering:
            noeToggleSetting(getSettings(), NOESettings::useSoftwareRenderer);
            commandManager.commandStatusChanged();
            applyRendererSetting();
            break;
        case C::freezeFeedbackWhenInactive:
            noeToggleSetting(getSettings(), NOESettings::freezeWhenInactive);
            commandManager.commandStatusChanged();
            break;
        case C::feedbackRealTime: setFeedbackSpeed(0); break;
        case C::feedbackSlow: setFeedbackSpeed(1); break;
        case C::feedbackDisabled: setFeedbackSpeed(2); break;
        case C::appearanceAutomatic: setAppearance(0); break;
        case C::appearanceLight: setAppearance(1); break;
        case C::appearanceDark: setAppearance(2); break;
        case C::nextPatch: return noeSelectNextPatch(*this);
        case C::previousPatch: return noeSelectPreviousPatch(*this);
        case C::renamePatch: noeShowRenameDialog(*this); break;
        case C::copyPatch: noeCopyPatchToClipboard(*this); break;
        case C::pastePatch: noePastePatchFromClipboard(*this); break;
        case C::savePatch: noeSaveCurrentPatch(*this); break;
        case C::autofillMatrix: noeRunMatrixCommand(*this, NOEMatrixCommand::autofill); break;
        case C::randomizePatch: noeRandomizePatch(*this); break;
        case C::resetPatch: noeResetPatch(*this); break;
        case C::compactifyPatch: noeRunMatrixCommand(*this, NOEMatrixCommand::compactify); break;
        case C::unmapMatrix: noeRunMatrixCommand(*this, NOEMatrixCommand::unmap); break;
        case C::audioMidiSettings: openSettings(); break;
        case C::about: noeShowAboutDialog(*this, getSettings()); break;
        case C::manual: return noeShowManual(*this);
        case C::matrixView:
        case C::editorView:
            noeSetAdvancedView(processor, info.commandID == C::editorView);
            updateViewMode();
            break;
        default: return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// What the command bodies need of the window

void NorvaProcessorEditor::showMessage(const juce::String& title, const juce::String& message)
{
    showModalAboveOverlay(title, message);
}

void NorvaProcessorEditor::historyChanged()
{
    commandManager.commandStatusChanged();
    updateHistoryButtons();
}

void NorvaProcessorEditor::selectPatch(int row)
{
    if (row < 0 || row >= SYNTH_BANK_SIZE)
        return;
    processor.loadPatch((uint64_t) row);
    commandManager.commandStatusChanged();
    updateToolbarState();
}

void NorvaProcessorEditor::currentPatchReplacedInPlace()
{
    setPatchColour(processor.document.currentPatch.bytes[1]);
    refreshBankList();
    bankChangedTimer.stopTimer();
    bankChangedTimer.startTimer(200);
}

void NorvaProcessorEditor::showModalAboveOverlay(const juce::String& title, const juce::String& message)
{
    noeShowModalAboveOverlay(overlay, title, message);
}

void NorvaProcessorEditor::showModalAboveOverlay(NOEAlertWindow* window,
                                                 std::function<void(NOEAlertWindow&, int)>&& callback)
{
    noeShowModalAboveOverlay(overlay, window, std::move(callback));
}

void NorvaProcessorEditor::showModalAboveOverlay(juce::FileChooser* chooser, int flags,
                                                 std::function<void(const juce::FileChooser&)>&& callback)
{
    noeShowModalAboveOverlay(overlay, chooser, flags, std::move(callback));
}

// ---------------------------------------------------------------------------------------------
// Status, modules, bank

void NorvaProcessorEditor::showStatusMessage(const juce::String& name, const juce::String& description)
{
    statusBar.setInfo(name, description);
}

void NorvaProcessorEditor::clearStatusMessage()
{
    statusOwner = nullptr;
    if (noAudioOutput)
        statusBar.setInfo(noeNoAudioOutputTitle, noeNoAudioOutputText);
    else
        statusBar.clearInfo();
}

void NorvaProcessorEditor::updateAudioOutputNotice()
{
    const bool none = NorvaAppHooks::audioOutputOpen != nullptr && !NorvaAppHooks::audioOutputOpen();
    if (none == noAudioOutput)
        return;
    noAudioOutput = none;
    // Hover help keeps the bar; the notice takes it when it is idle.
    const bool idle = statusBar.title.isEmpty() || statusBar.title == noeNoAudioOutputTitle;
    if (idle)
        clearStatusMessage();
}

bool NorvaProcessorEditor::canCopyModule(metapatch_module_coords_t coords)
{
    return coords.section < METAPATCH_SECTION_COUNT && metapatch_sections[coords.section].movable != 0;
}

bool NorvaProcessorEditor::canPasteModule(metapatch_module_coords_t coords)
{
    return canCopyModule(coords) && moduleClipboard.valid && moduleClipboard.section == coords.section;
}

void NorvaProcessorEditor::copyModule(metapatch_module_coords_t coords)
{
    if (!canCopyModule(coords) || coords.slot >= metapatch_section_slots[coords.section])
        return;
    const auto& patch = processor.document.currentPatch;
    const auto* type = metapatch_slot_type(patch, coords.section, coords.slot);
    if (type == nullptr)
        return;
    const int n = (int) std::min<uint64_t>(32, type->param_count);
    moduleClipboard.valid = true;
    std::memcpy(moduleClipboard.bytes, patch.slot(coords.section, coords.slot), (size_t) n);
    moduleClipboard.section = coords.section;
    moduleClipboard.count = (uint8_t) n;
}

bool NorvaProcessorEditor::pasteModule(metapatch_module_coords_t coords)
{
    if (!canPasteModule(coords) || coords.slot >= metapatch_section_slots[coords.section]
        || metapatch_slot_type(processor.document.currentPatch, coords.section, coords.slot) == nullptr)
        return false;
    for (int i = 0; i < moduleClipboard.count; ++i)
    {
        editPatch(metapatch_edit_set({ coords.section, coords.slot, (uint8_t) i }, moduleClipboard.bytes[i]));
        if (i == 0)
            undoSuppressed = true;
    }
    undoSuppressed = false;
    return true;
}

NOEPatchNameRecord NorvaProcessorEditor::getPatchName(int row)
{
    NOEPatchNameRecord r{};
    if (row < 0 || row >= SYNTH_BANK_SIZE)
        return r;
    char out[18];
    {
        DocumentLock lock(processor.documentLock);
        metapatch_get_name(out, &processor.document.bank[row]);
    }
    std::memcpy(&r, out, sizeof r);
    r.name[16] = 0;
    return r;
}

void NorvaProcessorEditor::movePatch(int from, int to)
{
    if (from < 0 || to < 0)
        return;
    processor.movePatch((uint64_t) from, (uint64_t) to);
}
