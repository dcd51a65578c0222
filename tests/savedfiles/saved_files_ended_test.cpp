// A save ended at any of its steps (the process gone, as by SIGKILL, the OOM
// killer or the alarm after a quit signal): the next start finds this run's
// file or the previous one at the settings file's place, every other file
// kept byte for byte and named, and says nothing false. A generated table:
// a forked child starts, saves and ends just before its k-th step (a rename,
// a link, an unlink, a write, a flush), or half way through a write, for
// every k until the save completes; on the exchange path, where the file
// system refuses renameat2's flags (with hard links and without), and where
// the place cannot be replaced (a bind-mounted file), with and without
// another program's file there, and with another program writing into the
// file between the ended run and the next start. The same table fails each
// step as a full disk or a used-up quota does (the old file stays until the
// new one replaces it), and has another program write the file just before
// each step (what it wrote is never lost unseen).
// This binary stands between the program and the C library for those calls
// (see the shim below); nothing else of the program's is changed.
#include "savedfiles/saved_files_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace saved_files_test;

namespace shim
{
// What the chosen step meets.
enum class Mode
{
    end,  // the process ends before it (or half way through a write)
    fail, // it fails as on a full disk (ENOSPC) or a used-up quota (EDQUOT)
    race, // another program writes the settings file just before it
};
// Set in a child before its save; the parent never arms it.
std::atomic<bool> armed{ false };
int calls = 0;
int at = -1;           // the chosen call
bool halfway = false;  // ... half way through it, when it is a write
Mode mode = Mode::end;
bool refuseFlags = false;
bool noLinks = false;  // link() fails with EPERM, as where the file system has no hard links
std::string busyPlace; // renames onto it fail with EBUSY, as onto a mount point
std::string place;     // the settings file (another program writes it)
std::string raceText;  // what another program writes there
bool reached = false;  // the chosen call came
bool unguardable = false; // the race came just before a step no save can guard

enum : int
{
    endedCode = 86,  // the process ended at the chosen step
    notAWrite = 87,  // half way was asked of a step that is no write
    savedCode = 0,   // the save completed
    failedCode = 1,  // the save failed
    setupFailed = 2, // the child could not make its case
    // Added to the saved or failed code:
    notReached = 16,  // the save made fewer calls than the chosen one
    unguarded = 32,   // another program wrote just before a step no save can guard
};

template <typename F>
F real(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

enum class Call
{
    rename,      // a plain rename
    renameFlags, // renameat2 with its flags
    link,
    unlink,
    fsync,
    ftruncate,
    write,
};

// Whether `fd` is open on the settings file itself (a write into the place).
bool isThePlace(int fd)
{
    struct stat open, there;
    return fd >= 0 && ::fstat(fd, &open) == 0 && ::stat(place.c_str(), &there) == 0 && open.st_dev == there.st_dev
           && open.st_ino == there.st_ino;
}

// Another program writes the place: a new file renamed over it, or into the
// file where it cannot be replaced. Through the C library itself.
void writeAsAnotherProgram(Call before, const char* to, int fd)
{
    static const auto realWrite = real<ssize_t (*)(int, const void*, size_t)>("write");
    static const auto realRename = real<int (*)(const char*, const char*)>("rename");
    // A plain rename onto the place, or a write into the file: nothing lets a
    // save see what comes just before it.
    unguardable = (before == Call::rename && to != nullptr && place == to)
                  || ((before == Call::write || before == Call::ftruncate) && isThePlace(fd));
    const auto writeTo = [](const std::string& path) {
        const int out = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || realWrite(out, raceText.data(), raceText.size()) != (ssize_t) raceText.size())
            ::_exit(setupFailed);
        ::close(out);
    };
    const auto next = place + ".from-another-program";
    if (!busyPlace.empty())
        writeTo(place);
    else if (writeTo(next), realRename(next.c_str(), place.c_str()) != 0)
    {
        // A mount point: written into.
        ::unlink(next.c_str());
        writeTo(place);
    }
}

// Counts a step of the save; at the chosen one, ends the process, lets
// another program write first, or returns the errno the call fails with
// (0: it goes on).
int step(Call call, const char* to = nullptr, int fd = -1)
{
    if (!armed.load(std::memory_order_relaxed))
        return 0;
    if (calls++ != at)
        return 0;
    reached = true;
    if (halfway && call != Call::write)
        ::_exit(notAWrite);
    switch (mode)
    {
        case Mode::end: ::_exit(endedCode);
        case Mode::race: writeAsAnotherProgram(call, to, fd); return 0;
        case Mode::fail:
            // What a full disk or quota refuses: a new name, bytes, their flush.
            if (call == Call::unlink || call == Call::ftruncate)
                return 0;
            return at % 2 == 0 ? ENOSPC : EDQUOT;
    }
    return 0;
}

bool onBusyPlace(const char* to)
{
    return armed.load(std::memory_order_relaxed) && !busyPlace.empty() && busyPlace == to;
}
} // namespace shim

