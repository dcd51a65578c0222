// The standalone's single-instance guard, in process: two guards on one
// settings file, whatever the state of its folder and the length of its
// path; starts at the same instant; a second start while the first still
// starts up; a first copy that ends meanwhile; the lock file's place and
// modes; another user who holds the names, knocks, floods them with
// connections or plants things where the lock goes (a child process as the
// user nobody; only when the tests run as root).
#include "app/SingleInstance.h"
#include "temp_folder_support.h"
#include "message_loop_support.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using Guard = NorvaSingleInstance;

constexpr uid_t nobody = 65534;

// A process of another user: forked, it becomes the user nobody and holds
// sockets on the given names (listening or only bound), or knocks on one
// with a raise request. Between fork and exit the child makes only
// async-signal-safe calls (the test process has threads).
class Stranger
{
public:
    enum Role
    {
        listens,
        listensNeverTakes, // its queue full after one connection
        bindsOnly,
        knocks,
        floods // connects and closes on every name, over and over, until let go
    };
    static bool possible() { return ::geteuid() == 0; }

    Stranger(const std::vector<std::string>& names, Role role)
    {
        std::vector<std::pair<sockaddr_un, socklen_t>> addresses;
        for (const auto& name : names)
        {
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.data(), name.size());
            addresses.emplace_back(address, (socklen_t) (offsetof(sockaddr_un, sun_path) + 1 + name.size()));
        }
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0)
            return;
        child = ::fork();
        if (child == 0)
        {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            char report = 'x';
            if (::syscall(SYS_setresgid, nobody, nobody, nobody) == 0 && ::syscall(SYS_setresuid, nobody, nobody, nobody) == 0)
            {
                report = 'h';
                if (role == floods)
                {
                    bool reported = false;
                    for (pollfd letGo = { toChild[0], POLLIN, 0 }; ::poll(&letGo, 1, 0) == 0;)
                    {
                        for (const auto& [address, length] : addresses)
                        {
                            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                            ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
                            ::close(fd);
                        }
                        if (!reported)
                            reported = ::write(fromChild[1], &report, 1) == 1;
                    }
                    ::_exit(0);
                }
                for (const auto& [address, length] : addresses)
                {
                    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
                    const auto* where = reinterpret_cast<const sockaddr*>(&address);
                    if (role == knocks)
                    {
                        // 'a' answered, 'c' closed unanswered. The guard may
                        // close a stranger's connection before its request is
                        // sent, so a failed send counts as closed too.
                        report = 'x';
                        char answer = 0;
                        if (::connect(fd, where, length) == 0)
                        {
                            [[maybe_unused]] const auto request = ::send(fd, "R", 1, MSG_NOSIGNAL);
                            report = ::recv(fd, &answer, 1, 0) == 1 ? 'a' : 'c';
                        }
                    }
                    else if (::bind(fd, where, length) != 0
                             || (role != bindsOnly && ::listen(fd, role == listens ? 4096 : 0) != 0))
                        report = 'x';
                }
            }
            [[maybe_unused]] const auto sent = ::write(fromChild[1], &report, 1);
            char until;
            [[maybe_unused]] const auto read = ::read(toChild[0], &until, 1); // until the parent lets go
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        control = toChild[1];
        reports = fromChild[0];
    }

    // What the child reported: 'h' holding its names, 'a'/'c' after knocking,
    // 'x' something failed. Waits for it (the message loop runs meanwhile).
    char report()
    {
        char byte = 0;
        pumpUntil([&] {
            pollfd ready = { reports, POLLIN, 0 };
            return ::poll(&ready, 1, 0) == 1 && ::read(reports, &byte, 1) >= 0;
        });
        return byte;
    }

    ~Stranger()
    {
        if (child <= 0)
            return;
        ::close(control);
        ::close(reports);
        ::waitpid(child, nullptr, 0);
    }

private:
    pid_t child = -1;
    int control = -1, reports = -1;
};

struct TempFolder
{
    TempFolder()
    {
        root = makeTemporaryFolder("norva-guard");
        root.createDirectory();
    }
    ~TempFolder() { root.deleteRecursively(); }
    juce::File root;
};

// Every entry under a folder (names, kinds, modes), to show the guard made nothing there.
std::string listing(const juce::File& folder)
{
    std::string text;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories
                                                                              | juce::File::ignoreHiddenFiles))
    {
        struct stat status;
        ::lstat(entry.getFile().getFullPathName().toRawUTF8(), &status);
        text += entry.getFile().getRelativePathFrom(folder).toStdString() + " " + std::to_string(status.st_mode) + "\n";
    }
    return text;
}

