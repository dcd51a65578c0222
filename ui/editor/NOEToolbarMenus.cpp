#include "ui/editor/NOEToolbarMenus.h"

#include "ui/editor/NOEAlertWindow.h"
#include "ui/editor/NOEDecimalEntry.h"
#include "ui/editor/NOEDocumentCommands.h"

void noeShowToolbarPopupMenu(juce::Component& editor, juce::PopupMenu& menu, NOEToolbarButton& button,
                             std::function<void(int)> onResult)
{
    menu.setLookAndFeel(&editor.getLookAndFeel());
    juce::Component::SafePointer<NOEToolbarButton> safe(&button);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(&button),
                       [safe, onResult = std::move(onResult)](int result)
                       {
                           if (safe == nullptr)
                               return;
                           safe->hover = false;
                           safe->editor.clearStatusMessage();
                           safe->repaint();
                           if (onResult)
                               onResult(result);
                       });
}

juce::PopupMenu noeVoicesMenu(NOECommandHost& host)
{
    juce::PopupMenu menu;
    const int current = host.getProcessor().document.polyphony;
    for (int n : { 4, 8, 12, 16 })
        menu.addItem(juce::String(n) + " voices", true, n == current, [&host, n] { noeSetPolyphony(host, n); });
    return menu;
}

juce::PopupMenu noeMonitorMenu(int toolbarPoint)
{
    static const char* const names[] = { "OSC1", "OSC2", "OSC3", "FX1", "FX2", "FX3", "FX4",
                                         "FX5",  "Main (Pre-FX)", "Aux (Pre-FX)", "Reverb" };
    juce::PopupMenu menu;
    for (int i = 0; i <= SYNTH_MONITOR_REVERB; ++i)
        menu.addItem(i + 1, names[i], true, i == toolbarPoint);
    return menu;
}

void noeSetToolbarMonitorPoint(NOEMonitorPoints& points, NorvaProcessor& processor, int point)
{
    points.toolbar = point;
    processor.monitorPoint.store((uint8_t) juce::jlimit(0, (int) SYNTH_MONITOR_NONE, points.effective()));
}

bool noeMonitorButtonClicked(NOECommandHost& host, NOEMonitorPoints& points, NOEToolbarButton& button,
                             std::function<void()> refresh)
{
    NorvaProcessor& processor = host.getProcessor();
    if (points.toolbar <= SYNTH_MONITOR_REVERB)
    {
        noeSetToolbarMonitorPoint(points, processor, SYNTH_MONITOR_NONE);
        if (refresh)
            refresh();
        return true;
    }
    juce::PopupMenu menu = noeMonitorMenu(points.toolbar);
    noeShowToolbarPopupMenu(host.getEditorComponent(), menu, button,
                            [&points, &processor, refresh](int r)
                            {
                                if (r < 1 || r > SYNTH_MONITOR_REVERB + 1)
                                    return;
                                noeSetToolbarMonitorPoint(points, processor, r - 1);
                                if (refresh)
                                    refresh();
                            });
    return false;
}

juce::PopupMenu noeTempoMenu(NOECommandHost& host)
{
    const synth_document_t& doc = host.getProcessor().document;
    juce::PopupMenu menu;
    menu.addItem("Set Internal Tempo (" + juce::String(doc.internalClockTempo) + " BPM)...",
                 [&host] { noeShowTempoDialog(host); });
    menu.addItem("Always Use Internal Tempo", true, doc.forceInternalClock != 0,
                 [&host] { noeToggleForceInternalClock(host); });
    return menu;
}

namespace
{
const char* const tempoRefusalTitle = "Invalid Tempo";
const char* const tempoRefusalMessage = "The tempo must be a positive number.";

// Read in whole BPM: a fraction under 1 is positive, yet leaves no tempo.
juce::String tempoRefusalFor(const juce::String& entry)
{
    const auto read = noeReadDecimalEntry(entry);
    if (!read.fraction)
        return tempoRefusalMessage;
    return "The tempo is taken in whole BPM: its fraction is dropped (99.5 gives 99), so " + entry.trim()
           + " leaves 0. " + tempoRefusalMessage;
}
} // namespace

void noeShowTempoDialog(NOECommandHost& host)
{
    auto* window = new NOEAlertWindow("Internal Tempo", {}, &host.getEditorComponent());
    window->addTextEditor("bpm", juce::String(host.getProcessor().document.internalClockTempo), "Tempo (BPM)", false);
    window->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::Component> editor(&host.getEditorComponent());
    const auto refusal = [editor](const juce::String& message) -> std::unique_ptr<juce::AlertWindow>
    {
        if (editor == nullptr)
            return nullptr;
        return std::make_unique<NOEAlertWindow>(tempoRefusalTitle, message, editor.getComponent());
    };
    // The fraction is not taken, its point is; a paste that does not fit is refused whole.
    noeSetDecimalEntryFilter(*window, "bpm", 3, 3, [refusal](const juce::String& sentence)
                             { return refusal(sentence + " " + tempoRefusalMessage); });
    noeKeepTextFieldFocused(*window, "bpm");
    noeCloseOnlyWhenValid(
        *window, "OK", 1, "bpm", [](const juce::String& text) { return noeIsValidTempoEntry(noeParseTempoEntry(text)); },
        [refusal](const juce::String& entry) { return refusal(tempoRefusalFor(entry)); });
    noeShowModalAboveOverlay(host.getOverlay(), window,
                             [&host](NOEAlertWindow& w, int result)
                             { noeHandleTempoDialogResult(host, result, w.getTextEditorContents("bpm")); });
}

void noeHandleTempoDialogResult(NOECommandHost& host, int result, const juce::String& entry)
{
    if (result == 0)
        return;
    if (!noeSetInternalTempo(host, noeParseTempoEntry(entry)))
        host.showMessage(tempoRefusalTitle, tempoRefusalFor(entry));
}
