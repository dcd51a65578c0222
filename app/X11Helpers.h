#pragma once
#include <string>

// What the application does with the X server beside JUCE: three requests
// through libX11 opened at run time as JUCE opens it (the program does not
// link it), and the dispatch of events JUCE's run loop would leave waiting.
//
// JUCE's windows take the window manager's close request (WM_DELETE_WINDOW)
// only when the protocol atoms already exist on the display when JUCE opens
// it: JUCE looks them up without creating them. On a display without a
// window manager nobody may have made them yet, and the first program there
// then ignores every close request. The application makes them before JUCE
// opens its display (at static initialisation) and lets go of its own
// connection once JUCE holds one.
void releaseWindowProtocolAtomsConnection();

// Whether there is a display to show the window on, found by that same
// connection attempt (JUCE's window would crash without one): one line for
// the user naming the display (or saying that DISPLAY is not set), empty
// when the display answered.
std::string x11DisplayProblem();

// Raises a top-level window of this program above the others. JUCE's
// toFront only asks a window manager (_NET_ACTIVE_WINDOW); without one, or
// with one that honours a plain raise, this brings the window up.
void raiseX11Window(unsigned long window);

#include <juce_events/juce_events.h>

// JUCE reads its X connection only when the connection's socket is readable.
// A request that waits for the server's reply, made from any other callback
// on the message thread (a window made or shown, a paint), reads the events
// that came meanwhile into Xlib's queue as well; the socket is then empty and
// those events wait until the next byte arrives from the server, for ever on
// an idle program (seen: a close request left unanswered, with 37 events in
// the queue). While this object lives, the message thread hands such queued
// events to JUCE's own X handler within a few milliseconds.
class X11QueuedEventDispatcher final : private juce::Timer
{
public:
    X11QueuedEventDispatcher();
    ~X11QueuedEventDispatcher() override;

private:
    void timerCallback() override;
};
