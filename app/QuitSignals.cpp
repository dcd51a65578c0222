#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{
// Opened once and kept for the life of the process: a handler running on
// another thread at shutdown must never write to a closed or reused descriptor.
int quitPipe[2] = { -1, -1 };
std::function<void()> quitAction;
std::atomic<int> signalsReceived{ 0 };
static_assert(std::atomic<int>::is_always_lock_free, "used in a signal handler");
// Whether SIGHUP was left ignored (nohup), and so never handled.
bool hangUpIgnored = false;

void setHandler(int signal, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

bool isIgnored(int signal)
{
    struct sigaction current = {};
    return sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

extern "C" void onQuitSignal(int signal)
{
    // Only async-signal-safe calls here.
    const int savedErrno = errno;
    if (signalsReceived.fetch_add(1) > 0)
    {
        // The quit is on its way but has not ended. A key pressed again
        // insists: the signal's default action ends the process once this
        // handler returns. SIGTERM and SIGHUP come in pairs from the system
        // and let the quit finish (SIGALRM still bounds it).
        if (signal == SIGINT || signal == SIGQUIT)
        {
            setHandler(signal, SIG_DFL);
            ::raise(signal);
        }
        errno = savedErrno;
        return;
    }
    // SIGALRM's default action ends a quit that hangs (a stuck device or disk).
    ::alarm(quitSignalGraceSeconds);
    // A full pipe drops the byte: a quit is already on its way.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(quitPipe[1], &byte, 1);
    errno = savedErrno;
}
} // namespace

bool installQuitSignalHandlers(std::function<void()> quitOnMessageThread)
{
    if (quitPipe[0] < 0 && ::pipe2(quitPipe, O_CLOEXEC | O_NONBLOCK) != 0)
    {
        quitPipe[0] = quitPipe[1] = -1;
        return false;
    }
    quitAction = std::move(quitOnMessageThread);
    signalsReceived = 0;
    juce::LinuxEventLoop::registerFdCallback(quitPipe[0], [](int fd) {
        char bytes[64];
        bool requested = false;
        while (::read(fd, bytes, sizeof bytes) > 0)
            requested = true;
        if (requested && quitAction)
            quitAction();
    });
    // SIGINT replaces the message loop's own handler, which quits without saving.
    setHandler(SIGTERM, onQuitSignal);
    setHandler(SIGINT, onQuitSignal);
    setHandler(SIGQUIT, onQuitSignal);
    hangUpIgnored = isIgnored(SIGHUP);
    if (!hangUpIgnored)
        setHandler(SIGHUP, onQuitSignal);
    return true;
}

void removeQuitSignalHandlers()
{
    for (const int signal : { SIGTERM, SIGINT, SIGQUIT })
        setHandler(signal, SIG_DFL);
    if (!hangUpIgnored)
        setHandler(SIGHUP, SIG_DFL);
    if (quitPipe[0] >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(quitPipe[0]);
    quitAction = nullptr;
}

void ignoreFileSizeSignal()
{
    setHandler(SIGXFSZ, SIG_IGN);
}