// A second guard asks the first to raise its window; the first answers from
// the message loop once `answer` is called (its window up), counting raises.
Guard::Raise askAndAnswer(Guard& first, Guard& second, int& raised)
{
    auto asked = std::async(std::launch::async, [&second] { return second.askToRaise(); });
    first.answer([&raised] { ++raised; });
    EXPECT_TRUE(pumpUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return asked.get();
}

Guard::Raise askAndAnswer(Guard& first, Guard& second)
{
    static int raised = 0;
    return askAndAnswer(first, second, raised);
}

TEST(SingleInstance, SecondStartDuringStartUpWaitsAndRaisesTheFirst)
{
    TempFolder temp;
    const auto settings = temp.root.getChildFile("Norva V.settings");
    Guard first, second;
    ASSERT_EQ(first.claim(settings), Guard::Claim::first);
    // The first has not answered yet (still starting up): the second waits.
    ASSERT_EQ(second.claim(settings), Guard::Claim::another);
    int raised = 0;
    EXPECT_EQ(askAndAnswer(first, second, raised), Guard::Raise::raised);
    EXPECT_EQ(raised, 1);
    // Once up, later starts are answered at once.
    Guard third;
    ASSERT_EQ(third.claim(settings), Guard::Claim::another);
    auto asked = std::async(std::launch::async, [&third] { return third.askToRaise(); });
    EXPECT_TRUE(pumpUntil([&] { return asked.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(asked.get(), Guard::Raise::raised);
    EXPECT_EQ(raised, 2);
}

TEST(SingleInstance, OneFileByAnyPathIsOneGuardAndTwoFilesAreTwo)
{
    TempFolder temp;
    const auto config = temp.root.getChildFile("config");
    const auto dotfiles = temp.root.getChildFile("dotfiles");
    config.createDirectory();
    dotfiles.createDirectory();
    ASSERT_TRUE(config.createSymbolicLink(temp.root.getChildFile("config-link"), true));
    dotfiles.getChildFile("norva.settings").replaceWithText("x");
    ASSERT_TRUE(dotfiles.getChildFile("norva.settings").createSymbolicLink(config.getChildFile("Linked.settings"), true));
    ASSERT_TRUE(dotfiles.getChildFile("later.settings").createSymbolicLink(config.getChildFile("Dangling.settings"), true));
    const auto root = temp.root.getFullPathName().toStdString();
    struct Pair
    {
        std::string a, b;
        bool same;
    };
    const Pair pairs[] = {
        { root + "/config/Norva V.settings", root + "/config-link/Norva V.settings", true },
        { root + "/config/Norva V.settings", root + "/config/./sub/../Norva V.settings", true },
        { root + "/config/Norva V.settings", root + "//config///Norva V.settings", true },
        { root + "/config/Linked.settings", root + "/dotfiles/norva.settings", true },
        { root + "/config/Dangling.settings", root + "/dotfiles/later.settings", true },
        { root + "/config/Norva V.settings", root + "/missing/../config/Norva V.settings", true },
        { root + "/config/Norva V.settings", root + "/config/Norva V.settings2", false },
        { root + "/config/Norva V.settings", root + "/dotfiles/Norva V.settings", false },
    };
    for (const auto& pair : pairs)
    {
        SCOPED_TRACE(pair.a + " | " + pair.b);
        Guard a, b;
        ASSERT_EQ(a.claim(juce::File(pair.a)), Guard::Claim::first);
        EXPECT_EQ(b.claim(juce::File(pair.b)), pair.same ? Guard::Claim::another : Guard::Claim::first);
    }
}

TEST(SingleInstance, HoldsForAPathFarLongerThanASocketAddress)
{
    TempFolder temp;
    auto folder = temp.root;
    for (int i = 0; i < 4; ++i)
        folder = folder.getChildFile(juce::String::repeatedString("h", 100));
    ASSERT_TRUE(folder.getChildFile(".config").createDirectory());
    const auto settings = folder.getChildFile(".config/Norva V.settings");
    ASSERT_GT(settings.getFullPathName().length(), 400);
    Guard first, second;
    ASSERT_EQ(first.claim(settings), Guard::Claim::first);
    ASSERT_EQ(second.claim(settings), Guard::Claim::another);
    EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
}

TEST(SingleInstance, StartsAtTheSameInstantLeaveExactlyOneFirst)
{
    TempFolder temp;
    const auto settings = temp.root.getChildFile("Norva V.settings");
    constexpr int copies = 8;
    struct Neighbour
    {
        const char* name;
        bool all;
        Stranger::Role role;
    };
    const Neighbour neighbours[] = {
        { "nobody else", false, Stranger::listens },
        { "another user listens on the first name", false, Stranger::listens },
        { "another user connects and closes on every name", true, Stranger::floods },
    };
    for (const auto& neighbour : neighbours)
    {
        SCOPED_TRACE(neighbour.name);
        std::unique_ptr<Stranger> stranger;
        if (&neighbour != &neighbours[0])
        {
            if (!Stranger::possible())
                continue;
            auto series = Guard::names(::geteuid(), Guard::key(settings));
            if (!neighbour.all)
                series.resize(1);
            stranger = std::make_unique<Stranger>(series, neighbour.role);
            ASSERT_EQ(stranger->report(), 'h');
        }
        for (int round = 0; round < 20; ++round)
        {
            std::vector<std::unique_ptr<Guard>> guards;
            for (int i = 0; i < copies; ++i)
                guards.push_back(std::make_unique<Guard>());
            std::atomic<int> ready{ 0 };
            std::vector<std::future<Guard::Claim>> claims;
            for (auto& guard : guards)
                claims.push_back(std::async(std::launch::async, [&, g = guard.get()] {
                    ++ready;
                    while (ready.load() < copies)
                        std::this_thread::yield();
                    return g->claim(settings);
                }));
            int firsts = 0, others = 0;
            Guard* first = nullptr;
            for (size_t i = 0; i < claims.size(); ++i)
            {
                const auto result = claims[i].get();
                firsts += result == Guard::Claim::first;
                others += result == Guard::Claim::another;
                if (result == Guard::Claim::first)
                    first = guards[i].get();
            }
            ASSERT_EQ(firsts, 1) << "round " << round;
            ASSERT_EQ(others, copies - 1) << "round " << round;
            // Every waiting start reaches the one that runs.
            if (round % 5 != 0)
                continue;
            for (auto& guard : guards)
            {
                if (guard.get() != first)
                {
                    ASSERT_EQ(askAndAnswer(*first, *guard), Guard::Raise::raised) << "round " << round;
                }
            }
        }
    }
}

TEST(SingleInstance, AFirstCopyThatEndsLeavesTheFileToTheWaitingStart)
{
    TempFolder temp;
    const auto settings = temp.root.getChildFile("Norva V.settings");
    auto first = std::make_unique<Guard>();
    Guard second;
    ASSERT_EQ(first->claim(settings), Guard::Claim::first);
    ASSERT_EQ(second.claim(settings), Guard::Claim::another);
    auto asked = std::async(std::launch::async, [&second] { return second.askToRaise(); });
    first = nullptr; // ends during its start-up, before it answers
    EXPECT_EQ(asked.get(), Guard::Raise::holderEnded);
    EXPECT_EQ(second.claim(settings), Guard::Claim::first);
}

TEST(SingleInstance, NamesCarryTheUserAndTheFile)
{
    TempFolder temp;
    const auto a = temp.root.getChildFile("Norva V.settings");
    const auto b = temp.root.getChildFile("Other.settings");
    const auto mine = Guard::names(::geteuid(), Guard::key(a));
    const auto theirs = Guard::names(::geteuid() + 1, Guard::key(a));
    ASSERT_EQ(mine.size(), 8u);
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(std::find(theirs.begin(), theirs.end(), mine[i]), theirs.end());
    EXPECT_NE(Guard::key(a), Guard::key(b));
    // The folder's inode, not its path: moved, it is the same folder.
    const auto sub = temp.root.getChildFile("sub");
    ASSERT_TRUE(sub.createDirectory());
    const auto before = Guard::key(sub.getChildFile("Norva V.settings"));
    ASSERT_TRUE(sub.moveFileTo(temp.root.getChildFile("moved")));
    EXPECT_EQ(Guard::key(temp.root.getChildFile("moved/Norva V.settings")), before);
}

// Sets an environment variable for a scope (unset: nullptr).
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : variable(name)
    {
        if (const char* old = std::getenv(name))
            previous = old;
        value != nullptr ? ::setenv(name, value, 1) : ::unsetenv(name);
    }
    ~ScopedEnvironment() { previous.has_value() ? ::setenv(variable, previous->c_str(), 1) : ::unsetenv(variable); }

private:
    const char* variable;
    std::optional<std::string> previous;
};

bool isPrivate(const std::string& folder)
{
    struct stat status;
    return ::stat(folder.c_str(), &status) == 0 && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

// The places a guard of its own looks in: a runtime root and a temporary
// folder under the test's folder, so that a case can make, remove or spoil
// them.
struct Places
{
    explicit Places(const juce::File& root)
        : runUser(root.getChildFile("run")), tmp(root.getChildFile("tmp")),
          own(tmp.getChildFile("norva-v-" + juce::String((int) ::geteuid())))
    {
        runUser.createDirectory();
        tmp.createDirectory();
        ::chmod(tmp.getFullPathName().toRawUTF8(), 01777);
    }
    Guard::Places places() const
    {
        return { runUser.getFullPathName().toStdString(), tmp.getFullPathName().toStdString() };
    }
    juce::File runUser, tmp, own;
};

juce::File privateFolder(const juce::File& folder)
{
    folder.createDirectory();
    ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
    return folder;
}

TEST(SingleInstance, EveryLockIsAFileOnlyThisUserCanReach)
{
    TempFolder temp;
    const Places where(temp.root);
    const auto runtime = privateFolder(temp.root.getChildFile("runtime"));
    const auto open = temp.root.getChildFile("open");
    ASSERT_TRUE(open.createDirectory());
    ::chmod(open.getFullPathName().toRawUTF8(), 0755);
    const auto config = temp.root.getChildFile("config");
    const auto settings = config.getChildFile("Norva V.settings");
    struct Case
    {
        const char* name;
        const char* runtimeFolder; // $XDG_RUNTIME_DIR
        bool inIt;                 // a lock goes there too
    };
    const std::string runtimePath = runtime.getFullPathName().toStdString();
    const std::string openPath = open.getFullPathName().toStdString();
    const Case cases[] = {
        { "a private runtime folder", runtimePath.c_str(), true },
        { "a runtime folder others can enter", openPath.c_str(), false },
        { "a relative runtime folder", "runtime", false },
        { "no runtime folder", nullptr, false },
    };
    const auto beside = Guard::canonicalPath(config.getFullPathName().toStdString()) + "/.Norva V.settings.lock";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedEnvironment xdg("XDG_RUNTIME_DIR", c.runtimeFolder);
        Guard first(where.places()), second(where.places());
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        EXPECT_TRUE(config.isDirectory()) << "the missing settings folder was not made";
        EXPECT_EQ(first.lockFile(), beside) << "the lock beside the settings file decides";
        // Beside the file, then for the folder's key and for the path's: in
        // the own folder under /tmp, and in the runtime folder.
        const auto& locks = first.lockFiles();
        ASSERT_EQ(locks.size(), c.inIt ? 5u : 3u);
        const auto places = c.inIt ? std::vector<std::string>{ where.own.getFullPathName().toStdString(), runtimePath }
                                   : std::vector<std::string>{ where.own.getFullPathName().toStdString() };
        for (size_t i = 1; i < locks.size(); ++i)
            EXPECT_EQ(locks[i].substr(0, locks[i].rfind('/')), places[(i - 1) % places.size()]) << locks[i];
        EXPECT_TRUE(isPrivate(where.own.getFullPathName().toStdString()));
        for (const auto& lock : locks)
        {
            struct stat status;
            ASSERT_EQ(::lstat(lock.c_str(), &status), 0) << lock;
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_uid, ::geteuid());
            EXPECT_EQ(status.st_mode & 0777, 0600u);
            EXPECT_NE(lock.substr(0, lock.rfind('/')), openPath);
        }
        EXPECT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(second.lockFile(), beside);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
    }
}

// Two starts with the same settings file, each in an environment of its
// own, and what changes between them (what a logout and a new login do to a
// copy started with nohup): always one copy.
TEST(SingleInstance, TheSettingsFileAloneDecidesWhateverTheEnvironment)
{
    enum Runtime
    {
        xdgA,      // $XDG_RUNTIME_DIR names folder A
        xdgB,      // ... folder B
        standard,  // unset; <run>/<uid> is there
        none,      // unset; no <run>/<uid>
    };
    enum Between
    {
        nothing,
        standardAppears,   // <run>/<uid> made after the first start
        runtimeRemade,     // the first start's runtime folder removed and made again
        standardRemoved,   // <run>/<uid> removed
    };
    enum Settings
    {
        writable,
        noLockBeside,     // nothing can be made beside the settings file
        nothingOfOurOwn,  // ... nor in the own temporary folder: a socket name decides
    };
    struct Case
    {
        const char* name;
        Runtime first;
        Between between;
        Runtime second;
        Settings settingsFolder;
    };
    const Case cases[] = {
        { "XDG set, then unset without <run>/<uid>", xdgA, nothing, none, writable },
        { "XDG set, then unset with <run>/<uid>", xdgA, nothing, standard, writable },
        { "two different runtime folders", xdgA, nothing, xdgB, writable },
        { "<run>/<uid> absent, then appears", none, standardAppears, standard, writable },
        { "<run>/<uid> present, then removed", standard, standardRemoved, none, writable },
        { "XDG's folder removed and made again", xdgA, runtimeRemade, xdgA, writable },
        { "<run>/<uid> removed and made again", standard, runtimeRemade, standard, writable },
        { "no lock beside: XDG set, then unset", xdgA, nothing, none, noLockBeside },
        { "no lock beside: two runtime folders", xdgA, nothing, xdgB, noLockBeside },
        { "no lock beside: runtime folder made again", xdgA, runtimeRemade, xdgA, noLockBeside },
        { "nothing of our own: XDG set, then unset", xdgA, nothing, none, nothingOfOurOwn },
        { "nothing of our own: runtime folder made again", standard, runtimeRemade, standard, nothingOfOurOwn },
    };
    int index = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const Places where(temp.root);
        const auto a = temp.root.getChildFile("runtime-a"), b = temp.root.getChildFile("runtime-b");
        const auto standardFolder = where.runUser.getChildFile(juce::String((int) ::geteuid()));
        privateFolder(a);
        privateFolder(b);
        const auto apply = [&](Runtime r) {
            const juce::File folder = r == xdgA ? a : r == xdgB ? b : juce::File();
            if (folder != juce::File())
                ::setenv("XDG_RUNTIME_DIR", folder.getFullPathName().toRawUTF8(), 1);
            else
                ::unsetenv("XDG_RUNTIME_DIR");
            if (r == standard)
                privateFolder(standardFolder);
            if (r == none)
                standardFolder.deleteRecursively();
        };
        ScopedEnvironment keep("XDG_RUNTIME_DIR", nullptr);
        const auto config = temp.root.getChildFile("config" + juce::String(index++));
        ASSERT_TRUE(config.createDirectory());
        const auto settings = config.getChildFile("Norva V.settings");
        if (c.settingsFolder != writable)
        {
                ASSERT_TRUE(config.getChildFile(".Norva V.settings.lock").createDirectory());
        }
        if (c.settingsFolder == nothingOfOurOwn)
        {
                ASSERT_TRUE(where.own.replaceWithText("not a folder"));
        }

        apply(c.first);
        Guard first(where.places());
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        switch (c.between)
        {
            case nothing: break;
            case standardAppears: privateFolder(standardFolder); break;
            case standardRemoved: standardFolder.deleteRecursively(); break;
            case runtimeRemade:
            {
                const auto folder = c.first == standard ? standardFolder : a;
                ASSERT_TRUE(folder.deleteRecursively());
                privateFolder(folder);
                break;
            }
        }
        apply(c.second);
        Guard second(where.places());
        ASSERT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
    }
}

// No lock file can be made (nothing beside the settings file, the own
// temporary folder another user's or a link), and another user holds the
// socket name that would stand in for one: every start is refused rather
// than run unguarded.
TEST(SingleInstance, WithoutALockOfItsOwnAStartIsRefusedNotRunUnguarded)
{
    TempFolder temp;
    const Places where(temp.root);
    const auto config = temp.root.getChildFile("config");
    ASSERT_TRUE(config.createDirectory());
    ASSERT_TRUE(config.getChildFile(".Norva V.settings.lock").createDirectory());
    const auto settings = config.getChildFile("Norva V.settings");
    const auto elsewhere = temp.root.getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    ASSERT_TRUE(elsewhere.createSymbolicLink(where.own, true));
    const auto before = listing(elsewhere);
    {
        Guard first(where.places()), second(where.places());
        ASSERT_EQ(first.claim(settings), Guard::Claim::first) << "the socket name stands in";
        EXPECT_TRUE(first.lockFile().empty());
        ASSERT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
    }
    EXPECT_EQ(listing(elsewhere), before) << "the guard wrote through the link";
    if (!Stranger::possible())
        GTEST_SKIP() << "another user's process needs root to make";
    Stranger squatter({ Guard::names(::geteuid(), Guard::key(settings))[0] }, Stranger::listens);
    ASSERT_EQ(squatter.report(), 'h');
    Guard first(where.places()), second(where.places());
    EXPECT_EQ(first.claim(settings), Guard::Claim::refused);
    EXPECT_FALSE(first.reason().isEmpty());
    EXPECT_EQ(second.claim(settings), Guard::Claim::refused);
}

// What lies where a lock goes, or where the own temporary folder goes (a
// link to a bait folder, a dangling link into it, a FIFO, a folder): a
// start neither hangs, nor follows it, nor changes it, and two starts make
// one copy. The lock beside the settings file cannot be made, so that the
// others count.
TEST(SingleInstance, HoldsWhateverTheFolderHolds)
{
    struct Thing
    {
        const char* name;
        std::function<void(const std::string& path, const juce::File& bait)> make;
    };
    const Thing things[] = {
        { "a link to a file",
          [](const std::string& path, const juce::File& bait) {
              bait.getChildFile("file").replaceWithText("keep");
              ASSERT_EQ(::symlink(bait.getChildFile("file").getFullPathName().toRawUTF8(), path.c_str()), 0);
          } },
        { "a dangling link",
          [](const std::string& path, const juce::File& bait) {
              ASSERT_EQ(::symlink(bait.getChildFile("missing").getFullPathName().toRawUTF8(), path.c_str()), 0);
          } },
        { "a link to a folder",
          [](const std::string& path, const juce::File& bait) {
              ASSERT_EQ(::symlink(bait.getFullPathName().toRawUTF8(), path.c_str()), 0);
          } },
        { "a FIFO", [](const std::string& path, const juce::File&) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); } },
        { "a folder open to others",
          [](const std::string& path, const juce::File&) {
              ASSERT_EQ(::mkdir(path.c_str(), 0777), 0);
              ::chmod(path.c_str(), 0777);
          } },
    };
    enum Place
    {
        ownFolder,   // /tmp/norva-v-<uid>
        ownLock,     // the lock in it
        runtimeLock, // the lock in the runtime folder
    };
    for (const auto place : { ownFolder, ownLock, runtimeLock })
        for (const auto& thing : things)
        {
            SCOPED_TRACE(std::string(thing.name) + " at place " + std::to_string(place));
            TempFolder temp;
            const Places where(temp.root);
            const auto runtime = privateFolder(temp.root.getChildFile("runtime"));
            ScopedEnvironment xdg("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8());
            const auto bait = temp.root.getChildFile("bait");
            ASSERT_TRUE(bait.createDirectory());
            const auto config = temp.root.getChildFile("config");
            ASSERT_TRUE(config.createDirectory());
            ASSERT_TRUE(config.getChildFile(".Norva V.settings.lock").createDirectory());
            const auto settings = config.getChildFile("Norva V.settings");
            const auto lockName = "norva-v." + Guard::key(settings) + ".lock";
            if (place == ownLock)
                privateFolder(where.own);
            const std::string path = place == ownFolder ? where.own.getFullPathName().toStdString()
                                     : place == ownLock ? where.own.getFullPathName().toStdString() + "/" + lockName
                                                        : runtime.getFullPathName().toStdString() + "/" + lockName;
            thing.make(path, bait);
            struct stat before, after;
            ASSERT_EQ(::lstat(path.c_str(), &before), 0);
            const auto baitBefore = listing(bait);
            Guard first(where.places()), second(where.places());
            ASSERT_EQ(first.claim(settings), Guard::Claim::first);
            for (const auto& lock : first.lockFiles())
                EXPECT_NE(lock, path);
            ASSERT_EQ(second.claim(settings), Guard::Claim::another);
            EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
            ASSERT_EQ(::lstat(path.c_str(), &after), 0);
            EXPECT_EQ(before.st_mode, after.st_mode);
            EXPECT_EQ(before.st_ino, after.st_ino);
            EXPECT_EQ(listing(bait), baitBefore) << "the guard reached through what lay there";
        }
}

