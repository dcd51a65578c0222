#pragma once
// The toolbar's menus and small controls: voices, monitor point, tempo menu
// and dialog, MIDI mode. Menus carry their own item actions; the builders
// are plain functions so that they can be checked without showing them.
#include "ui/components/NOEToolbarButton.h"
#include "ui/editor/NOECommandHost.h"

#include <functional>

// Shows the menu below the button with the editor's look-and-feel. When it
// closes the button drops its highlight, the status bar is cleared, and
// `onResult` (if any) runs with the chosen item id (0 when dismissed).
void noeShowToolbarPopupMenu(juce::Component& editor, juce::PopupMenu& menu, NOEToolbarButton& button,
                             std::function<void(int)> onResult = {});

// "4 voices" ... "16 voices", the document's polyphony ticked.
juce::PopupMenu noeVoicesMenu(NOECommandHost& host);

// The editor's two monitor points: the toolbar's and a press-to-listen one.
struct NOEMonitorPoints
{
    int toolbar = SYNTH_MONITOR_NONE;
    int temporary = SYNTH_MONITOR_NONE;
    int effective() const { return temporary <= SYNTH_MONITOR_REVERB ? temporary : toolbar; }
};
// Items 1..11 for the points 0..10.
juce::PopupMenu noeMonitorMenu(int toolbarPoint);
// Sets the toolbar point and gives the processor the effective point.
void noeSetToolbarMonitorPoint(NOEMonitorPoints& points, NorvaProcessor& processor, int point);
// The monitor button: turns monitoring off when it is on (true), else
// shows the menu; `refresh` updates the signal view and the label.
bool noeMonitorButtonClicked(NOECommandHost& host, NOEMonitorPoints& points, NOEToolbarButton& button,
                             std::function<void()> refresh);

juce::PopupMenu noeTempoMenu(NOECommandHost& host);
// The "Internal Tempo" dialog (text field "bpm"). Its OK (and Return) with an
// entry below 1 shows "Invalid Tempo" above it and keeps it open.
void noeShowTempoDialog(NOECommandHost& host);
// Its result: 0 cancels; an entry below 1 (a window closed otherwise than by
// its OK) shows "Invalid Tempo".
void noeHandleTempoDialogResult(NOECommandHost& host, int result, const juce::String& entry);
