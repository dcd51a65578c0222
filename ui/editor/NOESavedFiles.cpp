#include "ui/editor/NOESavedFiles.h"

#include "ui/editor/NOEEditorSettings.h"
#include "processor/StrictXmlRead.h"
#include "base/utf8.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <pwd.h>
#include <random>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NOESavedFiles
{
namespace
{
// Renames without ever replacing an existing entry.
bool renameNoReplace(const juce::File& from, const juce::File& to)
{
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(),
                    RENAME_NOREPLACE)
        == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: check, then rename.
    return !to.exists() && ::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
}

// A file that could not be read because of what stands in its path says so
// instead: the same words for the two files when a folder is in the way.
juce::String blockedSentence(const juce::File& file)
{
    const auto problem = pathProblem(file);
    if (problem.what.isEmpty())
        return settingsUnreachable(file);
    return problem.what + " So Norva V can neither read nor save its settings there, and starts from the defaults. "
           + problem.remedy + ", then start Norva V again.";
}

juce::String keptInPlaceCause(const juce::File& file);

juce::String keptSentence(const juce::File& file, const juce::File& kept)
{
    if (kept == juce::File())
    {
        const auto cause = keptInPlaceCause(file);
        return "The file could not be moved aside and is left as it is:\n" + file.getFullPathName() + "\n"
               + (cause.isNotEmpty() ? cause + ". " : juce::String())
               + "It is never written over; Norva V moves it aside at the first save that can.";
    }
    return "The file is kept unchanged as:\n" + kept.getFullPathName();
}

juce::String count(int n, const char* one, const char* many)
{
    return juce::String(n) + " " + (n == 1 ? one : many);
}

juce::Result errnoResult(const char* what)
{
    const int e = errno;
    return juce::Result::fail(juce::String(what) + ": " + juce::String(std::strerror(e)));
}

// Damaged files keepAside could not move, by full path, with the errno of
// the step that failed.
std::mutex keptInPlaceMutex;
std::map<juce::String, int>& keptInPlace()
{
    static std::map<juce::String, int> files;
    return files;
}

// Why a damaged file is left in place, in the user's words (no full stop), or nothing.
juce::String keptInPlaceCause(const juce::File& file)
{
    int error = 0;
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        const auto found = keptInPlace().find(file.getFullPathName());
        if (found == keptInPlace().end() || found->second == 0)
            return {};
        error = found->second;
    }
    return saveFailedCause(resolveLinks(file), std::strerror(error));
}

// Stand-ins for files that are not regular files, by the stand-in's full path.
std::map<juce::String, juce::File>& standIns()
{
    static std::map<juce::String, juce::File> files;
    return files;
}

bool existsOrIsLink(const juce::File& file)
{
    struct stat info;
    return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0;
}

// A save's temporary file: "<name>.saving-" and sixteen hex digits, eight
// random and eight that only this program computes from them and the name.
// A start removes no file that does not carry them: a user's
// "<name>.saving-backup" is the user's.
constexpr const char* temporarySuffix = ".saving-";

juce::String temporaryCheck(const juce::String& fileName, const juce::String& random)
{
    // 32-bit FNV-1a over a phrase of the program's own, the name and the random part.
    uint32_t h = 2166136261u;
    const juce::String text = "Norva V unfinished save\n" + fileName + "\n" + random;
    for (auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        h ^= (uint8_t) *p;
        h *= 16777619u;
    }
    return juce::String::toHexString((juce::int64) h).paddedLeft('0', 8);
}

bool isHex(const juce::String& s)
{
    return s.containsOnly("0123456789abcdef");
}
} // namespace

juce::String temporaryFileName(const juce::File& file, uint32_t random)
{
    const auto r = juce::String::toHexString((juce::int64) random).paddedLeft('0', 8);
    return file.getFileName() + temporarySuffix + r + temporaryCheck(file.getFileName(), r);
}

bool isTemporaryFileOf(const juce::File& candidate, const juce::File& file)
{
    const auto prefix = file.getFileName() + temporarySuffix;
    const auto name = candidate.getFileName();
    if (!name.startsWith(prefix) || name.length() != prefix.length() + 16)
        return false;
    const auto tail = name.substring(prefix.length());
    return isHex(tail) && tail.substring(8) == temporaryCheck(file.getFileName(), tail.substring(0, 8));
}

