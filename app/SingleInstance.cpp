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
#include <mutex>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// Names in the series: another user would have to hold them all to keep the
// running copy from being raised (never from being the only one).
constexpr int nameCount = 8;
// A second start looks this long for the running copy's socket: it binds one
// right after it takes the lock.
constexpr int listenPatienceMs = 2000;
// Requests of our own user held at once (the rest wait in the sockets'
// queues, never closed: a closed request ends its start), and how long one
// may take to say what it wants (then it is closed).
constexpr size_t maxPeers = NorvaSingleInstance::maxHeldRequests;
constexpr int requestPatienceMs = 5000;
// Connections taken per turn of the listener, so that a flood of them still
// lets it look at the rest.
constexpr int acceptsPerTurn = 64;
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
    // The names are short (numbers and a hash), well within sun_path.
    const size_t length = std::min(name.size(), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.data(), length);
    return (socklen_t) (offsetof(sockaddr_un, sun_path) + 1 + length);
}

// FNV-1a, 64 bits: fixed for good, so that every version of the program
// derives the same names.
std::uint64_t textHash(const std::string& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const unsigned char c : text)
    {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%llx", (unsigned long long) value);
    return text;
}

uid_t peerUser(int fd, pid_t* pid = nullptr)
{
    ucred credentials = {};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return (uid_t) -1;
    if (pid != nullptr)
        *pid = credentials.pid;
    return credentials.uid;
}

// A socket bound to `name` and listening, or -errno.
int bindAndListen(const std::string& name)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -errno;
    sockaddr_un address;
    const auto length = abstractAddress(name, address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, SOMAXCONN) != 0)
    {
        const int error = errno;
        ::close(fd);
        return -error;
    }
    return fd;
}