// Whatever lies where the lock file goes, a start neither hangs nor follows
// it nor changes it, and two starts still make one copy.
TEST(SingleInstance, WhatLiesWhereTheLockGoesIsLeftAlone)
{
    TempFolder temp;
    ScopedEnvironment xdg("XDG_RUNTIME_DIR", nullptr);
    struct Thing
    {
        const char* name;
        std::function<void(const std::string& path)> make;
        bool needsRoot;
    };
    const auto target = temp.root.getChildFile("target");
    const Thing things[] = {
        { "a link to a file", [&](const std::string& path) { target.replaceWithText("keep");
              ASSERT_EQ(::symlink(target.getFullPathName().toRawUTF8(), path.c_str()), 0); }, false },
        { "a dangling link", [](const std::string& path) { ASSERT_EQ(::symlink("/nonexistent/norva", path.c_str()), 0); }, false },
        { "a FIFO", [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, false },
        { "a folder", [](const std::string& path) { ASSERT_EQ(::mkdir(path.c_str(), 0700), 0); }, false },
        { "another user's file",
          [](const std::string& path) {
              const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY, 0666);
              ASSERT_GE(fd, 0);
              ::close(fd);
              ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
              ::chmod(path.c_str(), 0666);
          },
          true },
    };
    int index = 0;
    for (const auto& thing : things)
    {
        SCOPED_TRACE(thing.name);
        if (thing.needsRoot && ::geteuid() != 0)
        {
            std::printf("[  SKIPPED ] case \"%s\": another user's file needs root to make\n", thing.name);
            continue;
        }
        const auto config = temp.root.getChildFile("config" + juce::String(index++));
        ASSERT_TRUE(config.createDirectory());
        const auto settings = config.getChildFile("Norva V.settings");
        const std::string beside = config.getFullPathName().toStdString() + "/.Norva V.settings.lock";
        thing.make(beside);
        struct stat before, after;
        ASSERT_EQ(::lstat(beside.c_str(), &before), 0);
        Guard first, second;
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        EXPECT_NE(first.lockFile(), beside);
        EXPECT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
        ASSERT_EQ(::lstat(beside.c_str(), &after), 0);
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_uid, after.st_uid);
        EXPECT_EQ(before.st_size, after.st_size);
    }
    EXPECT_EQ(target.loadFileAsString(), "keep");
}

