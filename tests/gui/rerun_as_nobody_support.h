#pragma once
// Root ignores the file modes some tests are about: as root such a test runs
// again, whole, as the user nobody, in a fresh process. Not in a forked copy
// that goes on to use JUCE: a lock one of this process's threads held at the
// fork (the timer thread's) would never be released there.
// A checkout in a private folder (a clone under `mktemp -d`, /root) is out of
// nobody's reach: the test binary is then copied to a folder nobody can
// enter and run from there (it loads nothing else of the checkout's).
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rerun_as_nobody
{
enum : int
{
    couldNotRun = 127 // the child could not become nobody or start the binary
};

// The exit status of `binary` running the current test as nobody (0: it
// passed), couldNotRun, or -1 when no child could be made.
inline int runAsNobody(const std::string& binary)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr)
        return -1;
    const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    char* const argv[] = { const_cast<char*>(binary.c_str()), const_cast<char*>(filter.c_str()), nullptr };
    // No display: nobody cannot read the display's authority file, and these
    // tests draw nothing. Without DISPLAY JUCE would try ":0.0" itself (a
    // server there would be connected to, and its going away kill the test
    // at exit); a name with no display number opens nothing at once.
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XAUTHORITY=", 11) != 0)
            env.push_back(*e);
    static char noDisplay[] = "DISPLAY=norva-no-display";
    env.push_back(noDisplay);
    env.push_back(nullptr);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0)
    {
        // Nothing but system calls between the fork and the exec; the
        // working folder may be out of nobody's reach too.
        if (chdir("/") == 0 && setgroups(0, nullptr) == 0 && setresgid(65534, 65534, 65534) == 0
            && setresuid(65534, 65534, 65534) == 0)
            execve(binary.c_str(), argv, env.data());
        _exit(couldNotRun);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Whether nobody can reach and run `path`: every folder on the way can be
// entered by others, and the file read and run by them.
inline bool othersCanRun(const std::string& path)
{
    std::error_code error;
    for (auto p = std::filesystem::path(path); p.has_relative_path(); p = p.parent_path())
    {
        struct stat status;
        if (stat(p.c_str(), &status) != 0)
            return false;
        const mode_t needed = p == std::filesystem::path(path) ? (S_IROTH | S_IXOTH) : S_IXOTH;
        if ((status.st_mode & needed) != needed)
            return false;
    }
    return true;
}

// The current test run again as nobody: from where the binary lies when
// nobody can reach it there, else from a copy in a fresh folder of the
// temporary folder, removed afterwards. Returns as runAsNobody; `where`
// names the copy's folder when making it failed.
inline int currentTest(std::string& where)
{
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
        return -1;
    if (othersCanRun(self))
        return runAsNobody(self);
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = std::string(tmp != nullptr && *tmp == '/' ? tmp : "/tmp") + "/norva-rerun.XXXXXX";
    if (mkdtemp(folder.data()) == nullptr)
    {
        where = folder + " (" + std::strerror(errno) + ")";
        return couldNotRun;
    }
    where = folder;
    std::error_code error;
    const std::string copy = folder + "/" + std::filesystem::path(self).filename().string();
    int status = couldNotRun;
    if (chmod(folder.c_str(), 0755) == 0 && std::filesystem::copy_file(self, copy, error) && !error
        && chmod(copy.c_str(), 0755) == 0)
        status = runAsNobody(copy);
    std::filesystem::remove_all(folder, error);
    return status;
}
} // namespace rerun_as_nobody

// As root: runs the current test again as nobody, reports its outcome and
// returns from the test. Only a machine where nobody cannot run even the copy
// (a temporary folder mounted noexec, say) makes it a skip, saying why.
#define NORVA_RERUN_AS_NOBODY_WHEN_ROOT()                                                                      \
    do                                                                                                         \
    {                                                                                                          \
        if (geteuid() == 0)                                                                                    \
        {                                                                                                      \
            std::string copiedTo;                                                                              \
            const int status = rerun_as_nobody::currentTest(copiedTo);                                         \
            if (status == rerun_as_nobody::couldNotRun)                                                        \
                GTEST_SKIP() << "the user nobody cannot run the test binary"                                   \
                             << (copiedTo.empty() ? "" : ", even copied to ") << copiedTo;                     \
            ASSERT_EQ(status, 0) << "the test failed when run again as the user nobody (its output is above)"; \
            return;                                                                                            \
        }                                                                                                      \
    } while (false)