// A connection to a process of `user` listening on `name`, or -1 (nobody
// there, a full queue, or another user's process: told nothing).
int connectToOwn(const std::string& name, uid_t user, pid_t& pid)
{
    // Not blocking: a unix socket connects at once or fails.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address;
    const auto length = abstractAddress(name, address);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    while (result != 0 && errno == EINTR);
    if (result != 0 || peerUser(fd, &pid) != user)
    {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A folder only `user` can reach: a folder of theirs closed to everyone else.
bool isPrivateFolder(const std::string& path, uid_t user, bool followLink)
{
    struct stat status;
    if (path.empty() || path.front() != '/'
        || (followLink ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0)
        return false;
    return S_ISDIR(status.st_mode) && status.st_uid == user && (status.st_mode & 077) == 0;
}

std::string runtimeFolder(uid_t user, const std::string& runUser)
{
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg != nullptr && isPrivateFolder(xdg, user, true))
        return xdg;
    const std::string standard = runUser + "/" + std::to_string(user);
    return isPrivateFolder(standard, user, true) ? standard : std::string();
}

// The lock file opened, or -errno; only a regular file of `user` will do.
int openLockFile(const std::string& path, uid_t user)
{
    // Not following a link, not blocking on a FIFO someone put there.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return -errno;
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != user)
    {
        ::close(fd);
        return -EPERM;
    }
    return fd;
}

// What keeps the lock beside the settings file from being taken, and what
// to do, in the user's words.
NorvaSingleInstance::Doubt lockProblem(const std::string& path, int error, uid_t user)
{
    struct stat status;
    juce::String what, remedy = "Remove it (it holds nothing; Norva V makes it anew)";
    if (::lstat(path.c_str(), &status) != 0)
    {
        what = "cannot be made (" + juce::String(std::strerror(error)) + ")";
        remedy = "Make its folder writable";
    }
    else if (S_ISLNK(status.st_mode))
        what = ::stat(path.c_str(), &status) == 0 ? "is a link, which the lock never follows"
                                                  : "is a link to something that is not there";
    else if (S_ISDIR(status.st_mode))
        what = "is a folder";
    else if (status.st_uid != user)
        what = "belongs to another user" + juce::String(status.st_uid == 0 ? " (root; a run as root left it)" : "");
    else if (!S_ISREG(status.st_mode))
        what = "is not a regular file";
    else
        what = "cannot be locked (" + juce::String(std::strerror(error)) + ")";
    return { "the lock file " + juce::String(path) + " " + what, remedy, {} };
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

struct NorvaSingleInstance::Shared : std::enable_shared_from_this<Shared>
{
    std::mutex lock;
    bool stopping = false;
    std::function<void()> raise; // set once the window is up
    std::vector<int> listening;  // the sockets the listener serves (owned by the guard)
    size_t held = 0;             // requests of this user it holds now
};

NorvaSingleInstance::NorvaSingleInstance() : NorvaSingleInstance(Places{}) {}

NorvaSingleInstance::NorvaSingleInstance(Places where) : user(::geteuid()), places(std::move(where)) {}

NorvaSingleInstance::~NorvaSingleInstance()
{
    closeAll();
}

std::string NorvaSingleInstance::key(const juce::File& settingsFile)
{
    const auto path = canonicalPath(settingsFile.getFullPathName().toStdString());
    const auto slash = path.rfind('/');
    const std::string folder = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    struct stat status;
    if (::stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return hex((std::uint64_t) status.st_dev) + "." + hex((std::uint64_t) status.st_ino) + "." + hex(textHash(name));
    return "p" + hex(textHash(path));
}

std::vector<std::string> NorvaSingleInstance::names(uid_t user, const std::string& key)
{
    const std::string base = "norva-v." + std::to_string(user) + "." + key;
    std::vector<std::string> list{ base };
    for (int i = 1; i < nameCount; ++i)
        list.push_back(base + "." + std::to_string(i));
    return list;
}

std::string NorvaSingleInstance::canonicalPath(const std::string& path)
{
    return resolvePath(path, 0);
}

void NorvaSingleInstance::closeAll()
{
    if (listener.joinable())
    {
        {
            const std::lock_guard<std::mutex> guard(shared->lock);
            shared->stopping = true;
            shared->raise = nullptr;
        }
        [[maybe_unused]] const auto woken = ::write(wakeFds[1], "x", 1);
        listener.join();
    }
    shared = nullptr;
    for (int* fd : { &wakeFds[0], &wakeFds[1], &holderFd, &lockFd })
    {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    for (const int fd : listenFds)
        ::close(fd);
    listenFds.clear();
    closeHeldLocks();
    heldKeys.clear();
    holderPid = 0;
    lockPath.clear();
}

namespace
{
// A lock file taken: its descriptor, or why not (busy: another holds it).
struct Taken
{
    int fd = -1;
    int error = 0;
    bool busy = false;
};

Taken takeLock(const std::string& path, uid_t user)
{
    const int fd = openLockFile(path, user);
    if (fd < 0)
        return { -1, -fd, false };
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result == 0)
        return { fd, 0, false };
    const int error = errno;
    if (error == EWOULDBLOCK)
        return { fd, error, true }; // kept open by the caller to see when the holder ends
    ::close(fd);
    return { -1, error, false };
}

// A name of a series met: bound by this start, a copy of ours there, or why not.
struct Met
{
    enum
    {
        bound,     // fd listens
        ours,      // fd is connected to a copy of ours (pid)
        stranger,  // another user's process holds it
        silent,    // held, but nobody answers within the patience
        noSocket   // no socket could be made (error)
    } what;
    int fd = -1;
    pid_t pid = 0;
    int error = 0;
};

Met meetAt(const std::string& name, uid_t user, int patienceMs)
{
    const auto since = Clock::now();
    for (;;)
    {
        const int fd = bindAndListen(name);
        if (fd >= 0)
            return { Met::bound, fd };
        if (fd != -EADDRINUSE)
            return { Met::noSocket, -1, 0, -fd };
        // Bound: a copy of ours (it may not listen yet), or another user's.
        sockaddr_un address;
        const auto length = abstractAddress(name, address);
        const int peer = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (peer >= 0 && ::connect(peer, reinterpret_cast<const sockaddr*>(&address), length) == 0)
        {
            pid_t pid = 0;
            if (peerUser(peer, &pid) == user)
                return { Met::ours, peer, pid };
            ::close(peer);
            return { Met::stranger };
        }
        if (peer >= 0)
            ::close(peer);
        if (elapsedMs(since) >= patienceMs)
            return { Met::silent };
        ::usleep(10000);
    }
}

// What a met name that is not this start's means, for the user (after "and")
// and for the line of a refused start.
juce::String causeFor(const Met& met)
{
    switch (met.what)
    {
        case Met::stranger: return "another user of this computer holds the name that would stand in for it";
        case Met::silent: return "the name that would stand in for it is held by a process that does not answer";
        case Met::noSocket:
            return "no socket could be made to stand in for it (" + juce::String(std::strerror(met.error)) + ")";
        default: return {};
    }
}
} // namespace

std::string NorvaSingleInstance::pathKey(const juce::File& settingsFile)
{
    return "p" + hex(textHash(canonicalPath(settingsFile.getFullPathName().toStdString())));
}

std::vector<std::string> NorvaSingleInstance::keys(const juce::File& settingsFile)
{
    std::vector<std::string> list{ key(settingsFile) };
    if (const auto byPath = pathKey(settingsFile); byPath != list.front())
        list.push_back(byPath);
    return list;
}

std::vector<std::string> NorvaSingleInstance::keyedLockPlaces(const std::string& settingsKey) const
{
    const std::string ownTemp = places.temp + "/norva-v-" + std::to_string(user);
    const auto runtime = runtimeFolder(user, places.runUser);
    return {
        isPrivateFolder(ownTemp, user, false) ? ownTemp + "/norva-v." + settingsKey + ".lock" : std::string(),
        runtime.empty() ? std::string() : runtime + "/norva-v." + settingsKey + ".lock",
    };
}

std::string NorvaSingleInstance::besideLockPlace(const juce::File& settingsFile)
{
    const juce::File canonical(juce::String(canonicalPath(settingsFile.getFullPathName().toStdString())));
    return canonical.getParentDirectory().getFullPathName().toStdString() + "/." + canonical.getFileName().toStdString()
           + ".lock";
}

void NorvaSingleInstance::hold(int fd, const std::string& path)
{
    heldFds.push_back(fd);
    heldPaths.push_back(path);
    struct stat status;
    if (::fstat(fd, &status) == 0)
        heldLocks.push_back({ status.st_dev, status.st_ino });
}

bool NorvaSingleInstance::holdsLockFile(int fd) const
{
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return false;
    return std::find(heldLocks.begin(), heldLocks.end(), std::make_pair(status.st_dev, status.st_ino))
           != heldLocks.end();
}

NorvaSingleInstance::Claim NorvaSingleInstance::claim(const juce::File& settingsFile)
{
    closeAll();
    refusedReason = {};
    doubtReason = {};
    // The folder's inode names the lock: made now, not by the first save, so
    // that a later start finds the same one; along the path as given, never
    // at the end of a link that leads nowhere (a drive not mounted), where
    // the settings would vanish once the link leads somewhere again.
    if (!settingsFile.getParentDirectory().isDirectory())
        settingsFile.getParentDirectory().createDirectory();
    // The folder's identity decides (any path to it meets); its path too, so
    // that a start after the folder changed under a running copy (a drive
    // mounted at the end of a link, the folder replaced by a copy) meets it.
    const auto settingsKeys = keys(settingsFile);
    series.clear();
    for (const auto& k : settingsKeys)
        for (const auto& name : names(user, k))
            series.push_back(name);
    const auto& firstSeries = names(user, settingsKeys.front());

    // Every place where a lock of ours can be made is locked. The one beside
    // the settings file decides: it depends on that file alone, whatever the
    // environment says. The one under /tmp, a folder of this user's own,
    // stands in while the settings folder cannot be written (and meets a
    // start that made the first one later); the runtime folder's, where
    // there is one, meets copies that lock only there.
    const std::string ownTemp = places.temp + "/norva-v-" + std::to_string(user);
    ::mkdir(ownTemp.c_str(), 0700); // never through a link, nor into another user's folder
    std::vector<std::string> candidates{ besideLockPlace(settingsFile) };
    for (const auto& k : settingsKeys)
        for (const auto& place : keyedLockPlaces(k))
            candidates.push_back(place);
    bool decided = false; // a lock that depends on the settings file alone is held
    int error = 0;
    std::vector<int> lockError(candidates.size(), 0); // why each was not taken
    for (size_t i = 0; i < candidates.size(); ++i)
    {
        const auto& place = candidates[i];
        if (place.empty())
            continue;
        const auto taken = takeLock(place, user);
        if (taken.busy)
        {
            // Kept to see when the holder ends; what this start took goes.
            closeHeldLocks();
            lockFd = taken.fd;
            lockPath = place;
            return Claim::another;
        }
        if (taken.fd < 0)
        {
            // (The path's locks only add to the folder's: their failure says nothing.)
            if (i < 3)
                error = lockError[i] = taken.error;
            continue;
        }
        hold(taken.fd, place);
        decided = decided || i < 2;
    }
    if (decided)
        lockPath = heldPaths.front();
    const bool besideHeld = !heldPaths.empty() && heldPaths.front() == candidates[0];
    const int besideError = besideHeld ? 0 : lockError.front();
    heldKeys = settingsKeys;

    // Whatever lock this start took, the first name of the series, which
    // only one process can bind, meets every start with this settings file
    // however it was guarded (a private /tmp, a runtime folder or none).
    const auto yieldTo = [this](int fd, pid_t pid) {
        closeHeldLocks();
        for (const int listening : listenFds)
            ::close(listening);
        listenFds.clear();
        lockPath.clear();
        holderFd = fd;
        holderPid = pid;
        return Claim::another;
    };
    auto met = meetAt(firstSeries.front(), user, listenPatienceMs);
    if (met.what == Met::ours)
        return yieldTo(met.fd, met.pid);
    if (met.what == Met::bound)
        listenFds.push_back(met.fd);
    else
    {
        // A copy of ours that another user's name pushed along the series.
        for (size_t i = 1; i < firstSeries.size(); ++i)
        {
            pid_t pid = 0;
            if (const int fd = connectToOwn(firstSeries[i], user, pid); fd >= 0)
                return yieldTo(fd, pid);
        }
        if (!decided)
        {
            refusedReason = "no lock file could be made (" + juce::String(std::strerror(error)) + ") and "
                            + causeFor(met);
            closeAll();
            return Claim::refused;
        }
        if (!besideHeld)
        {
            doubtReason = lockProblem(candidates[0], besideError, user);
            doubtReason.cause = causeFor(met);
        }
    }
    // The path's first name: a copy of ours there runs with this file, its
    // folder changed since; anything else there costs only this meeting.
    for (size_t k = 1; k < settingsKeys.size(); ++k)
    {
        const auto other = meetAt(names(user, settingsKeys[k]).front(), user, listenPatienceMs);
        if (other.what == Met::ours)
            return yieldTo(other.fd, other.pid);
        if (other.what == Met::bound)
            listenFds.push_back(other.fd);
    }

    // The first free name of the series. Names another user holds cost only
    // the raise: later starts then cannot reach this copy and say so.
    if (met.what != Met::bound)
        for (const auto& name : firstSeries)
            if (const int fd = bindAndListen(name); fd >= 0)
            {
                listenFds.push_back(fd);
                break;
            }
    if (listenFds.empty() || ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return Claim::first;
    shared = std::make_shared<Shared>();
    shared->listening = listenFds;
    listener = std::thread([s = shared, wake = wakeFds[0], me = user] { listen(*s, wake, me); });
    return Claim::first;
}

bool NorvaSingleInstance::follow(const juce::File& settingsFile)
{
    if (heldKeys.empty())
        return false;
    bool another = false;
    // The lock beside the file as its folder is now (made writable, mounted,
    // replaced): one more held, or another copy's.
    if (const auto place = besideLockPlace(settingsFile); settingsFile.getParentDirectory().isDirectory())
    {
        const auto taken = takeLock(place, user);
        if (taken.fd >= 0 && holdsLockFile(taken.fd))
            ::close(taken.fd); // (a second descriptor of a held lock finds it busy: it is this copy's)
        else if (taken.busy)
        {
            another = true;
            ::close(taken.fd);
        }
        else if (taken.fd >= 0)
            hold(taken.fd, place);
    }
    for (const auto& k : keys(settingsFile))
    {
        if (std::find(heldKeys.begin(), heldKeys.end(), k) != heldKeys.end())
            continue;
        heldKeys.push_back(k);
        for (const auto& place : keyedLockPlaces(k))
        {
            if (place.empty())
                continue;
            const auto taken = takeLock(place, user);
            if (taken.busy)
            {
                another = true;
                ::close(taken.fd);
            }
            else if (taken.fd >= 0)
                hold(taken.fd, place);
        }
        const auto met = meetAt(names(user, k).front(), user, 0);
        if (met.what == Met::ours)
        {
            another = true;
            ::close(met.fd);
        }
        else if (met.what == Met::bound && shared != nullptr)
        {
            listenFds.push_back(met.fd);
            {
                const std::lock_guard<std::mutex> guard(shared->lock);
                shared->listening.push_back(met.fd);
            }
            [[maybe_unused]] const auto woken = ::write(wakeFds[1], "x", 1);
        }
        else if (met.what == Met::bound)
            ::close(met.fd);
        for (const auto& name : names(user, k))
            series.push_back(name);
    }
    return another;
}

void NorvaSingleInstance::closeHeldLocks()
{
    for (const int held : heldFds)
        ::close(held);
    heldFds.clear();
    heldPaths.clear();
    heldLocks.clear();
}

// The listener: takes requests of this user on every listening socket, holds
// them until the window is up, and answers each once raised.
void NorvaSingleInstance::listen(Shared& s, int wake, uid_t me)
{
    struct Peer
    {
        int fd;
        Clock::time_point since;
        bool asked;
    };
    std::vector<Peer> peers;
    const auto drop = [&peers](size_t i) {
        ::close(peers[i].fd);
        peers.erase(peers.begin() + (std::ptrdiff_t) i);
    };
    for (;;)
    {
        std::vector<int> listening;
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            listening = s.listening;
        }
        // While as many requests as it holds wait, the rest wait in the
        // sockets' queues (not closed: a closed request would end its start).
        const bool full = peers.size() >= maxPeers;
        std::vector<pollfd> ready{ { wake, POLLIN, 0 } };
        for (const int fd : listening)
            ready.push_back({ fd, (short) (full ? 0 : POLLIN), 0 });
        const size_t firstPeer = ready.size();
        for (const auto& peer : peers)
            ready.push_back({ peer.fd, (short) (peer.asked ? 0 : POLLIN), 0 });
        if (::poll(ready.data(), (nfds_t) ready.size(), 100) < 0 && errno != EINTR)
            break;
        std::function<void()> raise;
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            if (s.stopping)
                break;
            raise = s.raise;
        }
        char drained[16];
        while (::read(wake, drained, sizeof drained) > 0)
        {
        }
        for (size_t i = peers.size(); i-- > 0;)
        {
            if ((ready[firstPeer + i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
            {
                char request = 0;
                const auto size = ::recv(peers[i].fd, &request, 1, MSG_DONTWAIT);
                if (size < 0 && (errno == EAGAIN || errno == EINTR))
                    continue;
                // Anything but a request (a start that only looked) just ends.
                if (size == 1 && request == raiseRequest)
                    peers[i].asked = true;
                else
                    drop(i);
            }
            else if (!peers[i].asked && elapsedMs(peers[i].since) > requestPatienceMs)
                drop(i);
        }
        for (const int fd : listening)
            for (int n = 0; n < acceptsPerTurn && peers.size() < maxPeers; ++n)
            {
                const int peer = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (peer < 0)
                {
                    // Out of descriptors, say: the next turn, not at once again.
                    if (errno != EAGAIN && errno != EINTR && errno != ECONNABORTED)
                        ::poll(nullptr, 0, 100);
                    break;
                }
                // Another user's process neither raises this window nor learns anything.
                if (peerUser(peer) != me)
                    ::close(peer);
                else
                    peers.push_back({ peer, Clock::now(), false });
            }
        {
            const std::lock_guard<std::mutex> guard(s.lock);
            s.held = peers.size();
        }
        if (!raise)
            continue; // requests wait until the window is up
        for (size_t i = peers.size(); i-- > 0;)
        {
            if (!peers[i].asked)
                continue;
            const int fd = peers[i].fd;
            peers.erase(peers.begin() + (std::ptrdiff_t) i);
            juce::MessageManager::callAsync([shared = s.shared_from_this(), fd] {
                std::function<void()> action;
                {
                    const std::lock_guard<std::mutex> guard(shared->lock);
                    action = shared->raise;
                }
                if (action)
                {
                    action();
                    const char raised = 1;
                    [[maybe_unused]] const auto sent = ::send(fd, &raised, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                }
                ::close(fd);
            });
        }
    }
    for (const auto& peer : peers)
        ::close(peer.fd);
}

size_t NorvaSingleInstance::heldRequests() const
{
    if (shared == nullptr)
        return 0;
    const std::lock_guard<std::mutex> guard(shared->lock);
    return shared->held;
}

void NorvaSingleInstance::answer(std::function<void()> raise)
{
    if (shared == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> guard(shared->lock);
        shared->raise = std::move(raise);
    }
    [[maybe_unused]] const auto woken = ::write(wakeFds[1], "x", 1);
}

// A second start: connects to the running copy's socket, or false once the
// lock is free (the holder ended) or after a short patience.
bool NorvaSingleInstance::findListener()
{
    const auto since = Clock::now();
    for (;;)
    {
        for (const auto& name : series)
            if ((holderFd = connectToOwn(name, user, holderPid)) >= 0)
                return true;
        if (lockFd < 0 || ::flock(lockFd, LOCK_SH | LOCK_NB) == 0 || elapsedMs(since) >= listenPatienceMs)
            return false;
        ::usleep(10000);
    }
}

NorvaSingleInstance::Raise NorvaSingleInstance::askToRaise(int limitMs, int stoppedLimitMs)
{
    if (lockFd < 0 && holderFd < 0)
        return Raise::holderEnded;
    const auto finish = [this](Raise result) {
        for (int* fd : { &holderFd, &lockFd })
        {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
        holderPid = 0;
        lockPath.clear();
        return result;
    };
    if (holderFd < 0 && !findListener())
    {
        // A shared lock taken: nobody holds it any more.
        const bool free = ::flock(lockFd, LOCK_SH | LOCK_NB) == 0;
        return finish(free ? Raise::holderEnded : Raise::noAnswer);
    }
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