TEST(SingleInstance, AnotherUserNeitherAnswersForUsNorKeepsUsFromRunning)
{
    if (!Stranger::possible())
        GTEST_SKIP() << "another user's process needs root to make";
    TempFolder temp;
    const auto settings = temp.root.getChildFile("Norva V.settings");
    const auto series = Guard::names(::geteuid(), Guard::key(settings));

    // Another user's own copy, on its own names: ours runs beside it.
    {
        Stranger theirs({ Guard::names(nobody, Guard::key(settings))[0] }, Stranger::listens);
        ASSERT_EQ(theirs.report(), 'h');
        Guard first;
        EXPECT_EQ(first.claim(settings), Guard::Claim::first);
    }
    // Listening on our first name: the guard takes the next one, and a
    // second start finds it there, not at the stranger's.
    {
        Stranger squatter({ series[0] }, Stranger::listens);
        ASSERT_EQ(squatter.report(), 'h');
        Guard first, second;
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        ASSERT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
    }
    // The stranger lets go of our first name while a copy of ours runs on the
    // next one: a later start binds the first name and still finds that copy.
    {
        auto squatter = std::make_unique<Stranger>(std::vector<std::string>{ series[0] }, Stranger::listens);
        ASSERT_EQ(squatter->report(), 'h');
        Guard first, second;
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        squatter = nullptr;
        ASSERT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
        Guard third;
        EXPECT_EQ(third.claim(settings), Guard::Claim::another) << "the name let go stays free for the next start";
    }
    // Bound without listening (no credentials to read): passed over after a
    // short patience. Listening with a queue that fills: passed over too.
    for (const auto role : { Stranger::bindsOnly, Stranger::listensNeverTakes })
    {
        Stranger squatter({ series[0] }, role);
        ASSERT_EQ(squatter.report(), 'h');
        Guard first, second, third;
        EXPECT_EQ(first.claim(settings), Guard::Claim::first);
        EXPECT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(third.claim(settings), Guard::Claim::another);
    }
    // Every name taken: the lock still keeps a second start out; it cannot
    // reach the running copy and says so within the patience.
    for (const auto role : { Stranger::listens, Stranger::bindsOnly })
    {
        Stranger squatter(series, role);
        ASSERT_EQ(squatter.report(), 'h');
        Guard first, second;
        EXPECT_EQ(first.claim(settings), Guard::Claim::first);
        EXPECT_EQ(second.claim(settings), Guard::Claim::another);
        first.answer([] {});
        EXPECT_EQ(second.askToRaise(), Guard::Raise::noAnswer);
    }
}

