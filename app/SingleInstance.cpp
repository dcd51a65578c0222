#include "app/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace
{
// Names in the series: another user would have to hold them all to leave
// this one without a guard.
constexpr int nameCount = 8;
// A name bound without a listener for this long is not one of ours: our
// copies listen right after they bind.
constexpr int listenPatienceMs = 2000;
// Requests read at most at once; more are turned away until these end.
constexpr size_t maxPeers = 32;
constexpr char raiseRequest = 'R';

using Clock = std::chrono::steady_clock;

int elapsedMs(Clock::time_point since)
{
    return (int) std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

socklen_t abstractAddress(const std::string& name, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The names are short (a hash stands for the path), well within sun_path.
    const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return (socklen_t) (offsetof(sockaddr_un, sun_path) + 1 + length);
}

// FNV-1a, 64 bits: fixed for good, so that every version of the program
// derives the same name from the same path.
std::uint64_t pathHash(const std::string& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// A socket bound to `name` and listening, or -errno.
int bindAndListen(const std::string& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -errno;
    sockaddr_un address;
    const auto length = abstractAddress(name, address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0
        || ::listen(fd, SOMAXCONN) != 0)
    {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

struct Holder
{
    enum Kind
    {
        refused, // nobody listens on the name (it may still be bound)
        own,     // a process of our user listens: `fd` is connected to it
        foreign  // anything else holds it
    } kind = refused;
    int fd = -1;
    pid_t pid = 0;
};

Holder findHolder(const std::string& name, uid_t user)
{
    Holder holder;
    // Not blocking: a unix socket connects at once or fails, and a full
    // queue (EAGAIN; no copy of ours has SOMAXCONN starts waiting) is not ours.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
    {
        holder.kind = Holder::foreign;
        return holder;
    }
    sockaddr_un address;
    const auto length = abstractAddress(name, address);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        holder.kind = errno == ECONNREFUSED ? Holder::refused : Holder::foreign;
        ::close(fd);
        return holder;
    }
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != user)
    {
        holder.kind = Holder::foreign;
        ::close(fd);
        return holder;
    }
    holder.kind = Holder::own;
    holder.fd = fd;
    holder.pid = credentials.pid;
    return holder;
}

bool isStopped(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", (int) pid);
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char text[512];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0)
        return false;
    text[size] = 0;
    // "pid (name) state ...": the name may hold anything, the state follows the last ')'.
    const char* end = std::strrchr(text, ')');
    return end != nullptr && end[1] == ' ' && (end[2] == 'T' || end[2] == 't');
}

std::string resolvePath(std::string path, int depth)
{
    if (path.empty())
        path = ".";
    if (char* real = ::realpath(path.c_str(), nullptr))
    {
        std::string resolved(real);
        std::free(real);
        return resolved;
    }
    if (depth >= 40) // a loop of links
        return path;
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat status;
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode))
    {
        // A dangling link: where it points, resolved in turn.
        char target[PATH_MAX];
        const ssize_t size = ::readlink(path.c_str(), target, sizeof target);
        if (size > 0 && size < (ssize_t) sizeof target)
        {
            std::string next(target, (size_t) size);
            if (next.front() != '/')
                next = folder + "/" + next;
            return resolvePath(next, depth + 1);
        }
    }
    // Missing: its name under the resolved folder.
    const auto base = resolvePath(folder, depth + 1);
    if (name == "." || name.empty())
        return base;
    if (name == "..")
    {
        const auto up = base.rfind('/');
        return up == 0 || up == std::string::npos ? "/" : base.substr(0, up);
    }
    return (base == "/" ? "" : base) + "/" + name;
}
} // namespace

NorvaSingleInstance::NorvaSingleInstance() : user(::geteuid()) {}

NorvaSingleInstance::~NorvaSingleInstance()
{
    closeAll();
}

std::vector<std::string> NorvaSingleInstance::names(uid_t user, const std::string& canonicalSettingsPath)
{
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long) pathHash(canonicalSettingsPath));
    const std::string base = "norva-v." + std::to_string(user) + "." + hash;
    std::vector<std::string> series{ base };
    for (int i = 1; i < nameCount; ++i)
        series.push_back(base + "." + std::to_string(i));
    return series;
}

std::string NorvaSingleInstance::canonicalPath(const std::string& path)
{
    return resolvePath(path, 0);
}

void NorvaSingleInstance::closeAll()
{
    for (const int peer : peers)
    {
        juce::LinuxEventLoop::unregisterFdCallback(peer);
        ::close(peer);
    }
    peers.clear();
    if (listenFd >= 0)
    {
        if (answering)
            juce::LinuxEventLoop::unregisterFdCallback(listenFd);
        ::close(listenFd);
    }
    if (holderFd >= 0)
        ::close(holderFd);
    listenFd = holderFd = -1;
    holderPid = 0;
    answering = false;
    raiseAction = nullptr;
}

