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
