// Small X11 helper for the standalone smoke test:
//   xwindow_tool wait  "<title>" <seconds>   waits until a window with that title is mapped
//   xwindow_tool close "<title>"             asks it to close (WM_DELETE_WINDOW), as a window manager would
//   xwindow_tool atoms                       creates the window-manager atoms; on a bare Xvfb
//                                            without a window manager they do not exist yet, and
//                                            JUCE only looks them up, so run this before the app
//   xwindow_tool press "<title>" <x> <y-from-bottom> <seconds>
//                                            presses the left mouse button at that point of the
//                                            window, holds it, and releases it
//   xwindow_tool click "<title>" <x> <y-from-bottom> <count>
//                                            clicks there count times (2: a double-click);
//                                            for press and click, tN is N pixels from the top
//   xwindow_tool xtest                       exits 0 when press, click and type are available
//   xwindow_tool type "<title>" <text>       types the text (letters, digits, spaces) and Return
//                                            into the window that has the keyboard focus
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#ifdef NORVA_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

static Window findByTitle(Display* d, Window w, const std::string& title)
{
    // JUCE sets WM_NAME as UTF8_STRING, which XFetchName does not return.
    XTextProperty prop;
    if (XGetWMName(d, w, &prop) && prop.value != nullptr)
    {
        const bool match = title == std::string((const char*) prop.value, prop.nitems);
        XFree(prop.value);
        if (match)
        {
            XWindowAttributes attrs;
            if (XGetWindowAttributes(d, w, &attrs) && attrs.map_state == IsViewable)
                return w;
        }
    }
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, w, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
        found = findByTitle(d, children[i], title);
    if (children)
        XFree(children);
    return found;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "xtest")
    {
#ifdef NORVA_HAVE_XTEST
        return 0;
#else
        return 3;
#endif
    }
    if (argc == 2 && std::string(argv[1]) == "atoms")
    {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr)
            return 2;
        for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
            XInternAtom(d, name, False);
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
    }
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: xwindow_tool wait|close <title> [seconds] | press <title> <x> <y-from-bottom> <seconds>\n"
                             "       xwindow_tool click <title> <x> <y-from-bottom> <count> | type <title> <text>\n");
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const std::string cmd = argv[1], title = argv[2];
    const double seconds = argc > 3 ? std::atof(argv[3]) : 30.0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);

    Window w = 0;
    while ((w = findByTitle(d, DefaultRootWindow(d), title)) == 0)
    {
        if (cmd != "wait" || std::chrono::steady_clock::now() > deadline)
        {
            std::fprintf(stderr, "no window titled \"%s\"\n", title.c_str());
            XCloseDisplay(d);
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }

    if ((cmd == "press" || cmd == "click") && argc > 5)
    {
#ifdef NORVA_HAVE_XTEST
        // Real input through the XTEST extension: JUCE treats it as a mouse.
        XWindowAttributes attrs;
        XGetWindowAttributes(d, w, &attrs);
        int rootX = 0, rootY = 0;
        Window child;
        // y counts from the bottom, or from the top when written tN.
        const int y = argv[4][0] == 't' ? std::atoi(argv[4] + 1) : attrs.height - std::atoi(argv[4]);
        XTranslateCoordinates(d, w, DefaultRootWindow(d), std::atoi(argv[3]), y, &rootX, &rootY, &child);
        XTestFakeMotionEvent(d, -1, rootX, rootY, CurrentTime);
        XFlush(d);
        {
            Window r, c;
            int rx, ry, wx, wy;
            unsigned int m;
            XQueryPointer(d, w, &r, &c, &rx, &ry, &wx, &wy, &m);
            std::fprintf(stderr, "pointer at %d,%d in window %d,%d (window %dx%d at %d,%d)\n", rx, ry, wx, wy, attrs.width, attrs.height, rootX, rootY);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        const bool press = cmd == "press";
        const int clicks = press ? 1 : std::max(1, std::atoi(argv[5]));
        for (int i = 0; i < clicks; ++i)
        {
            XTestFakeButtonEvent(d, 1, True, CurrentTime);
            XFlush(d);
            std::this_thread::sleep_for(press ? std::chrono::duration<double>(std::atof(argv[5]))
                                              : std::chrono::duration<double>(0.03));
            XTestFakeButtonEvent(d, 1, False, CurrentTime);
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
#else
        std::fprintf(stderr, "press and click need the XTEST extension\n");
        XCloseDisplay(d);
        return 3;
#endif
    }
    else if (cmd == "type" && argc > 3)
    {
#ifdef NORVA_HAVE_XTEST
        auto key = [d](KeySym sym) {
            const KeyCode code = XKeysymToKeycode(d, sym);
            if (code == 0)
                return false;
            XTestFakeKeyEvent(d, code, True, CurrentTime);
            XTestFakeKeyEvent(d, code, False, CurrentTime);
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            return true;
        };
        for (const char* c = argv[3]; *c != '\0'; ++c)
        {
            const char name[2] = { *c, '\0' };
            if (!key(*c == ' ' ? XK_space : XStringToKeysym(name)))
            {
                std::fprintf(stderr, "cannot type '%c'\n", *c);
                XCloseDisplay(d);
                return 1;
            }
        }
        key(XK_Return);
#else
        std::fprintf(stderr, "type needs the XTEST extension\n");
        XCloseDisplay(d);
        return 3;
#endif
    }
    else if (cmd == "close")
    {
        XEvent ev;
        std::memset(&ev, 0, sizeof(ev));
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = (long) XInternAtom(d, "WM_DELETE_WINDOW", False);
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &ev);
        XFlush(d);
    }
    std::printf("window 0x%lx\n", (unsigned long) w);
    XCloseDisplay(d);
    return 0;
}