NorvaSingleInstance::Claim NorvaSingleInstance::claim(const juce::File& settingsFile)
{
    closeAll();
    unguardedReason = {};
    const auto series = names(user, canonicalPath(settingsFile.getFullPathName().toStdString()));
    int mine = -1;
    auto nameSince = Clock::now();
    for (int k = 0; k < nameCount && mine < 0;)
    {
        const int fd = bindAndListen(series[(size_t) k]);
        if (fd >= 0)
        {
            mine = k;
            listenFd = fd;
            break;
        }
        if (fd != -EADDRINUSE)
        {
            unguardedReason = std::strerror(-fd);
            return Claim::unguarded;
        }
        const auto holder = findHolder(series[(size_t) k], user);
        if (holder.kind == Holder::own)
        {
            holderFd = holder.fd;
            holderPid = holder.pid;
            return Claim::another;
        }
        // Bound and not listening yet: a copy of ours between the two calls,
        // or a name just let go (bound again next turn).
        if (holder.kind == Holder::refused && elapsedMs(nameSince) < listenPatienceMs)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            continue;
        }
        ++k;
        nameSince = Clock::now();
    }
    if (mine < 0)
    {
        unguardedReason = "every name it could use is held by another user's process";
        return Claim::unguarded;
    }
    // A copy of ours may hold another name of the series (it started while
    // another user held this one). Each copy listens before it looks, so of
    // two that hold different names at least one sees the other and gives
    // way; should both give way, both find the holder gone and claim again.
    for (int k = 0; k < nameCount; ++k)
    {
        if (k == mine)
            continue;
        const auto holder = findHolder(series[(size_t) k], user);
        if (holder.kind == Holder::own)
        {
            ::close(listenFd);
            listenFd = -1;
            holderFd = holder.fd;
            holderPid = holder.pid;
            return Claim::another;
        }
    }
    return Claim::first;
}

NorvaSingleInstance::Raise NorvaSingleInstance::askToRaise(int limitMs, int stoppedLimitMs)
{
    if (holderFd < 0)
        return Raise::holderEnded;
    const auto finish = [this](Raise result) {
        ::close(holderFd);
        holderFd = -1;
        holderPid = 0;
        return result;
    };
    if (::send(holderFd, &raiseRequest, 1, MSG_NOSIGNAL) != 1)
        return finish(Raise::holderEnded);
    const auto start = Clock::now();
    auto lastLook = start;
    int stoppedMs = 0;
    for (;;)
    {
        pollfd ready = { holderFd, POLLIN, 0 };
        const int result = ::poll(&ready, 1, 100);
        if (result > 0)
        {
            char answer = 0;
            const auto size = ::recv(holderFd, &answer, 1, MSG_DONTWAIT);
            if (size < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            // A copy that closes without answering is ending.
            return finish(size == 1 ? Raise::raised : Raise::holderEnded);
        }
        if (result < 0 && errno != EINTR)
            return finish(Raise::noAnswer);
        // Starting up takes a while on a busy machine; a stopped copy never answers.
        const int sinceLook = elapsedMs(lastLook);
        lastLook = Clock::now();
        stoppedMs = holderPid > 0 && isStopped(holderPid) ? stoppedMs + sinceLook : 0;
        if (stoppedMs >= stoppedLimitMs || elapsedMs(start) >= limitMs)
            return finish(Raise::noAnswer);
    }
}

void NorvaSingleInstance::answer(std::function<void()> raise)
{
    if (listenFd < 0 || answering)
        return;
    answering = true;
    raiseAction = std::move(raise);
    juce::LinuxEventLoop::registerFdCallback(listenFd, [this](int) { onListenReadable(); });
}

void NorvaSingleInstance::onListenReadable()
{
    for (int peer; (peer = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;)
    {
        // Another user's process neither raises this window nor learns anything.
        ucred credentials = {};
        socklen_t size = sizeof credentials;
        if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || credentials.uid != user
            || peers.size() >= maxPeers)
        {
            ::close(peer);
            continue;
        }
        // The request may not be there yet: read when it comes.
        peers.push_back(peer);
        juce::LinuxEventLoop::registerFdCallback(peer, [this](int fd) { onPeerReadable(fd); });
    }
}

void NorvaSingleInstance::onPeerReadable(int peer)
{
    char request = 0;
    const auto size = ::recv(peer, &request, 1, MSG_DONTWAIT);
    if (size < 0 && (errno == EAGAIN || errno == EINTR))
        return;
    juce::LinuxEventLoop::unregisterFdCallback(peer);
    peers.erase(std::find(peers.begin(), peers.end(), peer));
    // Anything but a request (a copy that only looked who holds the name) just ends.
    if (size == 1 && request == raiseRequest && raiseAction)
    {
        raiseAction();
        const char raised = 1;
        [[maybe_unused]] const auto sent = ::send(peer, &raised, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    ::close(peer);
}