// Creates a new temporary file beside `path` (O_EXCL): its descriptor and
// name, or -1 with errno set.
static int createTemporaryFile(const std::string& path, std::string& name)
{
    const auto file = juce::File(juce::String::fromUTF8(path.c_str()));
    static std::mutex randomMutex;
    static std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        uint32_t r;
        {
            const std::lock_guard<std::mutex> lock(randomMutex);
            r = device();
        }
        name = path.substr(0, path.rfind('/') + 1) + temporaryFileName(file, r).toStdString();
        const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

namespace
{
constexpr const char* untoldSuffix = ".untold";

juce::File markerOf(const juce::File& kept)
{
    return kept.getSiblingFile("." + kept.getFileName() + untoldSuffix);
}

// Files set aside and not yet named to the user, by full path.
std::set<juce::String>& untoldFiles()
{
    static std::set<juce::String> files;
    return files;
}

// Of those, the ones set aside unread (not damaged), with their sentence.
std::map<juce::String, juce::String>& keptUnread()
{
    static std::map<juce::String, juce::String> files;
    return files;
}

// What a marker holds for a file set aside unread; a damaged file's is empty.
constexpr const char* unreadMark = "unread\n";

juce::File setAsideAs(const juce::File& file, juce::Time when, const char* mark);
} // namespace

juce::File setAside(const juce::File& file, juce::Time when)
{
    return setAsideAs(file, when, nullptr);
}

namespace
{
juce::File setAsideAs(const juce::File& file, juce::Time when, const char* mark)
{
    if (!file.exists())
        return {};
    const auto base = file.getFileName() + ".unreadable-" + when.formatted("%Y-%m-%d-%H%M%S");
    for (int n = 1; n < 1000; ++n)
    {
        const auto target = file.getSiblingFile(n == 1 ? base : base + "-" + juce::String(n));
        // The marker first: a kill between the two leaves a marker of nothing,
        // never a kept file nobody is told of. Without a marker (a full disk,
        // a name too long) the file stays where every start finds it again.
        const auto marker = markerOf(target);
        const int fd = ::open(marker.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
        {
            // Why it went (a later start's words); a marker left empty reads as damaged.
            if (mark != nullptr)
                writeAll(fd, mark, std::strlen(mark));
            ::close(fd);
        }
        else if (errno != EEXIST)
            return {};
        else if (struct stat info; existsOrIsLink(target) || ::lstat(marker.getFullPathName().toRawUTF8(), &info) != 0
                                   || !S_ISREG(info.st_mode))
            continue; // the name is taken (a marker left by a kill before its move serves this one)
        if (renameNoReplace(file, target))
        {
            const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
            untoldFiles().insert(target.getFullPathName());
            return target;
        }
        const int error = errno;
        const bool taken = existsOrIsLink(target);
        if (fd >= 0) // made for this move, which did not happen
            ::unlink(marker.getFullPathName().toRawUTF8());
        errno = error;
        if (!taken)
            return {}; // the rename failed for another reason (the folder is not writable)
    }
    errno = EEXIST;
    return {};
}
} // namespace

juce::Array<juce::File> untold()
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    juce::Array<juce::File> files;
    for (const auto& path : untoldFiles())
        files.add(juce::File(path));
    return files;
}

bool namesFile(const juce::String& text, const juce::File& file)
{
    return juce::StringArray::fromLines(text).contains(file.getFullPathName());
}

namespace
{
// Told: the file leaves the untold and its marker goes (where it can).
template <typename Named>
void markTold(Named&& named)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    for (auto i = untoldFiles().begin(); i != untoldFiles().end();)
    {
        if (!named(juce::File(*i)))
        {
            ++i;
            continue;
        }
        ::unlink(markerOf(juce::File(*i)).getFullPathName().toRawUTF8());
        keptUnread().erase(*i);
        i = untoldFiles().erase(i);
    }
}

// Whether a told file's marker will stay (its folder cannot be written):
// the next start names the file again.
bool markerStays(const juce::File& kept)
{
    const auto marker = markerOf(kept);
    return existsOrIsLink(marker)
           && ::access(marker.getParentDirectory().getFullPathName().toRawUTF8(), W_OK | X_OK) != 0;
}
} // namespace

void told(const juce::String& text)
{
    const auto lines = juce::StringArray::fromLines(text);
    markTold([&lines](const juce::File& kept) { return lines.contains(kept.getFullPathName()); });
}

