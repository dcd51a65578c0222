// The standalone's quit signals, in process: each one a desktop user or the
// session sends to end a program runs the quit on the message thread; the
// pairs the system sends (SIGTERM then SIGHUP at a logout, a hang-up twice)
// run it once and do not end the process; a SIGHUP ignored at start (nohup)
// stays ignored.
#include "app/QuitSignals.h"
#include "message_loop_support.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <initializer_list>
#include <thread>
#include <unistd.h>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
void runPendingMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

void (*currentAction(int signal))(int)
{
    struct sigaction action = {};
    sigaction(signal, nullptr, &action);
    return action.sa_handler;
}

// Installs the handlers, sends the signals, and returns how often the quit ran.
int quitsFor(std::initializer_list<int> signals)
{
    int quits = 0;
    EXPECT_TRUE(installQuitSignalHandlers([&quits] { ++quits; }));
    for (const int signal : signals)
        ::raise(signal);
    pumpUntil([&quits] { return quits > 0; });
    // Whatever else the signals asked for has come through the pipe by now.
    runPendingMessages();
    removeQuitSignalHandlers();
    ::alarm(0); // the grace period of a quit that here ends with the test
    return quits;
}

TEST(QuitSignals, EachQuitSignalRunsTheQuitOnce)
{
    for (const int signal : { SIGTERM, SIGHUP, SIGINT, SIGQUIT })
    {
        SCOPED_TRACE(strsignal(signal));
        EXPECT_EQ(quitsFor({ signal }), 1);
        EXPECT_EQ(currentAction(signal), SIG_DFL) << "the default action is not back after removal";
    }
}

TEST(QuitSignals, TheSystemsPairsLetTheQuitFinish)
{
    // A logout (SIGTERM then SIGHUP) and a closing terminal (SIGHUP, maybe twice):
    // this process is still here to count.
    EXPECT_EQ(quitsFor({ SIGTERM, SIGHUP }), 1);
    EXPECT_EQ(quitsFor({ SIGHUP, SIGHUP, SIGTERM }), 1);
}

TEST(QuitSignals, AHangUpIgnoredAtStartStaysIgnored)
{
    std::signal(SIGHUP, SIG_IGN); // as nohup starts a program
    int quits = 0;
    ASSERT_TRUE(installQuitSignalHandlers([&quits] { ++quits; }));
    EXPECT_EQ(currentAction(SIGHUP), SIG_IGN);
    ::raise(SIGHUP);
    runPendingMessages();
    EXPECT_EQ(quits, 0);
    removeQuitSignalHandlers();
    EXPECT_EQ(currentAction(SIGHUP), SIG_IGN);
    std::signal(SIGHUP, SIG_DFL);
}
} // namespace
