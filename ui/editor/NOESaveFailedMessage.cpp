// The alert's words when a settings file could not be written: what is wrong
// in the user's terms, found on the disk where it can be (a file where a
// folder belongs, a folder that may not be written) and from the system's
// error otherwise, and whether an earlier file is there and kept.
#include "ui/editor/NOESavedFiles.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace NOESavedFiles
{
juce::String shownPath(const juce::File& f)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    if (home != juce::File() && home.getParentDirectory() != home && f.isAChildOf(home))
        return "~/" + f.getRelativePathFrom(home);
    return f.getFullPathName();
}

namespace
{
juce::String shown(const juce::File& f)
{
    return shownPath(f);
}

// A path as one word of a command the user may paste into a shell,
// single-quoted where it holds anything but plain characters, so that a
// space ("Norva V"), a quote or a "$" stays part of the name. The home folder
// as "~/" (outside the quotes, where the shell expands it), except in a
// command run as root, whose "~" is root's own.
juce::String commandWord(const juce::File& f, bool fromHome = true)
{
    const auto quoted = [](const juce::String& text) {
        if (text.isNotEmpty() && text.containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._-+/,:@%="))
            return text;
        return "'" + text.replace("'", "'\\''") + "'";
    };
    const auto path = fromHome ? shownPath(f) : f.getFullPathName();
    if (path.startsWith("~/"))
        return "~/" + quoted(path.substring(2));
    return quoted(path);
}

// A link whose end the system does not reach (missing, or behind a folder
// this user may not enter); errno is the reason.
bool isLinkToNothing(const juce::File& f)
{
    struct stat info;
    if (::lstat(f.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISLNK(info.st_mode))
        return false;
    return ::stat(f.getFullPathName().toRawUTF8(), &info) != 0;
}

// Whose a folder is, when not this user's, in the user's words ("" when theirs).
juce::String ownerOf(const juce::File& folder)
{
    struct stat info;
    if (::stat(folder.getFullPathName().toRawUTF8(), &info) != 0 || info.st_uid == ::geteuid())
        return {};
    return info.st_uid == 0 ? "root's" : "another user's";
}

// A link named with where it leads: "~/.config (a link to /x/y)"; else the path.
juce::String shownWithLink(const juce::File& f)
{
    if (!f.isSymbolicLink())
        return shown(f);
    return shown(f) + " (a link to " + shown(resolveLinks(f)) + ")";
}

// What to say of a link whose end is not reached, after "<link> is a link to <end>, ".
PathProblem linkEndProblem(const juce::File& link, const char* kind)
{
    const auto end = resolveLinks(link);
    // Behind a folder this user may not enter: there, but out of reach.
    if (const auto closed = closedOnTheWay(end); closed != juce::File())
    {
        const auto owner = ownerOf(closed);
        return { shown(link) + " is a link to " + shown(end) + ", which you have no permission to reach: "
                     + shown(closed) + " is " + (owner.isNotEmpty() ? owner + " folder, " : juce::String())
                     + "closed to you.",
                 owner.isNotEmpty() ? "Point the link to a " + juce::String(kind) + " of yours, or remove it"
                                    : "Open that folder to yourself (chmod u+rwx " + commandWord(closed) + "), or remove the link" };
    }
    // A file's link: the folder it leads into is what a mount brings.
    if (juce::String(kind) == "file")
        return { shown(link) + " is a link to " + shown(end) + ", whose folder " + shown(end.getParentDirectory())
                     + " is not there.",
                 "Make that folder (mount the disk it is on), or remove the link" };
    return { shown(link) + " is a link to " + shown(end) + ", which is not there.",
             "Make that folder (mount the disk it is on), or remove the link" };
}
} // namespace

juce::File blockerOnTheWay(const juce::File& file)
{
    juce::Array<juce::File> folders;
    for (auto f = file.getParentDirectory(); f.getParentDirectory() != f; f = f.getParentDirectory())
        folders.insert(0, f);
    for (const auto& f : folders)
        if ((f.exists() && !f.isDirectory()) || isLinkToNothing(f))
            return f;
    return {};
}

juce::File closedOnTheWay(const juce::File& file)
{
    juce::Array<juce::File> folders;
    for (auto f = file.getParentDirectory(); f.getParentDirectory() != f; f = f.getParentDirectory())
        folders.insert(0, f);
    folders.insert(0, juce::File("/"));
    for (const auto& f : folders)
    {
        struct stat info;
        const auto path = f.getFullPathName().toRawUTF8();
        if (::stat(path, &info) != 0)
        {
            if (errno == EACCES)
                continue; // its own folder is the closed one, found before it
            return {};
        }
        if (S_ISDIR(info.st_mode) && ::access(path, X_OK) != 0 && errno == EACCES)
            return f;
    }
    return {};
}

bool leadsNowhere(const juce::File& file)
{
    struct stat info;
    if (::lstat(file.getFullPathName().toRawUTF8(), &info) != 0 || !S_ISLNK(info.st_mode)
        || ::stat(file.getFullPathName().toRawUTF8(), &info) == 0)
        return false;
    if (errno == EACCES)
        return true;
    // Missing: nowhere when its folder is not there either (a first start
    // writes a file into a folder that is).
    return (errno == ENOENT || errno == ENOTDIR) && !resolveLinks(file).getParentDirectory().isDirectory();
}

juce::String settingsUnreachable(const juce::File& file)
{
    const auto closed = closedOnTheWay(file);
    if (closed == juce::File())
        return {};
    const auto owner = ownerOf(closed);
    return "You have no permission to look into " + shownWithLink(closed)
           + (owner.isNotEmpty() ? ", " + owner + " folder" : juce::String())
           + ", so Norva V could not read its settings there and starts from the defaults. Whatever is there is never "
             "written over: a settings file found there when Norva V saves is first moved aside unchanged, and you are "
             "told where. "
           + (owner.isNotEmpty() ? "Use a folder of your own there"
                                 : "Open the folder to yourself (chmod u+rwx " + commandWord(closed) + ")")
           + ", then start Norva V again.";
}

namespace
{
// The nearest folder of `file` that exists.
juce::File nearestFolder(const juce::File& file)
{
    auto f = file.getParentDirectory();
    while (!f.isDirectory() && f.getParentDirectory() != f)
        f = f.getParentDirectory();
    return f;
}

// The system's error behind `reason`: the reasons end with its text.
int errorIn(const juce::String& reason)
{
    for (const int e : { ENOSPC, EDQUOT, EROFS, EACCES, EPERM, EFBIG, EIO, ENAMETOOLONG, ELOOP })
        if (reason.endsWith(std::strerror(e)))
            return e;
    return 0;
}

using Cause = PathProblem;

// The marks chattr sets that refuse every replacement, even root's: 'i'
// (immutable) or 'a' (append-only); 0 for none or when the file system
// does not say. As lsattr reads them; without read permission, statx.
char lockMark(const juce::File& f)
{
    const auto path = f.getFullPathName().toRawUTF8();
    struct stat info;
    if (::stat(path, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return 0;
    if (const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY); fd >= 0)
    {
        int flags = 0;
        const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (read)
            return (flags & FS_IMMUTABLE_FL) != 0 ? 'i' : (flags & FS_APPEND_FL) != 0 ? 'a' : 0;
    }
#if defined(STATX_ATTR_IMMUTABLE) && defined(STATX_ATTR_APPEND)
    struct statx x;
    if (::statx(AT_FDCWD, path, 0, STATX_BASIC_STATS, &x) == 0)
        return (x.stx_attributes & STATX_ATTR_IMMUTABLE) != 0 ? 'i' : (x.stx_attributes & STATX_ATTR_APPEND) != 0 ? 'a' : 0;
#endif
    return 0;
}

// A file or folder whose mark forbids the save, what it forbids, and how to clear it.
Cause markedCause(const juce::File& shownAs, const juce::File& marked, char mark, bool folder)
{
    const juce::String what =
        mark == 'i' ? (folder ? " is marked immutable (chattr +i): no file in it may be made, replaced or removed, not "
                                "even by its owner."
                              : " is marked immutable (chattr +i): no one may change, replace or remove it, not even "
                                "its owner.")
                    : (folder ? " is marked append-only (chattr +a): files may be made in it, but none replaced or "
                                "removed."
                              : " is marked append-only (chattr +a): it may only be added to, never replaced.");
    return { shownWithLink(shownAs) + what,
             "Clear the mark as root (sudo chattr -" + juce::String::charToString((juce::juce_wchar) mark) + " "
                 + commandWord(marked, false) + ")" };
}

// A user by name where the system knows one, else by number.
juce::String userName(uid_t uid)
{
    if (const auto* entry = ::getpwuid(uid); entry != nullptr && entry->pw_name != nullptr && *entry->pw_name != 0)
        return juce::String::fromUTF8(entry->pw_name);
    return "number " + juce::String((juce::int64) uid);
}

// Why the save may not write where `file` leads, found on the disk: a mark
// that forbids it, another user's file in a shared (sticky) folder, or the
// folder a link leads into. Empty when none of these is the cause.
Cause refusalOnTheDisk(const juce::File& file)
{
    const auto target = resolveLinks(file);
    const bool linked = target != file;
    const auto folder = nearestFolder(target);
    if (const char mark = lockMark(target); mark != 0)
        return markedCause(file, target, mark, false);
    if (const char mark = lockMark(folder); mark != 0)
        return markedCause(linked ? folder : file.getParentDirectory(), folder, mark, true);
    struct stat place, there;
    if (::stat(folder.getFullPathName().toRawUTF8(), &place) != 0)
        return {};
    // The sticky bit: only the file's owner, the folder's or root may replace it.
    if ((place.st_mode & S_ISVTX) != 0 && ::lstat(target.getFullPathName().toRawUTF8(), &there) == 0
        && there.st_uid != ::geteuid() && place.st_uid != ::geteuid() && ::geteuid() != 0)
    {
        const auto owner = userName(there.st_uid);
        return { shownWithLink(file) + " belongs to another user (" + owner + "), and " + shownWithLink(folder)
                     + " is a shared folder (its sticky bit is set, as on /tmp), where only a file's owner, the "
                       "folder's owner or root may replace a file.",
                 "Ask that user (" + owner + ") or root to move that file away (Norva V then saves its own there)" };
    }
    // A link into a folder this user may not write: that folder is the one that refuses.
    if (linked && ::access(folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0 && errno == EACCES)
    {
        const auto owner = ownerOf(folder);
        return { shown(file) + " is a link to " + shown(target) + ", and you have no permission to write in its folder "
                     + shown(folder) + (owner.isNotEmpty() ? ", " + owner + " folder." : juce::String(".")),
                 owner.isNotEmpty() ? "Point the link to a file in a folder of yours, or remove the link (Norva V then "
                                      "saves in "
                                          + shown(file.getParentDirectory()) + ")"
                                    : "Make that folder writable (chmod u+w " + commandWord(folder) + "), or remove the link" };
    }
    return {};
}

// A settings file mounted read-only on its own (a read-only bind mount of
// that file) in a folder that is not: the file is what refuses the write.
Cause readOnlyFileMount(const juce::File& file, const juce::File& folder)
{
    const auto target = resolveLinks(file);
    struct statvfs onFile, onFolder;
    if (::statvfs(target.getFullPathName().toRawUTF8(), &onFile) != 0
        || ::statvfs(folder.getFullPathName().toRawUTF8(), &onFolder) != 0 || (onFile.f_flag & ST_RDONLY) == 0
        || (onFolder.f_flag & ST_RDONLY) != 0)
        return {};
    const auto quoted = commandWord(target, false);
    return { shownWithLink(file) + " is mounted read-only on its own (a read-only bind mount of that file), while its "
                 "folder " + shown(folder) + " can be written.",
             "Mount it writable (as root: mount -o remount,rw,bind " + quoted + "), or remove that mount (umount "
                 + quoted + ") so that Norva V saves into the folder" };
}

Cause causeOf(const juce::File& file, const juce::String& reason)
{
    if (auto problem = pathProblem(file); problem.what.isNotEmpty())
        return problem;
    if (reason == turnedUpUnread)
        return { "It was not there when Norva V started (a folder on its way led nowhere), so this run never read it "
                 "and does not write over it.",
                 "To keep it, choose Quit Anyway; to save this run's settings there instead, move it away" };
    if (reason == anotherCopyRuns)
        return { "Another copy of Norva V runs with these settings: it started after their folder changed under this "
                 "one, and this copy does not write over its work.",
                 "To keep that copy's settings, choose Quit Anyway; to save this copy's instead, quit that copy first" };
    if (reason.startsWith(unreadableAsWritten))
        return { "The next start of Norva V could not read the file: " + reason.fromFirstOccurrenceOf(unreadableAsWritten, false, false)
                     + ".",
                 "Remove from the file the values this version of Norva V does not know (added by hand or by a newer "
                 "version), which make it so large" };
    // The folder as it is now tells a read-only disk or a missing permission;
    // through a link, the folder it leads into.
    const auto folder = nearestFolder(resolveLinks(file));
    int error = errorIn(reason);
    if (::access(folder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0 && (errno == EROFS || errno == EACCES))
        error = errno;
    if (error == EACCES || error == EPERM)
        if (auto refused = refusalOnTheDisk(file); refused.what.isNotEmpty())
            return refused;
    switch (error)
    {
        case ENOSPC: return { "The disk is full.", "Free some disk space" };
        case EDQUOT: return { "Your disk quota is used up.", "Free some space" };
        case EROFS:
            if (auto mount = readOnlyFileMount(file, folder); mount.what.isNotEmpty())
                return mount;
            return { shown(folder) + " is on a read-only disk.", "Make that disk writable" };
        case EACCES:
        case EPERM:
            // A folder that may not even be entered (~/.config of mode 000):
            // what is in it was never seen, and opening it is the remedy.
            if (const auto closed = closedOnTheWay(file); closed != juce::File())
            {
                const auto owner = ownerOf(closed);
                return { "You have no permission to look into " + shown(closed)
                             + (owner.isNotEmpty() ? ", " + owner + " folder" : juce::String())
                             + ". A settings file Norva V finds there once it can is moved aside unchanged before it "
                               "saves.",
                         owner.isNotEmpty() ? "Use a folder of your own there"
                                            : "Open the folder to yourself (chmod u+rwx " + commandWord(closed) + ")" };
            }
            // Another user's folder is not the user's to open.
            if (const auto owner = ownerOf(folder); owner.isNotEmpty())
                return { "You have no permission to write in " + shown(folder) + ", " + owner + " folder.",
                         "Use a folder of your own there" };
            return { "You have no permission to write in " + shown(folder) + ".", "Make the folder writable" };
        case EFBIG:
            return { "The file would be larger than the file-size limit Norva V runs under.", "Raise the limit" };
        case EIO: return { "The disk reported an error while writing.", "Check the disk" };
        case ENAMETOOLONG: return { "The path is too long.", "Use a shorter home folder path" };
        case ELOOP: return { "The path goes round in a loop of links.", "Fix the links" };
        default: break;
    }
    return { "The system reported: " + reason + ".", "Fix the cause" };
}
} // namespace

PathProblem pathProblem(const juce::File& file)
{
    if (const auto blocker = blockerOnTheWay(file); blocker != juce::File())
    {
        if (!isLinkToNothing(blocker))
            return { shown(blocker) + " is a file, not a folder.", "Move or rename it" };
        struct stat info;
        if (::stat(blocker.getFullPathName().toRawUTF8(), &info) != 0 && errno == ELOOP)
            return { shown(blocker) + " is a link that leads round in a loop of links.", "Fix or remove the link" };
        // Where it leads: a drive not mounted is the usual cause.
        return linkEndProblem(blocker, "folder");
    }
    const auto path = file.getFullPathName();
    struct stat info;
    if (::lstat(path.toRawUTF8(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode) && ::stat(path.toRawUTF8(), &info) != 0 && errno == ELOOP)
        return { shown(file) + " is a link that leads nowhere: it leads round in a loop of links (to itself).",
                 "Remove the link, or point it to a file" };
    // The file a link to a file on a drive not mounted: nothing is made there.
    if (leadsNowhere(file))
        return linkEndProblem(file, "file");
    // Through a link, what it leads to (JUCE's own test takes a socket for a folder).
    if (::stat(path.toRawUTF8(), &info) != 0)
        return {};
    const char* kind = S_ISDIR(info.st_mode)    ? nullptr
                       : S_ISFIFO(info.st_mode) ? "a pipe (FIFO)"
                       : S_ISSOCK(info.st_mode) ? "a socket"
                       : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? "a device"
                                                                         : "";
    if (kind == nullptr)
        return { shown(file) + " is a folder, not a file.", "Move or rename that folder" };
    if (*kind == 0)
        return {};
    // Through a link the user sees the link: it is named with where it leads.
    if (const auto target = resolveLinks(file); target != file)
        return { shown(file) + " is a link to " + shown(target) + ", " + kind
                     + ", not a regular file.",
                 "Remove the link, or point it to a regular file" };
    return { shown(file) + " is " + kind + ", not a regular file.",
             "Remove or rename it" };
}

bool isRegularFile(const juce::File& file)
{
    struct stat info;
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
}

PathProblem saveProblem(const juce::File& file, const juce::String& reason)
{
    return causeOf(file, reason);
}

juce::String saveFailedCause(const juce::File& file, const juce::String& reason)
{
    return causeOf(file, reason).what.trimCharactersAtEnd(".");
}

juce::String saveFailed(const juce::File& file, const juce::String& reason)
{
    const auto cause = causeOf(file, reason);
    // An earlier file is kept only where there is one.
    const juce::String kept = isRegularFile(file) ? "The earlier file is kept as it was.\n" : juce::String();
    return "Norva V could not save its settings to\n" + shown(file) + "\n" + cause.what + "\n" + kept + cause.remedy
           + ", then quit again.";
}
} // namespace NOESavedFiles