SavedFilesAlert savedFilesAlert(const juce::StringArray& notices)
{
    juce::StringArray parts;
    for (const auto& notice : notices)
        if (notice.isNotEmpty())
            parts.addIfNotAlreadyThere(notice);
    // Every untold file is named, each once.
    const auto untoldNow = untold();
    for (const auto& kept : untoldNow)
        if (!namesFile(parts.joinIntoString("\n"), kept))
            parts.add(setAsideMeanwhile(kept));
    for (const auto& kept : untoldNow)
        if (markerStays(kept))
            parts.add(toldAgain(kept));
    if (parts.isEmpty())
        return {};
    const auto text = parts.joinIntoString("\n\n");
    bool leftInPlace = false;
    for (const auto& line : juce::StringArray::fromLines(text))
        leftInPlace = leftInPlace || (juce::File::isAbsolutePath(line) && isKeptInPlace(juce::File(line)));
    bool allDamaged = true;
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        for (const auto& kept : untoldNow)
            allDamaged = allDamaged && keptUnread().count(kept.getFullPathName()) == 0;
    }
    if (!untoldNow.isEmpty())
        return { allDamaged ? alertTitle : keptTitle, text };
    return { leftInPlace ? leftInPlaceTitle : notUsedTitle, text };
}

juce::Array<juce::File> untoldByEarlierStart(const juce::File& file)
{
    juce::Array<juce::File> found;
    juce::Array<juce::File> names{ file };
    names.addIfNotAlreadyThere(resolveLinks(file));
    for (const auto& f : names)
    {
        const auto folder = f.getParentDirectory();
        if (!folder.isDirectory())
            continue;
        const auto prefix = "." + f.getFileName() + ".unreadable-";
        for (const auto& marker : folder.findChildFiles(juce::File::findFiles, false,
                                                        prefix + "*" + untoldSuffix))
        {
            const auto name = marker.getFileName();
            const auto kept = folder.getChildFile(name.substring(1, name.length() - (int) std::strlen(untoldSuffix)));
            const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
            if (untoldFiles().count(kept.getFullPathName()))
                continue; // this run's own
            if (!existsOrIsLink(kept))
            {
                ::unlink(marker.getFullPathName().toRawUTF8()); // the move never happened, or the user took it
                continue;
            }
            untoldFiles().insert(kept.getFullPathName());
            if (marker.loadFileAsString() == unreadMark)
                keptUnread()[kept.getFullPathName()] =
                    "When Norva V last ran, it set aside a settings file that it had not read, before it saved "
                    "there, and ended before it could tell you. The file is kept unchanged as:\n"
                    + kept.getFullPathName();
            found.add(kept);
        }
    }
    found.sort();
    return found;
}

namespace
{
// The sentence of a file set aside unread; empty for a damaged one.
juce::String unreadSentence(const juce::File& kept)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    const auto found = keptUnread().find(kept.getFullPathName());
    return found != keptUnread().end() ? found->second : juce::String();
}
} // namespace

juce::String setAsideByEarlierStart(const juce::File& kept)
{
    return setAsideByEarlierStart(juce::Array<juce::File>{ kept });
}

juce::String setAsideByEarlierStart(const juce::Array<juce::File>& kept)
{
    // The unread ones each with their own words; the damaged ones in one list.
    juce::StringArray parts, damaged;
    for (const auto& k : kept)
    {
        if (auto unread = unreadSentence(k); unread.isNotEmpty())
            parts.add(unread);
        else
            damaged.add(k.getFullPathName());
    }
    if (damaged.size() == 1)
        parts.insert(0, "When Norva V last ran, it set a damaged file aside and ended before it could tell you. "
                        "The file is kept unchanged as:\n"
                        + damaged[0]);
    else if (damaged.size() > 1)
        parts.insert(0, "When Norva V last ran, it set " + juce::String(damaged.size())
                            + " damaged files aside and ended before it could tell you. They are kept unchanged as:\n"
                            + damaged.joinIntoString("\n"));
    return parts.joinIntoString("\n\n");
}

juce::String setAsideMeanwhile(const juce::File& kept)
{
    if (auto unread = unreadSentence(kept); unread.isNotEmpty())
        return unread;
    return "A damaged file was set aside. The file is kept unchanged as:\n" + kept.getFullPathName();
}

juce::String toldAgain(const juce::File& kept)
{
    const auto marker = markerOf(kept);
    const auto cause = saveProblem(marker, {});
    return "Norva V cannot remove its note that this file is yet to be named, so this alert comes again at every "
           "start:\n"
           + marker.getFullPathName() + "\n" + cause.what + " " + cause.remedy
           + "; the next start then names the file once more and removes the note.";
}