TEST(SingleInstance, AStrangerCannotRaiseTheWindow)
{
    if (!Stranger::possible())
        GTEST_SKIP() << "another user's process needs root to make";
    TempFolder temp;
    const auto settings = temp.root.getChildFile("Norva V.settings");
    Guard first;
    ASSERT_EQ(first.claim(settings), Guard::Claim::first);
    int raised = 0;
    first.answer([&raised] { ++raised; });
    Stranger knocker({ Guard::names(::geteuid(), Guard::key(settings))[0] }, Stranger::knocks);
    EXPECT_EQ(knocker.report(), 'c') << "another user's request was answered";
    EXPECT_EQ(raised, 0);
}
} // namespace

// The lock beside the settings file cannot be taken (a folder, a dangling
// link, another user's file stands there), or could not when the first copy
// started, and each start is guarded another way: the first by a /tmp of
// its own (or by the socket name alone), the second by another /tmp (a
// private one, as a service has) or by the lock made meanwhile. Every start
// asks the socket name whatever lock it took: one copy.
TEST(SingleInstance, StartsGuardedEachItsOwnWayStillMakeOneCopy)
{
    enum Blocker
    {
        folder,
        danglingLink,
        anotherUsersFile, // as a run as root with the user's HOME leaves it
    };
    struct Case
    {
        const char* name;
        Blocker blocker;
        bool firstHasNoTemp;    // the first start's own /tmp folder is another's: the socket name guards it
        bool removedInBetween;  // the blocker goes before the second start, which takes the lock beside
    };
    const Case cases[] = {
        { "a folder; two private /tmp", folder, false, false },
        { "a dangling link; two private /tmp", danglingLink, false, false },
        { "another user's file; two private /tmp", anotherUsersFile, false, false },
        { "a folder; the first guarded by its name, the second takes the lock made meanwhile", folder, true, true },
        { "a folder; the first guarded by its /tmp, the second takes the lock made meanwhile", folder, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.blocker == anotherUsersFile && !Stranger::possible())
        {
            std::printf("skipped: %s (another user's file needs root)\n", c.name);
            continue;
        }
        TempFolder temp;
        const auto config = temp.root.getChildFile("config");
        ASSERT_TRUE(config.createDirectory());
        const auto settings = config.getChildFile("Norva V.settings");
        const auto lock = config.getChildFile(".Norva V.settings.lock");
        const auto path = lock.getFullPathName().toStdString();
        switch (c.blocker)
        {
            case folder: ASSERT_TRUE(lock.createDirectory()); break;
            case danglingLink: ASSERT_EQ(::symlink(temp.root.getChildFile("missing").getFullPathName().toRawUTF8(), path.c_str()), 0); break;
            case anotherUsersFile:
                ASSERT_TRUE(lock.replaceWithText(""));
                ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
                ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
                break;
        }
        const Places one(temp.root.getChildFile("one")), two(temp.root.getChildFile("two"));
        if (c.firstHasNoTemp)
        {
            ASSERT_TRUE(one.own.replaceWithText("not a folder"));
        }
        Guard first(one.places());
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        EXPECT_TRUE(first.doubt().isEmpty()) << "the socket name is this copy's: sure";
        if (c.removedInBetween)
        {
            ASSERT_TRUE(lock.deleteRecursively());
        }
        Guard second(two.places());
        ASSERT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
        if (c.blocker == danglingLink)
        {
            EXPECT_FALSE(temp.root.getChildFile("missing").exists()) << "the lock was made at the link's end";
        }
    }
}

