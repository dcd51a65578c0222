#include "app/X11Helpers.h"

// JUCE's own X declarations: its display, its Xlib entry points and its lock.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_events/native/juce_linux_EventLoopInternal.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <dlfcn.h>

namespace
{
// libX11 is opened as JUCE opens it, at run time, so that the program does
// not link it.
struct ProtocolAtoms
{
    ProtocolAtoms()
    {
        const char* name = std::getenv("DISPLAY");
        if (name == nullptr || *name == '\0')
        {
            problem = "Norva V cannot open a display: DISPLAY is not set (it needs a graphical session)";
            return;
        }
        problem = std::string("Norva V cannot open the display \"") + name + "\" named by DISPLAY";
        library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_LOCAL);
        if (library == nullptr)
        {
            problem += ": libX11.so.6 cannot be loaded";
            return;
        }
        openDisplay = reinterpret_cast<Display* (*) (const char*)>(::dlsym(library, "XOpenDisplay"));
        raiseWindow = reinterpret_cast<int (*)(Display*, Window)>(::dlsym(library, "XRaiseWindow"));
        syncDisplay = reinterpret_cast<int (*)(Display*, Bool)>(::dlsym(library, "XSync"));
        auto* internAtom = reinterpret_cast<Atom (*)(Display*, const char*, Bool)>(::dlsym(library, "XInternAtom"));
        closeDisplay = reinterpret_cast<int (*)(Display*)>(::dlsym(library, "XCloseDisplay"));
        if (openDisplay == nullptr || internAtom == nullptr || closeDisplay == nullptr)
            return;
        display = openDisplay(nullptr);
        if (display == nullptr)
            return;
        problem.clear();
        // Each call waits for the server's reply: the atoms exist once it returns.
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING",
                                  "WM_CHANGE_STATE", "WM_STATE" })
            internAtom(display, name, False);
    }

    // Kept open until JUCE's own connection is up: a server that resets when
    // its last client leaves would forget the atoms again.
    void release()
    {
        if (display != nullptr)
            closeDisplay(display);
        display = nullptr;
    }

    void raise(Window window)
    {
        if (openDisplay == nullptr || raiseWindow == nullptr || syncDisplay == nullptr || closeDisplay == nullptr)
            return;
        if (Display* d = openDisplay(nullptr))
        {
            raiseWindow(d, window);
            syncDisplay(d, False);
            closeDisplay(d);
        }
    }

    // Why the display cannot be used; empty once it answered.
    std::string problem;
    void* library = nullptr;
    Display* display = nullptr;
    Display* (*openDisplay)(const char*) = nullptr;
    int (*closeDisplay)(Display*) = nullptr;
    int (*raiseWindow)(Display*, Window) = nullptr;
    int (*syncDisplay)(Display*, Bool) = nullptr;
};

ProtocolAtoms protocolAtoms;
} // namespace

std::string x11DisplayProblem()
{
    return protocolAtoms.problem;
}

void releaseWindowProtocolAtomsConnection()
{
    protocolAtoms.release();
}

void raiseX11Window(unsigned long window)
{
    if (window != 0)
        protocolAtoms.raise((Window) window);
}

X11QueuedEventDispatcher::X11QueuedEventDispatcher()
{
    startTimer(20);
}

X11QueuedEventDispatcher::~X11QueuedEventDispatcher()
{
    stopTimer();
}

void X11QueuedEventDispatcher::timerCallback()
{
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return;
    auto* x = juce::X11Symbols::getInstance();
    int queued = 0;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // Only what is queued already: no request, no read.
        queued = x->xEventsQueued(display, QueuedAlready);
    }
    if (queued > 0)
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(x->xConnectionNumber(display));
}
