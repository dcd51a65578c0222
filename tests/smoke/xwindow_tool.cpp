// Small X11 helper for the standalone smoke test:
//   xwindow_tool wait  "<title>" <seconds>   waits until a window with that title is mapped
//                                            (the title "": an untitled top-level window, such
//                                            as an alert without a title)
//   xwindow_tool gone  "<title>" <seconds>   waits until no window with that title is mapped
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
//   xwindow_tool type "<title>" <text>       types the text (letters, digits, spaces, points, commas) and Return
//                                            into the window that has the keyboard focus
//   xwindow_tool act "<title>" <action>...   plays input into the window, coordinates from its
//                                            top-left corner:
//                                              click X Y | move X Y | drag X Y DX DY | key SPEC | sleep SECONDS
//                                              | resize W H
//                                              | menus N SECONDS (wait until N pop-up windows are open;
//                                              0: until none is; +N: N more than at the
//                                              last "popups", which counts them)
//                                              | snap X Y W H | changed SECONDS (wait until the app has
//                                              drawn something else in the snapped region)
//                                              | drawn X Y W H SECONDS (wait until the region holds
//                                              more than one colour: the app has drawn it)
//                                              | focus SECONDS (wait until key events reach the window)
//                                              | focused SECONDS (wait until the window itself, or one
//                                              inside it, holds the keyboard focus: not by the pointer)
//                                              | give (gives the window the keyboard focus, as a
//                                              window closing hands it back to the one behind)
//                                            SPEC is an X key name with optional "ctrl+" and
//                                            "shift+" prefixes, e.g. ctrl+shift+z, Down, Return
//   xwindow_tool size "<title>"              prints the window's width and height
//   xwindow_tool place "<title>"             prints its left and top edges on the screen, its
//                                            width and height, and the screen's width and height
//   xwindow_tool clipboard <seconds>         prints the text on the clipboard (CLIPBOARD, UTF-8);
//                                            status 1 when it holds none within that time
//   xwindow_tool move "<title>" <x> <y>      moves it there, as a window manager would
//   xwindow_tool hold "<title>" <seconds>    another program's window: made with that title,
//                                            mapped and given the keyboard focus, as a window
//                                            manager does on a click; prints "holding", then
//                                            "lost MS" each time the focus leaves it and "back MS"
//                                            when it returns (MS since it took it); ends after
//                                            that time or when killed (the focus then reverts
//                                            to the root)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#ifdef NORVA_HAVE_XTEST
#include <X11/extensions/XTest.h>
#endif

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The title "" stands for an untitled top-level window (JUCE's alert windows
// without a title): mapped, a child of the root, no name, not a pop-up.
static Window findUntitled(Display* d)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable || attrs.override_redirect)
            continue;
        XTextProperty prop {};
        const bool got = XGetWMName(d, children[i], &prop) != 0;
        const bool named = got && prop.value != nullptr && prop.nitems > 0;
        if (got && prop.value != nullptr)
            XFree(prop.value);
        if (!named)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

static Window findByTitle(Display* d, Window w, const std::string& title)
{
    if (title.empty())
        return findUntitled(d);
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

// Mapped override-redirect windows directly below the root: JUCE's pop-up menus.
static int countPopups(Display* d)
{
    Window root, parent, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return 0;
    int popups = 0;
    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(d, children[i], &attrs) && attrs.map_state == IsViewable && attrs.override_redirect)
            ++popups;
    }
    if (children)
        XFree(children);
    return popups;
}

// The pixels of a region of a window (empty when it cannot be read).
static std::vector<unsigned long> regionPixels(Display* d, Window w, int x, int y, int width, int height)
{
    std::vector<unsigned long> pixels;
    XImage* image = XGetImage(d, w, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column)
            pixels.push_back(XGetPixel(image, column, row));
    XDestroyImage(image);
    return pixels;
}

// Whether `inner` is `outer` or a window inside it.
static bool within(Display* d, Window inner, Window outer)
{
    while (inner != None)
    {
        if (inner == outer)
            return true;
        Window root, parent, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, inner, &root, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        if (inner == root)
            return false;
        inner = parent;
    }
    return false;
}