// Another user holds the socket name: a copy of ours on a later name of the
// series is still found, and a copy without the lock beside the settings
// file runs but says that it cannot be sure and what stands in the way.
TEST(SingleInstance, WithTheNameHeldByAnotherUserACopyWithoutTheLockBesideSaysItCannotBeSure)
{
    if (!Stranger::possible())
        GTEST_SKIP() << "another user's process needs root to make";
    TempFolder temp;
    const auto config = temp.root.getChildFile("config");
    ASSERT_TRUE(config.createDirectory());
    const auto settings = config.getChildFile("Norva V.settings");
    Stranger squatter({ Guard::names(::geteuid(), Guard::key(settings))[0] }, Stranger::listens);
    ASSERT_EQ(squatter.report(), 'h');
    const Places one(temp.root.getChildFile("one")), two(temp.root.getChildFile("two"));
    {
        Guard first(one.places()), second(two.places());
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        EXPECT_TRUE(first.doubt().isEmpty()) << "the lock beside the settings file is held: sure";
        ASSERT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
    }
    const auto lock = config.getChildFile(".Norva V.settings.lock");
    ASSERT_TRUE(lock.deleteFile());
    ASSERT_TRUE(lock.createDirectory());
    Guard first(one.places()), second(two.places());
    ASSERT_EQ(first.claim(settings), Guard::Claim::first);
    EXPECT_TRUE(first.doubt().what.contains(lock.getFullPathName() + " is a folder")) << first.doubt().what;
    EXPECT_TRUE(first.doubt().remedy.startsWith("Remove it")) << first.doubt().remedy;
    EXPECT_EQ(first.doubt().cause, "another user of this computer holds the name that would stand in for it");
    // A second start with a /tmp of its own finds the first on the next name.
    ASSERT_EQ(second.claim(settings), Guard::Claim::another);
    EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
}

