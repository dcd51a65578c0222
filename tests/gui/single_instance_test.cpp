// The standalone's single-instance guard, in process: two guards on one
// settings file, whatever the state of its folder and the length of its
// path; starts at the same instant; a second start while the first still
// starts up; a first copy that ends meanwhile; another user who holds the
// names or knocks (a child process as the user nobody; only when the tests
// run as root).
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
        knocks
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

std::string canonical(const juce::File& file)
{
    return Guard::canonicalPath(file.getFullPathName().toStdString());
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

TEST(SingleInstance, HoldsWhateverTheFolderHolds)
{
    TempFolder temp;
    struct State
    {
        const char* name;
        std::function<void(const juce::File& folder)> make;
    };
    const State states[] = {
        { "a running.lock linked to a file",
          [&](const juce::File& folder) {
              temp.root.getChildFile("target").replaceWithText("keep");
              temp.root.getChildFile("target").createSymbolicLink(folder.getChildFile("running.lock"), true);
          } },
        { "a dangling running.lock",
          [](const juce::File& folder) {
              juce::File("/nonexistent/norva-lock").createSymbolicLink(folder.getChildFile("running.lock"), true);
          } },
        { "a running.lock that is a folder",
          [](const juce::File& folder) { folder.getChildFile("running.lock").createDirectory(); } },
        { "a stale running.socket file",
          [](const juce::File& folder) { folder.getChildFile("running.socket").replaceWithText(""); } },
        { "a read-only folder without a lock file",
          [](const juce::File& folder) { ::chmod(folder.getFullPathName().toRawUTF8(), 0555); } },
        { "a folder that is a dangling link",
          [&](const juce::File& folder) {
              folder.deleteRecursively();
              temp.root.getChildFile("gone").createSymbolicLink(folder, true);
          } },
    };
    int index = 0;
    for (const auto& state : states)
    {
        SCOPED_TRACE(state.name);
        const auto config = temp.root.getChildFile("config" + juce::String(index++));
        const auto folder = config.getChildFile("Norva V");
        folder.createDirectory();
        state.make(folder);
        const auto before = listing(temp.root);
        const auto settings = config.getChildFile("Norva V.settings");
        Guard first, second;
        ASSERT_EQ(first.claim(settings), Guard::Claim::first);
        ASSERT_EQ(second.claim(settings), Guard::Claim::another);
        EXPECT_EQ(askAndAnswer(first, second), Guard::Raise::raised);
        EXPECT_EQ(listing(temp.root), before) << "the guard changed something on disk";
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
    for (const bool firstNameTaken : { false, true })
    {
        SCOPED_TRACE(firstNameTaken ? "another user holds the first name" : "all names free");
        std::unique_ptr<Stranger> stranger;
        if (firstNameTaken)
        {
            if (!Stranger::possible())
                continue;
            stranger = std::make_unique<Stranger>(
                std::vector<std::string>{ Guard::names(::geteuid(), canonical(settings))[0] }, Stranger::listens);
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
            for (auto& claim : claims)
            {
                const auto result = claim.get();
                firsts += result == Guard::Claim::first;
                others += result == Guard::Claim::another;
            }
            ASSERT_EQ(firsts, 1) << "round " << round;
            ASSERT_EQ(others, copies - 1) << "round " << round;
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

TEST(SingleInstance, NamesCarryTheUser)
{
    const auto mine = Guard::names(::geteuid(), "/home/a/.config/Norva V.settings");
    const auto theirs = Guard::names(::geteuid() + 1, "/home/a/.config/Norva V.settings");
    ASSERT_EQ(mine.size(), 8u);
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_EQ(std::find(theirs.begin(), theirs.end(), mine[i]), theirs.end());
    EXPECT_NE(mine[0], Guard::names(::geteuid(), "/home/b/.config/Norva V.settings")[0]);
}

TEST(SingleInstance, AnotherUserNeitherAnswersForUsNorKeepsUsFromRunning)
{
    if (!Stranger::possible())
        GTEST_SKIP() << "another user's process needs root to make";
    TempFolder temp;
    const auto settings = temp.root.getChildFile("Norva V.settings");
    const auto series = Guard::names(::geteuid(), canonical(settings));

    // Another user's own copy, on its own names: ours runs beside it.
    {
        Stranger theirs({ Guard::names(nobody, canonical(settings))[0] }, Stranger::listens);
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
    // Every name taken: no guard, and why.
    {
        Stranger squatter(series, Stranger::listens);
        ASSERT_EQ(squatter.report(), 'h');
        Guard first;
        EXPECT_EQ(first.claim(settings), Guard::Claim::unguarded);
        EXPECT_TRUE(first.reason().contains("another user"));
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
    Stranger knocker({ Guard::names(::geteuid(), canonical(settings))[0] }, Stranger::knocks);
    EXPECT_EQ(knocker.report(), 'c') << "another user's request was answered";
    EXPECT_EQ(raised, 0);
}
} // namespace