// Whether key events reach w: the keyboard focus is w or a window inside it;
// or the focus follows the pointer (PointerRoot), or is a window w is inside
// (the root, when a pop-up that had the focus has gone), and the pointer is
// over w.
static bool keysReach(Display* d, Window w)
{
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None)
        return false;
    if (focus != PointerRoot && within(d, focus, w))
        return true;
    if (focus != PointerRoot && !within(d, w, focus))
        return false;
    Window root, child = None;
    int rx, ry, x, y;
    unsigned int mask;
    return XQueryPointer(d, DefaultRootWindow(d), &root, &child, &rx, &ry, &x, &y, &mask) && child != None
           && within(d, w, child);
}

// Windows come and go while the tool walks the tree: a request about one
// that is gone fails (the call returns 0) instead of ending the tool, which
// is what Xlib's default handler does.
static int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

int main(int argc, char** argv)
{
    XSetErrorHandler(ignoreXError);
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
    if (argc >= 2 && std::string(argv[1]) == "clipboard")
    {
        Display* d = XOpenDisplay(nullptr);
        if (d == nullptr)
            return 2;
        const auto until = std::chrono::steady_clock::now()
                           + std::chrono::duration<double>(argc > 2 ? std::atof(argv[2]) : 10.0);
        const Window requestor = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom property = XInternAtom(d, "NORVA_CLIPBOARD", False);
        XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False), property,
                          requestor, CurrentTime);
        XFlush(d);
        // The owner answers with a SelectionNotify, the text in the property.
        for (;;)
        {
            while (XPending(d) > 0)
            {
                XEvent e;
                XNextEvent(d, &e);
                if (e.type != SelectionNotify || e.xselection.requestor != requestor)
                    continue;
                int status = 1;
                Atom type = None;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                if (e.xselection.property != None
                    && XGetWindowProperty(d, requestor, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format,
                                          &count, &after, &data)
                           == Success
                    && data != nullptr && format == 8)
                {
                    std::fwrite(data, 1, count, stdout);
                    std::printf("\n");
                    status = 0;
                }
                if (data != nullptr)
                    XFree(data);
                XCloseDisplay(d);
                return status;
            }
            if (std::chrono::steady_clock::now() > until)
            {
                std::fprintf(stderr, "no answer from the clipboard's owner\n");
                XCloseDisplay(d);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: xwindow_tool wait|gone|close <title> [seconds] | press <title> <x> <y-from-bottom> <seconds>\n"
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

    if (cmd == "hold")
    {
        const int screen = DefaultScreen(d);
        const Window own = XCreateSimpleWindow(d, DefaultRootWindow(d), 40, 40, 320, 200, 1, BlackPixel(d, screen),
                                               WhitePixel(d, screen));
        XStoreName(d, own, title.c_str());
        XSelectInput(d, own, StructureNotifyMask | FocusChangeMask);
        XMapRaised(d, own);
        for (XEvent e;;)
        {
            XNextEvent(d, &e);
            if (e.type == MapNotify && e.xmap.window == own)
                break;
        }
        XSetInputFocus(d, own, RevertToParent, CurrentTime);
        XSync(d, False);
        std::printf("holding 0x%lx\n", (unsigned long) own);
        std::fflush(stdout);
        const auto t0 = std::chrono::steady_clock::now();
        const auto sinceMs = [&t0] {
            return (long) std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
                .count();
        };
        bool held = true;
        while (std::chrono::steady_clock::now() < deadline)
        {
            // The focus as it stands, and a loss the server reported
            // between two looks (taken and given back at once).
            bool wentOut = false;
            while (XPending(d) > 0)
            {
                XEvent e;
                XNextEvent(d, &e);
                wentOut = wentOut
                          || (e.type == FocusOut && e.xfocus.mode == NotifyNormal && e.xfocus.detail != NotifyInferior);
            }
            Window focus = None;
            int revert = 0;
            XGetInputFocus(d, &focus, &revert);
            const bool now = focus == own;
            if (held && (wentOut || !now))
                std::printf("lost %ld\n", sinceMs());
            if (now && (!held || wentOut))
                std::printf("back %ld\n", sinceMs());
            std::fflush(stdout);
            held = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        XCloseDisplay(d);
        return 0;
    }

    if (cmd == "gone")
    {
        while (findByTitle(d, DefaultRootWindow(d), title) != 0)
        {
            if (std::chrono::steady_clock::now() > deadline)
            {
                std::fprintf(stderr, "a window titled \"%s\" is still there\n", title.c_str());
                XCloseDisplay(d);
                return 1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        XCloseDisplay(d);
        return 0;
    }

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
            const KeySym sym = *c == ' ' ? XK_space : *c == '.' ? XK_period : *c == ',' ? XK_comma : XStringToKeysym(name);
            if (!key(sym))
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
    else if (cmd == "act")
    {
#ifdef NORVA_HAVE_XTEST
        const auto toRoot = [&](int x, int y) {
            int rx = 0, ry = 0;
            Window child;
            XTranslateCoordinates(d, w, DefaultRootWindow(d), x, y, &rx, &ry, &child);
            return std::pair<int, int>(rx, ry);
        };
        const auto pause = [&](int ms) {
            XFlush(d);
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        };
        const auto moveTo = [&](int x, int y) {
            const auto [rx, ry] = toRoot(x, y);
            XTestFakeMotionEvent(d, -1, rx, ry, CurrentTime);
            pause(60);
        };
        int snapX = 0, snapY = 0, snapW = 1, snapH = 1, popupBaseline = 0;
        std::vector<unsigned long> snap;
        for (int i = 3; i < argc; ++i)
        {
            const std::string a = argv[i];
            if (a == "click" && i + 2 < argc)
            {
                moveTo(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
                XTestFakeButtonEvent(d, 1, True, CurrentTime);
                pause(80);
                XTestFakeButtonEvent(d, 1, False, CurrentTime);
                pause(150);
                i += 2;
            }
            else if (a == "drag" && i + 4 < argc)
            {
                const int x = std::atoi(argv[i + 1]), y = std::atoi(argv[i + 2]);
                const int dx = std::atoi(argv[i + 3]), dy = std::atoi(argv[i + 4]);
                moveTo(x, y);
                XTestFakeButtonEvent(d, 1, True, CurrentTime);
                pause(80);
                for (int step = 1; step <= 10; ++step)
                    moveTo(x + dx * step / 10, y + dy * step / 10);
                XTestFakeButtonEvent(d, 1, False, CurrentTime);
                pause(150);
                i += 4;
            }
            else if (a == "key" && i + 1 < argc)
            {
                std::string spec = argv[++i];
                bool ctrl = false, shift = false;
                for (;;)
                {
                    if (spec.rfind("ctrl+", 0) == 0)
                        ctrl = true, spec = spec.substr(5);
                    else if (spec.rfind("shift+", 0) == 0)
                        shift = true, spec = spec.substr(6);
                    else
                        break;
                }
                const KeyCode code = XKeysymToKeycode(d, XStringToKeysym(spec.c_str()));
                const KeyCode ctrlCode = XKeysymToKeycode(d, XK_Control_L);
                const KeyCode shiftCode = XKeysymToKeycode(d, XK_Shift_L);
                if (code == 0)
                {
                    std::fprintf(stderr, "unknown key %s\n", spec.c_str());
                    XCloseDisplay(d);
                    return 2;
                }
                if (ctrl)
                    XTestFakeKeyEvent(d, ctrlCode, True, CurrentTime);
                if (shift)
                    XTestFakeKeyEvent(d, shiftCode, True, CurrentTime);
                pause(40);
                XTestFakeKeyEvent(d, code, True, CurrentTime);
                pause(40);
                XTestFakeKeyEvent(d, code, False, CurrentTime);
                pause(40);
                if (shift)
                    XTestFakeKeyEvent(d, shiftCode, False, CurrentTime);
                if (ctrl)
                    XTestFakeKeyEvent(d, ctrlCode, False, CurrentTime);
                pause(200);
            }
            else if (a == "give")
            {
                XSetInputFocus(d, w, RevertToParent, CurrentTime);
                XSync(d, False); // before any key that follows
            }
            else if (a == "move" && i + 2 < argc)
            {
                // The pointer alone, for hover help.
                moveTo(std::atoi(argv[i + 1]), std::atoi(argv[i + 2]));
                i += 2;
            }
            else if (a == "resize" && i + 2 < argc)
            {
                // As a window manager would on a drag of the window's corner.
                XResizeWindow(d, w, (unsigned) std::atoi(argv[i + 1]), (unsigned) std::atoi(argv[i + 2]));
                pause(300);
                i += 2;
            }
            else if (a == "sleep" && i + 1 < argc)
            {
                pause((int) (std::atof(argv[++i]) * 1000.0));
            }
            else if (a == "snap" && i + 4 < argc)
            {
                // Keeps the pixels of a region of the window, for "changed".
                snapX = std::atoi(argv[i + 1]), snapY = std::atoi(argv[i + 2]);
                snapW = std::atoi(argv[i + 3]), snapH = std::atoi(argv[i + 4]);
                i += 4;
                snap = regionPixels(d, w, snapX, snapY, snapW, snapH);
            }
            else if (a == "changed" && i + 1 < argc)
            {
                // Waits until the app has drawn something else in the snapped region.
                const auto until = std::chrono::steady_clock::now()
                                   + std::chrono::duration<double>(std::atof(argv[++i]));
                while (regionPixels(d, w, snapX, snapY, snapW, snapH) == snap)
                {
                    if (std::chrono::steady_clock::now() > until)
                    {
                        std::fprintf(stderr, "the region did not change\n");
                        XCloseDisplay(d);
                        return 1;
                    }
                    pause(50);
                }
            }
            else if ((a == "drawn" && i + 5 < argc) || ((a == "focus" || a == "focused") && i + 1 < argc))
            {
                // Waits until the region holds more than one colour (the app
                // has drawn it), or until key events reach the window.
                const bool drawn = a == "drawn";
                const int x = drawn ? std::atoi(argv[i + 1]) : 0, y = drawn ? std::atoi(argv[i + 2]) : 0;
                const int width = drawn ? std::atoi(argv[i + 3]) : 0, height = drawn ? std::atoi(argv[i + 4]) : 0;
                i += drawn ? 5 : 1;
                const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(std::atof(argv[i]));
                for (;;)
                {
                    bool done = false;
                    if (drawn)
                    {
                        const auto pixels = regionPixels(d, w, x, y, width, height);
                        done = std::any_of(pixels.begin(), pixels.end(), [&](unsigned long p) { return p != pixels[0]; });
                    }
                    else if (a == "focused")
                    {
                        Window focus = None;
                        int revert = 0;
                        XGetInputFocus(d, &focus, &revert);
                        done = focus != None && focus != PointerRoot && within(d, focus, w);
                    }
                    else
                        done = keysReach(d, w);
                    if (done)
                        break;
                    if (std::chrono::steady_clock::now() > until)
                    {
                        std::fprintf(stderr, drawn ? "the region was not drawn\n" : "key events do not reach the window\n");
                        XCloseDisplay(d);
                        return 1;
                    }
                    pause(50);
                }
            }
            else if (a == "popups")
            {
                popupBaseline = countPopups(d);
            }
            else if (a == "menus" && i + 2 < argc)
            {
                // Waits until N or more pop-up windows (mapped, override-redirect)
                // are open (a menu or submenu opened; a tooltip may be one more),
                // or, for 0, until none is.
                // "+N": N more than were open at the last "popups".
                const bool relative = argv[i + 1][0] == '+';
                const int want = std::atoi(argv[i + 1] + (relative ? 1 : 0)) + (relative ? popupBaseline : 0);
                const auto until = std::chrono::steady_clock::now()
                                   + std::chrono::duration<double>(std::atof(argv[i + 2]));
                i += 2;
                for (;;)
                {
                    const int open = countPopups(d);
                    if (want == 0 ? open == 0 : open >= want)
                        break;
                    if (std::chrono::steady_clock::now() > until)
                    {
                        std::fprintf(stderr, "not %d pop-up windows open\n", want);
                        XCloseDisplay(d);
                        return 1;
                    }
                    pause(50);
                }
                pause(100);
            }
            else
            {
                std::fprintf(stderr, "bad action %s\n", a.c_str());
                XCloseDisplay(d);
                return 2;
            }
        }
#else
        std::fprintf(stderr, "act needs the XTEST extension\n");
        XCloseDisplay(d);
        return 3;
#endif
    }
    else if (cmd == "size")
    {
        XWindowAttributes attrs;
        XGetWindowAttributes(d, w, &attrs);
        std::printf("%d %d\n", attrs.width, attrs.height);
        XCloseDisplay(d);
        return 0;
    }
    else if (cmd == "place")
    {
        XWindowAttributes attrs;
        XGetWindowAttributes(d, w, &attrs);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
        std::printf("%d %d %d %d %d %d\n", x, y, attrs.width, attrs.height, DisplayWidth(d, DefaultScreen(d)),
                    DisplayHeight(d, DefaultScreen(d)));
        XCloseDisplay(d);
        return 0;
    }
    else if (cmd == "move" && argc > 4)
    {
        XMoveWindow(d, w, std::atoi(argv[3]), std::atoi(argv[4]));
        XSync(d, False);
        XCloseDisplay(d);
        return 0;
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