juce::String untoldLine(const juce::Array<juce::File>& kept)
{
    juce::StringArray damaged, unread;
    for (const auto& f : kept)
        (unreadSentence(f).isEmpty() ? damaged : unread).add(f.getFullPathName());
    markTold([&kept](const juce::File& f) { return kept.contains(f); });
    juce::StringArray parts;
    if (!damaged.isEmpty())
        parts.add("a damaged file was set aside and kept unchanged as " + damaged.joinIntoString(", "));
    if (!unread.isEmpty())
        parts.add("a settings file it had not read was set aside before a save and kept unchanged as "
                  + unread.joinIntoString(", "));
    return "Norva V: " + parts.joinIntoString("; ");
}

juce::File keepAside(const juce::File& file)
{
    // Through a link, the file it names goes aside in its own folder and the
    // link stays, so that later saves still reach the user's file.
    const auto target = resolveLinks(file);
    const auto kept = setAside(target);
    const int error = errno;
    if (kept == juce::File() && existsOrIsLink(target))
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        keptInPlace()[file.getFullPathName()] = error;
    }
    return kept;
}

std::set<juce::String>& blockedAtStart()
{
    static std::set<juce::String> files;
    return files;
}

std::set<juce::String>& heldElsewhere()
{
    static std::set<juce::String> files;
    return files;
}

void noteBlockedAtStart(const juce::File& file)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    blockedAtStart().insert(file.getFullPathName());
}

void noteHeldElsewhere(const juce::File& file)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    heldElsewhere().insert(file.getFullPathName());
}

namespace
{
// By the settings file's full path: what this run read or wrote there last,
// or nothing (an empty optional: the start could not look). No entry: a file
// the start never judged (it writes as before).
std::map<juce::String, std::optional<FileSeen>>& seenFiles()
{
    static std::map<juce::String, std::optional<FileSeen>> files;
    return files;
}

juce::uint64 bytesCheck(const void* data, size_t size)
{
    // 64-bit FNV-1a.
    juce::uint64 h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
    {
        h ^= static_cast<const uint8_t*>(data)[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

FileSeen seenFromStat(const struct stat& info)
{
    FileSeen seen;
    seen.present = true;
    seen.device = (juce::uint64) info.st_dev;
    seen.inode = (juce::uint64) info.st_ino;
    seen.size = (juce::int64) info.st_size;
    seen.modifiedNs = (juce::int64) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
    return seen;
}

// Whether the regular file at `path` (`info` its stat) is what `seen` holds:
// the same file as last seen, or one of the same bytes (a copy of it).
bool isAsSeen(const std::string& path, const struct stat& info, const FileSeen& seen)
{
    if (!seen.present)
        return false;
    const auto now = seenFromStat(info);
    if (now.device == seen.device && now.inode == seen.inode && now.size == seen.size
        && now.modifiedNs == seen.modifiedNs)
        return true;
    if (now.size != seen.size)
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    juce::MemoryBlock data((size_t) seen.size + 1);
    size_t got = 0;
    for (ssize_t n; got < data.getSize() && (n = ::read(fd, static_cast<char*>(data.getData()) + got, data.getSize() - got)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        got += (size_t) n;
    }
    ::close(fd);
    return (juce::int64) got == seen.size && bytesCheck(data.getData(), got) == seen.check;
}
} // namespace

FileSeen seenOf(int fd, const void* data, size_t size)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return {};
    auto seen = seenFromStat(info);
    seen.check = bytesCheck(data, size);
    return seen;
}

void noteSeen(const juce::File& file, const FileSeen& seen)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    seenFiles()[file.getFullPathName()] = seen;
}

void noteUnread(const juce::File& file)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    seenFiles()[file.getFullPathName()] = std::nullopt;
}

bool isKeptInPlace(const juce::File& file)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    return keptInPlace().count(file.getFullPathName()) != 0;
}

