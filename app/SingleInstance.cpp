#include "app/SingleInstance.h"

#include <juce_events/juce_events.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// False when the path does not fit a socket address.
bool socketAddress(const juce::File& file, sockaddr_un& address)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    const auto* path = file.getFullPathName().toRawUTF8();
    if (std::strlen(path) >= sizeof address.sun_path)
        return false;
    std::strcpy(address.sun_path, path);
    return true;
}
} // namespace

NorvaSingleInstance::~NorvaSingleInstance()
{
    if (listenFd >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback(listenFd);
        ::close(listenFd);
        // Still the lock holder, so the socket is still ours to remove.
        ::unlink(socketPath.getFullPathName().toRawUTF8());
    }
    // The lock file stays: removing it would let a third start lock a new
    // file while a second still waits on the old one.
    if (lockFd >= 0)
        ::close(lockFd);
}

NorvaSingleInstance::Claim NorvaSingleInstance::claim(const juce::File& folder)
{
    folder.createDirectory();
    const auto path = lockFile(folder).getFullPathName();
    int fd = ::open(path.toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) // a folder that cannot be written may still hold the file
        fd = ::open(path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return Claim::unguarded;
    int result;
    do
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    while (result != 0 && errno == EINTR);
    if (result != 0)
    {
        const bool taken = errno == EWOULDBLOCK;
        ::close(fd);
        return taken ? Claim::another : Claim::unguarded;
    }
    lockFd = fd;
    socketPath = socketFile(folder);
    return Claim::first;
}

void NorvaSingleInstance::listen(std::function<void()> raise)
{
    sockaddr_un address;
    if (lockFd < 0 || listenFd >= 0 || !socketAddress(socketPath, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Whatever is there was left by a copy that ended: the lock is ours.
    ::unlink(address.sun_path);
    const auto oldMask = ::umask(0077);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::umask(oldMask);
    if (!bound || ::listen(fd, 4) != 0)
    {
        ::close(fd);
        return;
    }
    listenFd = fd;
    raiseAction = std::move(raise);
    juce::LinuxEventLoop::registerFdCallback(listenFd, [this](int listening) {
        bool asked = false;
        for (int peer; (peer = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;)
        {
            // The connection itself is the request; one byte answers it.
            const char byte = 1;
            [[maybe_unused]] const auto sent = ::send(peer, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            ::close(peer);
            asked = true;
        }
        if (asked && raiseAction)
            raiseAction();
    });
}

bool NorvaSingleInstance::askToRaise(const juce::File& folder)
{
    sockaddr_un address;
    if (!socketAddress(socketFile(folder), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The running copy answers from its message loop; a busy one gets a while.
    timeval timeout = { 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
    {
        char byte = 0;
        answered = ::recv(fd, &byte, 1, 0) == 1;
    }
    ::close(fd);
    return answered;
}
