// On a bare Xvfb no window manager has created its atoms, and JUCE only looks
// them up (a zero atom then fails its X requests and ends the process).
// Kept apart from JUCE and gtest headers: Xlib's macros clash with both.
#include <X11/Xlib.h>

#include <initializer_list>

bool prepareBareXDisplay()
{
    static const bool ready = []
    {
        // Kept open, so that the server keeps the atoms for the whole run.
        static Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return false;
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING", "_NET_WM_PID",
                                  "_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_ABOVE",
                                  "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
                                  "_NET_WM_WINDOW_TYPE_TOOLTIP", "_NET_WM_WINDOW_TYPE_POPUP_MENU", "_MOTIF_WM_HINTS",
                                  "_NET_WM_ICON", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_STATE_HIDDEN" })
            XInternAtom(display, name, False);
        XSync(display, False);
        return true;
    }();
    return ready;
}

// Another program's window on the display: a connection of its own (another
// X client), a window mapped and given the keyboard focus, as a window
// manager does on a click there. One at a time.
namespace
{
Display* foreignDisplay = nullptr;
Window foreignWindow = 0;
} // namespace

bool foreignWindowTakesFocus()
{
    if (foreignDisplay == nullptr && (foreignDisplay = XOpenDisplay(nullptr)) == nullptr)
        return false;
    Display* d = foreignDisplay;
    const int screen = DefaultScreen(d);
    foreignWindow = XCreateSimpleWindow(d, DefaultRootWindow(d), 20, 20, 200, 100, 1, BlackPixel(d, screen),
                                        WhitePixel(d, screen));
    XStoreName(d, foreignWindow, "Other Program");
    XSelectInput(d, foreignWindow, StructureNotifyMask);
    XMapRaised(d, foreignWindow);
    for (XEvent e;;)
    {
        XNextEvent(d, &e);
        if (e.type == MapNotify && e.xmap.window == foreignWindow)
            break;
    }
    XSetInputFocus(d, foreignWindow, RevertToParent, CurrentTime);
    XSync(d, False);
    return true;
}

bool foreignWindowHoldsFocus()
{
    if (foreignDisplay == nullptr || foreignWindow == 0)
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(foreignDisplay, &focus, &revert);
    return focus == foreignWindow;
}

// The window goes; the focus reverts to the root, held by nobody.
void foreignWindowCloses()
{
    if (foreignDisplay == nullptr || foreignWindow == 0)
        return;
    XDestroyWindow(foreignDisplay, foreignWindow);
    XSync(foreignDisplay, False);
    foreignWindow = 0;
}