bool isSpecialFile(const juce::File& file)
{
    struct stat info;
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

juce::File standInFor(const juce::File& file)
{
    const auto standIn = file.getChildFile(file.getFileName());
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    standIns()[standIn.getFullPathName()] = file;
    return standIn;
}

juce::File fileOf(const juce::PropertiesFile& settings)
{
    const auto file = settings.getFile();
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    const auto found = standIns().find(file.getFullPathName());
    return found != standIns().end() ? found->second : file;
}

void removeStaleTemporaryFiles(const juce::File& file)
{
    juce::Array<juce::File> names { file };
    names.addIfNotAlreadyThere(resolveLinks(file));
    for (const auto& f : names)
    {
        const auto prefix = f.getFileName() + temporarySuffix;
        for (const auto& candidate :
             f.getParentDirectory().findChildFiles(juce::File::findFiles, false, prefix + "*"))
        {
            // Only a name this program made.
            if (!isTemporaryFileOf(candidate, f))
                continue;
            const auto path = candidate.getFullPathName();
            struct stat named, opened;
            if (::lstat(path.toRawUTF8(), &named) != 0 || !S_ISREG(named.st_mode) || named.st_uid != ::geteuid())
                continue;
            const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
            if (fd < 0)
                continue;
            // A save still running holds the lock; its writer being gone, the
            // lock is free.
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino
                && opened.st_dev == named.st_dev)
                ::unlink(path.toRawUTF8());
            ::close(fd);
        }
    }
}

juce::String stateUnreadable(const juce::File& file, const juce::File& kept)
{
    if (const auto blocked = kept == juce::File() ? blockedSentence(file) : juce::String(); blocked.isNotEmpty())
        return blocked;
    return "The saved state could not be read, so Norva V started with the factory bank. " + keptSentence(file, kept);
}

juce::String statePartlyRestored(const synth_state_restore_report_t& report, const juce::File& file,
                                 const juce::File& kept)
{
    juce::StringArray parts;
    if (report.patchesDropped > 0)
        parts.add(count(report.patchesDropped, "bank patch", "bank patches"));
    if (report.currentPatchDropped)
        parts.add("the edited patch");
    if (report.tuningsDropped)
        parts.add("the tunings");
    if (report.tuningsDamaged > 0)
        parts.add(count(report.tuningsDamaged, "tuning", "tunings"));
    if (report.mappingDropped)
        parts.add("the MIDI mapping");
    if (report.settingsDamaged > 0)
        parts.add(count(report.settingsDamaged, "setting", "settings"));
    return "Part of the saved state could not be restored (" + parts.joinIntoString(", ")
           + "); the rest was loaded. " + keptSentence(file, kept);
}

juce::String settingsUnreadable(const juce::File& file, const juce::File& kept)
{
    if (const auto blocked = kept == juce::File() ? blockedSentence(file) : juce::String(); blocked.isNotEmpty())
        return blocked;
    return "The settings file could not be read, so the settings start from their defaults. "
           + keptSentence(file, kept);
}

juce::String checkRestoredState(juce::PropertiesFile& settings,
                                const std::optional<synth_state_restore_report_t>& report,
                                const std::function<juce::String()>& restoredState)
{
    if (!settings.containsKey(stateKey))
        return {};
    auto r = report;
    if (!r)
    {
        // No restore seen (the value does not decode, or the wrapper has not
        // restored yet): the value is judged here on its own.
        r.emplace();
        juce::MemoryBlock data;
        if (NOESettings::decodeBase64Value(settings.getValue(stateKey), data) && data.getSize() > 0)
        {
            const auto defaults = std::make_unique<synth_document_t>();
            const auto scratch = std::make_unique<synth_document_t>();
            synth_state_load(data.getData(), (int) data.getSize(), *defaults, *scratch, &*r);
        }
    }
    if (r->complete())
        return {};
    const auto file = fileOf(settings);
    const auto kept = keepAside(file);
    // What stays in memory is what the next save writes: the state as
    // restored, or no state and none of the keys written only with it (the
    // window position), so that the file written is one the next start takes.
    if (restoredState)
    {
        settings.setValue(stateKey, restoredState());
        // At once: a crash before the next save would leave the next start
        // nothing but the factory bank.
        saveIfNeeded(settings);
    }
    else
        NOESettings::removeWithDependents(settings, NOESettings::standaloneKeys(), stateKey);
    if (r->read)
        return statePartlyRestored(*r, file, kept);
    return stateUnreadable(file, kept);
}

int writeAll(int fd, const void* data, size_t size)
{
    const auto* p = static_cast<const char*>(data);
    for (size_t left = size; left > 0;)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        p += n;
        left -= (size_t) n;
    }
    return 0;
}

