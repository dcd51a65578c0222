#include "ui/editor/NOESavedFiles.h"

#include "ui/editor/NOEEditorSettings.h"
#include "processor/StrictXmlRead.h"
#include "base/utf8.h"

#include <algorithm>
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
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace NOESavedFiles
{
namespace
{
// Whether renameat2 failed because the file system refuses its flags (NFS,
// some FUSE mounts) rather than for what stands at the names: the one rule
// of every rename that uses them.
bool refusesTheFlag(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP
#if ENOTSUP != EOPNOTSUPP
           || error == ENOTSUP
#endif
        ;
}

// Renames without ever replacing an existing entry.
bool renameNoReplace(const juce::File& from, const juce::File& to)
{
#if defined(RENAME_NOREPLACE)
    if (::renameat2(AT_FDCWD, from.getFullPathName().toRawUTF8(), AT_FDCWD, to.getFullPathName().toRawUTF8(),
                    RENAME_NOREPLACE)
        == 0)
        return true;
    if (!refusesTheFlag(errno))
        return false;
#endif
    // A file system without the flag: check, then rename.
    struct stat info;
    if (::lstat(to.getFullPathName().toRawUTF8(), &info) == 0)
        return errno = EEXIST, false;
    return ::rename(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0;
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

// The copy an in-place save keeps of what the file held until it is written:
// "<name>.previous-" and sixteen hex digits made as a temporary file's.
constexpr const char* previousSuffix = ".previous-";

// Beside that copy, while the save writes: the new bytes (".<copy's name>.writing"),
// by which a start tells the file half written from one written since.
juce::File writingOf(const juce::File& previous)
{
    return previous.getSiblingFile("." + previous.getFileName() + ".writing");
}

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

namespace
{
// A name only this program makes beside `file`: the suffix, eight random hex
// digits and eight of their check (the temporary files' check as it was).
juce::String programFileName(const juce::File& file, const char* suffix, uint32_t random)
{
    const auto r = juce::String::toHexString((juce::int64) random).paddedLeft('0', 8);
    const auto checked = suffix == temporarySuffix ? file.getFileName() : file.getFileName() + suffix;
    return file.getFileName() + suffix + r + temporaryCheck(checked, r);
}

bool isProgramFileOf(const juce::File& candidate, const juce::File& file, const char* suffix)
{
    const auto prefix = file.getFileName() + suffix;
    const auto name = candidate.getFileName();
    if (!name.startsWith(prefix) || name.length() != prefix.length() + 16)
        return false;
    const auto tail = name.substring(prefix.length());
    const auto checked = suffix == temporarySuffix ? file.getFileName() : file.getFileName() + suffix;
    return isHex(tail) && tail.substring(8) == temporaryCheck(checked, tail.substring(0, 8));
}
} // namespace

juce::String temporaryFileName(const juce::File& file, uint32_t random)
{
    return programFileName(file, temporarySuffix, random);
}

bool isTemporaryFileOf(const juce::File& candidate, const juce::File& file)
{
    return isProgramFileOf(candidate, file, temporarySuffix);
}

// Creates a new temporary file beside `path` (O_EXCL): its descriptor and
// name, or -1 with errno set.
static uint32_t randomWord()
{
    static std::mutex randomMutex;
    static std::random_device device;
    const std::lock_guard<std::mutex> lock(randomMutex);
    return device();
}

static int createTemporaryFile(const std::string& path, std::string& name)
{
    const auto file = juce::File(juce::String::fromUTF8(path.c_str()));
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        name = path.substr(0, path.rfind('/') + 1) + temporaryFileName(file, randomWord()).toStdString();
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

// Of those, the sentence that names several alike at once: "%n" stands for
// their count, the list of their paths follows. None: each is told alone.
std::map<juce::String, juce::String>& keptUnreadTogether()
{
    static std::map<juce::String, juce::String> files;
    return files;
}

// What a marker holds for a file set aside unread; a damaged file's is empty.
constexpr const char* unreadMark = "unread\n";
// And for a folder that stood at a settings file's place.
constexpr const char* folderMark = "folder\n";

// The folders set aside, by full path, with their sentence.
std::map<juce::String, juce::String>& keptFolders()
{
    static std::map<juce::String, juce::String> folders;
    return folders;
}

juce::String folderSentence(const juce::File& kept)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    const auto found = keptFolders().find(kept.getFullPathName());
    return found != keptFolders().end() ? found->second : juce::String();
}

// What the folder holds stays as it is; the settings file goes in its place.
juce::String folderKeptAs(const juce::File& kept)
{
    return "The folder is kept unchanged, with everything in it, as:\n" + kept.getFullPathName()
           + "\nLook through it, and remove it once you no longer need it.";
}

// Every file this run set aside, and every one an earlier run set aside that
// it found untold, by full path: whether it was unread (not damaged). Kept
// once told, so that an alert naming it later still has its true title.
std::map<juce::String, bool>& keptKinds()
{
    static std::map<juce::String, bool> files;
    return files;
}

juce::File setAsideAs(const juce::File& source, const juce::File& namedAfter, juce::Time when, const char* mark,
                      bool evenWithoutMarker = false, bool byLink = false);
} // namespace

juce::File setAside(const juce::File& file, juce::Time when)
{
    if (!file.exists())
        return {};
    return setAsideAs(file, file, when, nullptr);
}

namespace
{
// A second name for `from` at `to`, never replacing anything there; where
// the file system has no links (or `from` is a folder) it moves there.
bool linkOrMove(const juce::File& from, const juce::File& to)
{
    if (::link(from.getFullPathName().toRawUTF8(), to.getFullPathName().toRawUTF8()) == 0)
        return true;
    if (errno == EEXIST)
        return false;
    return renameNoReplace(from, to);
}

// Moves `source` aside under the kept name of `namedAfter` (the settings file
// whose place it stood in; its folder). Without a marker it is not moved,
// unless `evenWithoutMarker` (a file that would be lost where it is).
// `byLink`: it keeps its place too, where it can, until something replaces it there.
juce::File setAsideAs(const juce::File& source, const juce::File& namedAfter, juce::Time when, const char* mark,
                      bool evenWithoutMarker, bool byLink)
{
    if (!existsOrIsLink(source))
        return {};
    const auto base = namedAfter.getFileName() + ".unreadable-" + when.formatted("%Y-%m-%d-%H%M%S");
    for (int n = 1; n < 1000; ++n)
    {
        const auto target = namedAfter.getSiblingFile(n == 1 ? base : base + "-" + juce::String(n));
        // The marker first: a kill between the two leaves a marker of nothing,
        // never a kept file nobody is told of. Without a marker (a full disk,
        // a name too long) the file stays where every start finds it again.
        const auto marker = markerOf(target);
        const int fd = ::open(marker.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0)
        {
            // Why it went (a later start's words); a marker left empty reads
            // as damaged, so one that cannot say why is no marker.
            const int error = mark != nullptr ? writeAll(fd, mark, std::strlen(mark)) : 0;
            ::close(fd);
            if (error != 0)
            {
                ::unlink(marker.getFullPathName().toRawUTF8());
                if (!evenWithoutMarker)
                    return errno = error, juce::File();
            }
        }
        else if (errno != EEXIST && !evenWithoutMarker)
            return {};
        else if (errno == EEXIST)
        {
            struct stat info;
            if (existsOrIsLink(target) || ::lstat(marker.getFullPathName().toRawUTF8(), &info) != 0
                || !S_ISREG(info.st_mode))
                continue; // the name is taken
            // A marker left by a kill before its move serves this one, saying
            // why this one goes (a kill before its words left it empty).
            const int again = ::open(marker.getFullPathName().toRawUTF8(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
            if (again < 0)
                continue;
            const int error = mark != nullptr ? writeAll(again, mark, std::strlen(mark)) : 0;
            ::close(again);
            if (error != 0 && !evenWithoutMarker)
                return errno = error, juce::File(); // it stays, and so does its empty marker: a kill's
        }
        if (byLink ? linkOrMove(source, target) : renameNoReplace(source, target))
        {
            const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
            untoldFiles().insert(target.getFullPathName());
            keptKinds()[target.getFullPathName()] = mark != nullptr && std::strcmp(mark, unreadMark) == 0;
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

namespace
{
// A file set aside that is no longer kept there (back in its place, or this
// run's own): its marker and its records go.
void forget(const juce::File& kept)
{
    ::unlink(markerOf(kept).getFullPathName().toRawUTF8());
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    untoldFiles().erase(kept.getFullPathName());
    keptKinds().erase(kept.getFullPathName());
    keptUnread().erase(kept.getFullPathName());
    keptUnreadTogether().erase(kept.getFullPathName());
    keptFolders().erase(kept.getFullPathName());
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
        keptUnreadTogether().erase(*i);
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
    juce::Array<juce::File> unnamed;
    const auto said = parts.joinIntoString("\n");
    for (const auto& kept : untoldNow)
        if (!namesFile(said, kept))
            unnamed.add(kept);
    if (!unnamed.isEmpty())
        parts.add(setAsideMeanwhile(unnamed));
    for (const auto& kept : untoldNow)
        if (markerStays(kept))
            parts.add(toldAgain(kept));
    if (parts.isEmpty())
        return {};
    const auto text = parts.joinIntoString("\n\n");
    const auto lines = juce::StringArray::fromLines(text);
    bool leftInPlace = false;
    for (const auto& line : lines)
        leftInPlace = leftInPlace || (juce::File::isAbsolutePath(line) && isKeptInPlace(juce::File(line)));
    // The title of the files kept that it names, told already or not (a
    // quit signal's line may have named them while this alert waited).
    bool namesKept = false, allDamaged = true, allFolders = true;
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        for (const auto& [path, unread] : keptKinds())
            if (lines.contains(path))
            {
                namesKept = true;
                allDamaged = allDamaged && !unread;
                allFolders = allFolders && keptFolders().count(path) != 0;
            }
    }
    if (namesKept)
        return { allFolders ? folderKeptTitle : allDamaged ? alertTitle : keptTitle, text };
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
            const auto mark = marker.loadFileAsString();
            const bool unread = mark == unreadMark;
            keptKinds()[kept.getFullPathName()] = unread;
            if (mark == folderMark)
                keptFolders()[kept.getFullPathName()] =
                    "When Norva V last ran, it moved aside a folder that stood where its settings file belongs, "
                    "and ended before it could tell you. "
                    + folderKeptAs(kept);
            if (unread)
            {
                keptUnread()[kept.getFullPathName()] =
                    "When Norva V last ran, it set aside a settings file that it had not read and ended before it "
                    "could tell you. The file is kept unchanged as:\n"
                    + kept.getFullPathName();
                keptUnreadTogether()[kept.getFullPathName()] =
                    "When Norva V last ran, it set aside %n settings files that it had not read and ended before it "
                    "could tell you. They are kept unchanged as:";
            }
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

// Its sentence for several alike ("%n" their count), or nothing.
juce::String unreadTogether(const juce::File& kept)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    const auto found = keptUnreadTogether().find(kept.getFullPathName());
    return found != keptUnreadTogether().end() ? found->second : juce::String();
}

// Files set aside, told once however many: the damaged ones first, then the
// unread ones; files alike in one sentence with their count and the list of
// their paths (one a line), a file alone in its own sentence.
juce::String keptTogether(const juce::Array<juce::File>& kept, const juce::String& damagedOne,
                          const juce::String& damagedMany)
{
    struct Group
    {
        juce::String many, one; // `one`: the sentence of the first, alone
        juce::StringArray paths;
    };
    std::vector<Group> groups{ { damagedMany, {}, {} } };
    for (const auto& k : kept)
    {
        const auto unread = unreadSentence(k);
        // A folder is told alone, in its own words.
        const auto folder = unread.isEmpty() ? folderSentence(k) : juce::String();
        const auto many = unread.isNotEmpty() ? unreadTogether(k) : folder.isNotEmpty() ? juce::String() : damagedMany;
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&many](const Group& g) { return many.isNotEmpty() && g.many == many; });
        if (group == groups.end())
            group = groups.insert(groups.end(), Group{ many, {}, {} });
        if (group->paths.isEmpty())
            group->one = unread.isNotEmpty()   ? unread
                         : folder.isNotEmpty() ? folder
                                               : damagedOne + "\n" + k.getFullPathName();
        group->paths.add(k.getFullPathName());
    }
    juce::StringArray parts;
    for (const auto& g : groups)
        if (g.paths.size() == 1)
            parts.add(g.one);
        else if (g.paths.size() > 1)
            parts.add(g.many.replace("%n", juce::String(g.paths.size())) + "\n" + g.paths.joinIntoString("\n"));
    return parts.joinIntoString("\n\n");
}
} // namespace

juce::String setAsideByEarlierStart(const juce::File& kept)
{
    return setAsideByEarlierStart(juce::Array<juce::File>{ kept });
}

juce::String setAsideByEarlierStart(const juce::Array<juce::File>& kept)
{
    return keptTogether(kept,
                        "When Norva V last ran, it set a damaged file aside and ended before it could tell you. "
                        "The file is kept unchanged as:",
                        "When Norva V last ran, it set %n damaged files aside and ended before it could tell you. "
                        "They are kept unchanged as:");
}

juce::String setAsideMeanwhile(const juce::File& kept)
{
    return setAsideMeanwhile(juce::Array<juce::File>{ kept });
}

juce::String setAsideMeanwhile(const juce::Array<juce::File>& kept)
{
    return keptTogether(kept, "A damaged file was set aside. The file is kept unchanged as:",
                        "%n damaged files were set aside. They are kept unchanged as:");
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
    juce::StringArray damaged, unread, folders;
    for (const auto& f : kept)
        (unreadSentence(f).isNotEmpty() ? unread : folderSentence(f).isNotEmpty() ? folders : damaged)
            .add(f.getFullPathName());
    markTold([&kept](const juce::File& f) { return kept.contains(f); });
    juce::StringArray parts;
    if (damaged.size() == 1)
        parts.add("a damaged file was set aside and kept unchanged as " + damaged[0]);
    else if (damaged.size() > 1)
        parts.add(juce::String(damaged.size()) + " damaged files were set aside and kept unchanged as "
                  + damaged.joinIntoString(", "));
    if (unread.size() == 1)
        parts.add("a settings file it had not read was set aside and kept unchanged as " + unread[0]);
    else if (unread.size() > 1)
        parts.add(juce::String(unread.size()) + " settings files it had not read were set aside and kept unchanged as "
                  + unread.joinIntoString(", "));
    if (folders.size() == 1)
        parts.add("a folder that stood where a settings file belongs was set aside and kept unchanged as "
                  + folders[0]);
    else if (folders.size() > 1)
        parts.add(juce::String(folders.size())
                  + " folders that stood where a settings file belongs were set aside and kept unchanged as "
                  + folders.joinIntoString(", "));
    return "Norva V: " + parts.joinIntoString("; ");
}

namespace
{
juce::File keepAsideAs(const juce::File& file, const char* mark)
{
    // Through a link, the file it names goes aside in its own folder and the
    // link stays, so that later saves still reach the user's file.
    const auto target = resolveLinks(file);
    struct stat info;
    const bool folder = ::lstat(target.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR(info.st_mode);
    const auto kept =
        target.exists() ? setAsideAs(target, target, juce::Time::getCurrentTime(), folder ? folderMark : mark) : juce::File();
    const int error = errno;
    if (folder && kept != juce::File())
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        keptFolders()[kept.getFullPathName()] =
            "A folder stood where the settings file belongs:\n" + file.getFullPathName()
            + "\nso Norva V found no settings there and starts from the defaults. It moved the folder aside and "
              "saves its settings file in its place. "
            + folderKeptAs(kept);
    }
    if (kept == juce::File() && existsOrIsLink(target))
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        keptInPlace()[file.getFullPathName()] = error;
    }
    return kept;
}
} // namespace

juce::File keepAside(const juce::File& file)
{
    return keepAsideAs(file, nullptr);
}

juce::File keepUnreadAside(const juce::File& file)
{
    const auto kept = keepAsideAs(file, unreadMark);
    if (kept != juce::File())
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        keptUnread()[kept.getFullPathName()] =
            "You have no permission to read " + shownPath(file)
            + ", so Norva V could not read it and starts without it; it moved the file aside, so that no save "
              "writes over it. The file is kept unchanged as:\n"
            + kept.getFullPathName();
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

// Up to `limit` bytes of the file at `path` (a pipe never blocks); false
// when it cannot be read.
bool readBytes(const std::string& path, size_t limit, juce::MemoryBlock& data)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    data.setSize(limit);
    size_t got = 0;
    bool ok = true;
    for (ssize_t n; got < limit && (n = ::read(fd, static_cast<char*>(data.getData()) + got, limit - got)) != 0;)
    {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
        {
            ok = false;
            break;
        }
        got += (size_t) n;
    }
    ::close(fd);
    data.setSize(got);
    return ok;
}

// Whether the file at `path` holds exactly the bytes `f` records (its size
// and their check).
bool isWhole(const std::string& path, const FileSeen& f)
{
    juce::MemoryBlock data;
    return f.present && f.size >= 0 && readBytes(path, (size_t) f.size + 1, data)
           && (juce::int64) data.getSize() == f.size && bytesCheck(data.getData(), data.getSize()) == f.check;
}

// The rename itself reaches the disk with the folder.
void syncFolderOf(const std::string& path)
{
    const std::string folder = path.substr(0, std::max<size_t>(path.rfind('/'), 1));
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0)
    {
        ::fsync(dir);
        ::close(dir);
    }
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
    return now.size == seen.size && isWhole(path, seen);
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

namespace
{
// A save that exchanges its new file with what stands at the place first
// writes down beside it what it expects to find there: its new file and what
// this run read or wrote at the place. A save ended after the exchange leaves
// the displaced file at the temporary name, and the next start tells by this
// record, never by the name, whether it is this run's (removed) or a file it
// had not read (kept aside and named).
std::string exchangeRecordOf(const std::string& temp)
{
    const auto slash = temp.rfind('/') + 1;
    return temp.substr(0, slash) + "." + temp.substr(slash) + ".exchange";
}

struct ExchangeRecord
{
    bool complete = false; // written in full: the exchange may have happened
    FileSeen newFile;
    enum class Seen { any, unread, none, file } seen = Seen::unread;
    FileSeen seenFile;
    bool damaged = false;
};

bool readSeen(std::istringstream& in, FileSeen& f)
{
    f.present = true;
    return static_cast<bool>(in >> f.device >> f.inode >> f.size >> f.modifiedNs >> f.check);
}

ExchangeRecord readExchangeRecord(const juce::File& record)
{
    ExchangeRecord r;
    juce::MemoryBlock data;
    if (!record.loadFileAsData(data) || data.getSize() > 4096)
        return r;
    std::istringstream in(std::string(static_cast<const char*>(data.getData()), data.getSize()));
    std::string line, word, seen, mark, end;
    if (!std::getline(in, line) || line != "Norva V exchange" || !(in >> word) || word != "new"
        || !readSeen(in, r.newFile) || !(in >> word >> seen) || word != "seen")
        return r;
    if (seen == "any" || seen == "unread" || seen == "none")
        r.seen = seen == "any" ? ExchangeRecord::Seen::any
                 : seen == "none" ? ExchangeRecord::Seen::none
                                  : ExchangeRecord::Seen::unread;
    else
    {
        std::istringstream rest(seen);
        if (!(rest >> r.seenFile.device) || !(in >> r.seenFile.inode >> r.seenFile.size >> r.seenFile.modifiedNs
                                                 >> r.seenFile.check))
            return r;
        r.seenFile.present = true;
        r.seen = ExchangeRecord::Seen::file;
    }
    if (!(in >> word >> mark >> end) || word != "mark" || (mark != "damaged" && mark != "unread") || end != "end")
        return r;
    r.damaged = mark == "damaged";
    r.complete = true;
    return r;
}

bool isLockedByASave(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}

bool isOwnRegularFile(const struct stat& info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// What a save that ended after writing its exchange record left at its
// temporary name `temp`, beside `f`: its own new file or the file this run
// read or wrote there is removed; anything else was at the settings file's
// place (another program's file) and is kept aside and named, as the save
// would have. Returns whether the record is settled (and goes).
bool settleExchange(const juce::File& record, const juce::File& temp, const juce::File& f)
{
    const auto path = temp.getFullPathName().toStdString();
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return true; // placed, or removed
    const auto r = readExchangeRecord(record);
    const bool isNew = S_ISREG(info.st_mode) && r.complete && (juce::uint64) info.st_dev == r.newFile.device
                       && (juce::uint64) info.st_ino == r.newFile.inode;
    // Not written in full: the exchange was never tried.
    if (!r.complete || isNew)
    {
        if (isLockedByASave(path))
            return false; // a save still runs
        // The save's new file, whole as recorded, and nothing at the place
        // (what stood there went to its kept name, or there was none): it
        // takes the place, as the save would have.
        if (isNew && isOwnRegularFile(info) && !existsOrIsLink(f) && isWhole(path, r.newFile)
            && renameNoReplace(temp, f))
        {
            syncFolderOf(f.getFullPathName().toStdString());
            return true;
        }
        if (isOwnRegularFile(info))
            ::unlink(path.c_str());
        return true;
    }
    // The exchange happened: a save still running holds its new file, at the place.
    if (isLockedByASave(f.getFullPathName().toStdString()))
        return false;
    const bool seenHere = r.seen == ExchangeRecord::Seen::any
                          || (r.seen == ExchangeRecord::Seen::file && isAsSeen(path, info, r.seenFile));
    if (seenHere && isOwnRegularFile(info))
    {
        ::unlink(path.c_str());
        return true;
    }
    const auto kept = setAsideAs(temp, f, juce::Time::getCurrentTime(), r.damaged ? nullptr : unreadMark);
    if (kept == juce::File())
        return false; // stays where every start finds it
    // Set aside by the run that ended: named by untoldByEarlierStart from its marker.
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    untoldFiles().erase(kept.getFullPathName());
    keptKinds().erase(kept.getFullPathName());
    return true;
}

// A copy of bytes kept beside a file (defined with the saves).
juce::File keepCopyOf(const std::string& path, const juce::MemoryBlock& bytes, const juce::File& named,
                      const char* suffix, const char* mark);

// Whether `now` is what a write of `written` into a file holding `before`
// (from the start, then cut to its size) may leave, ended at any point, or
// its undo (`before` written back the same way): every byte one of those two
// put at its offset, at a length one of those writes leaves.
bool isLeftByTheWrite(const juce::MemoryBlock& now, const juce::MemoryBlock& written, const juce::MemoryBlock& before)
{
    const size_t size = now.getSize(), n = written.getSize(), b = before.getSize();
    if (size < std::min(n, b) || size > std::max(n, b))
        return false;
    for (size_t i = 0; i < size; ++i)
        if (!((i < n && now[i] == written[i]) || (i < b && now[i] == before[i])))
            return false;
    return true;
}

// What a start says of the bytes it found in a file that a save ended while
// writing, and kept before putting back what the file held.
void noteKeptFromInterruptedWrite(const juce::File& file, const juce::File& kept)
{
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    keptUnread()[kept.getFullPathName()] =
        "When Norva V last ran, a save into " + shownPath(file)
        + " ended part way, and another program wrote into the file since. Before putting back what the file held "
          "before that save, Norva V kept what that program wrote unchanged as:\n"
        + kept.getFullPathName();
    keptUnreadTogether()[kept.getFullPathName()] =
        "When Norva V last ran, saves into " + shownPath(file)
        + " ended part way, and other programs wrote into the file since. Before putting back what the file held, "
          "Norva V kept what they wrote unchanged as %n files:";
}

// A save into the file at the place (see writeIntoPlace) that ended part way
// left its copy of the previous bytes beside it, and the new bytes it was
// writing. The file there is judged by them: a sound settings file stays
// (the copy goes); what the save or its undo left there is replaced by the
// copy; anything else (another program wrote there since) is first kept
// aside as a copy, with its marker, and named, and only then is the copy put
// back.
void restoreInterruptedWrite(const juce::File& f, const juce::File& named)
{
    const auto folder = f.getParentDirectory();
    auto copies = folder.findChildFiles(juce::File::findFiles, false, f.getFileName() + previousSuffix + "*");
    copies.sort();
    for (const auto& copy : copies)
    {
        const auto path = copy.getFullPathName().toStdString();
        const auto writing = writingOf(copy);
        const auto writingPath = writing.getFullPathName().toStdString();
        struct stat info;
        if (!isProgramFileOf(copy, f, previousSuffix) || ::lstat(path.c_str(), &info) != 0 || !isOwnRegularFile(info)
            || isLockedByASave(writingPath))
            continue; // not the program's, or a save still writes
        const auto settled = [&] {
            ::unlink(path.c_str());
            ::unlink(writingPath.c_str());
        };
        const auto place = f.getFullPathName().toStdString();
        struct stat there;
        if (::lstat(place.c_str(), &there) != 0)
        {
            if (renameNoReplace(copy, f)) // the place is empty: the copy takes it
                ::unlink(writingPath.c_str());
            continue;
        }
        if (!S_ISREG(there.st_mode))
            continue; // the copy stays until a regular file is there again
        if (NOESettings::settingsFileIsSound(f, NOESettings::keysForFile(named)))
        {
            settled();
            continue;
        }
        juce::MemoryBlock now, before, written;
        if (!f.loadFileAsData(now) || !copy.loadFileAsData(before))
            continue; // stays for a start that can
        if (now == before)
        {
            settled();
            continue;
        }
        // The new bytes are beside the copy before the save writes into the
        // file: without them, it had not begun.
        struct stat w;
        const bool began = ::lstat(writingPath.c_str(), &w) == 0 && isOwnRegularFile(w)
                           && writing.loadFileAsData(written);
        if (!(began && isLeftByTheWrite(now, written, before)))
        {
            // Another program's: kept before anything is written over it.
            const auto kept = keepCopyOf(place, now, f, nullptr, unreadMark);
            if (kept == juce::File())
                continue; // stays for a start that can
            noteKeptFromInterruptedWrite(named, kept);
        }
        const int fd = ::open(place.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue; // stays for a start that can
        const bool restored = writeAll(fd, before.getData(), before.getSize()) == 0
                              && ::ftruncate(fd, (off_t) before.getSize()) == 0 && ::fsync(fd) == 0;
        ::close(fd);
        if (restored)
            settled();
    }
    // New bytes whose copy is gone: the save ended as it cleared them.
    for (const auto& orphan : folder.findChildFiles(juce::File::findFiles, false,
                                                    "." + f.getFileName() + previousSuffix + "*.writing"))
    {
        const auto name = orphan.getFileName();
        const auto copy = folder.getChildFile(name.substring(1, name.length() - 8));
        struct stat info;
        const auto path = orphan.getFullPathName().toStdString();
        if (isProgramFileOf(copy, f, previousSuffix) && !existsOrIsLink(copy) && ::lstat(path.c_str(), &info) == 0
            && isOwnRegularFile(info) && !isLockedByASave(path))
            ::unlink(path.c_str());
    }
}

// Whether a save of `f` still runs: it holds the lock of its new file (at
// its temporary name, or beside the copy of an in-place write).
bool aSaveRuns(const juce::File& f)
{
    const auto folder = f.getParentDirectory();
    for (const auto& pattern : { f.getFileName() + temporarySuffix + "*",
                                 "." + f.getFileName() + previousSuffix + "*.writing" })
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, pattern))
            if (isLockedByASave(file.getFullPathName().toStdString()))
                return true;
    return false;
}

// A kept name that an ended save gave the very file still at the place (a
// second link made before the new file could replace it), or a copy of its
// bytes (made where the place could not be moved): the start reads that
// file, so it is not also set aside; the name and its marker go, unsaid.
void forgetKeptFileStillInPlace(const juce::File& f)
{
    struct stat there;
    if (::stat(f.getFullPathName().toRawUTF8(), &there) != 0 || !S_ISREG(there.st_mode) || aSaveRuns(f))
        return;
    const auto folder = f.getParentDirectory();
    juce::MemoryBlock atPlace;
    bool placeRead = false;
    for (const auto& marker : folder.findChildFiles(juce::File::findFiles, false,
                                                    "." + f.getFileName() + ".unreadable-*" + untoldSuffix))
    {
        const auto name = marker.getFileName();
        const auto kept = folder.getChildFile(name.substring(1, name.length() - (int) std::strlen(untoldSuffix)));
        if (const std::lock_guard<std::mutex> lock(keptInPlaceMutex); untoldFiles().count(kept.getFullPathName()))
            continue; // this run's own
        struct stat info;
        if (::lstat(kept.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        bool same = info.st_dev == there.st_dev && info.st_ino == there.st_ino;
        if (!same && info.st_size == there.st_size)
        {
            juce::MemoryBlock bytes;
            placeRead = placeRead || f.loadFileAsData(atPlace);
            same = placeRead && kept.loadFileAsData(bytes) && bytes == atPlace;
        }
        if (!same)
            continue;
        ::unlink(kept.getFullPathName().toRawUTF8());
        ::unlink(marker.getFullPathName().toRawUTF8());
    }
}
} // namespace

void removeStaleTemporaryFiles(const juce::File& file)
{
    juce::Array<juce::File> names { file };
    names.addIfNotAlreadyThere(resolveLinks(file));
    for (const auto& f : names)
    {
        const auto folder = f.getParentDirectory();
        const auto prefix = f.getFileName() + temporarySuffix;
        // The records first: what an exchange left at a temporary name is
        // judged by the record, never by the name.
        for (const auto& record : folder.findChildFiles(juce::File::findFiles, false, "." + prefix + "*.exchange"))
        {
            const auto name = record.getFileName();
            const auto temp = folder.getChildFile(name.substring(1, name.length() - 9));
            if (isTemporaryFileOf(temp, f) && settleExchange(record, temp, f))
                ::unlink(record.getFullPathName().toRawUTF8());
        }
        for (const auto& candidate : folder.findChildFiles(juce::File::findFiles, false, prefix + "*"))
        {
            // Only a name this program made, and none an unsettled record speaks for.
            if (!isTemporaryFileOf(candidate, f)
                || existsOrIsLink(juce::File(juce::String::fromUTF8(exchangeRecordOf(candidate.getFullPathName().toStdString()).c_str()))))
                continue;
            const auto path = candidate.getFullPathName();
            struct stat named, opened;
            if (::lstat(path.toRawUTF8(), &named) != 0 || !isOwnRegularFile(named))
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
        restoreInterruptedWrite(f, file);
        forgetKeptFileStillInPlace(f);
    }
}

juce::String stateUnreadable(const juce::File& file, const juce::File& kept)
{
    if (auto unread = unreadSentence(kept); kept != juce::File() && unread.isNotEmpty())
        return unread;
    if (auto folder = folderSentence(kept); kept != juce::File() && folder.isNotEmpty())
        return folder;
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
    if (auto unread = unreadSentence(kept); kept != juce::File() && unread.isNotEmpty())
        return unread;
    if (auto folder = folderSentence(kept); kept != juce::File() && folder.isNotEmpty())
        return folder;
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

namespace
{
// A new file written and flushed beside the file it is to replace.
struct NewFile
{
    std::string path, temp; // the file it replaces (links resolved), and its own name
    int lockFd = -1;        // holds the temporary file's lock until it is in place or gone
    FileSeen written;       // as its own descriptor saw it once flushed
};

void release(NewFile& file)
{
    if (file.lockFd >= 0)
        ::close(file.lockFd);
    file.lockFd = -1;
}

void discard(NewFile& file)
{
    ::unlink(file.temp.c_str());
    release(file);
}

// Writes `data` beside `path`: 0, or the errno of the step that failed (the
// temporary file then gone).
int writeNewFile(const std::string& path, const void* data, size_t size, NewFile& file, WriteStep& step)
{
    file.path = path;
    const int fd = createTemporaryFile(path, file.temp);
    if (fd < 0)
    {
        step = WriteStep::create;
        return errno;
    }
    // Held until the file is in place (or gone): a start of the program
    // removes only temporary files nobody holds.
    ::flock(fd, LOCK_EX);
    file.lockFd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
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
    if (error == 0)
        file.written = seenOf(fd, data, size);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
    {
        step = WriteStep::write;
        discard(file);
    }
    return error;
}
} // namespace

int writeFileAtomically(const juce::File& requested, const void* data, size_t size, WriteStep* step)
{
    // Through a link, the file it names is replaced in its own folder.
    NewFile file;
    WriteStep failed = WriteStep::write;
    int error = writeNewFile(resolveLinks(requested).getFullPathName().toStdString(), data, size, file, failed);
    if (error == 0 && ::rename(file.temp.c_str(), file.path.c_str()) != 0)
    {
        error = errno;
        failed = WriteStep::replace;
        discard(file);
    }
    if (error != 0)
    {
        if (step != nullptr)
            *step = failed;
        return error;
    }
    release(file);
    syncFolderOf(file.path);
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

namespace
{
// The way to `target`: folders are made along the path as given, never at a
// link's end (a drive not mounted): the file the link names is written only
// into a folder that is there.
juce::Result wayTo(const juce::File& target)
{
    if (const auto refused = placeRefusal(target); refused.failed())
        return refused;
    if (const auto made = target.getParentDirectory().createDirectory(); made.failed())
        return made;
    if (const auto end = resolveLinks(target); !end.getParentDirectory().isDirectory())
        return juce::Result::fail("the folder the link leads to is not there");
    return juce::Result::ok();
}

juce::Result writeFailure(int error, WriteStep step)
{
    errno = error;
    return errnoResult(step == WriteStep::create    ? "cannot create a file in the folder"
                       : step == WriteStep::replace ? "cannot replace the file"
                                                    : "cannot write");
}
} // namespace

juce::Result replaceFileAtomically(const juce::File& target, const void* data, size_t size)
{
    if (const auto way = wayTo(target); way.failed())
        return way;
    WriteStep step = WriteStep::write;
    if (const int error = writeFileAtomically(target, data, size, &step); error != 0)
        return writeFailure(error, step);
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
std::function<void(SaveStep, const juce::File&)>& saveStepHook()
{
    static std::function<void(SaveStep, const juce::File&)> hook;
    return hook;
}

void reached(SaveStep step, const std::string& path)
{
    if (const auto& hook = saveStepHook())
        hook(step, juce::File(juce::String::fromUTF8(path.c_str())));
}

#if defined(RENAME_EXCHANGE) && defined(RENAME_NOREPLACE)
constexpr unsigned exchangeFlag = RENAME_EXCHANGE, noReplaceFlag = RENAME_NOREPLACE;
int renameWith(const std::string& from, const std::string& to, unsigned flags)
{
    return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags);
}
#else
constexpr unsigned exchangeFlag = 2, noReplaceFlag = 1;
int renameWith(const std::string&, const std::string&, unsigned)
{
    errno = ENOSYS;
    return -1;
}
#endif

// Puts the new file in its place without replacing anything unseen: it is
// exchanged with what stands there (`exchanged`: now at the temporary name),
// and goes into an empty place only while the place stays empty.
int putInPlace(const NewFile& file, bool& exchanged)
{
    for (int round = 0; round < 100; ++round)
    {
        if (renameWith(file.temp, file.path, exchangeFlag) == 0)
            return exchanged = true, 0;
        if (errno != ENOENT)
            return errno;
        if (renameWith(file.temp, file.path, noReplaceFlag) == 0)
            return exchanged = false, 0;
        if (errno != EEXIST)
            return errno;
        // Something came between the two: the next round exchanges it.
    }
    return EBUSY;
}

// Whether what stood at the settings file's place, now at `path`, is what
// this run last read or wrote there (or a copy of its bytes). A file no start
// judged (`judged` false: a test's settings) is written over as before.
bool isWhatThisRunSaw(const std::string& path, bool judged, const std::optional<FileSeen>& seen)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return true; // gone: nothing to keep
    return S_ISREG(info.st_mode) && (!judged || (seen && isAsSeen(path, info, *seen)));
}

// The same where the file system refuses those renames: what stands there
// keeps its place until the new file replaces it. What this run read or
// wrote there is renamed over (checked just before); anything else is first
// given its kept name too, with its marker (moved there where the file
// system has no links), so that a save ended at any step leaves either file
// at the place and the other one named. On a failure nothing stays kept that
// is still at its place.
int putInPlaceOverSeen(const NewFile& file, const char* mark, bool judged, const std::optional<FileSeen>& seen,
                       juce::Array<juce::File>& movedAside)
{
    const juce::File place(juce::String::fromUTF8(file.path.c_str()));
    const juce::File temp(juce::String::fromUTF8(file.temp.c_str()));
    int error = EBUSY;
    for (int round = 0; round < 100; ++round)
    {
        if (!existsOrIsLink(place))
        {
            if (renameNoReplace(temp, place))
                return 0;
            if ((error = errno) != EEXIST)
                break;
            continue; // something came meanwhile
        }
        if (!isWhatThisRunSaw(file.path, judged, seen))
        {
            const auto kept = setAsideAs(place, place, juce::Time::getCurrentTime(), mark, false, true);
            if (kept == juce::File())
            {
                error = errno != 0 ? errno : EIO;
                break;
            }
            movedAside.add(kept);
            if (!existsOrIsLink(place))
                continue; // moved, not linked
        }
        if (::rename(file.temp.c_str(), file.path.c_str()) == 0)
            return 0;
        error = errno;
        break;
    }
    // Moved (no links) and the new file not in its place: it goes back.
    if (!existsOrIsLink(place) && !movedAside.isEmpty() && renameNoReplace(movedAside.getLast(), place))
    {
        forget(movedAside.getLast());
        movedAside.removeLast();
    }
    // Still at its place: its second name goes.
    struct stat there;
    const bool present = ::lstat(file.path.c_str(), &there) == 0;
    for (int i = movedAside.size(); --i >= 0;)
        if (struct stat info; present && ::lstat(movedAside[i].getFullPathName().toRawUTF8(), &info) == 0
                              && info.st_dev == there.st_dev && info.st_ino == there.st_ino)
        {
            ::unlink(movedAside[i].getFullPathName().toRawUTF8());
            forget(movedAside[i]);
            movedAside.remove(i);
        }
    return error;
}

std::string textOf(const FileSeen& f)
{
    return std::to_string(f.device) + " " + std::to_string(f.inode) + " " + std::to_string(f.size) + " "
           + std::to_string(f.modifiedNs) + " " + std::to_string(f.check);
}

bool writeExchangeRecord(const NewFile& file, bool judged, const std::optional<FileSeen>& seen, bool damaged)
{
    std::string text = "Norva V exchange\nnew " + textOf(file.written) + "\nseen ";
    text += !judged ? "any" : !seen ? "unread" : !seen->present ? "none" : textOf(*seen);
    text += damaged ? "\nmark damaged\nend\n" : "\nmark unread\nend\n";
    const auto path = exchangeRecordOf(file.temp);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    int error = writeAll(fd, text.data(), text.size());
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    if (error != 0)
        ::unlink(path.c_str());
    errno = error;
    return error == 0;
}

// A copy of `bytes`, written and flushed beside `path` under a temporary name
// first (a copy under its own name is always whole), then given the kept name
// of `named` with its marker (`mark`) or, for none, a name only this program
// makes with `suffix`. File() with errno when it could not be made.
juce::File keepCopyOf(const std::string& path, const juce::MemoryBlock& bytes, const juce::File& named,
                      const char* suffix, const char* mark)
{
    NewFile copy;
    WriteStep step;
    if (writeNewFile(path, bytes.getData(), bytes.getSize(), copy, step) != 0)
        return {};
    const juce::File place(juce::String::fromUTF8(path.c_str()));
    const juce::File temp(juce::String::fromUTF8(copy.temp.c_str()));
    juce::File kept;
    if (named != juce::File())
        kept = setAsideAs(temp, named, juce::Time::getCurrentTime(), mark);
    else
        for (int attempt = 0; attempt < 100 && kept == juce::File(); ++attempt)
            if (const auto name = temp.getSiblingFile(programFileName(place, suffix, randomWord()));
                renameNoReplace(temp, name))
                kept = name;
            else if (errno != EEXIST)
                break;
    const int error = errno;
    if (kept == juce::File())
        discard(copy);
    release(copy);
    errno = error;
    return kept;
}

// Where the place cannot be replaced (a file bind-mounted there: EBUSY), the
// bytes go into the file that is there. A file this run has not read is first
// copied aside under its kept name with its marker, as if moved. Then a full
// copy of what the file holds is made beside it, flushed, under a name only
// this program makes ("<name>.previous-<16 hex>"), and the new file is moved
// beside it: a save ended while it writes leaves both, and the next start
// judges the file there by them (restoreInterruptedWrite). What another
// program writes there meanwhile is read again, and kept the same way, before
// the write. `nowThere`: the file as written.
int writeIntoPlace(const NewFile& file, const juce::MemoryBlock& text, const char* mark, bool judged,
                   const std::optional<FileSeen>& seen, juce::Array<juce::File>& movedAside, FileSeen& nowThere)
{
    const int fd = ::open(file.path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return errno;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{ fd };
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return EBUSY;
    const auto readAll = [fd](juce::MemoryBlock& bytes) {
        bytes.reset();
        juce::MemoryOutputStream out(bytes, false);
        char buffer[65536];
        for (off_t at = 0;;)
        {
            const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                return 0;
            out.write(buffer, (size_t) n);
            at += n;
        }
    };
    const juce::File place(juce::String::fromUTF8(file.path.c_str()));
    const juce::File temp(juce::String::fromUTF8(file.temp.c_str()));
    juce::MemoryBlock before, now;
    juce::File previous, writing;
    for (int round = 0;; ++round)
    {
        if (const int error = readAll(before); error != 0)
            return error;
        if (::fstat(fd, &info) != 0)
            return errno;
        if (judged && !(seen && isAsSeen(file.path, info, *seen)))
        {
            const auto kept = keepCopyOf(file.path, before, place, nullptr, mark);
            if (kept == juce::File())
                return errno != 0 ? errno : EIO;
            movedAside.add(kept);
        }
        previous = keepCopyOf(file.path, before, {}, previousSuffix, mark);
        if (previous == juce::File())
            return errno != 0 ? errno : EIO;
        // The new file goes beside the copy (still locked: a start leaves both
        // while this save runs).
        writing = writingOf(previous);
        if (!renameNoReplace(temp, writing))
        {
            const int error = errno != 0 ? errno : EIO;
            ::unlink(previous.getFullPathName().toRawUTF8());
            return error;
        }
        syncFolderOf(file.path);
        // Another program may have written the file since it was read: it is
        // read again (and kept, when it is not this run's) before anything is
        // written over it.
        const int error = readAll(now);
        if (error == 0 && now == before)
            break;
        // This round's copy goes, and the new file back to its name.
        const bool back = renameNoReplace(writing, temp);
        const int backError = errno;
        if (!back)
            ::unlink(writing.getFullPathName().toRawUTF8());
        ::unlink(previous.getFullPathName().toRawUTF8());
        if (error != 0 || !back || round == 100)
            return error != 0 ? error : !back ? (backError != 0 ? backError : EIO) : EBUSY;
    }
    const auto writeBytes = [fd](const juce::MemoryBlock& bytes) {
        if (::lseek(fd, 0, SEEK_SET) != 0)
            return errno;
        if (const int error = writeAll(fd, bytes.getData(), bytes.getSize()); error != 0)
            return error;
        if (::ftruncate(fd, (off_t) bytes.getSize()) != 0 || ::fsync(fd) != 0)
            return errno;
        return 0;
    };
    const int error = writeBytes(text);
    // A failed write puts the previous bytes back; while it cannot, the copy
    // and the new bytes stay for the next start.
    if (error == 0 || writeBytes(before) == 0)
    {
        ::unlink(previous.getFullPathName().toRawUTF8());
        ::unlink(writing.getFullPathName().toRawUTF8());
    }
    if (error == 0)
        nowThere = seenOf(fd, text.getData(), text.getSize());
    syncFolderOf(file.path);
    return error;
}

bool isOwn(const std::string& path, const FileSeen& written)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && (juce::uint64) info.st_dev == written.device
           && (juce::uint64) info.st_ino == written.inode;
}

// The sentence of a file this run had not read, kept aside at a save.
void noteKeptUnread(const juce::File& file, const std::optional<FileSeen>& seen, const juce::File& kept)
{
    const auto why = !seen             ? "Norva V could not read " + shownPath(file) + " when it started"
                     : !seen->present ? "A settings file turned up at " + shownPath(file) + " after Norva V started"
                                      : shownPath(file) + " was changed or replaced after Norva V read it";
    const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
    keptUnread()[kept.getFullPathName()] =
        why + ", so before saving there it moved that file aside. The file is kept unchanged as:\n" + kept.getFullPathName();
    keptUnreadTogether()[kept.getFullPathName()] =
        "Before %n of its saves to " + shownPath(file)
        + ", Norva V found there a settings file it had not read (one changed, replaced or put there by another "
          "program since Norva V last read or wrote it, or one it could not read when it started), and moved each "
          "aside. The %n files are kept unchanged as:";
}

// Writes `text` at `file`'s place. The new file is written and flushed
// first; only then does it take the place, and whatever stood there (a file
// this run has not read: the start could not look, it turned up, it was
// changed or replaced since, even while this save ran) is kept aside
// unchanged and named, as a damaged file is; what this run read or wrote
// there is removed. Any failure leaves the place as it was.
juce::Result writeInPlace(const juce::File& file, const juce::MemoryBlock& text)
{
    const auto key = file.getFullPathName();
    bool judged = false, blocked = false, damagedThere = false;
    std::optional<FileSeen> seen;
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        if (const auto found = seenFiles().find(key); found != seenFiles().end())
        {
            judged = true;
            seen = found->second;
        }
        blocked = blockedAtStart().count(key) != 0;
        damagedThere = keptInPlace().count(key) != 0;
    }
    const auto target = resolveLinks(file);
    const auto path = target.getFullPathName().toStdString();
    // The way led nowhere at the start: a file there now is the user's to
    // decide on (keep it, or move it away).
    if (struct stat info; blocked && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)
                          && !(seen && isAsSeen(path, info, *seen)))
        return juce::Result::fail(turnedUpUnread);
    // A damaged "file" that cannot be followed (a link round in a loop) is
    // the user's to remove: it is said at every save.
    if (damagedThere && existsOrIsLink(target) && !target.exists())
        return errnoResult("the damaged file there could not be moved aside");
    if (const auto way = wayTo(file); way.failed())
        return way;
    NewFile written;
    WriteStep step = WriteStep::write;
    if (const int error = writeNewFile(path, text.getData(), text.getSize(), written, step); error != 0)
        return writeFailure(error, step);
    reached(SaveStep::written, path);

    // A damaged file left in place at the start goes aside as damaged.
    const char* mark = damagedThere ? nullptr : unreadMark;
    if (!writeExchangeRecord(written, judged, seen, damagedThere))
    {
        const int error = errno != 0 ? errno : EIO;
        discard(written);
        return writeFailure(error, WriteStep::write);
    }
    // Gone once what the exchange displaced is removed or kept aside; while
    // it is still there (it could not be kept), the record speaks for it.
    const struct RecordGone
    {
        const NewFile& file;
        ~RecordGone()
        {
            if (struct stat info; ::lstat(file.temp.c_str(), &info) != 0)
                ::unlink(exchangeRecordOf(file.temp).c_str());
        }
    } recordGone{ written };
    bool exchanged = false, intoPlace = false;
    juce::Array<juce::File> movedAside;
    FileSeen nowThere = written.written;
    int error = putInPlace(written, exchanged);
    if (refusesTheFlag(error))
        error = putInPlaceOverSeen(written, mark, judged, seen, movedAside);
    if (error == EBUSY && isRegularFile(target))
    {
        // The place cannot be replaced (a mount point): the file there is written.
        intoPlace = true;
        error = writeIntoPlace(written, text, mark, judged, seen, movedAside, nowThere);
        discard(written);
    }
    if (error != 0)
    {
        for (const auto& kept : movedAside)
            if (mark != nullptr)
                noteKeptUnread(file, seen, kept);
        discard(written);
        return writeFailure(error, intoPlace ? WriteStep::write : WriteStep::replace);
    }
    reached(SaveStep::placed, path);

    juce::Result result = juce::Result::ok();
    if (exchanged && !isWhatThisRunSaw(written.temp, judged, seen))
    {
        const juce::File displaced(juce::String::fromUTF8(written.temp.c_str()));
        if (const auto kept = setAsideAs(displaced, target, juce::Time::getCurrentTime(), mark); kept != juce::File())
            movedAside.add(kept);
        else if (const int keepError = errno; renameWith(written.temp, written.path, exchangeFlag) == 0)
        {
            // It cannot be kept with its marker (a full disk): it is back in
            // its place and the save fails.
            errno = keepError;
            result = errnoResult(damagedThere ? "the damaged file there could not be moved aside"
                                              : "a settings file this run did not read is there, and it could not be "
                                                "moved aside");
            if (isOwn(written.temp, written.written))
                ::unlink(written.temp.c_str());
            else if (const auto third = setAsideAs(displaced, target, juce::Time::getCurrentTime(), mark, true);
                     third != juce::File())
                movedAside.add(third); // one that came meanwhile: never removed unseen
        }
        else if (const auto last = setAsideAs(displaced, target, juce::Time::getCurrentTime(), mark, true);
                 last != juce::File())
            movedAside.add(last); // kept without its marker: named by this run alone
    }
    else if (exchanged)
        ::unlink(written.temp.c_str());
    for (const auto& kept : movedAside)
    {
        if (isWhatThisRunSaw(kept.getFullPathName().toStdString(), judged, seen))
        {
            // A copy of this run's own bytes: nothing to keep.
            ::unlink(kept.getFullPathName().toRawUTF8());
            forget(kept);
        }
        else if (mark != nullptr)
            noteKeptUnread(file, seen, kept);
    }
    if (result.wasOk())
    {
        const std::lock_guard<std::mutex> lock(keptInPlaceMutex);
        blockedAtStart().erase(key);
        keptInPlace().erase(key);
        // What stands there is this run's only while it is the file written.
        if (judged)
            seenFiles()[key] = nowThere;
    }
    release(written);
    syncFolderOf(path);
    return result;
}
} // namespace

void setSaveStepHook(std::function<void(SaveStep, const juce::File&)> hook)
{
    saveStepHook() = std::move(hook);
}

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
    // Values without one that every saved file holds are nothing of the
    // program's (their file was set aside): a file of them would be judged
    // damaged at the next start, so none is written. A damaged file left in
    // place still goes aside, as at every save.
    const auto& keys = NOESettings::keysForFile(file);
    if (!NOESettings::holdsAKeyOfEverySavedFile(settings.getAllProperties(), keys))
    {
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
    const auto result = writeInPlace(file, text);
    if (result.wasOk())
        settings.setNeedsToBeSaved(false);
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