extern "C" int rename(const char* from, const char* to) noexcept
{
    static const auto f = shim::real<int (*)(const char*, const char*)>("rename");
    if (const int e = shim::step(shim::Call::rename, to))
        return errno = e, -1;
    if (shim::onBusyPlace(to))
        return errno = EBUSY, -1;
    return f(from, to);
}

extern "C" int renameat2(int fromFd, const char* from, int toFd, const char* to, unsigned int flags) noexcept
{
    static const auto f = shim::real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    if (const int e = shim::step(flags != 0 ? shim::Call::renameFlags : shim::Call::rename, to))
        return errno = e, -1;
    if (shim::armed.load(std::memory_order_relaxed) && shim::refuseFlags && flags != 0)
        return errno = EINVAL, -1;
    if (shim::onBusyPlace(to))
        return errno = EBUSY, -1;
    return f(fromFd, from, toFd, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept
{
    static const auto f = shim::real<int (*)(const char*, const char*)>("link");
    if (const int e = shim::step(shim::Call::link, to))
        return errno = e, -1;
    if (shim::armed.load(std::memory_order_relaxed) && shim::noLinks)
        return errno = EPERM, -1;
    return f(from, to);
}

extern "C" int unlink(const char* path) noexcept
{
    static const auto f = shim::real<int (*)(const char*)>("unlink");
    shim::step(shim::Call::unlink);
    return f(path);
}

extern "C" int fsync(int fd)
{
    static const auto f = shim::real<int (*)(int)>("fsync");
    if (const int e = shim::step(shim::Call::fsync, nullptr, fd))
        return errno = e, -1;
    return f(fd);
}

extern "C" int ftruncate(int fd, off_t size) noexcept
{
    static const auto f = shim::real<int (*)(int, off_t)>("ftruncate");
    shim::step(shim::Call::ftruncate, nullptr, fd);
    return f(fd, size);
}

extern "C" ssize_t write(int fd, const void* data, size_t size)
{
    static const auto f = shim::real<ssize_t (*)(int, const void*, size_t)>("write");
    if (shim::armed.load(std::memory_order_relaxed) && shim::calls == shim::at && shim::halfway)
    {
        // Half the bytes reach the file, then the end or the full disk.
        ++shim::calls;
        shim::reached = true;
        f(fd, data, size / 2);
        if (shim::mode == shim::Mode::end)
            ::_exit(shim::endedCode);
        return errno = ENOSPC, -1;
    }
    if (const int e = shim::step(shim::Call::write, nullptr, fd))
        return errno = e, -1;
    return f(fd, data, size);
}

namespace
{
enum class Path
{
    exchange, // renameat2 exchanges the files
    refused,  // the file system refuses renameat2's flags (NFS, some FUSE mounts)
    refusedNoLinks, // ... and has no hard links (some FUSE mounts)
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
    const char* names[] = { "exchange", "refused flags", "refused flags, no links", "busy place" };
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
// What another program writes into the file after a run ended: 42 bytes, no settings file.
constexpr char betweenText[] = "another program's 42 bytes, written later\n";
static_assert(sizeof betweenText == 43);
const juce::MemoryBlock writtenBetween(betweenText, 42);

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

// What another program writes while a save runs.
const juce::MemoryBlock racedBytes = fileMarked("written by another program while the save ran");

struct Case
{
    Path path;
    There there;
    shim::Mode mode;
    int at;       // the chosen step
    bool halfway; // ... half way through it
};

// The run that saves, in a forked child: its start, another program's file
// (put after it), one change, the save meeting at the chosen step what the
// case asks. Its exit status says how it went.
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
    shim::refuseFlags = c.path == Path::refused || c.path == Path::refusedNoLinks;
    shim::noLinks = c.path == Path::refusedNoLinks;
    shim::place = place.getFullPathName().toStdString();
    shim::busyPlace = c.path == Path::busy ? shim::place : std::string();
    shim::raceText = racedBytes.toString().toStdString();
    shim::mode = c.mode;
    shim::at = c.at;
    shim::halfway = c.halfway;
    shim::armed = true;
    const bool saved = NOESavedFiles::saveIfNeeded(*settings).wasOk();
    shim::armed = false;
    ::_exit((saved ? shim::savedCode : shim::failedCode) + (shim::reached ? 0 : shim::notReached)
            + (shim::unguardable ? shim::unguarded : 0));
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

// The bytes of the files kept beside the place.
std::vector<juce::MemoryBlock> keptBytes(const juce::File& folder)
{
    std::vector<juce::MemoryBlock> kept;
    for (const auto& f : folder.findChildFiles(juce::File::findFiles, false, "Norva V.settings.unreadable-*"))
        kept.push_back(bytesOf(f));
    return kept;
}

// How a run's save went, and what came after it.
struct Outcome
{
    There there;
    bool between = false;    // another program wrote the 42 bytes into the file after the run
    bool raced = false;      // another program wrote the file while the save ran
    bool unguarded = false;  // ... just before a step no save can guard: that write may be lost, or
                             // mixed with the save's into a damaged file (then set aside as one)
    std::vector<juce::MemoryBlock> keptWhenEnded; // the files kept when the run ended
};

// The next start, in this process: what it finds and says, checked. The
// failures as lines (none: all is well).
std::string checkTheNextStart(const juce::File& folder, const Outcome& o)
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
    const auto atPlace = bytesOf(place);
    // The 42 bytes are no settings file: the start may find them damaged, and
    // say so, where they stand at the place (kept aside, or left there).
    const bool betweenDamaged = o.between && kept
                                && (*kept != juce::File() ? bytesOf(*kept) == writtenBetween : atPlace == writtenBetween);
    const bool mixed = o.unguarded && kept; // the other program's write and the save's, in one file
    if (kept && !betweenDamaged && !mixed)
        fail("the start found a damaged file at the place");
    // At the place: this run's file or the previous one (or what another
    // program wrote while the save ran, or since).
    const auto other = o.there == There::another ? anotherBytes : previousBytes;
    if (!(atPlace == thisRunsBytes || atPlace == other || (o.between && atPlace == writtenBetween)
          || (o.raced && atPlace == racedBytes)
          || ((o.there == There::nothing || o.between) && !place.exists()) || mixed))
        fail("at the place: " + (place.exists() ? atPlace.toString().quoted() : juce::String("nothing")));
    if (settings == nullptr
        || (place.exists() && atPlace != writtenBetween && !mixed && settings->getValue("usersMark").isEmpty()))
        fail("the settings at the place were not read");
    struct stat placeInfo;
    const bool placeThere = ::stat(place.getFullPathName().toRawUTF8(), &placeInfo) == 0;
    // Beside it: only kept files, each named, each bytes another program wrote.
    bool anotherKept = false, betweenKept = false, betweenKeptUnread = false, racedKept = false;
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
        const auto bytes = bytesOf(f);
        if (bytes != anotherBytes && !(o.between && bytes == writtenBetween) && !(o.raced && bytes == racedBytes)
            && !(mixed && *kept == f))
            fail("kept, but not another program's file: " + n + " holding " + bytes.toString().quoted());
        anotherKept = anotherKept || bytes == anotherBytes;
        racedKept = racedKept || (o.raced && bytes == racedBytes);
        if (o.between && bytes == writtenBetween)
        {
            betweenKept = true;
            betweenKeptUnread = betweenKeptUnread || !(kept && *kept == f);
        }
        if (!NOESavedFiles::namesFile(alert.text, f))
            fail("kept and never named: " + n + "\nthe alert: " + alert.text);
        // What the start reads is not also said to be set aside.
        if (struct stat info; placeThere && ::stat(f.getFullPathName().toRawUTF8(), &info) == 0
                              && info.st_dev == placeInfo.st_dev && info.st_ino == placeInfo.st_ino)
            fail("kept, and the very file at the place: " + n);
        else if (placeThere && bytes == atPlace)
            fail("kept, and the bytes at the place: " + n + " holding " + bytes.toString().quoted());
    }
    // Written over by the other program itself, later: it is that program's to lose.
    if (o.there == There::another && !o.between && !o.raced && atPlace != anotherBytes && !anotherKept)
        fail("another program's file is lost");
    if (o.between && atPlace != writtenBetween && !betweenKept)
        fail("what another program wrote since is lost");
    if (o.raced && !o.unguarded && !o.between && atPlace != racedBytes && !racedKept)
        fail("what another program wrote while the save ran is lost");
    const auto keptNow = keptBytes(folder);
    for (const auto& bytes : o.keptWhenEnded)
        if (bytes != atPlace && std::find(keptNow.begin(), keptNow.end(), bytes) == keptNow.end())
            fail("a file kept when the run ended is lost: " + bytes.toString().quoted());
    // Nothing false: nothing damaged but the 42 bytes, a file not read only where one was kept.
    if (alert.text.containsIgnoreCase("damaged") && !betweenDamaged && !mixed)
        fail("a damaged file said: " + alert.text);
    if (!anotherKept && !betweenKept && !racedKept && !betweenDamaged && !mixed && alert.text.isNotEmpty())
        fail("said with nothing kept: " + alert.text);
    if ((anotherKept || betweenKeptUnread || racedKept) && !mixed && alert.title != NOESavedFiles::keptTitle)
        fail("the title: " + alert.title);
    properties.closeFiles();
    return failures;
}

struct TableRun
{
    int cases = 0, ended = 0, failedSaves = 0, unguarded = 0, failedCases = 0;
    std::string failures;
};

// Every step of the save met as `mode` asks, for one path and what stands
// there (`between`: another program writes into the file after each run).
// Each case in a fresh folder under `root`.
void runTable(const juce::File& root, Path path, There there, shim::Mode mode, TableRun& run,
              const std::function<bool(const juce::File&)>& makePlace = {}, bool between = false)
{
    const char* modeNames[] = { "ended", "failed", "raced" };
    for (const bool halfway : { false, true })
    {
        if (halfway && mode == shim::Mode::race)
            continue;
        for (int k = 0; k < 400; ++k)
        {
            const auto folder = root.getChildFile(juce::String(name(path)).replaceCharacter(' ', '-') + "-"
                                                  + juce::String((int) there) + (between ? "-w" : "") + "-"
                                                  + modeNames[(int) mode] + "-" + juce::String(k) + (halfway ? "h" : ""));
            folder.deleteRecursively();
            folder.createDirectory();
            const auto place = folder.getChildFile("Norva V.settings");
            if (makePlace ? !makePlace(place) : (there != There::nothing && !place.replaceWithData(previousBytes.getData(), previousBytes.getSize())))
            {
                run.failures += "the case could not be made\n";
                return;
            }
            const Case c{ path, there, mode, k, halfway };
            const int status = runInChild([&] { runTheSave(folder, c); });
            if (status == shim::notAWrite)
                continue;
            const bool ended = status == shim::endedCode;
            const int code = ended ? 0 : status & ~(shim::notReached | shim::unguarded);
            const bool reached = ended || (status & shim::notReached) == 0;
            const auto what = std::string(name(path)) + ", " + name(there) + (between ? ", written since" : "") + ", "
                              + modeNames[(int) mode] + (halfway ? " half way through" : " before") + " step "
                              + std::to_string(k);
            // A save fails only where a step failed; where it did, the old file
            // stays (or what another program put there), else the new one is in place.
            if ((!ended && code != shim::savedCode && code != shim::failedCode)
                || (code == shim::failedCode && mode != shim::Mode::fail))
            {
                run.failures += what + ": the child ended " + std::to_string(status) + "\n";
                ++run.failedCases;
                break;
            }
            ++run.cases;
            run.ended += ended ? 1 : 0;
            run.failedSaves += !ended && code == shim::failedCode ? 1 : 0;
            const auto afterTheRun = bytesOf(place);
            const bool raced = mode == shim::Mode::race && reached;
            std::string failures;
            if (!ended && code == shim::failedCode && afterTheRun != (there == There::another ? anotherBytes : previousBytes)
                && !(there == There::nothing && !place.exists()))
                failures += "the save failed and the place holds " + afterTheRun.toString().quoted().toStdString() + "\n";
            const bool unguarded = (status & shim::unguarded) != 0 && !ended;
            if (!ended && code == shim::savedCode && afterTheRun != thisRunsBytes && !(raced && afterTheRun == racedBytes)
                && !unguarded)
                failures += "the save went through and the place holds " + afterTheRun.toString().quoted().toStdString() + "\n";
            run.unguarded += unguarded ? 1 : 0;
            Outcome o{ there, between, raced, unguarded, keptBytes(folder) };
            if (between && !writeInto(place, writtenBetween))
            {
                run.failures += "another program could not write\n";
                return;
            }
            failures += checkTheNextStart(folder, o);
            if (!failures.empty())
            {
                ++run.failedCases;
                run.failures += what + ":\n" + failures;
            }
            if (!reached)
                break;
        }
    }
}

// What a row of the table must show: enough steps met, every case sound.
void expectTheRow(shim::Mode mode, const TableRun& run, const std::string& row)
{
    if (mode == shim::Mode::end)
    {
        EXPECT_GT(run.ended, 2) << "too few steps ended";
    }
    if (mode == shim::Mode::fail)
    {
        EXPECT_GT(run.failedSaves, 2) << "too few saves failed";
    }
    EXPECT_GT(run.cases, 2) << "too few cases";
    EXPECT_EQ(run.failures, "") << run.failedCases << " of " << run.cases << " cases failed";
    std::printf("%s: %d cases, %d ended part way, %d saves failed, %d written unguarded, %d failed\n", row.c_str(),
                run.cases, run.ended, run.failedSaves, run.unguarded, run.failedCases);
}
} // namespace

// Every path (the exchange, the flags refused with hard links and without,
// a place that cannot be replaced) and what stands there, each step met as
// `mode` asks; where the place cannot be replaced, also with another program
// writing into the file after a run ended.
static void everyRow(shim::Mode mode)
{
    TempFolder temp;
    for (const auto path : { Path::exchange, Path::refused, Path::refusedNoLinks, Path::busy })
        for (const auto there : { There::previous, There::another, There::nothing })
            for (const bool between : { false, true })
            {
                if (path == Path::busy && there == There::nothing)
                    continue; // a mount point is never empty
                if (between && (path != Path::busy || mode != shim::Mode::end))
                    continue; // a file replaced since is the start's own judgement
                TableRun run;
                const auto makeBusy = [there](const juce::File& place) {
                    return there == There::nothing || place.replaceWithData(previousBytes.getData(), previousBytes.getSize());
                };
                runTable(temp.getFile(), path, there, mode, run,
                         path == Path::busy ? std::function<bool(const juce::File&)>(makeBusy) : nullptr, between);
                const auto row = std::string(name(path)) + ", " + name(there) + (between ? ", written since" : "");
                SCOPED_TRACE(row);
                expectTheRow(mode, run, row);
            }
}

// A save ended at any step (SIGKILL, the OOM killer, the alarm after a quit
// signal): the next start finds the settings, loses no file, says nothing false.
TEST(SavedFilesEnded, ASaveEndedAtAnyStepLosesNoFileAndSaysNothingFalse)
{
    everyRow(shim::Mode::end);
}

// A save whose write, flush or rename fails at any step (a full disk, a used-up
// quota): the old file stays until the new one replaces it, nothing else is lost.
TEST(SavedFilesEnded, ASaveFailingAtAnyStepKeepsTheOldFileUntilTheNewOneReplacesIt)
{
    everyRow(shim::Mode::fail);
}

// Another program writing the settings file just before any step of a save:
// what it wrote is at the place or kept aside and named, save where nothing
// lets a save see it (just before a plain rename onto the place, where the
// file system refuses the flags, or a write into the file itself: counted).
TEST(SavedFilesEnded, AnotherProgramWritingAtAnyStepOfASaveLosesNothingUnseen)
{
    everyRow(shim::Mode::race);
}

// Runs `body` in a forked child, as root in a private mount namespace, and
// checks the failures it returns (one a line); a skip with its reason where
// no such namespace can be made. `body` may end the child with `skip` too.
using Skip = std::function<void(const char* what)>;
void inPrivateMounts(const std::function<std::string(const Skip& skip)>& body)
{
    int reasonPipe[2];
    ASSERT_EQ(::pipe(reasonPipe), 0);
    const int status = runInChild([&] {
        ::close(reasonPipe[0]);
        const Skip skip = [&](const char* what) {
            const std::string reason = std::string(what) + ": " + std::strerror(errno);
            (void) !::write(reasonPipe[1], reason.data(), reason.size());
            ::_exit(77);
        };
        if (::unshare(CLONE_NEWNS) != 0)
            skip("no private mount namespace (unshare)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            skip("the mounts cannot be made private");
        const auto failures = body(skip);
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

// The same end to end under a real bind mount, as root in a private mount
// namespace: the settings file is a mount point whose file lives elsewhere.
static void everyRowUnderABindMount(shim::Mode mode)
{
    TempFolder temp;
    inPrivateMounts([&](const Skip& skip) {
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
        // The rows without another program's write last: the last save stays in the host's file.
        for (const bool between : { true, false })
            for (const auto there : { There::previous, There::another })
            {
                if (between && mode != shim::Mode::end)
                    continue;
                TableRun run;
                runTable(temp.getFile().getChildFile("mounted"), Path::exchange, there, mode, run, bind, between);
                failures += run.failures;
                if (mode == shim::Mode::end && run.ended < 3)
                    failures += "too few steps ended\n";
                if (mode == shim::Mode::fail && run.failedSaves < 3)
                    failures += "too few saves failed\n";
                std::printf("bind mount, %s%s: %d cases, %d ended part way, %d saves failed, %d written unguarded, "
                            "%d failed\n",
                            name(there), between ? ", written since" : "", run.cases, run.ended, run.failedSaves,
                            run.unguarded, run.failedCases);
            }
        // The last save reached the host's file through the mount.
        const auto last = host.getChildFile("settings-" + juce::String(n - 1));
        if (mode != shim::Mode::race && bytesOf(last) != thisRunsBytes)
            failures += "the host's file does not hold the save: " + bytesOf(last).toString().toStdString() + "\n";
        return failures;
    });
}

TEST(SavedFilesEnded, ABindMountedSettingsFileIsSavedInPlaceAndAnEndedSaveUndone)
{
    everyRowUnderABindMount(shim::Mode::end);
}

// A full disk at any step of a save into the mount point: the old bytes stay.
TEST(SavedFilesEnded, ASaveIntoABindMountedFileFailingAtAnyStepKeepsTheOldBytes)
{
    everyRowUnderABindMount(shim::Mode::fail);
}

// Another program writing into the mount point at any step of a save.
TEST(SavedFilesEnded, AnotherProgramWritingABindMountedFileAtAnyStepOfASaveLosesNothingUnseen)
{
    everyRowUnderABindMount(shim::Mode::race);
}

// A save that meets a read-only mount blames that mount, checked against the
// system's error and the mounts themselves: a settings file bind-mounted
// read-only (its folder can be written: the lock and the editor's settings
// are made there) is said to be one, not a read-only disk under its folder;
// a folder mounted read-only is that folder's disk. The remedy said works.
TEST(SavedFilesEnded, AReadOnlyMountIsBlamedForWhatItIs)
{
    TempFolder temp;
    inPrivateMounts([&](const Skip& skip) {
        std::string failures;
        const auto fail = [&failures](const juce::String& what, const juce::String& s) {
            failures += (what + ": " + s + "\n").toStdString();
        };
        struct Case
        {
            const char* what;
            bool fileMounted; // else the folder
        };
        int n = 0;
        for (const auto& c : { Case{ "the settings file bind-mounted read-only", true },
                               Case{ "the folder mounted read-only", false } })
        {
            const auto folder = temp.getFile().getChildFile("case-" + juce::String(n));
            const auto source = temp.getFile().getChildFile("host-" + juce::String(n++));
            folder.createDirectory();
            const auto place = folder.getChildFile("Norva V.settings");
            if (!source.replaceWithData(previousBytes.getData(), previousBytes.getSize())
                || !place.replaceWithData(previousBytes.getData(), previousBytes.getSize()))
                return std::string("the case could not be made\n");
            const auto mounted = c.fileMounted ? place : folder;
            const auto from = c.fileMounted ? source : folder;
            const auto at = mounted.getFullPathName().toRawUTF8();
            if (::mount(from.getFullPathName().toRawUTF8(), at, nullptr, MS_BIND, nullptr) != 0
                || ::mount(nullptr, at, nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                skip("no read-only bind mount");
            juce::ApplicationProperties properties;
            properties.setStorageParameters(options(folder));
            auto* settings = NOESettings::openUserSettings(properties, nullptr);
            settings->setValue("usersMark", "this run's");
            const auto result = NOESavedFiles::saveIfNeeded(*settings);
            const auto reason = result.getErrorMessage();
            // The system's own answer and the mounts as they are.
            struct statvfs onFile, onFolder;
            ::statvfs(place.getFullPathName().toRawUTF8(), &onFile);
            ::statvfs(folder.getFullPathName().toRawUTF8(), &onFolder);
            if (!result.failed() || !reason.endsWith(std::strerror(EROFS)))
                fail(c.what, "the save gave " + reason.quoted());
            if ((onFile.f_flag & ST_RDONLY) == 0 || ((onFolder.f_flag & ST_RDONLY) != 0) == c.fileMounted)
                fail(c.what, "the mounts are not as made");
            const auto said = NOESavedFiles::saveFailed(place, reason);
            const auto expected =
                c.fileMounted
                    ? place.getFullPathName() + " is mounted read-only on its own (a read-only bind mount of that "
                                                "file), while its folder " + folder.getFullPathName() + " can be written."
                    : folder.getFullPathName() + " is on a read-only disk.";
            if (!juce::StringArray::fromLines(said).contains(expected) || !said.contains("The earlier file is kept as it was."))
                fail(c.what, "said " + said.quoted());
            if (c.fileMounted && said.contains("disk"))
                fail(c.what, "a disk blamed: " + said.quoted());
            if (bytesOf(place) != previousBytes)
                fail(c.what, "the earlier file changed");
            for (const auto& f : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*"))
                if (f != place && !f.getFileName().startsWith(".Norva V.settings.lock"))
                    fail(c.what, "left beside it: " + f.getFileName());
            // What the alert says to do, done (its own command, pasted into a
            // shell, for the file's mount): the save goes through.
            const auto command = said.fromFirstOccurrenceOf("(as root: ", false, false)
                                     .upToFirstOccurrenceOf("), or remove", false, false);
            if (c.fileMounted ? command.isEmpty() || std::system(command.toRawUTF8()) != 0
                              : ::mount(nullptr, at, nullptr, MS_REMOUNT | MS_BIND, nullptr) != 0)
                fail(c.what, "the remount failed: " + command.quoted());
            else if (!NOESavedFiles::saveIfNeeded(*settings).wasOk() || bytesOf(place) != thisRunsBytes)
                fail(c.what, "the save after the remount: " + bytesOf(place).toString().quoted());
            settings->setNeedsToBeSaved(false);
            properties.closeFiles();
            ::umount(at);
        }
        return failures;
    });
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