juce::File resolveLinks(const juce::File& file)
{
    std::string path = file.getFullPathName().toStdString();
    bool linked = false;
    for (int hops = 0; hops < 40; ++hops)
    {
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
        if (n <= 0 || (size_t) n >= sizeof buffer)
            break;
        std::string next(buffer, (size_t) n);
        if (next.front() != '/')
            next = path.substr(0, path.rfind('/') + 1) + next;
        path = next;
        linked = true;
    }
    if (!linked)
        return file;
    // The folder as the system finds it (a ".." after a link goes where the link goes).
    const auto slash = path.rfind('/');
    const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
    if (char* real = ::realpath(folder.c_str(), nullptr))
    {
        path = std::string(real) + (std::strcmp(real, "/") == 0 ? "" : "/") + path.substr(slash + 1);
        std::free(real);
    }
    return juce::File(juce::String::fromUTF8(path.c_str()));
}

int writeFileAtomically(const juce::File& requested, const void* data, size_t size, WriteStep* step)
{
    const auto failAt = [step](WriteStep s, int error) {
        if (step != nullptr)
            *step = s;
        return error;
    };
    // Through a link, the file it names is replaced in its own folder.
    const std::string path = resolveLinks(requested).getFullPathName().toStdString();
    std::string temp;
    const int fd = createTemporaryFile(path, temp);
    if (fd < 0)
        return failAt(WriteStep::create, errno);
    // Held until the file is in place (or gone): a start of the program
    // removes only temporary files nobody holds.
    ::flock(fd, LOCK_EX);
    const int lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    // Keep the old file's permissions; a new file gets the usual ones.
    struct stat old;
    if (::stat(path.c_str(), &old) == 0)
        ::fchmod(fd, old.st_mode & 07777);
    else
    {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }

    int error = writeAll(fd, data, size);
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    WriteStep failed = WriteStep::write;
    if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0)
    {
        error = errno;
        failed = WriteStep::replace;
    }
    if (error != 0)
        ::unlink(temp.c_str());
    if (lockFd >= 0)
        ::close(lockFd);
    if (error != 0)
        return failAt(failed, error);
    // The rename itself reaches the disk with the folder.
    const std::string folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

namespace
{
// What no save writes in place of: a pipe or a device (a link to one) is
// never written over, nor written to; nor is a folder.
juce::Result placeRefusal(const juce::File& target)
{
    if (isSpecialFile(target))
        return juce::Result::fail("it is not a regular file");
    if (target.isDirectory())
        return juce::Result::fail("a folder is in the way");
    return juce::Result::ok();
}
} // namespace

juce::Result replaceFileAtomically(const juce::File& target, const void* data, size_t size)
{
    if (const auto refused = placeRefusal(target); refused.failed())
        return refused;
    // Folders are made along the path as given, never at a link's end (a
    // drive not mounted): the file the link names is written only into a
    // folder that is there.
    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
        return made;
    if (const auto end = resolveLinks(target); !end.getParentDirectory().isDirectory())
        return juce::Result::fail("the folder the link leads to is not there");
    WriteStep step = WriteStep::write;
    if (const int error = writeFileAtomically(target, data, size, &step); error != 0)
    {
        errno = error;
        return errnoResult(step == WriteStep::create    ? "cannot create a file in the folder"
                           : step == WriteStep::replace ? "cannot replace the file"
                                                        : "cannot write");
    }
    return juce::Result::ok();
}

namespace
{
juce::MemoryBlock settingsFileText(const juce::StringPairArray& values, bool xmlAsElements, bool* usedElements = nullptr)
{
    // The XML form JUCE's properties file writes and reads.
    juce::XmlElement doc("PROPERTIES");
    for (int i = 0; i < values.size(); ++i)
    {
        auto* e = doc.createNewChildElement("VALUE");
        e->setAttribute("name", values.getAllKeys()[i]);
        const auto& value = values.getAllValues()[i];
        // Values that are XML are stored as such (devices, window state),
        // when they read back as the same text. XML holding text stays text:
        // JUCE's one-line writer cannot write an element that follows text.
        if (xmlAsElements && value.startsWithChar('<'))
            if (auto child = synth_read_xml(value, synth_settings_xml_limits);
                child != nullptr && !NOESettings::xmlHoldsText(*child))
                if (child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader()) == value)
                {
                    e->addChildElement(child.release());
                    if (usedElements != nullptr)
                        *usedElements = true;
                    continue;
                }
        e->setAttribute("val", value);
    }
    doc.setAttribute(NOESettings::checkAttribute, NOESettings::settingsCheckSum(doc));
    juce::MemoryOutputStream text;
    doc.writeTo(text, {});
    return text.getMemoryBlock();
}
} // namespace

