// Times the standalone's start-up on the current X display, from outside.
//   startup_time <app> [launches] [title]
// Each launch gets a fresh HOME. Times are counted from the fork:
//   map    the window with that title is mapped,
//   paint  the first drawing into that window or any window inside it
//          (the app's windows have no background, so the server itself
//          draws nothing into them).
// The app is then sent SIGTERM, which quits it as closing its window does.
// Its terminal output goes to <HOME>/app.log; when there is any, its first
// line is printed.
// Prints one line per launch and the medians.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

bool hasTitle(Display* d, Window w, const std::string& title)
{
    XTextProperty prop;
    if (!XGetWMName(d, w, &prop) || prop.value == nullptr)
        return false;
    const bool match = title == std::string((const char*) prop.value, prop.nitems);
    XFree(prop.value);
    return match;
}

// The top-level window that holds w (a child of the root).
Window topLevelOf(Display* d, Window w)
{
    for (;;)
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return 0;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Result
{
    double map = -1, paint = -1;
};

Result launch(Display* d, int damageEvent, const char* app, const std::string& title)
{
    char home[] = "/tmp/norva_startup_XXXXXX";
    if (mkdtemp(home) == nullptr)
        return {};
    const std::string log = std::string(home) + "/app.log";
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, True);

    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        setenv("HOME", home, 1);
        setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        execl(app, app, (char*) nullptr);
        _exit(127);
    }

    Result r;
    Window main = 0;
    std::vector<Window> watched;
    auto watch = [&](Window w) {
        XSelectInput(d, w, SubstructureNotifyMask | StructureNotifyMask);
        XDamageCreate(d, w, XDamageReportNonEmpty);
        watched.push_back(w);
    };
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline && (r.map < 0 || r.paint < 0))
    {
        if (XPending(d) == 0)
        {
            pollfd p { ConnectionNumber(d), POLLIN, 0 };
            poll(&p, 1, 50);
            if (XPending(d) == 0)
                continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        const double t = msSince(t0);
        if (e.type == CreateNotify)
            watch(e.xcreatewindow.window);
        else if (e.type == MapNotify && r.map < 0)
        {
            const Window w = e.xmap.window;
            if (hasTitle(d, w, title))
            {
                main = w;
                r.map = t;
            }
        }
        else if (e.type == damageEvent + XDamageNotify)
        {
            const auto& de = reinterpret_cast<const XDamageNotifyEvent&>(e);
            XDamageSubtract(d, de.damage, None, None);
            if (r.paint < 0 && main != 0 && topLevelOf(d, de.drawable) == main)
                r.paint = t;
        }
    }

    // SIGTERM quits the app as closing its window does; killed if it does not go.
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 100 && waitpid(pid, &status, WNOHANG) == 0; ++i)
        usleep(50000);
    if (waitpid(pid, &status, WNOHANG) == 0)
    {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    for (Window w : watched)
        XSelectInput(d, w, NoEventMask);
    XSync(d, True);

    std::ifstream in(log);
    const std::string output((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!output.empty())
    {
        const auto lines = std::count(output.begin(), output.end(), '\n');
        std::printf("the launch wrote %ld lines on the terminal, the first: %s\n", (long) lines,
                    output.substr(0, output.find('\n')).c_str());
    }
    const std::string rm = std::string("rm -rf '") + home + "'";
    if (std::system(rm.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", home);
    return r;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: startup_time <app> [launches] [title]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 10;
    const std::string title = argc > 3 ? argv[3] : "Norva V";
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
    {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    // JUCE only looks these up; on a bare server without a window manager
    // they would not exist (as the smoke test, so that the app starts alike).
    for (const char* name : { "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING" })
        XInternAtom(d, name, False);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError))
    {
        std::fprintf(stderr, "the X server has no DAMAGE extension\n");
        return 2;
    }
    std::vector<double> maps, paints;
    for (int i = 0; i < count; ++i)
    {
        const Result r = launch(d, damageEvent, argv[1], title);
        std::printf("launch %2d: window mapped %7.1f ms, first paint %7.1f ms\n", i + 1, r.map, r.paint);
        std::fflush(stdout);
        if (r.map >= 0)
            maps.push_back(r.map);
        if (r.paint >= 0)
            paints.push_back(r.paint);
    }
    std::printf("median of %d: window mapped %.1f ms, first paint %.1f ms\n", count, median(maps), median(paints));
    XCloseDisplay(d);
    return maps.size() == (size_t) count && paints.size() == (size_t) count ? 0 : 1;
}
