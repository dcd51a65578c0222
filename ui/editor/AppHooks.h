#pragma once
// Commands only the application can carry out, installed by the standalone
// application at start-up. Left empty elsewhere; the editor hides what needs them.
#include <functional>

struct NorvaAppHooks
{
    // Opens the Audio/MIDI settings dialog (device, rates, MIDI inputs, input
    // mute); `onClosed` runs once when it closes (or could not be shown).
    static inline void (*openAudioSettings)(std::function<void()> onClosed) = nullptr;
    // Called by the editor's constructor while the main window builds its content:
    // the application keeps the window's own feedback-guard strip off, so the
    // editor owns the whole window (the input mute stays in the settings dialog).
    static inline void (*editorBeingBuilt)() = nullptr;
    // Whether an audio device is open with at least one output channel; the
    // window says so while none is.
    static inline bool (*audioOutputOpen)() = nullptr;
};