// The settings folder is a link that leads nowhere (a drive not mounted):
// nothing is made at its end, and two starts still make one copy.
TEST(SingleInstance, MakesNothingAtTheEndOfALinkThatLeadsNowhere)
{
    TempFolder temp;
    const auto drive = temp.root.getChildFile("media/usb/dotfiles/config");
    const auto config = temp.root.getChildFile("config");
    ASSERT_TRUE(drive.createSymbolicLink(config, true));
    const auto settings = config.getChildFile("Norva V.settings");
    const Places where(temp.root.getChildFile("places"));
    Guard first(where.places()), second(where.places());
    ASSERT_EQ(first.claim(settings), Guard::Claim::first);
    EXPECT_FALSE(temp.root.getChildFile("media").exists()) << "the guard made the folders at the link's end";
    ASSERT_EQ(second.claim(settings), Guard::Claim::another);
    EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
}

// The settings folder changes under a running copy: a drive mounted at the
// end of the folder's link, the folder replaced by a copy of itself, the
// link pointed to another folder (which the running copy follows). A later
// start, in the same /tmp or in a private one (a service's), meets the first.
// A start that came before the first followed the folder runs, and the first
// learns of it at its next look (and then leaves the file to it).
TEST(SingleInstance, AFolderChangedUnderTheFirstCopyStillMeetsIt)
{
    enum Change
    {
        mounted,
        replacedByCopy,
        relinked,
        relinkedBeforeItFollows,
    };
    const char* names[] = { "the drive mounted", "the folder replaced by a copy", "the link pointed elsewhere",
                            "the link pointed elsewhere, a start before the first follows" };
    for (const auto change : { mounted, replacedByCopy, relinked, relinkedBeforeItFollows })
        for (const bool privateTmp : { false, true })
        {
            SCOPED_TRACE(std::string(names[change]) + (privateTmp ? ", a private /tmp" : ""));
            TempFolder temp;
            const auto config = temp.root.getChildFile("config");
            const auto drive = temp.root.getChildFile("drive/config");
            const auto other = temp.root.getChildFile("other/config");
            const auto settings = config.getChildFile("Norva V.settings");
            if (change == replacedByCopy)
            {
                ASSERT_TRUE(config.createDirectory());
                ASSERT_TRUE(settings.replaceWithText("the user's"));
            }
            else
            {
                if (change != mounted)
                {
                    ASSERT_TRUE(drive.createDirectory());
                }
                ASSERT_TRUE(drive.createSymbolicLink(config, true));
            }
            const Places one(temp.root.getChildFile("one")), two(temp.root.getChildFile("two"));
            Guard first(one.places());
            ASSERT_EQ(first.claim(settings), Guard::Claim::first);
            switch (change)
            {
                case mounted: ASSERT_TRUE(drive.createDirectory()); break;
                case replacedByCopy:
                {
                    const auto copy = temp.root.getChildFile("copy");
                    ASSERT_TRUE(config.copyDirectoryTo(copy));
                    ASSERT_TRUE(config.deleteRecursively());
                    ASSERT_TRUE(copy.moveFileTo(config));
                    break;
                }
                case relinked:
                case relinkedBeforeItFollows:
                    ASSERT_TRUE(other.createDirectory());
                    ASSERT_TRUE(config.deleteFile());
                    ASSERT_TRUE(other.createSymbolicLink(config, true));
                    break;
            }
            if (change == relinked)
            {
                EXPECT_FALSE(first.follow(settings)) << "no other copy holds the folder";
            }
            Guard second(privateTmp ? two.places() : one.places());
            if (change == relinkedBeforeItFollows)
            {
                ASSERT_EQ(second.claim(settings), Guard::Claim::first) << "nothing of the new folder was held";
                EXPECT_TRUE(first.follow(settings)) << "the first copy does not learn of the second";
                continue;
            }
            ASSERT_EQ(second.claim(settings), Guard::Claim::another);
            EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
            EXPECT_FALSE(first.follow(settings)) << "the first copy takes the second's look for another copy";
        }
}

