#pragma once
// One running copy per settings file: two copies saving the same file would
// each write over the other's work at quit.
//
// The guard is a unix socket in the abstract namespace, named after the user
// and the settings file's canonical path (hashed). Binding a name is atomic
// and exclusive, the name vanishes with its process however it ends, and it
// needs no file anywhere: the state of the settings folder (read-only, a
// linked or dangling leftover, a path too long for a socket file) cannot
// weaken it. The running copy listens from the moment it claims the name; a
// second start connects, checks that the peer is the same user
// (SO_PEERCRED), and asks it to raise its window. Requests made while the
// running copy still starts up wait in the socket's queue and are answered
// once its window is up.
//
// The abstract namespace is shared by every user of the machine (of its
// network namespace: a copy in a sandbox without the host's network is not
// seen). Names carry the user id, so two users each run their own copy;
// another user holding our name cannot answer for us (its credentials are
// checked) nor keep us from running: the claim then moves on to the next
// name of a short series.
// Every copy checks the whole series for a copy of its own after binding, so
// two copies never both run, whichever names another user holds.
#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

class NorvaSingleInstance final
{
public:
    NorvaSingleInstance();
    ~NorvaSingleInstance();
    NorvaSingleInstance(const NorvaSingleInstance&) = delete;
    NorvaSingleInstance& operator=(const NorvaSingleInstance&) = delete;

    enum class Claim
    {
        first,    // this copy holds the guard
        another,  // a running copy of ours holds it: askToRaise
        unguarded // no name could be had (see reason()); nothing to guard with
    };
    // Binds the guard's name for `settingsFile` and starts listening, so that
    // requests queue from now on. Creates nothing on disk.
    Claim claim(const juce::File& settingsFile);
    // Why the last claim came out unguarded.
    const juce::String& reason() const { return unguardedReason; }

    // The first copy, message thread, once its window is up: each request
    // from a copy of the same user runs `raise` and is answered.
    void answer(std::function<void()> raise);

    enum class Raise
    {
        raised,     // the running copy raised its window and said so
        noAnswer,   // it did not answer in time (stopped, or hung)
        holderEnded // it ended meanwhile: claim again
    };
    // After Claim::another. Waits while the running copy starts up, up to
    // `limitMs` in all, or `stoppedLimitMs` while it is stopped (SIGSTOP).
    Raise askToRaise(int limitMs = 60000, int stoppedLimitMs = 5000);

    // The abstract socket names of the series for a settings path, without
    // the leading zero byte.
    static std::vector<std::string> names(uid_t user, const std::string& canonicalSettingsPath);
    // The path with every link and every `.`, `..` resolved; a missing file
    // (or a dangling link's missing target) under its resolved folder.
    static std::string canonicalPath(const std::string& path);

private:
    void closeAll();
    void onListenReadable();
    void onPeerReadable(int peer);

    const uid_t user; // the effective user: its copies count as ours
    int listenFd = -1;
    int holderFd = -1;  // a second start: the connection to the running copy
    pid_t holderPid = 0;
    std::vector<int> peers; // requests not yet read
    bool answering = false;
    std::function<void()> raiseAction;
    juce::String unguardedReason;
};
