// A save ended at any of its steps (the process gone, as by SIGKILL, the OOM
// killer or the alarm after a quit signal): the next start finds this run's
// file or the previous one at the settings file's place, every other file
// kept byte for byte and named, and says nothing false. A generated table:
// a forked child starts, saves and ends just before its k-th step (a rename,
// a link, an unlink, a write, a flush), or half way through a write, for
// every k until the save completes; on the exchange path, where the file
// system refuses renameat2's flags, and where the place cannot be replaced
// (a bind-mounted file), with and without another program's file there.
// This binary stands between the program and the C library for those calls
// (see the shim below); nothing else of the program's is changed.
#include "savedfiles/saved_files_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace saved_files_test;

namespace shim
{
// Set in a child before its save; the parent never arms it.
std::atomic<bool> armed{ false };
int calls = 0;
int endAt = -1;        // the call before which the process ends
bool halfway = false;  // ... half way through it, when it is a write
bool refuseFlags = false;
std::string busyPlace; // renames onto it fail with EBUSY, as onto a mount point

enum : int
{
    endedCode = 86,  // the process ended at the chosen step
    notAWrite = 87,  // half way was asked of a step that is no write
    savedCode = 0,   // the save completed
    failedCode = 1,  // the save failed
    setupFailed = 2, // the child could not make its case
};

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

// Counts a step of the save; ends the process before the chosen one.
void step(bool isWrite = false)
{
    if (!armed.load(std::memory_order_relaxed))
        return;
    if (calls++ != endAt)
        return;
    if (halfway && !isWrite)
        ::_exit(notAWrite);
    if (!halfway)
        ::_exit(endedCode);
}

bool onBusyPlace(const char* to)
{
    return armed.load(std::memory_order_relaxed) && !busyPlace.empty() && busyPlace == to;
}
} // namespace shim

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto f = shim::real<int (*)(const char*, const char*)>("rename");
    shim::step();
    if (shim::onBusyPlace(to))
        return errno = EBUSY, -1;
    return f(from, to);
}