juce::MemoryBlock settingsFileText(const juce::StringPairArray& values)
{
    // Values stored as elements add their elements, depth and names to the
    // file's: when the whole would be more than the next start takes, they
    // are stored as text.
    bool usedElements = false;
    auto text = settingsFileText(values, true, &usedElements);
    if (usedElements
        && !strict_xml_scan(std::string_view(static_cast<const char*>(text.getData()), text.getSize()),
                            synth_settings_xml_limits))
        text = settingsFileText(values, false);
    return text;
}

namespace
{
// Before anything is written at `file`'s place: a regular file there that
// this run has not read (the start could not look, it turned up, or it was
// changed or replaced since) goes aside unchanged, named as a damaged file
// is; while it cannot, the save fails. What the write refuses anyway (a
// pipe, a folder) and a place that cannot be looked at are left to it.
juce::Result clearThePlace(const juce::File& file)
{
    const auto target = resolveLinks(file);
    const auto path = target.getFullPathName().toStdString();
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return juce::Result::ok();
    std::optional<FileSeen> seen;
    bool blocked = false;
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        const auto found = seenFiles().find(file.getFullPathName());
        if (found == seenFiles().end())
            return juce::Result::ok(); // never judged by a start (a test's settings)
        seen = found->second;
        blocked = blockedAtStart().count(file.getFullPathName()) != 0;
    }
    if (seen && isAsSeen(path, info, *seen))
        return juce::Result::ok();
    // The way led nowhere at the start: the user decides (keep it, or move it away).
    if (blocked)
        return juce::Result::fail(turnedUpUnread);
    const auto kept = setAsideAs(target, juce::Time::getCurrentTime(), unreadMark);
    if (kept == juce::File())
        return errnoResult("a settings file this run did not read is there, and it could not be moved aside");
    const auto why = !seen             ? "Norva V could not read " + shownPath(file) + " when it started"
                     : !seen->present ? "A settings file turned up at " + shownPath(file) + " after Norva V started"
                                      : shownPath(file) + " was changed or replaced after Norva V read it";
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    keptUnread()[kept.getFullPathName()] =
        why + ", so before saving there it moved that file aside. The file is kept unchanged as:\n" + kept.getFullPathName();
    seenFiles()[file.getFullPathName()] = FileSeen{};
    return juce::Result::ok();
}
} // namespace

namespace
{
// By the settings file's full path: the values whose text the last save
// refused (their fingerprint) and why. A save of the same values again (the
// autosave, a quit signal after the quit's alert) refuses at once, without
// building a file that may be as large as the reader's limit.
std::map<juce::String, std::pair<juce::uint64, juce::String>>& refusedValues()
{
    static std::map<juce::String, std::pair<juce::uint64, juce::String>> refused;
    return refused;
}

juce::uint64 valuesCheck(const juce::StringPairArray& values)
{
    juce::uint64 h = bytesCheck(nullptr, 0);
    const auto add = [&h](const juce::String& s) {
        const auto size = s.getNumBytesAsUTF8();
        const auto* bytes = reinterpret_cast<const uint8_t*>(s.toRawUTF8());
        // The length first, so that no two lists of strings run together alike.
        for (size_t i = 0; i < sizeof size; ++i)
            h = (h ^ ((size >> (8 * i)) & 0xff)) * 0x100000001b3ull;
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 0x100000001b3ull;
    };
    for (int i = 0; i < values.size(); ++i)
    {
        add(values.getAllKeys()[i]);
        add(values.getAllValues()[i]);
    }
    return h;
}
} // namespace

