#include "ui/editor/NOETuningActions.h"

#include "tuning/builtin_tunings.h"
#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEPatchFiles.h"
#include "ui/editor/NOEReferenceToneDialog.h"
#include "ui/editor/NOESavedFiles.h"
#include "ui/editor/NOETuningImport.h"

NOETuningActions::NOETuningActions(NorvaProcessor& p, Hooks h)
    : processor(p), hooks(std::move(h)), alive(std::make_shared<NOETuningActions*>(this))
{
}

NOETuningActions::~NOETuningActions()
{
    *alive = nullptr;
}

juce::PopupMenu NOETuningActions::createMenu()
{
    return createTuningMenu(readTuningMenuState(processor), menuActions());
}

NOETuningMenuActions NOETuningActions::menuActions()
{
    NOETuningMenuActions actions;
    actions.setGlobalTuning = [this](int slot) { setGlobalTuning(slot); };
    actions.importTuning = [this](int slot) { importTuning(slot); };
    actions.resetTuning = [this](int slot) { resetTuning(slot); };
    actions.showReferenceToneDialog = [this](int slot) { showReferenceToneDialog(slot); };
    actions.applyBuiltinTuning = [this](int slot, int builtin) { applyBuiltinTuning(slot, builtin); };
    return actions;
}

juce::PopupMenu NOETuningActions::specificTuningSubMenu(int slot)
{
    return createTuningSlotSubMenu(slot, readTuningMenuState(processor), menuActions());
}

void NOETuningActions::apply(int slot, const juce::String& name, const synth_tuning_definition_t& definition)
{
    processor.applyTuning((uint64_t) slot, name, definition);
    if (hooks.afterTuningEdit)
        hooks.afterTuningEdit();
}

void NOETuningActions::alert(const juce::String& title, const juce::String& message)
{
    if (hooks.showAlert)
        hooks.showAlert(title, message);
    else
    {
        NOESavedFiles::logAlert(title, message);
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::NoIcon, title, message);
    }
}

void NOETuningActions::applyBuiltinTuning(int slot, int builtin)
{
    if (builtin < 0 || builtin >= synth_builtin_tuning_count)
        return;
    const synth_builtin_tuning_t& entry = synth_builtin_tunings[builtin];
    apply(slot, juce::String::fromUTF8(entry.name), synth_builtin_tuning_definition(entry));
}

void NOETuningActions::resetTuning(int slot)
{
    processor.resetTuning((uint64_t) slot);
    if (hooks.afterTuningEdit)
        hooks.afterTuningEdit();
}

void NOETuningActions::setGlobalTuning(int slot)
{
    // Refreshed through the tuning broadcast.
    processor.setGlobalTuning((uint64_t) slot);
}

void NOETuningActions::importTuning(int slot)
{
    chooser = NOETuningImport::createChooser();
    std::weak_ptr<NOETuningActions*> weak = alive;
    auto done = [weak, slot](const juce::FileChooser& fc) {
        if (!fc.getResults().isEmpty())
            noeNoteChooserResult(fc.getResults().getFirst());
        const auto owner = weak.lock();
        if (owner != nullptr && *owner != nullptr)
            (*owner)->importChosenTuningFiles(slot, fc.getResults());
    };
    if (hooks.launchFileChooser)
        hooks.launchFileChooser(*chooser, NOETuningImport::chooserFlags, std::move(done));
    else
        chooser->launchAsync(NOETuningImport::chooserFlags, std::move(done));
    noeChooserTakesKeys();
}

void NOETuningActions::importChosenTuningFiles(int slot, const juce::Array<juce::File>& files)
{
    synth_tuning_import_result_t result;
    try
    {
        result = NOETuningImport::importFiles(files);
    }
    catch (...)
    {
        // Nothing may leave a chooser callback; the rules themselves do not throw.
        result.status = synth_tuning_import_result_t::alert;
        result.sentence = "Unable to read the file.";
    }
    switch (result.status)
    {
    case synth_tuning_import_result_t::nothing:
        break;
    case synth_tuning_import_result_t::alert:
        alert("Import failed", juce::String::fromUTF8(result.sentence.c_str()));
        break;
    case synth_tuning_import_result_t::apply:
        apply(slot, juce::String::fromUTF8(result.name.data(), (int) result.name.size()),
              synth_tuning_definition_table(result.table));
        break;
    }
}

void NOETuningActions::showReferenceToneDialog(int slot)
{
    std::unique_ptr<juce::AlertWindow> window =
        hooks.createDialogWindow
            ? hooks.createDialogWindow(NOEReferenceToneDialog::title, {})
            : std::make_unique<juce::AlertWindow>(NOEReferenceToneDialog::title, juce::String(),
                                                  juce::MessageBoxIconType::NoIcon);
    std::weak_ptr<NOETuningActions*> weak = alive;
    NOEReferenceToneDialog::populate(*window, [weak](const juce::String& sentence) -> std::unique_ptr<juce::AlertWindow> {
        const auto owner = weak.lock();
        return owner != nullptr && *owner != nullptr
                   ? (*owner)->frequencyRefusal(NOEReferenceToneDialog::pasteRefusedMessage(sentence))
                   : nullptr;
    });
    noeCloseOnlyWhenValid(
        *window, "OK", NOEReferenceToneDialog::okResult, NOEReferenceToneDialog::fieldName,
        [](const juce::String& text) {
            return NOEReferenceToneDialog::isValidMillihertz(NOEReferenceToneDialog::readMillihertz(text));
        },
        [weak](const juce::String&) -> std::unique_ptr<juce::AlertWindow> {
            const auto owner = weak.lock();
            return owner != nullptr && *owner != nullptr ? (*owner)->frequencyRefusal() : nullptr;
        });
    DialogCallback done = [weak, slot](juce::AlertWindow& w, int result) {
        const auto owner = weak.lock();
        if (owner != nullptr && *owner != nullptr)
            (*owner)->onReferenceToneEntered(slot, w, result);
    };
    if (hooks.showDialog)
    {
        hooks.showDialog(std::move(window), std::move(done));
        return;
    }
    juce::AlertWindow* w = window.release();
    w->enterModalState(true, juce::ModalCallbackFunction::create([w, done](int result) {
                           std::unique_ptr<juce::AlertWindow> owned(w);
                           done(*owned, result);
                       }),
                       false);
}

std::unique_ptr<juce::AlertWindow> NOETuningActions::frequencyRefusal(const juce::String& message)
{
    using namespace NOEReferenceToneDialog;
    if (hooks.createDialogWindow)
        return hooks.createDialogWindow(invalidTitle, message);
    NOESavedFiles::logAlert(invalidTitle, message);
    return std::make_unique<juce::AlertWindow>(invalidTitle, message, juce::MessageBoxIconType::NoIcon);
}

void NOETuningActions::onReferenceToneEntered(int slot, juce::AlertWindow& window, int result)
{
    if (result == NOEReferenceToneDialog::cancelResult)
        return;
    // OK closes the dialog only with a valid value; a window closed with
    // another result and an invalid value still writes nothing.
    const int millihertz = NOEReferenceToneDialog::enteredMillihertz(window);
    if (millihertz == 0)
    {
        alert(NOEReferenceToneDialog::invalidTitle, NOEReferenceToneDialog::invalidMessage);
        return;
    }
    apply(slot, NOEReferenceToneDialog::slotName(millihertz),
          synth_tuning_definition_equal_reference((uint32_t) millihertz));
}
