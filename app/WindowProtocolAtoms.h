#pragma once
// JUCE's windows take the window manager's close request (WM_DELETE_WINDOW)
// only when the protocol atoms already exist on the display when JUCE opens
// it: JUCE looks them up without creating them. On a display without a
// window manager nobody may have made them yet, and the first program there
// then ignores every close request. The application makes them before JUCE
// opens its display (at static initialisation) and lets go of its own
// connection once JUCE holds one.
void releaseWindowProtocolAtomsConnection();