// Fifty starts at once with no copy running: one is first; the others wait
// while it starts up (as many as its listener holds, the rest in its queue)
// and each raises it once it is up, none ends unanswered.
TEST(SingleInstance, FiftyStartsAtOnceAllFindTheFirst)
{
    TempFolder temp;
    const Places where(temp.root);
    const auto settings = temp.root.getChildFile("config/Norva V.settings");
    Guard first(where.places());
    ASSERT_EQ(first.claim(settings), Guard::Claim::first);
    constexpr int others = 49;
    std::atomic<int> waiting { 0 };
    std::vector<std::future<Guard::Raise>> asked;
    for (int i = 0; i < others; ++i)
        asked.push_back(std::async(std::launch::async, [&] {
            Guard start(where.places());
            if (start.claim(settings) != Guard::Claim::another)
                return Guard::Raise::holderEnded;
            ++waiting;
            return start.askToRaise();
        }));
    // The first holds as many requests as it takes before its window is up.
    EXPECT_TRUE(pumpUntil([&] { return waiting == others && first.heldRequests() == Guard::maxHeldRequests; }));
    int raised = 0;
    first.answer([&raised] { ++raised; });
    for (auto& a : asked)
    {
        EXPECT_TRUE(pumpUntil([&] { return a.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_EQ(a.get(), Guard::Raise::raised);
    }
    EXPECT_EQ(raised, others);
}

// The cause the doubt gives is the one found: the name held by another
// user's process that answers, or by one that never does.
TEST(SingleInstance, TheDoubtSaysWhyTheNameCannotStandIn)
{
    if (!Stranger::possible())
        GTEST_SKIP() << "another user's process needs root to make";
    struct Case
    {
        Stranger::Role role;
        const char* cause;
    };
    const Case cases[] = {
        { Stranger::listens, "another user of this computer holds the name that would stand in for it" },
        { Stranger::bindsOnly, "the name that would stand in for it is held by a process that does not answer" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.cause);
        TempFolder temp;
        const auto config = temp.root.getChildFile("config");
        ASSERT_TRUE(config.createDirectory());
        ASSERT_TRUE(config.getChildFile(".Norva V.settings.lock").createDirectory());
        const auto settings = config.getChildFile("Norva V.settings");
        Stranger squatter({ Guard::names(::geteuid(), Guard::key(settings))[0] }, c.role);
        ASSERT_EQ(squatter.report(), 'h');
        const Places where(temp.root.getChildFile("places"));
        Guard first(where.places());
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        EXPECT_EQ(first.doubt().cause, juce::String(c.cause));
    }
}
