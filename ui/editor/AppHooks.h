#pragma once
// Commands only the application can carry out, installed by the standalone
// application at start-up. Left empty elsewhere; the editor hides what needs them.
struct NorvaAppHooks
{
    // Opens the Audio/MIDI settings dialog (device, rates, MIDI inputs, input mute).
    static inline void (*openAudioSettings)() = nullptr;
};