extern "C" int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) noexcept
{
    static const auto f = shim::real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    shim::step();
    if (shim::armed.load(std::memory_order_relaxed) && shim::refuseFlags && flags != 0)
        return errno = EINVAL, -1;
    if (shim::onBusyPlace(to))
        return errno = EBUSY, -1;
    return f(fromFd, from, toFd, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept
{
    static const auto f = shim::real<int (*)(const char*, const char*)>("link");
    shim::step();
    return f(from, to);
}

extern "C" int unlink(const char* path) noexcept
{
    static const auto f = shim::real<int (*)(const char*)>("unlink");
    shim::step();
    return f(path);
}

extern "C" int fsync(int fd)
{
    static const auto f = shim::real<int (*)(int)>("fsync");
    shim::step();
    return f(fd);
}

extern "C" int ftruncate(int fd, off_t size) noexcept
{
    static const auto f = shim::real<int (*)(int, off_t)>("ftruncate");
    shim::step();
    return f(fd, size);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto f = shim::real<ssize_t (*)(int, const void*, size_t)>("write");
    if (shim::armed.load(std::memory_order_relaxed) && shim::calls == shim::endAt && shim::halfway)
    {
        f(fd, data, size / 2);
        ::_exit(shim::endedCode);
    }
    shim::step(true);
    return f(fd, data, size);
}

namespace
{
enum class Path
{
    exchange, // renameat2 exchanges the files
    refused,  // the file system refuses renameat2's flags (NFS, some FUSE mounts)
    busy,     // the place cannot be replaced (a bind-mounted file)
};
enum class There
{
    previous, // the file an earlier run saved, read by this one
    another,  // another program's file, put there after the start
    nothing,  // a first save
};
const char* name(Path p)
{
    const char* names[] = { "exchange", "refused flags", "busy place" };
    return names[(int) p];
}
const char* name(There t)
{
    const char* names[] = { "the previous file", "another program's file", "nothing" };
    return names[(int) t];
}

juce::PropertiesFile::Options options(const juce::File& folder)
{
    auto o = appOptions(folder);
    o.millisecondsBeforeSaving = -1; // saved by the test alone, no timer
    return o;
}

juce::StringPairArray valuesMarked(const juce::String& mark)
{
    juce::StringPairArray values;
    values.set("audioSetup", "");
    values.set("shouldMuteInput", "1");
    values.set("usersMark", mark);
    return values;
}

juce::MemoryBlock fileMarked(const juce::String& mark)
{
    return NOESavedFiles::settingsFileText(valuesMarked(mark));
}

juce::MemoryBlock bytesOf(const juce::File& f)
{
    juce::MemoryBlock m;
    f.loadFileAsData(m);
    return m;
}

// Writes into the file that is there (as through a bind mount).
bool writeInto(const juce::File& f, const juce::MemoryBlock& bytes)
{
    const int fd = ::open(f.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = NOESavedFiles::writeAll(fd, bytes.getData(), bytes.getSize()) == 0;
    ::close(fd);
    return ok;
}

const juce::MemoryBlock previousBytes = fileMarked("saved by an earlier run");
const juce::MemoryBlock anotherBytes = fileMarked("another program's");
const juce::MemoryBlock thisRunsBytes = fileMarked("this run's");

// Another program writes the file as a sync tool does (a new file renamed
// over it), or into it where it cannot be replaced.
bool putAsAnotherProgram(const juce::File& place, bool inPlace)
{
    const auto next = place.getSiblingFile("next-from-another-program");
    if (!inPlace && next.replaceWithData(anotherBytes.getData(), anotherBytes.getSize())
        && ::rename(next.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()) == 0)
        return true;
    next.deleteFile();
    return writeInto(place, anotherBytes);
}

struct Case
{
    Path path;
    There there;
    int endAt;    // -1: the save runs to its end
    bool halfway;
};

// The run that saves, in a forked child: its start, another program's file
// (put after it), one change, the save ended as the case asks. Its exit
// status says how it went.
[[noreturn]] void runTheSave(const juce::File& folder, const Case& c)
{
    const auto place = folder.getChildFile("Norva V.settings");
    juce::ApplicationProperties properties;
    properties.setStorageParameters(options(folder));
    auto* settings = NOESettings::openUserSettings(properties, nullptr);
    if (settings == nullptr)
        ::_exit(shim::setupFailed);
    if (c.there == There::another && !putAsAnotherProgram(place, c.path == Path::busy))
        ::_exit(shim::setupFailed);
    if (c.there == There::nothing)
    {
        settings->setValue("audioSetup", "");
        settings->setValue("shouldMuteInput", "1");
    }
    settings->setValue("usersMark", "this run's");
    shim::refuseFlags = c.path == Path::refused;
    shim::busyPlace = c.path == Path::busy ? place.getFullPathName().toStdString() : std::string();
    shim::endAt = c.endAt;
    shim::halfway = c.halfway;
    shim::armed = true;
    const bool saved = NOESavedFiles::saveIfNeeded(*settings).wasOk();
    shim::armed = false;
    ::_exit(saved ? shim::savedCode : shim::failedCode);
}

int runInChild(const std::function<void()>& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
    {
        body();
        ::_exit(shim::setupFailed);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR)
    {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The next start, in this process: what it finds and says, checked. The
// failures as lines (none: all is well).
std::string checkTheNextStart(const juce::File& folder, There there)
{
    std::string failures;
    const auto fail = [&failures](const juce::String& s) { failures += s.toStdString() + "\n"; };
    NOESavedFiles::untoldLine(NOESavedFiles::untold()); // earlier cases' files are no part of this one
    const auto place = folder.getChildFile("Norva V.settings");
    juce::ApplicationProperties properties;
    properties.setStorageParameters(options(folder));
    std::optional<juce::File> kept;
    auto* settings = NOESettings::openUserSettings(properties, &kept);
    juce::StringArray notices;
    if (kept)
        notices.add(NOESavedFiles::stateUnreadable(NOESavedFiles::fileOf(*settings), *kept));
    if (const auto earlier = NOESavedFiles::untoldByEarlierStart(place); !earlier.isEmpty())
        notices.add(NOESavedFiles::setAsideByEarlierStart(earlier));
    const auto alert = NOESavedFiles::savedFilesAlert(notices);
    NOESavedFiles::told(alert.text);
    if (kept)
        fail("the start found a damaged file at the place");
    // At the place: this run's file or the previous one.
    const auto atPlace = bytesOf(place);
    const bool previousThere = atPlace == (there == There::another ? anotherBytes : previousBytes);
    if (!(atPlace == thisRunsBytes || previousThere || (there == There::nothing && !place.exists())))
        fail("at the place: " + (place.exists() ? atPlace.toString().quoted() : juce::String("nothing")));
    if (settings == nullptr || (place.exists() && settings->getValue("usersMark").isEmpty()))
        fail("the settings at the place were not read");
    // Beside it: only kept files, each named, each another program's bytes.
    bool anotherKept = false;
    for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
    {
        const auto n = f.getFileName();
        if (f == place)
            continue;
        if (n.startsWith(".Norva V.settings.unreadable-") && n.endsWith(".untold"))
            continue; // markers (checked below, by the alert naming their files)
        if (!n.startsWith("Norva V.settings.unreadable-"))
        {
            fail("left beside the place: " + n);
            continue;
        }
        if (bytesOf(f) != anotherBytes)
            fail("kept, but not another program's file: " + n + " holding " + bytesOf(f).toString().quoted());
        anotherKept = anotherKept || bytesOf(f) == anotherBytes;
        if (!NOESavedFiles::namesFile(alert.text, f))
            fail("kept and never named: " + n + "\nthe alert: " + alert.text);
    }
    if (there == There::another && atPlace != anotherBytes && !anotherKept)
        fail("another program's file is lost");
    // Nothing false: nothing damaged, a file not read only where one was kept.
    if (alert.text.containsIgnoreCase("damaged"))
        fail("a damaged file said: " + alert.text);
    if (!anotherKept && alert.text.isNotEmpty())
        fail("said with nothing kept: " + alert.text);
    if (anotherKept && alert.title != NOESavedFiles::keptTitle)
        fail("the title: " + alert.title);
    properties.closeFiles();
    return failures;
}

struct TableRun
{
    int cases = 0, ended = 0, failedCases = 0;
    std::string failures;
};

// Every step of the save ended, for one path and what stands there. Each
// case in a fresh folder under `root`.
void runTable(const juce::File& root, Path path, There there, TableRun& run,
              const std::function<bool(const juce::File&)>& makePlace = {})
{
    for (const bool halfway : { false, true })
        for (int k = 0; k < 400; ++k)
        {
            const auto folder = root.getChildFile(juce::String(name(path)).replaceCharacter(' ', '-') + "-"
                                                  + juce::String((int) there) + "-" + juce::String(k)
                                                  + (halfway ? "h" : ""));
            folder.deleteRecursively();
            folder.createDirectory();
            const auto place = folder.getChildFile("Norva V.settings");
            if (makePlace ? !makePlace(place) : (there != There::nothing && !place.replaceWithData(previousBytes.getData(), previousBytes.getSize())))
            {
                run.failures += "the case could not be made\n";
                return;
            }
            const Case c{ path, there, k, halfway };
            const int status = runInChild([&] { runTheSave(folder, c); });
            if (status == shim::notAWrite)
                continue;
            const bool completed = status == shim::savedCode;
            if (!completed && status != shim::endedCode)
            {
                run.failures += std::string(name(path)) + ", " + name(there) + ": the save "
                                + (status == shim::failedCode ? "failed" : "child ended " + std::to_string(status)) + "\n";
                ++run.failedCases;
                break;
            }
            ++run.cases;
            run.ended += completed ? 0 : 1;
            if (const auto f = checkTheNextStart(folder, there); !f.empty())
            {
                ++run.failedCases;
                run.failures += std::string(name(path)) + ", " + name(there) + ", ended "
                                + (halfway ? "half way through" : "before") + " step " + std::to_string(k) + ":\n" + f;
            }
            if (completed)
                break;
        }
}
} // namespace

// Where the place can be replaced: on the exchange path and where the flags
// are refused.
TEST(SavedFilesEnded, ASaveEndedAtAnyStepLosesNoFileAndSaysNothingFalse)
{
    TempFolder temp;
    for (const auto path : { Path::exchange, Path::refused, Path::busy })
        for (const auto there : { There::previous, There::another, There::nothing })
        {
            if (path == Path::busy && there == There::nothing)
                continue; // a mount point is never empty
            TableRun run;
            const auto makeBusy = [there](const juce::File& place) {
                return there == There::nothing || place.replaceWithData(previousBytes.getData(), previousBytes.getSize());
            };
            runTable(temp.getFile(), path, there, run, path == Path::busy ? std::function<bool(const juce::File&)>(makeBusy) : nullptr);
            SCOPED_TRACE(std::string(name(path)) + ", " + name(there));
            EXPECT_GT(run.ended, 2) << "too few steps ended";
            EXPECT_EQ(run.failures, "") << run.failedCases << " of " << run.cases << " cases failed";
            std::printf("%s, %s: %d cases, %d ended part way, %d failed\n", name(path), name(there), run.cases, run.ended,
                        run.failedCases);
        }
}

// The same end to end under a real bind mount, as root in a private mount
// namespace: the settings file is a mount point whose file lives elsewhere.
TEST(SavedFilesEnded, ABindMountedSettingsFileIsSavedInPlaceAndAnEndedSaveUndone)
{
    TempFolder temp;
    int reasonPipe[2];
    ASSERT_EQ(::pipe(reasonPipe), 0);
    const int status = runInChild([&] {
        ::close(reasonPipe[0]);
        const auto skip = [&](const char* what) {
            const std::string reason = std::string(what) + ": " + std::strerror(errno);
            (void) !::write(reasonPipe[1], reason.data(), reason.size());
            ::_exit(77);
        };
        if (::unshare(CLONE_NEWNS) != 0)
            skip("no private mount namespace (unshare)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip("the mounts cannot be made private");
        const auto host = temp.getFile().getChildFile("host");
        host.createDirectory();
        int n = 0;
        // Each case's settings file is the file of another folder (the host's), bound at the place.
        const auto bind = [&](const juce::File& place) {
            const auto source = host.getChildFile("settings-" + juce::String(n++));
            if (!source.replaceWithData(previousBytes.getData(), previousBytes.getSize()) || !place.create().wasOk())
                return false;
            if (::mount(source.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8(), nullptr, MS_BIND,
                        nullptr)
                != 0)
                skip("no bind mount");
            // A mount point cannot be replaced.
            const auto other = place.getSiblingFile("other");
            other.create();
            const bool busy = ::rename(other.getFullPathName().toRawUTF8(), place.getFullPathName().toRawUTF8()) != 0
                              && errno == EBUSY;
            other.deleteFile();
            return busy;
        };
        std::string failures;
        for (const auto there : { There::previous, There::another })
        {
            TableRun run;
            runTable(temp.getFile().getChildFile("mounted"), Path::exchange, there, run, bind);
            failures += run.failures;
            if (run.ended < 3)
                failures += "too few steps ended\n";
            std::printf("bind mount, %s: %d cases, %d ended part way, %d failed\n", name(there), run.cases, run.ended,
                        run.failedCases);
        }
        // The last save reached the host's file through the mount.
        const auto last = host.getChildFile("settings-" + juce::String(n - 1));
        if (bytesOf(last) != thisRunsBytes)
            failures += "the host's file does not hold the save: " + bytesOf(last).toString().toStdString() + "\n";
        std::fputs(failures.c_str(), stderr);
        std::fflush(nullptr);
        ::_exit(failures.empty() ? 0 : 1);
    });
    ::close(reasonPipe[1]);
    char reason[512] = {};
    (void) !::read(reasonPipe[0], reason, sizeof reason - 1);
    ::close(reasonPipe[0]);
    if (status == 77)
        GTEST_SKIP() << reason;
    EXPECT_EQ(status, 0) << "see the lines above";
}

// A folder named like the settings file is set aside as a folder and said to
// be one, with what to do, by the start that moved it and, when that run
// ended before its alert, by the next start; never as a damaged file.
TEST(SavedFilesEnded, AFolderAtThePlaceIsToldAsAFolder)
{
    TempFolder temp;
    const auto folder = temp.getFile();
    const auto place = folder.getChildFile("Norva V.settings");
    ASSERT_TRUE(place.createDirectory());
    ASSERT_TRUE(place.getChildFile("inside").replaceWithText("the user's"));
    const int status = runInChild([&] {
        juce::ApplicationProperties properties;
        properties.setStorageParameters(options(folder));
        std::optional<juce::File> kept;
        auto* settings = NOESettings::openUserSettings(properties, &kept);
        const auto said = kept ? NOESavedFiles::stateUnreadable(NOESavedFiles::fileOf(*settings), *kept) : juce::String();
        const auto alert = NOESavedFiles::savedFilesAlert({ said });
        const bool right = kept && kept->isDirectory()
                           && said.startsWith("A folder stood where the settings file belongs:\n" + place.getFullPathName())
                           && said.contains(kept->getFullPathName()) && !said.containsIgnoreCase("damaged")
                           && alert.title == NOESavedFiles::folderKeptTitle;
        if (!right)
            std::fprintf(stderr, "the start said (%s): %s\n", alert.title.toRawUTF8(), said.toRawUTF8());
        std::fflush(nullptr);
        ::_exit(right ? 0 : 1); // ended before its alert
    });
    ASSERT_EQ(status, 0);
    const auto keptFolders = keptFiles(folder, place.getFileName());
    ASSERT_EQ(keptFolders.size(), 1);
    EXPECT_EQ(keptFolders[0].getChildFile("inside").loadFileAsString(), "the user's");
    NOESavedFiles::untoldLine(NOESavedFiles::untold());
    const auto earlier = NOESavedFiles::untoldByEarlierStart(place);
    ASSERT_EQ(earlier.size(), 1);
    const auto said = NOESavedFiles::setAsideByEarlierStart(earlier);
    EXPECT_TRUE(said.startsWith("When Norva V last ran, it moved aside a folder that stood where its settings file "
                                "belongs"))
        << said;
    EXPECT_TRUE(NOESavedFiles::namesFile(said, keptFolders[0])) << said;
    EXPECT_FALSE(said.containsIgnoreCase("damaged")) << said;
    EXPECT_EQ(NOESavedFiles::savedFilesAlert({ said }).title, juce::String(NOESavedFiles::folderKeptTitle));
    const auto line = NOESavedFiles::untoldLine(earlier);
    EXPECT_TRUE(line.contains("a folder that stood where a settings file belongs was set aside")) << line;
    EXPECT_FALSE(line.containsIgnoreCase("damaged")) << line;
}
