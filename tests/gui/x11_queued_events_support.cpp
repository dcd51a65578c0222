// The X side of x11_queued_events_test.cpp, on JUCE's own display (its X
// declarations clash with gtest's names, so they stay in this file).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

// Sends WM_DELETE_WINDOW to `window` on JUCE's connection and waits for the
// reply to a request, as any call that needs an answer from the server does:
// the event comes back with it and is read into Xlib's queue, outside JUCE's
// handler of the X socket. Returns the number of events queued then (-1
// without a display).
int queueCloseRequestBehindAReply(unsigned long window)
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return -1;
    auto* x = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = (::Window) window;
    event.xclient.message_type = x->xInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) x->xInternAtom(display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    x->xSendEvent(display, (::Window) window, False, NoEventMask, &event);
    x->xSync(display, False);
    return x->xEventsQueued(display, QueuedAlready);
}
