#pragma once
// One running copy per settings folder: two copies saving the same files
// would each write over the other's work at quit. The running copy holds a
// lock (flock) on a file in the folder, which ends with the process however
// it ends, and listens on a unix socket beside it. A second start finds the
// lock taken, connects to the socket, which brings the running window to the
// front, and ends.
#include <juce_core/juce_core.h>

#include <functional>

class NorvaSingleInstance final
{
public:
    NorvaSingleInstance() = default;
    ~NorvaSingleInstance();
    NorvaSingleInstance(const NorvaSingleInstance&) = delete;
    NorvaSingleInstance& operator=(const NorvaSingleInstance&) = delete;

    enum class Claim
    {
        first,    // this copy holds the lock
        another,  // another running copy holds it
        unguarded // no lock file could be made (e.g. a read-only folder): nothing to guard
    };
    // Creates `folder` when missing and takes the lock in it.
    Claim claim(const juce::File& folder);

    // The first copy, message thread: each connection to the socket runs `raise`.
    void listen(std::function<void()> raise);

    // A second start: asks the copy holding the lock in `folder` to come to
    // the front. Returns whether it answered.
    static bool askToRaise(const juce::File& folder);

    static juce::File lockFile(const juce::File& folder) { return folder.getChildFile("running.lock"); }
    static juce::File socketFile(const juce::File& folder) { return folder.getChildFile("running.socket"); }

private:
    int lockFd = -1;
    int listenFd = -1;
    juce::File socketPath;
    std::function<void()> raiseAction;
};