juce::Result saveIfNeeded(juce::PropertiesFile& settings)
{
    const juce::ScopedLock lock(settings.getLock());
    if (!settings.needsToBeSaved())
        return juce::Result::ok();
    const auto file = fileOf(settings);
    if (file == juce::File())
        return juce::Result::fail("no file");
    if (const std::lock_guard<std::mutex> guard(keptInPlaceMutex); heldElsewhere().count(file.getFullPathName()) != 0)
        return juce::Result::fail(anotherCopyRuns);
    // A damaged file left in place goes aside before anything takes its place.
    if (isKeptInPlace(file))
    {
        const auto target = resolveLinks(file);
        if (existsOrIsLink(target) && setAside(target) == juce::File())
            return errnoResult("the damaged file there could not be moved aside");
        const std::lock_guard<std::mutex> guard(keptInPlaceMutex);
        keptInPlace().erase(file.getFullPathName());
        if (seenFiles().count(file.getFullPathName()) != 0)
            seenFiles()[file.getFullPathName()] = FileSeen{};
    }

    // Values without one that every saved file holds are nothing of the
    // program's (their file was set aside): a file of them would be judged
    // damaged at the next start, so none is written.
    const auto& keys = NOESettings::keysForFile(file);
    if (!NOESettings::holdsAKeyOfEverySavedFile(settings.getAllProperties(), keys))
    {
        settings.setNeedsToBeSaved(false);
        return juce::Result::ok();
    }
    if (const auto refused = placeRefusal(file); refused.failed())
        return refused;
    const auto fingerprint = valuesCheck(settings.getAllProperties());
    if (const std::lock_guard<std::mutex> guard(keptInPlaceMutex);
        refusedValues().count(file.getFullPathName()) != 0 && refusedValues()[file.getFullPathName()].first == fingerprint)
        return juce::Result::fail(juce::String(unreadableAsWritten) + refusedValues()[file.getFullPathName()].second);
    const auto text = settingsFileText(settings.getAllProperties());
    // What the next start would refuse is not written: the earlier file stays.
    if (juce::String why; !NOESettings::readsBackAsWritten(text.getData(), text.getSize(), keys, &why))
    {
        const std::lock_guard<std::mutex> guard(keptInPlaceMutex);
        refusedValues()[file.getFullPathName()] = { fingerprint, why };
        return juce::Result::fail(juce::String(unreadableAsWritten) + why);
    }
    if (const auto cleared = clearThePlace(file); cleared.failed())
        return cleared;
    const auto result = replaceFileAtomically(file, text.getData(), text.getSize());
    if (result.wasOk())
    {
        settings.setNeedsToBeSaved(false);
        struct stat info;
        const bool written = ::stat(resolveLinks(file).getFullPathName().toRawUTF8(), &info) == 0;
        const std::lock_guard<std::mutex> guard(keptInPlaceMutex);
        blockedAtStart().erase(file.getFullPathName());
        if (written && seenFiles().count(file.getFullPathName()) != 0)
        {
            auto seen = seenFromStat(info);
            seen.check = bytesCheck(text.getData(), text.getSize());
            seenFiles()[file.getFullPathName()] = seen;
        }
    }
    return result;
}

DelayedSave::DelayedSave(juce::PropertiesFile& s, int delay) : settings(s), delayMs(delay)
{
    settings.addChangeListener(this);
}

DelayedSave::~DelayedSave()
{
    settings.removeChangeListener(this);
}

void DelayedSave::changeListenerCallback(juce::ChangeBroadcaster*)
{
    startTimer(delayMs);
}

void DelayedSave::timerCallback()
{
    stopTimer();
    // A failure keeps the change pending; the save at quit reports it.
    saveIfNeeded(settings);
}

std::string homeFolderProblem(const char* home)
{
    if (home == nullptr || *home == 0)
        return {};
    const std::string bytes(home);
    // Paths are text to the program: only bytes that read back as themselves will do.
    if (utf8_is_strict(bytes) && juce::String::fromUTF8(home).toStdString() == bytes)
        return {};
    std::string shown;
    for (const unsigned char c : bytes)
    {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, c < 0x20 || c >= 0x7f ? "\\x%02x" : "%c", c);
        shown += escaped;
    }
    return "Norva V cannot start: the path of the home folder (" + shown
           + ") is not UTF-8 text, so its settings could be neither read nor saved there; rename the folder, or start "
             "Norva V with HOME set to another folder whose path is UTF-8 text.";
}

std::string homeFolderProblem()
{
    if (const char* home = std::getenv("HOME"))
        return homeFolderProblem(home);
    const auto* entry = ::getpwuid(::getuid());
    return homeFolderProblem(entry != nullptr ? entry->pw_dir : nullptr);
}

void logAlert(const juce::String& title, const juce::String& message)
{
    const auto path = juce::SystemStats::getEnvironmentVariable("NORVA_ALERT_LOG", {});
    if (path.isNotEmpty() && juce::File::isAbsolutePath(path))
        juce::File(path).appendText(title + "\n" + message + "\n\n", false, false, "\n");
}
} // namespace NOESavedFiles
