#pragma once
// One running copy per settings file: two copies saving the same file would
// each write over the other's work at quit.
//
// Who runs is decided by a lock that depends on the settings file alone,
// whatever the environment of the start: an flock on a file beside it
// (`.<name>.lock` in the settings folder, found by every path, link or bind
// mount to that folder). Every start locks, besides, a file named after the
// folder's device and inode and the file's name in a folder of the user's
// own under /tmp (closed to others, never through a link), which stands in
// while the settings folder cannot be written, and the same in the runtime
// folder ($XDG_RUNTIME_DIR, else /run/user/<uid>, when private), which meets
// copies that lock only there; and the same two named after the settings
// file's resolved path, so that a start after the folder changed under a
// running copy (a drive mounted at the end of a link, the folder replaced by
// a copy of itself) still meets it. A lock held by another start means
// another copy runs. Whatever lock it took, every start then binds the first
// socket name of the series (below), and of the path's series, or finds a
// copy of ours there: so a start meets a running copy however each was
// guarded (a private /tmp, say). While it runs, the first copy follows the
// folder (follow()): the locks and names of the folder as it is now are
// held too.
// Where another user holds that name, a copy of ours is looked for on the
// rest of the series; then without a lock of the first two the start is
// refused, and without the one beside the settings file it runs but cannot
// be sure that it is the only copy (doubt()): never two copies unguarded
// or unsaid. The holder keeps
// the descriptors for its lifetime; the kernel drops the locks however the
// process ends, so nothing stale is left.
//
// A unix socket in the abstract namespace serves only to ask the running copy
// to raise its window. Other users can reach that namespace: a connection is
// dropped at once unless its peer is this user (SO_PEERCRED), in either
// direction, and the names form a short series so that names held by another
// user cost the running copy only its raise, never its guard. The listener
// runs on a thread of its own and posts a raise to the message thread only
// for a raise request from this user, once the window is up.
#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class NorvaSingleInstance final
{
public:
    // Where the guard looks; other roots only for tests.
    struct Places
    {
        std::string runUser = "/run/user"; // holds <uid>/, the standard runtime folder
        std::string temp = "/tmp";         // holds norva-v-<uid>/
    };
    NorvaSingleInstance();
    explicit NorvaSingleInstance(Places where);
    ~NorvaSingleInstance();
    NorvaSingleInstance(const NorvaSingleInstance&) = delete;
    NorvaSingleInstance& operator=(const NorvaSingleInstance&) = delete;

    enum class Claim
    {
        first,    // this copy holds the lock
        another,  // a running copy of ours holds it: askToRaise
        refused  // nothing makes sure that no other copy runs (see reason()): end
    };
    // Takes the locks for `settingsFile` and starts listening for raise
    // requests, which wait until answer() is called. Creates the settings
    // folder when it is missing (the first save would) along the path as
    // given, never at the end of a link that leads nowhere, and the lock files.
    Claim claim(const juce::File& settingsFile);
    // Why the last claim was refused.
    const juce::String& reason() const { return refusedReason; }
    // After Claim::first: empty when this copy is sure to be the only one;
    // otherwise what stands in the way and what to do, in the user's words.
    struct Doubt
    {
        juce::String what, remedy;
        // Why the socket name cannot stand in for the lock, after "and"
        // (another user holds it, it does not answer, no socket).
        juce::String cause;
        bool isEmpty() const { return what.isEmpty(); }
    };
    const Doubt& doubt() const { return doubtReason; }
    // The deciding lock file of the last claim (the held one's for another;
    // empty when a socket name decides).
    const std::string& lockFile() const { return lockPath; }
    // Every lock file the first copy holds.
    const std::vector<std::string>& lockFiles() const { return heldPaths; }

    // The first copy, while it runs: takes the locks and names of the settings
    // file as its folder is now (made writable, mounted, replaced, a link
    // pointed elsewhere), so that a later start meets this copy there too.
    // True when another copy of ours holds one of them (it started after the
    // folder changed and before this call).
    bool follow(const juce::File& settingsFile);

    // The first copy: the raise requests its listener holds now (at most
    // maxHeldRequests; more wait in the sockets' queues until it takes them).
    static constexpr size_t maxHeldRequests = 32;
    size_t heldRequests() const;

    // The first copy, once its window is up: each raise request from a copy of
    // the same user runs `raise` on the message thread and is answered.
    void answer(std::function<void()> raise);

    enum class Raise
    {
        raised,     // the running copy raised its window and said so
        noAnswer,   // it did not answer in time (stopped, hung, or unreachable)
        holderEnded // it ended meanwhile: claim again
    };
    // After Claim::another. Waits while the running copy starts up, up to
    // `limitMs` in all, or `stoppedLimitMs` while it is stopped (SIGSTOP).
    Raise askToRaise(int limitMs = 60000, int stoppedLimitMs = 5000);

    // What names the lock and the sockets of a settings file: its folder's
    // device and inode with the file's name (the resolved path's hash when
    // the folder cannot be found).
    static std::string key(const juce::File& settingsFile);
    // The resolved path's hash alone ("p..."), and the keys a start holds:
    // key(), then pathKey() when it differs.
    static std::string pathKey(const juce::File& settingsFile);
    static std::vector<std::string> keys(const juce::File& settingsFile);
    // The abstract socket names of the series for a key, without the leading
    // zero byte.
    static std::vector<std::string> names(uid_t user, const std::string& key);
    // The path with every link and every `.`, `..` resolved; a missing file
    // (or a dangling link's missing target) under its resolved folder.
    static std::string canonicalPath(const std::string& path);

private:
    struct Shared;
    void closeAll();
    void closeHeldLocks();
    bool findListener();
    std::vector<std::string> keyedLockPlaces(const std::string& settingsKey) const;
    static std::string besideLockPlace(const juce::File& settingsFile);
    void hold(int fd, const std::string& path);
    bool holdsLockFile(int fd) const;
    static void listen(Shared& shared, int wake, uid_t me);

    const uid_t user; // the effective user: its copies count as ours
    const Places places;
    std::vector<int> heldFds; // the first copy's locks
    std::vector<std::string> heldPaths;
    std::vector<std::pair<dev_t, ino_t>> heldLocks; // their files
    std::vector<std::string> heldKeys;              // the keys whose locks and names were taken
    int lockFd = -1; // a second start's look at the lock another holds
    std::string lockPath;
    std::vector<std::string> series; // every name of every key
    std::vector<int> listenFds;
    int wakeFds[2] = { -1, -1 };
    std::shared_ptr<Shared> shared;
    std::thread listener;
    int holderFd = -1; // a second start: the connection to the running copy
    pid_t holderPid = 0;
    juce::String refusedReason;
    Doubt doubtReason;
};
