#pragma once
// Root ignores the file modes some tests are about: as root such a test runs
// again, whole, as the user nobody, in a fresh process. Not in a forked copy
// that goes on to use JUCE: a lock one of this process's threads held at the
// fork (the timer thread's) would never be released there.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rerun_as_nobody
{
enum : int
{
    couldNotRun = 127 // the child could not become nobody or start the binary
};

// The exit status of the current test run again as nobody (0: it passed),
// couldNotRun, or -1 when no child could be made.
inline int currentTest()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    char self[PATH_MAX] = {};
    if (info == nullptr || readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return -1;
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char* const argv[] = { self, const_cast<char*>(filter.c_str()), nullptr };
    // No display: nobody cannot read the display's authority file, and these
    // tests draw nothing.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XAUTHORITY=", 11) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        // Nothing but system calls between the fork and the exec.
        if (setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0 && setresuid(65534, 65534, 65534) == 0)
            execve(self, argv, env.data());
        _exit(couldNotRun);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
} // namespace rerun_as_nobody

// As root: runs the current test again as nobody, reports its outcome and
// returns from the test. A test binary nobody cannot reach is a skip.
#define NORVA_RERUN_AS_NOBODY_WHEN_ROOT()                                                                      \
    do                                                                                                         \
    {                                                                                                          \
        if (geteuid() == 0)                                                                                    \
        {                                                                                                      \
            const int status = rerun_as_nobody::currentTest();                                                 \
            if (status == rerun_as_nobody::couldNotRun)                                                        \
                GTEST_SKIP() << "the user nobody cannot run the test binary";                                  \
            ASSERT_EQ(status, 0) << "the test failed when run again as the user nobody (its output is above)"; \
            return;                                                                                            \
        }                                                                                                      \
    } while (false)
